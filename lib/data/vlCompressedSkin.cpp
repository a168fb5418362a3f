/*
 * Packs a skin into one zlib stream and moves that stream in and out of files and component
 * streams. A skin comes from a TvlSkinData or from an INI description with BMP files beside it;
 * either way it is serialised into a payload (version, three flagged frame pictures, the active
 * pictures, the description text), compressed aside, and only then swapped into FCompressedStream.
 * The container form puts a version and a length in front of the zlib bytes, while
 * ReadCompressedData and WriteCompressedData handle the zlib bytes alone. Each skin list item owns
 * a stored skin and packs a file into it at design time when a file name is set.
 */
#include "lib/data/vlCompressedSkin.h"

#include "lib/data/vlSkinData.h"
#include "lib/data/vlzlibcompress.h"
#include "platform/core/Exceptions.h"
#include "platform/core/IniFiles.h"
#include "platform/core/Strings.h"
#include "platform/core/SysUtils.h"

namespace {

// Written at the front of both the container and the payload; LoadFromCompressStream gives an
// empty skin for any version above it.
constexpr std::int32_t kSkinVersion = 3;

// Low byte first whatever the host order, so 3 is written as 03 00 00 00 and -1 as FF FF FF FF.
void WriteInt32(TStream* stream, std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                 static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
  stream->WriteBuffer(bytes, 4);
}

std::int32_t ReadInt32(TStream* stream) {
  std::uint8_t b[4];
  stream->ReadBuffer(b, 4);
  // Assembled in unsigned arithmetic so shifting into the top byte stays defined before the cast
  // back to signed.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
                                   static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24);
}

void WriteFlaggedBitmap(TStream* stream, TBitmap* bitmap) {
  // Flag 1 marks an empty bitmap with nothing after it; 0 is followed by the BMP bytes.
  // PayloadReader::FlaggedBitmap treats any nonzero flag as empty.
  const std::uint8_t flag = bitmap->Empty() ? 1 : 0;
  stream->WriteBuffer(&flag, 1);
  if (!bitmap->Empty()) vlWriteSkinBitmap(bitmap, stream);
}

// Every line, the last included, ends in CR LF and no length is written, so the text must come
// last in the payload, where DecodePayload takes all remaining bytes as the description.
void WriteText(TStream* stream, const TStrings& lines) {
  std::string text;
  for (int i = 0; i < lines.Count(); ++i) {
    text += lines.Strings(i);
    text += "\r\n";
  }
  stream->WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
}

}  // namespace

TvlCompressedStoredSkin::TvlCompressedStoredSkin(TComponent* AOwner)
    : TComponent(AOwner), FCompressedStream(std::make_unique<TMemoryStream>()) {}

TvlCompressedStoredSkin::~TvlCompressedStoredSkin() = default;

bool TvlCompressedStoredSkin::Empty() const { return FCompressedStream->Size() == 0; }

bool TvlCompressedStoredSkin::Designing() const {
  return ComponentState().Contains(TComponentStateFlag::csDesigning) &&
         !ComponentState().Contains(TComponentStateFlag::csLoading);
}

void TvlCompressedStoredSkin::SetFileName(const std::string& Value) {
  // The INI file is packed first and only then is the name cut to its file part, so a failed pack
  // keeps the old name; outside design time, or during loading, the text is only stored and no
  // file is read.
  if (Designing()) {
    LoadFromIniFile(Value);
    FFileName = ExtractFileName(Value);
  } else {
    FFileName = Value;
  }
}

void TvlCompressedStoredSkin::SetCompressedFileName(const std::string& Value) {
  if (Designing()) {
    LoadFromCompressFile(Value);
    FCompressedFileName = ExtractFileName(Value);
  } else {
    FCompressedFileName = Value;
  }
}

