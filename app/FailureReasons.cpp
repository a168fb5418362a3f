#include "app/FailureReasons.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "platform/core/SysUtils.h"
#include "platform/core/StringCopyWarnings.h"

namespace {

bool Has(const std::string& Text, std::string_view Part) { return Text.find(Part) != std::string::npos; }

// The name a person knows an encoder by; the library's own name in capitals otherwise.
std::string CodecName(const std::string& LibraryName) {
  static constexpr std::pair<std::string_view, std::string_view> kKnown[] = {
      {"libopencore_amrnb", "AMR-NB"}, {"libopencore_amrwb", "AMR-WB"}, {"libvo_amrwbenc", "AMR-WB"},
      {"amr_nb", "AMR-NB"},            {"amr_wb", "AMR-WB"},            {"libmp3lame", "MP3"},
      {"libx264", "H.264"},            {"libx265", "H.265"},            {"libxvid", "Xvid"},
      {"libfaac", "AAC"},              {"libfdk_aac", "AAC"},           {"libvorbis", "Vorbis"},
      {"libtheora", "Theora"},         {"libvpx", "VP8"},               {"libopus", "Opus"},
  };
  for (const auto& [library, known] : kKnown)
    if (LibraryName == library) return std::string(known);
  std::string name = LibraryName;
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
  return name;
}

// The quoted name after Lead ("Unknown encoder 'libx264'" gives "libx264").
std::string QuotedAfter(const std::string& Text, std::string_view Lead) {
  const std::size_t at = Text.find(Lead);
  if (at == std::string::npos) return {};
  const std::size_t open = Text.find('\'', at + Lead.size());
  const std::size_t close = open == std::string::npos ? open : Text.find('\'', open + 1);
  return close == std::string::npos ? std::string() : Text.substr(open + 1, close - open - 1);
}

// The library text names a path inside Folder, or the folder itself.
bool AboutFolder(const std::string& Text, const std::string& Folder) {
  if (Folder.empty()) return false;
  return Has(Text, IncludeTrailingPathDelimiter(Folder)) || Has(Text, Folder + ":");
}

}  // namespace

namespace {

bool OneOf(int Error, std::initializer_list<int> Errors) {
  return std::find(Errors.begin(), Errors.end(), Error) != Errors.end();
}

// The reason the step and the system's error number give; empty when they say nothing. Only the
// system's numbers mean a file, a folder or memory; a step that failed without one failed by the
// libraries' own judgement: the input is damaged, or the output format refuses its settings.
std::string ReasonOfCause(const TFailureCause& Cause, const std::string& OutputFolder) {
  const int error = Cause.Error;
  if (OneOf(error, {ENOMEM, EAGAIN})) return kResourceReason;
  if (OneOf(error, {ENOSPC, EDQUOT})) return kDiskFullReason;
  switch (Cause.Step) {
    case TFailStep::fsReadInput:
      if (OneOf(error, {ENOENT, ENOTDIR})) return kInputGoneReason;
      if (OneOf(error, {EACCES, EPERM})) return kInputUnreadableReason;
      // The file opened, and the libraries found no media in it.
      if (error == 0 || error == EISDIR || error == EINVAL) return kNotMediaReason;
      // The file opened, and a read of it failed.
      return kInputReadReason + SystemReason(error);
    case TFailStep::fsOpenDecoder: return kDamagedInputReason;
    case TFailStep::fsOpenEncoder: return Cause.LargePicture ? kLargePictureReason : kSettingsRefusedReason;
    case TFailStep::fsEncode: return kCodecFailedReason;
    case TFailStep::fsWriteOutput:
    case TFailStep::fsPlaceOutput:
      if (error == EFBIG) return kFileTooBigReason;
      if (OneOf(error, {EACCES, EPERM, EROFS})) return kOutputNotWritableReason + OutputFolder;
      if (OneOf(error, {ENOENT, ENOTDIR})) return kOutputMissingReason + OutputFolder;
      if (error == EISDIR) return kOutputIsFolderReason;
      if (error == ENAMETOOLONG) return kOutputPathTooLongReason;
      if (error != 0) return kOutputWriteReason;
      // Written nothing the file system refused: the muxer would not take the streams as set, or
      // (once its header had taken them) a packet the program handed it.
      if (Cause.Step != TFailStep::fsWriteOutput) return {};
      return Cause.PacketRefused ? kProgramWriteReason : kSettingsRefusedReason;
    case TFailStep::fsUnknown:
      return {};
  }
  return {};
}

}  // namespace

