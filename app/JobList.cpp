/*
 * Implements the job list model and the text helpers its rows use. The rows live in a vector, and
 * their option records live in two heap arrays of kJobSlotCount slots each, kept index-aligned
 * with the rows. Every indexed accessor and mutator first passes through CheckIndex. Changes are
 * reported through Changed, which does nothing while OnChange is unset. Add, Remove, Exchange and
 * Clear keep rows and slots in step, and MakeJobRow and the formatters build the texts of a new
 * row.
 */
#include "app/JobList.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"

namespace {

// One entry per list column: the caption column first, then the sub-items in TJobSubItem order.
// Hidden columns have width 0, including the unnamed one that holds jsFramesPerSecond.
constexpr TJobColumn kColumns[] = {
    {"输入文件", 80, false},   {"视频时间", 70, false},   {"文件大小", 70, false},
    {"输出文件", 80, false},   {"转换进度", 70, false},   {"", 0, true},
    {"当前时间", 80, false},   {"转换大小", 80, false},   {"视频序号", 0, true},
    {"视频类别", 0, true},     {"视频选项", 0, true},     {"视频编码", 0, true},
    {"音频编码", 0, true},     {"声音频道", 0, true},     {"VideoTag", 0, true},
    {"FileExt", 0, true},      {"视频分辨率", 0, true},   {"视频比特率", 0, true},
    {"视频帧率", 0, true},     {"音频比特率", 0, true},   {"音频采样率", 0, true},
    {"视频缩放", 0, true},     {"视频能否", 0, true},     {"TargetType", 0, true},
    {"NormType", 0, true},
};
// Keeps the table in step with the enum: 24 sub-items plus the caption column make 25 entries.
static_assert(std::size(kColumns) == kJobSubItemCount + 1);

// The task number of a row's text; 0 when it is no number.
int TaskNumberOf(const std::string& Text) { return StrToIntDef(Text, 0); }

}  // namespace

std::span<const TJobColumn> JobColumns() { return kColumns; }

TJobList::TJobList()
    : IO1_(std::make_unique<std::array<TInputOptions, kJobSlotCount>>()),
      OO1_(std::make_unique<std::array<TOutputOptions, kJobSlotCount>>()) {
  // Fills every slot with fresh records. The Changed(-1) inside reaches no one yet, because
  // OnChange is still empty here.
  Clear();
}