// The order written here must match DecodePayload: version, picture, inactive picture, mask, count
// with the active pictures, then a description regenerated from the skin's current values.
void TvlCompressedStoredSkin::LoadFromSkinData(TvlSkinData* ASkinData) {
  TMemoryStream payload;
  WriteInt32(&payload, kSkinVersion);
  WriteFlaggedBitmap(&payload, ASkinData->FPicture.get());
  WriteFlaggedBitmap(&payload, ASkinData->FInActivePicture.get());
  WriteFlaggedBitmap(&payload, ASkinData->FMask.get());
  WriteInt32(&payload, static_cast<std::int32_t>(ASkinData->FActivePictures.size()));
  for (const auto& bitmap : ASkinData->FActivePictures) vlWriteSkinBitmap(bitmap.get(), &payload);
  TMemIniFile ini("");
  ASkinData->WriteSkinDescription(&ini);
  TStringList lines;
  ini.GetStrings(&lines);
  WriteText(&payload, lines);
  // Pack aside, so a failure leaves the stored skin as it was.
  auto packed = std::make_unique<TMemoryStream>();
  CompressMemoryStream(&payload, packed.get());
  FCompressedStream = std::move(packed);
}

void TvlCompressedStoredSkin::LoadFromIniFile(const std::string& AFileName) {
  TStringList lines;
  lines.LoadFromFile(AFileName);
  TMemIniFile ini("");
  ini.SetStrings(&lines);
  // A file that is not a skin description returns before anything is built, so the stored skin
  // keeps its previous data.
  if (!IsSkinIniFile(&ini)) return;
  const std::string folder = ExtractFilePath(AFileName);
  TMemoryStream payload;
  WriteInt32(&payload, kSkinVersion);
  // A missing or empty picture key still writes a flag byte, which marks that slot empty.
  for (const char* key : {"picture", "inactivepicture", "mask"}) {
    TBitmap bitmap;
    const std::string name = ini.ReadString("PICTURES", key, "");
    if (!name.empty()) {
      // Names must be bare file names, so each picture is read from the description's own folder.
      vlCheckPictureName(name);
      vlLoadSkinBitmapFile(&bitmap, folder + name);
    }
    WriteFlaggedBitmap(&payload, &bitmap);
  }
  TStringList names;
  ReadIniStrings(&ini, "PICTURES", "activepictures", &names);
  WriteInt32(&payload, names.Count());
  for (int i = 0; i < names.Count(); ++i) {
    vlCheckPictureName(names.Strings(i));
    TBitmap bitmap;
    vlLoadSkinBitmapFile(&bitmap, folder + names.Strings(i));
    vlWriteSkinBitmap(&bitmap, &payload);
  }
  // Unlike LoadFromSkinData, the stored description is the file's lines as read, not a regenerated
  // one.
  WriteText(&payload, lines);
  // FCompressedStream changes only once compression has succeeded; any earlier throw, such as a
  // rejected picture name, leaves it untouched.
  auto packed = std::make_unique<TMemoryStream>();
  CompressMemoryStream(&payload, packed.get());
  FCompressedStream = std::move(packed);
}

void TvlCompressedStoredSkin::LoadFromCompressStream(TStream* Stream) {
  // Cleared first, so both the version return and the length exception leave an empty stored skin
  // rather than the previous one.
  FCompressedStream->Clear();
  // Reading always starts at the stream's beginning, whatever its current position.
  Stream->SetPosition(0);
  const std::int32_t version = ReadInt32(Stream);
  if (version > kSkinVersion) return;
  const std::int32_t length = ReadInt32(Stream);
  // Example: a 100-byte stream has 92 bytes left after the two header fields, so a length of 92 is
  // accepted and 93 raises EReadError; a length of 0 yields an empty stored skin.
  const std::int64_t present = Stream->Size() - Stream->Position();
  if (length < 0 || length > present)
    throw EReadError("Compressed skin length " + std::to_string(length) + " does not match the " +
                     std::to_string(present) + " bytes present");
  if (length > 0) FCompressedStream->CopyFrom(Stream, length);
  // Rewound so decompression starts at the first zlib byte.
  FCompressedStream->SetPosition(0);
}

void TvlCompressedStoredSkin::LoadFromCompressFile(const std::string& AFileName) {
  // Cleared before the file is opened, so a file that cannot be opened also leaves the stored skin
  // empty.
  FCompressedStream->Clear();
  TFileStream file(AFileName, fmOpenRead | fmShareDenyWrite);
  LoadFromCompressStream(&file);
}