std::string SystemReason(int Error) {
  // The errors a read of a file that opened can meet: a disk or a drive, a network folder.
  static constexpr std::pair<int, std::string_view> kReasons[] = {
      {EIO, "输入/输出错误"},           {ENXIO, "设备已断开"},          {ENODEV, "设备已断开"},
      {ENOMEDIUM, "驱动器中没有介质"},  {EREMOTEIO, "远程输入/输出错误"}, {ESTALE, "网络文件已失效"},
      {ETIMEDOUT, "连接超时"},          {ECONNRESET, "连接被对方断开"},  {ENOTCONN, "连接已断开"},
      {EHOSTUNREACH, "无法连接到主机"}, {ENETDOWN, "网络已断开"},        {ENETUNREACH, "网络不可达"},
  };
  for (const auto& [error, reason] : kReasons)
    if (error == Error) return std::string(reason);
  return "系统错误 " + std::to_string(Error);
}

std::string FailureReason(const TFailureCause& Cause, const std::string& Text, const std::string& OutputFolder,
                          const std::string& InputFile) {
  // The converter's own findings, which no error number carries.
  if (Has(Text, "is the same file as input file") || Has(Text, "an input of this batch")) return kSameAsInputReason;
  if (const std::string encoder = QuotedAfter(Text, "Unknown encoder"); !encoder.empty())
    return kNoEncoderReason + CodecName(encoder) + " 编码器";
  if (const std::string decoder = QuotedAfter(Text, "Unknown decoder"); !decoder.empty())
    return kNoEncoderReason + CodecName(decoder) + " 解码器";
  if (Has(Text, "the file was changed after it was added")) return kInputChangedReason;
  if (Has(Text, "was moved or replaced meanwhile")) return kOutputMovedReason;
  if (std::string reason = ReasonOfCause(Cause, OutputFolder); !reason.empty()) return reason;
  if (Cause.Step != TFailStep::fsUnknown && Cause.Error != 0) return kGeneralReason;
  // No step or number: the libraries' words are all there is.
  // An input kept in the output folder is still an input.
  const bool input = !InputFile.empty() && Has(Text, InputFile);
  const bool output = !input && AboutFolder(Text, OutputFolder);
  if (Has(Text, "Permission denied") || Has(Text, "Read-only file system"))
    return output ? kOutputNotWritableReason + OutputFolder : std::string(kInputUnreadableReason);
  if (Has(Text, "No such file or directory"))
    return output ? kOutputMissingReason + OutputFolder : std::string(kInputGoneReason);
  if (Has(Text, "No space left on device") || Has(Text, "Disk quota exceeded")) return kDiskFullReason;
  // No memory for the codecs' buffers, no thread for the conversion (an address-space limit, a
  // machine that is full).
  if (Has(Text, "Cannot allocate memory") || Has(Text, "Not enough memory") ||
      Has(Text, "Resource temporarily unavailable") || Has(Text, "Cannot start the conversion thread"))
    return kResourceReason;
  // A folder under the output's name when the task was made (one put there while it ran keeps the
  // name, and the output takes the next).
  if (!input && Has(Text, "Is a directory")) return kOutputIsFolderReason;
  // An output folder (or name) longer than the system takes: the folder as stored, read whole.
  if (!input && Has(Text, "File name too long")) return kOutputPathTooLongReason;
  if (Has(Text, "Invalid data found") || Has(Text, "could not find codec parameters") ||
      Has(Text, "Unknown input format") || Has(Text, "End of file") || Has(Text, "Not a regular file") ||
      Has(Text, "no stream") || Has(Text, "Unsupported codec"))
    return kNotMediaReason;
  return kGeneralReason;
}