void TJobList::CheckIndex(int Index) const {
  if (Index < 0 || Index >= Count()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
}

void TJobList::Changed(int Index) const {
  if (OnChange) OnChange(Index);
}

const TJobRow& TJobList::Row(int Index) const {
  CheckIndex(Index);
  return rows_[Index];
}

const std::string& TJobList::SubItem(int Index, TJobSubItem Item) const { return Row(Index)[Item]; }

void TJobList::SetSubItem(int Index, TJobSubItem Item, std::string Value) {
  CheckIndex(Index);
  rows_[Index][Item] = std::move(Value);
  Changed(Index);
}

void TJobList::SetHint(int Index, std::string Value) {
  CheckIndex(Index);
  // An unchanged tooltip returns early, so redrawing is not requested for nothing.
  if (rows_[Index].Hint == Value) return;
  rows_[Index].Hint = std::move(Value);
  Changed(Index);
}

void TJobList::SetNameTyped(int Index, bool Value) {
  CheckIndex(Index);
  // No Changed call, because the flag is shown in no column.
  rows_[Index].NameTyped = Value;
}

int TJobList::IndexOf(std::uint64_t Id) const {
  // 0 is the Id of a row not yet added, so it never matches a stored row.
  if (Id == 0) return -1;
  const auto at = std::find_if(rows_.begin(), rows_.end(), [Id](const TJobRow& Row) { return Row.Id == Id; });
  return at == rows_.end() ? -1 : static_cast<int>(at - rows_.begin());
}

void TJobList::SetItemIndex(int Value) { selected_ = Value >= 0 && Value < Count() ? Value : -1; }

const TInputOptions& TJobList::IO1(int Index) const {
  CheckIndex(Index);
  return (*IO1_)[Index];
}

const TOutputOptions& TJobList::OO1(int Index) const {
  CheckIndex(Index);
  return (*OO1_)[Index];
}

int TJobList::Add(TJobRow Row, const TInputOptions& Input, const TOutputOptions& Output) {
  if (Full()) return -1;
  const int index = Count();
  // Pre-increment makes the first Id 1, and each later Id is larger, so Ids never repeat within
  // one list's life.
  Row.Id = ++last_id_;
  rows_.push_back(std::move(Row));
  (*IO1_)[index] = Input;
  (*OO1_)[index] = Output;
  Changed(-1);
  return index;
}

int TJobList::Remove(int Index) {
  CheckIndex(Index);
  const int removed = TaskNumberOf(rows_[Index][TJobSubItem::jsTaskNumber]);
  rows_.erase(rows_.begin() + Index);
  // The records of the later rows move up with them; the freed last slot becomes fresh.
  std::move(IO1_->begin() + Index + 1, IO1_->begin() + Count() + 1, IO1_->begin() + Index);
  std::move(OO1_->begin() + Index + 1, OO1_->begin() + Count() + 1, OO1_->begin() + Index);
  InitInputOptions((*IO1_)[Count()]);
  InitOutputOptions((*OO1_)[Count()]);
  // Only a numeric task number renumbers the others. Removing task 3 turns later rows' 4 and 5
  // into 3 and 4.
  if (removed > 0)
    for (TJobRow& row : rows_) {
      const int number = TaskNumberOf(row[TJobSubItem::jsTaskNumber]);
      if (number > removed) row[TJobSubItem::jsTaskNumber] = std::to_string(number - 1);
    }
  // A selection after the removed row moves up one, so it stays on the same job.
  if (selected_ == Index)
    selected_ = -1;
  else if (selected_ > Index)
    --selected_;
  Changed(-1);
  return removed;
}

void TJobList::Exchange(int A, int B) {
  CheckIndex(A);
  CheckIndex(B);
  if (A == B) return;
  // Swapping whole rows also moves Hint, NameTyped and Id with their contents.
  std::swap(rows_[A], rows_[B]);
  std::swap((*IO1_)[A], (*IO1_)[B]);
  std::swap((*OO1_)[A], (*OO1_)[B]);
  Changed(-1);
}

void TJobList::Clear() {
  rows_.clear();
  selected_ = -1;
  for (TInputOptions& record : *IO1_) InitInputOptions(record);
  for (TOutputOptions& record : *OO1_) InitOutputOptions(record);
  Changed(-1);
}

TJobRow MakeJobRow(const TNewJob& Job, const TOutputOptions& Output, const TCurrentPreset& Fields) {
  using enum TJobSubItem;
  TJobRow row;
  row.Caption = Job.InputFile;
  row[jsDuration] = DurationText(Job.Duration);
  row[jsFileSize] = FileSizeText(Job.FileSize);
  row[jsOutputName] = ExtractFileName(Output.FileName);
  row[jsTaskNumber] = std::to_string(Job.TaskIndex + 1);
  row[jsCategoryCode] = std::to_string(Job.CategoryCode);
  row[jsOptionCode] = Job.OptionCode;
  row[jsVideoCodec] = Output.VideoCodec;
  row[jsAudioCodec] = Output.AudioCodec;
  row[jsAudioChannels] = std::to_string(Output.AudioChannels);
  row[jsVideoTag] = Output.VideoTag;
  row[jsFileExt] = Fields.Video_FileExt;
  row[jsFrameSize] = Output.FrameSize;
  row[jsVideoBitrate] = std::to_string(Output.VideoBitrate);
  row[jsFrameRate] = Output.FrameRate;
  row[jsAudioBitrate] = std::to_string(Output.AudioBitrate);
  row[jsAudioSampleRate] = std::to_string(Output.AudioSampleRate);
  row[jsFrameAspectRatio] = Output.FrameAspectRatio;
  row[jsDisableVideo] = Fields.Video_DisableVideo ? "True" : "False";
  row[jsTargetType] = Fields.Video_TargetType;
  row[jsNormType] = Fields.Video_NormType;
  return row;
}

std::string SecToDate(int Sec) {
  // Each unit is taken off before the next is computed. For 90061: s=1, m=1501%60=1, h=25%24=1,
  // giving "01:01:01".
  const int s = Sec % 60;
  const int m = ((Sec - s) / 60) % 60;
  const int h = ((Sec - s - m * 60) / 3600) % 24;
  char text[16];
  std::snprintf(text, sizeof text, "%.2d:%.2d:%.2d", h, m, s);
  return text;
}

std::string DurationText(int64_t Microseconds) {
  if (Microseconds <= 0) return "N/A";
  // Whole seconds are clamped to INT32_MAX before the narrowing cast, so very long durations
  // cannot overflow the int.
  return SecToDate(static_cast<int>(std::min<int64_t>(Microseconds / 1000000, INT32_MAX)));
}

std::string FileSizeText(int64_t Bytes) {
  constexpr uint64_t kMebibyte = 1024 * 1024;
  // Hundredths of a MiB, rounded to the nearest, ties to even, in whole numbers throughout.
  const unsigned __int128 scaled = static_cast<unsigned __int128>(std::max<int64_t>(Bytes, 0)) * 100;
  uint64_t hundredths = static_cast<uint64_t>(scaled / kMebibyte);
  const uint64_t rest = static_cast<uint64_t>(scaled % kMebibyte);
  // Example: 12345678 bytes gives 1234567800 / 1048576 = 1177 with rest 393848. Twice the rest is
  // below 1048576, so there is no round-up, and the result is "11.77MB".
  if (2 * rest > kMebibyte || (2 * rest == kMebibyte && hundredths % 2 == 1)) ++hundredths;
  std::string text = std::to_string(hundredths / 100);
  const uint64_t fraction = hundredths % 100;
  // Trailing zeros are dropped: 50 hundredths gives ".5", and 0 adds no decimal point at all.
  if (fraction != 0) {
    text += '.';
    text += static_cast<char>('0' + fraction / 10);
    if (fraction % 10 != 0) text += static_cast<char>('0' + fraction % 10);
  }
  return text + "MB";
}