void TvlCompressedStoredSkin::SaveToCompressStream(TStream* Stream) {
  // An empty stored skin still gets the eight header bytes with length 0, which
  // LoadFromCompressStream reads back as empty.
  WriteInt32(Stream, kSkinVersion);
  WriteInt32(Stream, static_cast<std::int32_t>(FCompressedStream->Size()));
  if (!Empty()) Stream->WriteBuffer(FCompressedStream->Memory(), FCompressedStream->Size());
}

void TvlCompressedStoredSkin::SaveToCompressFile(const std::string& AFileName) {
  // No file is written for an empty skin; otherwise the container is assembled in memory and saved
  // with one call.
  if (Empty()) return;
  TMemoryStream bytes;
  SaveToCompressStream(&bytes);
  bytes.SaveToFile(AFileName);
}

void TvlCompressedStoredSkin::DeCompressToStream(TMemoryStream* S) {
  DecompressMemoryStream(S, FCompressedStream.get(), kvlMaxSkinPayload);
}

void TvlCompressedStoredSkin::ReadCompressedData(TStream* Stream) {
  // The raw form has no header: everything copied becomes the zlib data, and the position is reset
  // for later decompression.
  FCompressedStream->Clear();
  FCompressedStream->CopyFrom(Stream, 0);
  FCompressedStream->SetPosition(0);
}

void TvlCompressedStoredSkin::WriteCompressedData(TStream* Stream) {
  if (!Empty()) Stream->WriteBuffer(FCompressedStream->Memory(), FCompressedStream->Size());
}

// ---- skin lists ----

TvlSkinListItem::TvlSkinListItem(TCollection* Collection)
    : TCollectionItem(Collection), FSkin(std::make_unique<TvlCompressedStoredSkin>(nullptr)) {
  // Uses the index at creation, so the third item added to an empty collection is named vlSkin2;
  // the name does not follow later moves.
  Name = "vlSkin" + std::to_string(Index());
}

TvlSkinListItem::~TvlSkinListItem() = default;

void TvlSkinListItem::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TvlSkinListItem*>(Source);
  if (!source) {
    TCollectionItem::Assign(Source);
    return;
  }
  Description = source->Description;
  Name = source->Name;
  FFileName = source->FFileName;
  FCompressedFileName = source->FCompressedFileName;
  // The stored skin is copied through its raw form: written to a memory stream, rewound because
  // writing leaves the position at the end, then read into this item's own stored skin.
  TMemoryStream bytes;
  source->FSkin->WriteCompressedData(&bytes);
  bytes.SetPosition(0);
  FSkin->ReadCompressedData(&bytes);
}

// Null when the item is not in a TvlSkinListItems or that collection has no list; the setters then
// only store text.
TvlCompressedSkinList* TvlSkinListItem::List() const {
  auto* items = dynamic_cast<TvlSkinListItems*>(Collection());
  return items ? items->SkinList() : nullptr;
}

namespace {

// The same design-time test as TvlCompressedStoredSkin::Designing, applied to the owning list
// component; false when there is no list.
bool ListDesigning(const TvlCompressedSkinList* list) {
  return list && list->ComponentState().Contains(TComponentStateFlag::csDesigning) &&
         !list->ComponentState().Contains(TComponentStateFlag::csLoading);
}

}  // namespace

void TvlSkinListItem::SetFileName(const std::string& Value) {
  if (ListDesigning(List())) {
    FSkin->LoadFromIniFile(Value);
    FFileName = ExtractFileName(Value);
  } else {
    FFileName = Value;
  }
}

void TvlSkinListItem::SetCompressedFileName(const std::string& Value) {
  if (ListDesigning(List())) {
    FSkin->LoadFromCompressFile(Value);
    FCompressedFileName = ExtractFileName(Value);
  } else {
    FCompressedFileName = Value;
  }
}

TvlSkinListItems::TvlSkinListItems(TvlCompressedSkinList* ASkinList)
    : TCollection(CollectionItemClass<TvlSkinListItem>()), FSkinList(ASkinList) {}

TPersistent* TvlSkinListItems::GetOwner() const { return FSkinList; }

TvlCompressedSkinList::TvlCompressedSkinList(TComponent* AOwner)
    : TComponent(AOwner), FSkins(std::make_unique<TvlSkinListItems>(this)) {}

TvlCompressedSkinList::~TvlCompressedSkinList() = default;