std::string FailureReason(const std::string& Text, const std::string& OutputFolder, const std::string& InputFile) {
  return FailureReason(TFailureCause{}, Text, OutputFolder, InputFile);
}

namespace {

// The end of the advice for a fault of the program's own: whom to tell.
constexpr const char* kReportProgramFault =
    "如果仍然失败，请通过“帮助”菜单中的“联系邮箱”把下面的详细信息发给我们。";

// After an add: the files can be added again at once.
std::string AddAdvice(const std::string& Reason) {
  if (Reason.starts_with(kOutputNotWritableReason) || Reason.starts_with(kOutputMissingReason))
    return "请点击“浏览...”选择一个可以写入的输出目录，然后再试一次。";
  if (Reason.starts_with(kNoEncoderReason)) return "请为这些文件选择其他输出格式，或安装带有该编码器的 FFmpeg。";
  if (Reason == kNotMediaReason || Reason == kEmptyFileReason) return "请选择可以播放的视频或音频文件。";
  if (Reason == kInputChangedReason) return "请把该文件从列表中删除后重新添加。";
  if (Reason == kInputGoneReason) return "请确认文件还在原来的位置，清空列表后重新添加。";
  if (Reason == kInputUnreadableReason) return "请检查文件的读取权限后重新添加。";
  if (Reason.starts_with(kInputReadReason))
    return "请确认文件所在的磁盘、U 盘或网络位置还连接着并且可以读取（也可以先把文件复制到本机硬盘上），然后重新添加。";
  if (Reason == kDiskFullReason) return "请清理磁盘空间或选择其他输出目录，然后再试一次。";
  if (Reason == kResourceReason)
    return "请关闭其他程序，或在“选项”中减少“同时进行转换的文件个数”，然后再试一次。";
  if (Reason == kSameAsInputReason) return "请给输出文件改名或选择其他输出目录，然后再试一次。";
  if (Reason == kOutputIsFolderReason) return "请把这个文件夹改名或移走，或给输出文件改名，然后再试一次。";
  if (Reason == kOutputMovedReason) return "请在转换期间不要移动或改动输出目录中的文件，然后再试一次。";
  if (Reason == kOutputPathTooLongReason)
    return "请点击“浏览...”选择一个路径较短的输出目录，或把输出文件改一个短一些的名称，然后再试一次。";
  if (Reason == kCodecFailedReason) return "请换一种输出格式再试一次；如果仍然失败，该文件可能已损坏，请换用其他文件。";
  if (Reason == kDamagedInputReason) return "请换用其他文件，或用能播放它的软件重新导出后再添加。";
  if (Reason == kSettingsRefusedReason)
    return "请换一种输出格式，或选择其他的“音频采样率”或“视频分辨率”，然后再试一次。";
  if (Reason == kLargePictureReason)
    return "请在“视频分辨率”中选择一个较小的分辨率，或换一种输出格式，然后再试一次；如果视频实际没有这么大，"
           "说明文件已损坏，请换用其他文件。";
  if (Reason == kFileTooBigReason)
    return "请解除文件大小的限制（在终端运行 ulimit -f unlimited 后重新启动本程序），或点击“浏览...”选择其他磁盘上的输出目录，"
           "然后再试一次。";
  if (Reason == kOutputWriteReason)
    return "请确认输出目录所在的磁盘还连接着并且可以写入，或点击“浏览...”选择其他输出目录，然后再试一次。";
  if (Reason == kProgramWriteReason) return "请换一种输出格式再试一次；" + std::string(kReportProgramFault);
  return "请查看下面的详细信息，或换一种输出格式再试。";  // kGeneralReason, kAddGeneralReason
}

// The way to try again after a batch's end: only 清空 brings 添加 and 开始 back.
constexpr const char* kAgainAfterClearing = "再点击“清空”，重新添加这些文件后开始转换。";

// After a batch's end: what works in the window's state then (浏览, 选项 and 清空; 添加 and
// 开始 once the list is empty), never 删除, 重新命名 or 开始 on the rows as they are.
std::string BatchEndAdvice(const std::string& Reason) {
  const std::string again = kAgainAfterClearing;
  if (Reason.starts_with(kOutputNotWritableReason) || Reason.starts_with(kOutputMissingReason))
    return "请点击“浏览...”选择一个可以写入的输出目录，" + again;
  if (Reason.starts_with(kNoEncoderReason))
    return "请点击“清空”，重新添加这些文件并为它们选择其他输出格式（或安装带有该编码器的 FFmpeg）后开始转换。";
  if (Reason == kNotMediaReason || Reason == kEmptyFileReason) return "请选择可以播放的视频或音频文件。";
  if (Reason == kInputChangedReason) return "请点击“清空”，重新添加该文件后开始转换。";
  if (Reason == kInputGoneReason) return "请确认文件还在原来的位置，清空列表后重新添加。";
  if (Reason == kInputUnreadableReason) return "请检查文件的读取权限，" + again;
  if (Reason.starts_with(kInputReadReason))
    return "请确认文件所在的磁盘、U 盘或网络位置还连接着并且可以读取（也可以先把文件复制到本机硬盘上），" + again;
  if (Reason == kDiskFullReason) return "请清理磁盘空间或点击“浏览...”选择其他输出目录，" + again;
  if (Reason == kResourceReason) return "请关闭其他程序，或在“选项”中减少“同时进行转换的文件个数”，" + again;
  if (Reason == kSameAsInputReason)
    return "请点击“浏览...”选择其他输出目录，" + again + "也可以在重新添加后给输出文件改名。";
  if (Reason == kOutputIsFolderReason) return "请把这个文件夹改名或移走，" + again;
  if (Reason == kOutputMovedReason) return "转换期间请不要移动或改动输出目录中的文件；请点击“清空”，重新添加这些文件后开始转换。";
  if (Reason == kOutputPathTooLongReason)
    return "请点击“浏览...”选择一个路径较短的输出目录，" + again + "也可以在重新添加后给输出文件改一个短一些的名称。";
  if (Reason == kCodecFailedReason)
    return "请点击“清空”，重新添加这些文件并换一种输出格式后开始转换；如果仍然失败，该文件可能已损坏，请换用其他文件。";
  if (Reason == kDamagedInputReason) return "请点击“清空”，换用其他文件，或用能播放它的软件重新导出后再添加。";
  if (Reason == kSettingsRefusedReason)
    return "请点击“清空”，重新添加这些文件并换一种输出格式（或选择其他的“音频采样率”或“视频分辨率”）后开始转换。";
  if (Reason == kLargePictureReason)
    return "请点击“清空”，重新添加该文件并在“视频分辨率”中选择一个较小的分辨率（或换一种输出格式）后开始转换；"
           "如果视频实际没有这么大，说明文件已损坏，请换用其他文件。";
  if (Reason == kFileTooBigReason)
    return "请解除文件大小的限制（在终端运行 ulimit -f unlimited 后重新启动本程序），或点击“浏览...”选择其他磁盘上的输出目录，" +
           again;
  if (Reason == kOutputWriteReason)
    return "请确认输出目录所在的磁盘还连接着并且可以写入，或点击“浏览...”选择其他输出目录，" + again;
  if (Reason == kProgramWriteReason)
    return "请点击“清空”，重新添加这些文件并换一种输出格式后开始转换；" + std::string(kReportProgramFault);
  return "请查看下面的详细信息；要再试，请点击“清空”，重新添加这些文件（可以换一种输出格式）后开始转换。";
}

}  // namespace

