/*
 * Builds, walks and copies item ID lists. Each list is a byte buffer of items, and each item
 * starts with a two-byte little-endian count that includes those two bytes. A zero count ends the
 * list. TItemIDSpan views such bytes together with the capacity left, and FirstItemCount rejects
 * counts that would run past it. This lets ILGetNext and the walks built on it stop instead of
 * reading outside the buffer. Every new list comes from Allocate's zero-filled buffer, so a copy
 * only has to fill in its items and already ends with a terminator.
 */
#include "platform/shell/ItemIDList.h"

#include <cstring>
#include <new>

namespace {

// Little-endian: bytes 0x05, 0x00 give 5.
std::size_t ReadCount(const std::uint8_t* p) { return static_cast<std::size_t>(p[0]) | (static_cast<std::size_t>(p[1]) << 8); }

void WriteCount(std::uint8_t* p, std::size_t count) {
  p[0] = static_cast<std::uint8_t>(count & 0xFF);
  p[1] = static_cast<std::uint8_t>((count >> 8) & 0xFF);
}

}  // namespace

std::size_t TItemIDSpan::FirstItemCount() const {
  if (data_ == nullptr || capacity_ < 2) return 0;
  const std::size_t count = ReadCount(data_);
  // A count below 2 cannot hold itself; an item must leave room for the terminator behind it.
  if (count < 2 || count > capacity_ - 2) return 0;
  return count;
}

std::string_view TItemIDSpan::FirstItemPayload() const {
  const std::size_t count = FirstItemCount();
  if (count == 0) return {};
  return {reinterpret_cast<const char*>(data_ + 2), count - 2};
}

TItemIDList ILAlloc(std::size_t Size) { return TItemIDList::Allocate(Size); }

TItemIDList TItemIDList::Allocate(std::size_t Size) {
  TItemIDList list;
  if (Size == 0 || Size > kMaxItemIDListSize) return list;
  // The value-initialising "()" zero-fills the buffer, and nothrow makes a failed allocation give
  // an empty list instead of throwing.
  list.bytes_.reset(new (std::nothrow) std::uint8_t[Size]());
  if (list.bytes_) list.capacity_ = Size;
  return list;
}

TItemIDSpan ILGetNext(TItemIDSpan List) {
  const std::size_t count = List.FirstItemCount();
  if (count == 0) return {};
  // The rest of the buffer after the first item, with the capacity shrunk by the same count.
  return {List.Data() + count, List.Capacity() - count};
}

std::size_t ILGetSize(TItemIDSpan List) {
  if (List.IsNil()) return 0;
  // Starts at 2 for the terminator: one item of count 7 gives 9.
  std::size_t size = 2;
  for (TItemIDSpan item = List; !item.AtEnd(); item = ILGetNext(item)) size += item.FirstItemCount();
  return size;
}

int ILGetCount(TItemIDSpan List) {
  int count = 0;
  for (TItemIDSpan item = List; !item.AtEnd(); item = ILGetNext(item)) ++count;
  return count;
}

TItemIDSpan ILFindLastID(TItemIDSpan List) {
  if (List.IsNil()) return {};
  TItemIDSpan last = List;
  // For a list without items, the result is the list itself, positioned on its terminator.
  for (TItemIDSpan item = List; !item.AtEnd(); item = ILGetNext(item)) last = item;
  return last;
}

namespace {

// A new list of the first Used bytes of List (whole items) and a terminator.
TItemIDList CopyPrefix(TItemIDSpan List, std::size_t Used) {
  TItemIDList copy = ILAlloc(Used + 2);
  if (copy && Used > 0) std::memcpy(copy.Data(), List.Data(), Used);
  return copy;  // the terminator is already zero
}

}  // namespace

TItemIDList ILClone(TItemIDSpan List) {
  if (List.IsNil()) return {};
  return CopyPrefix(List, ILGetSize(List) - 2);
}

TItemIDList ILCombine(TItemIDSpan First, TItemIDSpan Second) {
  if (First.IsNil() && Second.IsNil()) return {};
  const std::size_t first = First.IsNil() ? 0 : ILGetSize(First) - 2;
  const std::size_t second = Second.IsNil() ? 0 : ILGetSize(Second) - 2;
  // The combined size is checked before allocating. Nil operands count as empty lists, so
  // combining one list with nil clones it.
  if (first + second + 2 > kMaxItemIDListSize) return {};
  TItemIDList joined = ILAlloc(first + second + 2);
  if (!joined) return joined;
  if (first > 0) std::memcpy(joined.Data(), First.Data(), first);
  if (second > 0) std::memcpy(joined.Data() + first, Second.Data(), second);
  return joined;
}

TItemIDList ILCloneLast(TItemIDSpan List) {
  if (List.IsNil()) return {};
  const TItemIDSpan last = ILFindLastID(List);
  // For a list without items the count is 0, and the copy is just a terminator.
  return CopyPrefix(last, last.FirstItemCount());
}

TItemIDList ILCloneFirst(TItemIDSpan List) {
  if (List.IsNil()) return {};
  return CopyPrefix(List, List.FirstItemCount());
}

bool ILRemoveLastID(TItemIDList& List) {
  if (!List || List.Span().AtEnd()) return false;
  const TItemIDSpan last = ILFindLastID(List);
  // Truncates in place by writing a zero count over the last item's start. The offset turns the
  // span's const pointer back into the list's writable one, and the buffer keeps its size.
  WriteCount(List.Data() + (last.Data() - List.Data()), 0);
  return true;
}

TItemIDList ILCreateItem(std::uint8_t Kind, std::string_view Name) {
  // Two count bytes, the kind byte, then the name: "abc" gives a count of 6 and an 8-byte buffer
  // with its terminator.
  const std::size_t count = 3 + Name.size();
  // Keeps the count within the two bytes that hold it.
  if (count > 0xFFFF) return {};
  TItemIDList item = ILAlloc(count + 2);
  if (!item) return item;
  WriteCount(item.Data(), count);
  item.Data()[2] = Kind;
  if (!Name.empty()) std::memcpy(item.Data() + 3, Name.data(), Name.size());
  return item;
}

bool ILIsEqualBytes(TItemIDSpan A, TItemIDSpan B) {
  // Two nil lists are equal; nil and a non-nil list are not.
  if (A.IsNil() || B.IsNil()) return A.IsNil() && B.IsNil();
  const std::size_t size = ILGetSize(A);
  if (size != ILGetSize(B)) return false;
  // The terminator bytes are not compared, so only sizes and item bytes decide.
  return std::memcmp(A.Data(), B.Data(), size - 2) == 0;
}
