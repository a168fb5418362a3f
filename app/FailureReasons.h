#pragma once
// What went wrong with a file, said so a person understands it: the step that failed and the
// system's error number (a probe that cannot read a file, an output folder that refuses a write,
// an encoder that cannot work) and the converter's own findings (an encoder this system's FFmpeg
// lacks) become a short Chinese reason and a hint of what to do next, and the
// failures of one add or one batch become one message that lists every file with its reason,
// the libraries' own texts after it for the curious.

#include <string>
#include <vector>

#include "Src/FFmpegException.h"

// One file that could not be added or converted.
struct TFileFailure {
  std::string File;    // the input file's path
  std::string Reason;  // in Chinese (FailureReason)
  std::string Detail;  // the libraries' own text
};

// The system's reason for an error number, in Chinese ("输入/输出错误" for EIO); a number it does
// not know is given as such ("系统错误 123").
[[nodiscard]] std::string SystemReason(int Error);

// The reason of a failure of InputFile's job. The step that failed and the system's error number
// (Cause) decide it: no memory or thread at any step, a missing or unreadable input, a read of the
// input that failed (with the system's reason), an output folder that is missing, refuses the
// write or is full, a file-size limit. A step that failed
// without a system error failed by the libraries' judgement, and is told so: an input they find
// no media in or cannot decode, an output format or encoder that refuses its settings (a picture
// larger than it takes among them), an encoder failing on the way, a muxer refusing a packet the
// program handed it once it had taken the settings (the program's fault).
// The program's own findings that carry no error number (an output that is an input, an encoder
// this system lacks, an input changed after the add, an output moved meanwhile) are known by the
// converter's words. Only where neither step nor number says anything does the library text
// decide: a text naming the input file is about the input, one naming a path in OutputFolder (and
// not the input) is about the output, an unknown text gives a general reason.
[[nodiscard]] std::string FailureReason(const TFailureCause& Cause, const std::string& LibraryText,
                                        const std::string& OutputFolder, const std::string& InputFile = {});
// The same for a library text without a known cause.
[[nodiscard]] std::string FailureReason(const std::string& LibraryText, const std::string& OutputFolder,
                                        const std::string& InputFile = {});

// Where a piece of advice is read, which decides what the user can do next: after an add the
// files can be added again at once; after a batch's end the window starts nothing until the list
// is cleared (开始, 添加, 删除 and 重新命名 stay grey), so trying again means 清空 and adding anew.
enum class TAdviceFor { afAdd, afBatchEnd };

// What the user can do about a reason FailureReason gave.
[[nodiscard]] std::string FailureAdvice(const std::string& Reason, TAdviceFor For = TAdviceFor::afAdd);

// What became of the output of a failed conversion, as the end of its line: kOutputDeletedNote
// when the library text says the incomplete file was deleted (followed by kOlderFileKeptNote
// when it says the file already under the output's name is unchanged), else nothing.
[[nodiscard]] std::string OutputNote(const std::string& LibraryText);

// A message lists at most this many files, so that its box fits the screen; the others are
// counted (MoreFilesLine).
inline constexpr int kListedFiles = 10;
// The lines of a list of files, each after a line break: the first kListedFiles, then
// MoreFilesLine of the rest.
[[nodiscard]] std::string ListedNames(const std::vector<std::string>& Lines);
// "另有 N 个文件…"
[[nodiscard]] std::string MoreFilesLine(int Count);

// The message of an add or a batch: Heading, one line per file ("name：reason" and its
// OutputNote; ListedNames), the advice of each kind of reason once (of every file, listed or
// not), then "详细信息：" and the libraries' texts of the files listed, each once. AfterList,
// when given, is a line of its own after the files.
[[nodiscard]] std::string FailureMessage(const std::string& Heading, const std::vector<TFileFailure>& Failures,
                                         const std::string& AfterList = {}, TAdviceFor For = TAdviceFor::afAdd);

// The message of an add refused because the media libraries could not be loaded (too little
// memory under a tight limit, libraries missing): what to do, then the loader's own words.
[[nodiscard]] std::string LibraryLoadFailedMessage(const std::string& Detail);

// The message of a failure of the window itself (an exception its message loop caught): the last
// thing asked was not done, what to do, then the failure's own words. AOutOfMemory: memory could
// not be had.
[[nodiscard]] std::string ProgramErrorMessage(const std::string& Detail, bool AOutOfMemory);