std::string FailureAdvice(const std::string& Reason, TAdviceFor For) {
  return For == TAdviceFor::afBatchEnd ? BatchEndAdvice(Reason) : AddAdvice(Reason);
}

std::string OutputNote(const std::string& LibraryText) {
  // The converter's words for a failed run that deleted what it had written, and for the file
  // the run would have replaced, which it left as it was.
  if (!Has(LibraryText, "the incomplete output file") || !Has(LibraryText, " deleted")) return {};
  const bool olderKept = Has(LibraryText, "already under th") && Has(LibraryText, " unchanged");
  return olderKept ? std::string(kOutputDeletedNote) + kOlderFileKeptNote : std::string(kOutputDeletedNote);
}

std::string ListedNames(const std::vector<std::string>& Lines) {
  std::string text;
  const int listed = std::min(static_cast<int>(Lines.size()), kListedFiles);
  for (int i = 0; i < listed; ++i) text += "\n" + Lines[static_cast<std::size_t>(i)];
  GCC12_STRING_COPY_WARNINGS_OFF
  if (static_cast<int>(Lines.size()) > listed) text += "\n" + MoreFilesLine(static_cast<int>(Lines.size()) - listed);
  GCC12_STRING_COPY_WARNINGS_ON
  return text;
}

std::string MoreFilesLine(int Count) { return "另有 " + std::to_string(Count) + " 个文件…"; }

std::string FailureMessage(const std::string& Heading, const std::vector<TFileFailure>& Failures,
                           const std::string& AfterList, TAdviceFor For) {
  std::vector<std::string> lines, advice, details;
  const auto once = [](std::vector<std::string>& List, const std::string& Text) {
    if (!Text.empty() && std::find(List.begin(), List.end(), Text) == List.end()) List.push_back(Text);
  };
  for (const TFileFailure& failure : Failures) {
    GCC12_STRING_COPY_WARNINGS_OFF
    lines.push_back(ExtractFileName(failure.File) + "：" + failure.Reason + OutputNote(failure.Detail));
    GCC12_STRING_COPY_WARNINGS_ON
    // Every kind of reason gets its advice; the libraries' texts are those of the files listed.
    once(advice, FailureAdvice(failure.Reason, For));
    if (static_cast<int>(lines.size()) <= kListedFiles) once(details, failure.Detail);
  }
  std::string message = Heading + ListedNames(lines);
  if (!AfterList.empty()) message += "\n" + AfterList;
  message += "\n";
  for (const std::string& line : advice) message += "\n" + line;
  if (!details.empty()) {
    message += "\n\n详细信息：";
    for (const std::string& line : details) message += "\n" + line;
  }
  return message;
}

std::string LibraryLoadFailedMessage(const std::string& Detail) {
  return "无法载入转换所需的 FFmpeg 程序库，所以现在不能添加文件。\n"
         "常见原因是内存不足：请关闭其他程序，或放宽本程序的内存限制（例如在终端运行 ulimit -v unlimited），"
         "然后重新启动本程序。如果系统没有安装 FFmpeg，请在终端运行 sudo apt-get install ffmpeg 后再试。\n\n详细信息：\n" +
         Detail;
}

std::string ProgramErrorMessage(const std::string& Detail, bool AOutOfMemory) {
  const std::string what = AOutOfMemory ? "内存不足，刚才的操作没有完成。\n请关闭其他程序，或从列表中删除一些文件，然后再试一次。"
                                        : std::string("本程序出错，刚才的操作没有完成。\n请再试一次；") + kReportProgramFault;
  return what + "\n\n详细信息：\n" + Detail;
}

std::string AddFailureHeading(int Count) { return "以下 " + std::to_string(Count) + " 个文件没有添加到列表："; }

std::string BatchFailureHeading(int Count) { return "以下 " + std::to_string(Count) + " 个文件转换失败："; }

std::string UntriedFilesLine(int Count) {
  return "另有 " + std::to_string(Count) + " 个文件因此没有添加，解决上面的问题后请重新添加。";
}