// The headings of the two messages.
[[nodiscard]] std::string AddFailureHeading(int Count);    // "以下 N 个文件没有添加到列表："
[[nodiscard]] std::string BatchFailureHeading(int Count);  // "以下 N 个文件转换失败："
// The line after an add's list when the add stopped at a failure with files still to go.
[[nodiscard]] std::string UntriedFilesLine(int Count);

// The reasons FailureReason gives that need no value of their own.
inline constexpr const char* kNotMediaReason = "不是可识别的视频或音频文件";
inline constexpr const char* kEmptyFileReason = "文件是空的（0 字节）";
inline constexpr const char* kInputGoneReason = "文件不存在或已被移走";
inline constexpr const char* kInputChangedReason = "文件在添加到列表后被修改过";
inline constexpr const char* kInputUnreadableReason = "没有读取该文件的权限";
inline constexpr const char* kDiskFullReason = "磁盘空间不足";
inline constexpr const char* kResourceReason = "系统资源不足（内存或线程不够）";
inline constexpr const char* kGeneralReason = "转换时出错";
// kGeneralReason of a file an add refused: nothing was converted.
inline constexpr const char* kAddGeneralReason = "添加时出错";
inline constexpr const char* kSameAsInputReason = "输出文件与输入文件相同，不能覆盖输入文件";
inline constexpr const char* kOutputIsFolderReason = "输出目录中有一个与输出文件同名的文件夹";
inline constexpr const char* kOutputMovedReason = "转换期间输出文件被移走或替换，没有放到输出目录中";
inline constexpr const char* kOutputPathTooLongReason = "输出目录或输出文件的路径太长，系统无法使用";
inline constexpr const char* kCodecFailedReason = "视频或音频的编码器在转换中途出错";
inline constexpr const char* kDamagedInputReason = "文件已损坏，或其中的视频或音频无法解码";
inline constexpr const char* kSettingsRefusedReason = "所选输出格式不支持这些设置（如音频采样率、视频分辨率或编码）";
inline constexpr const char* kLargePictureReason = "视频画面大于 4095×4095，所选输出格式不支持（文件也可能已损坏）";
inline constexpr const char* kFileTooBigReason = "输出文件超过了系统允许的文件大小上限";
inline constexpr const char* kOutputWriteReason = "无法写入输出文件";
// The output's muxer refused what the program handed it after it had taken the settings: the
// program's fault, not the user's choice.
inline constexpr const char* kProgramWriteReason = "本程序写入输出文件时出错（不是所选格式或设置的问题）";
// The end of a failed file's line when its incomplete output was deleted.
inline constexpr const char* kOutputDeletedNote = "，未完成的输出文件已删除";
// After kOutputDeletedNote when a file was already under the output's name: the failed run left
// it as it was.
inline constexpr const char* kOlderFileKeptNote = "，原有的同名文件保持不变";
// Prefixes of the reasons that name a folder or a codec.
inline constexpr const char* kOutputNotWritableReason = "输出目录不可写: ";
inline constexpr const char* kOutputMissingReason = "输出目录不存在: ";
inline constexpr const char* kNoEncoderReason = "此系统的 FFmpeg 没有 ";  // + "<name> 编码器"
// + the system's reason in Chinese (SystemReason): a read of the input failed half-way or at its
// start (a failing disk, a drive pulled out, a network folder gone).
inline constexpr const char* kInputReadReason = "无法读取输入文件: ";

// The captions of the message boxes that tell a failure: what was being done.
inline constexpr const char* kAddFailedCaption = "添加文件时出错";
inline constexpr const char* kConvertFailedCaption = "转换时出错";
inline constexpr const char* kOpenFolderFailedCaption = "打开输出文件夹时出错";
inline constexpr const char* kOpenLinkFailedCaption = "打开链接时出错";

// The log's lines about an add or a task set-up; the library's own text follows each failure.
inline constexpr const char* kLogCannotRead = "***无法读取此文件，没有添加（请选择可以播放的视频或音频文件）：";
inline constexpr const char* kLogCannotOpen = "***无法打开此文件（请确认文件还在原处并且可以读取）：";
inline constexpr const char* kLogCannotConvert = "***无法按所选格式转换此文件（请换一种输出格式或选择可写的输出目录后重新添加）：";
inline constexpr const char* kLogCanConvert = "***可以转换。";
