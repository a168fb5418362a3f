// The reasons a person reads for what the libraries said about a file, and the one message of
// an add or a batch that lists them.

#include <gtest/gtest.h>

#include "app/FailureReasons.h"

#include <cerrno>

namespace {

TEST(FailureReasonsTest, LibraryTextsBecomeReasonsInWords) {
  const std::string out = "/home/用户/输出";
  const struct {
    const char* text;
    std::string reason;
  } cases[] = {
      {"/clips/a.avi: Invalid data found when processing input", kNotMediaReason},
      {"/clips/a.avi: could not find codec parameters", kNotMediaReason},
      {"/clips/a.avi: End of file", kNotMediaReason},
      {"Unknown input format: \"xyz\"", kNotMediaReason},
      {"/clips/gone.mp4: No such file or directory", kInputGoneReason},
      {"/clips/a.mp4: the file was changed after it was added to the task", kInputChangedReason},
      {"/clips/secret.mp4: Permission denied", kInputUnreadableReason},
      {"/home/用户/输出/a.mp4: Permission denied", "输出目录不可写: /home/用户/输出"},
      {"Could not write header for output file #0: /home/用户/输出/a.mp4: Read-only file system",
       "输出目录不可写: /home/用户/输出"},
      {"Could not open '/home/用户/输出/a.mp4': Permission denied", "输出目录不可写: /home/用户/输出"},
      {"/home/用户/输出/a.mp4: No such file or directory", "输出目录不存在: /home/用户/输出"},
      {"Could not write to output file #0: No space left on device", kDiskFullReason},
      {"Could not finish writing output file #0 '/home/用户/输出/a.mp4': No space left on device; the incomplete "
       "output file '/home/用户/输出/a.mp4' was deleted",
       kDiskFullReason},
      {"Output file '/home/用户/输出/a.mpg' is the same file as input file #0 '/clips/a.mpg'; a file cannot be "
       "replaced by its own conversion",
       kSameAsInputReason},
      {"Output file '/home/用户/输出/a.mpg' is the same file as '/clips/b.mpg', an input of this batch; it is not "
       "replaced",
       kSameAsInputReason},
      {"/home/用户/输出/a.mpg: Is a directory", kOutputIsFolderReason},
      {"Could not put output file '/home/用户/输出/a.mpg' in place: Is a directory; the incomplete output file "
       "'/home/用户/输出/a.mpg' was deleted",
       kOutputIsFolderReason},
      {"Output file '/home/用户/输出/a.mpg' was not put in place: the file it was being written to "
       "(/home/用户/输出/.a.0123abcd.part.mpg) was moved or replaced meanwhile",
       kOutputMovedReason},
      {"/home/用户/输出/很长的目录/a.mpg: File name too long", kOutputPathTooLongReason},
      {"Unknown encoder 'libopencore_amrnb'", "此系统的 FFmpeg 没有 AMR-NB 编码器"},
      {"Unknown encoder 'libx264'", "此系统的 FFmpeg 没有 H.264 编码器"},
      {"Unknown encoder 'wmav9'", "此系统的 FFmpeg 没有 WMAV9 编码器"},
      {"Unknown decoder 'rv60'", "此系统的 FFmpeg 没有 RV60 解码器"},
      {"Cannot start the conversion thread: Resource temporarily unavailable", kResourceReason},
      {"Not enough memory", kResourceReason},
      {"Error while opening decoder for input stream #0.0 (Video): Resource temporarily unavailable", kResourceReason},
      {"Error while opening encoder for output stream #0.0 (Video) - maybe incorrect parameters such as bit_rate, "
       "rate, width or height: Cannot allocate memory",
       kResourceReason},
      {"something nobody foresaw", kGeneralReason},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string reason = FailureReason(c.text, out);
    EXPECT_EQ(reason, c.reason);
    EXPECT_FALSE(FailureAdvice(reason).empty());
    if (reason == kInputChangedReason) {
      EXPECT_EQ(FailureAdvice(reason), "请把该文件从列表中删除后重新添加。");
    }
  }
  // A folder whose name begins like the output folder's is not it, and an input kept in the output
  // folder is still the input.
  EXPECT_EQ(FailureReason("/home/用户/输出2/a.mp4: Permission denied", out), kInputUnreadableReason);
  EXPECT_EQ(FailureReason("/home/用户/输出/in.mp4: No such file or directory", out, "/home/用户/输出/in.mp4"),
            kInputGoneReason);
}

TEST(FailureReasonsTest, OneMessageListsEveryFileThenTheAdviceOnceThenTheLibrariesTexts) {
  const std::vector<TFileFailure> failures = {
      {"/clips/a.avi", kNotMediaReason, "/clips/a.avi: Invalid data found when processing input"},
      {"/clips/b.mp4", "此系统的 FFmpeg 没有 AMR-NB 编码器", "Unknown encoder 'libopencore_amrnb'"},
      {"/clips/c.avi", kNotMediaReason, "/clips/c.avi: Invalid data found when processing input"},
      {"/clips/d.mp4", "此系统的 FFmpeg 没有 AMR-NB 编码器", "Unknown encoder 'libopencore_amrnb'"},
  };
  EXPECT_EQ(FailureMessage(BatchFailureHeading(4), failures),
            "以下 4 个文件转换失败：\n"
            "a.avi：不是可识别的视频或音频文件\n"
            "b.mp4：此系统的 FFmpeg 没有 AMR-NB 编码器\n"
            "c.avi：不是可识别的视频或音频文件\n"
            "d.mp4：此系统的 FFmpeg 没有 AMR-NB 编码器\n"
            "\n"
            "请选择可以播放的视频或音频文件。\n"
            "请为这些文件选择其他输出格式，或安装带有该编码器的 FFmpeg。\n"
            "\n"
            "详细信息：\n"
            "/clips/a.avi: Invalid data found when processing input\n"
            "Unknown encoder 'libopencore_amrnb'\n"
            "/clips/c.avi: Invalid data found when processing input");
  EXPECT_EQ(AddFailureHeading(1), "以下 1 个文件没有添加到列表：");
}

// A file whose failed conversion deleted its incomplete output says so on its line, after the
// reason; a stop's text or another failure's adds nothing.
TEST(FailureReasonsTest, AFailedFilesLineSaysItsIncompleteOutputWasDeleted) {
  const std::string deleted = "Could not finish writing output file #0 '/out/a.avi': No space left on device; the "
                              "incomplete output file '/out/a.avi' was deleted";
  EXPECT_EQ(OutputNote(deleted), "，未完成的输出文件已删除");
  EXPECT_EQ(OutputNote("Could not finish writing output file #0 '/dev/full': No space left on device"), "");
  EXPECT_EQ(OutputNote("Conversion stopped: the output file '/out/a.avi' is incomplete"), "");
  // A file the user let replace that the failed run spared: said in Chinese, not only in the detail.
  EXPECT_EQ(OutputNote(deleted + " (the file already under that name is unchanged)"),
            "，未完成的输出文件已删除，原有的同名文件保持不变");
  EXPECT_EQ(OutputNote("Could not write: No space left on device; the incomplete output files '/out/a.avi', "
                       "'/out/a.mp3' were deleted (the files already under those names are unchanged)"),
            "，未完成的输出文件已删除，原有的同名文件保持不变");
  const std::vector<TFileFailure> failures = {
      {"/clips/a.mp4", kDiskFullReason, deleted},
      {"/clips/b.mp4", kDiskFullReason, "Could not write to output file #0: No space left on device"},
  };
  EXPECT_EQ(FailureMessage(BatchFailureHeading(2), failures),
            "以下 2 个文件转换失败：\n"
            "a.mp4：磁盘空间不足，未完成的输出文件已删除\n"
            "b.mp4：磁盘空间不足\n"
            "\n"
            "请清理磁盘空间或选择其他输出目录，然后再试一次。\n"
            "\n"
            "详细信息：\n" +
                deleted + "\nCould not write to output file #0: No space left on device");
}

// A long list names its first files and counts the others, so its box fits the screen: the advice
// of every kind of reason still comes (also of a file not named), the libraries' texts of the
// files named.
TEST(FailureReasonsTest, ALongListNamesTheFirstFilesAndCountsTheOthers) {
  std::vector<TFileFailure> failures;
  for (int i = 0; i < 86; ++i)
    failures.push_back({"/clips/f" + std::to_string(i) + ".txt", kNotMediaReason,
                        "/clips/f" + std::to_string(i) + ".txt: Invalid data found when processing input"});
  failures.push_back({"/clips/empty.mp4", kEmptyFileReason, "/clips/empty.mp4: End of file"});
  failures.push_back({"/clips/z.mp4", "此系统的 FFmpeg 没有 AMR-NB 编码器", "Unknown encoder 'libopencore_amrnb'"});
  std::string expected = "以下 88 个文件没有添加到列表：\n";
  for (int i = 0; i < kListedFiles; ++i) expected += "f" + std::to_string(i) + ".txt：不是可识别的视频或音频文件\n";
  expected += "另有 78 个文件…\n另有 3 个文件因此没有添加，解决上面的问题后请重新添加。\n\n"
              "请选择可以播放的视频或音频文件。\n请为这些文件选择其他输出格式，或安装带有该编码器的 FFmpeg。\n\n详细信息：";
  for (int i = 0; i < kListedFiles; ++i)
    expected += "\n/clips/f" + std::to_string(i) + ".txt: Invalid data found when processing input";
  EXPECT_EQ(FailureMessage(AddFailureHeading(88), failures, UntriedFilesLine(3)), expected);

  std::vector<std::string> names;
  for (int i = 0; i < kListedFiles; ++i) names.push_back("n" + std::to_string(i));
  std::string all;
  for (const std::string& name : names) all += "\n" + name;
  EXPECT_EQ(ListedNames(names), all) << "as many as it lists: no count";
  names.push_back("last");
  EXPECT_EQ(ListedNames(names), all + "\n另有 1 个文件…");
  EXPECT_EQ(ListedNames({}), "");
}

// Every reason comes with what to do next; a reason the table does not know gets the general one.
TEST(FailureReasonsTest, EachReasonHasItsAdvice) {
  const struct {
    std::string reason, advice;
  } cases[] = {
      {std::string(kOutputNotWritableReason) + "/out", "请点击“浏览...”选择一个可以写入的输出目录，然后再试一次。"},
      {std::string(kOutputMissingReason) + "/out", "请点击“浏览...”选择一个可以写入的输出目录，然后再试一次。"},
      {"此系统的 FFmpeg 没有 AMR-NB 编码器", "请为这些文件选择其他输出格式，或安装带有该编码器的 FFmpeg。"},
      {kNotMediaReason, "请选择可以播放的视频或音频文件。"},
      {kEmptyFileReason, "请选择可以播放的视频或音频文件。"},
      {kInputGoneReason, "请确认文件还在原来的位置，清空列表后重新添加。"},
      {kInputUnreadableReason, "请检查文件的读取权限后重新添加。"},
      {std::string(kInputReadReason) + "输入/输出错误",
       "请确认文件所在的磁盘、U 盘或网络位置还连接着并且可以读取（也可以先把文件复制到本机硬盘上），然后重新添加。"},
      {kDiskFullReason, "请清理磁盘空间或选择其他输出目录，然后再试一次。"},
      {kSameAsInputReason, "请给输出文件改名或选择其他输出目录，然后再试一次。"},
      {kOutputIsFolderReason, "请把这个文件夹改名或移走，或给输出文件改名，然后再试一次。"},
      {kOutputMovedReason, "请在转换期间不要移动或改动输出目录中的文件，然后再试一次。"},
      {kResourceReason, "请关闭其他程序，或在“选项”中减少“同时进行转换的文件个数”，然后再试一次。"},
      {kOutputPathTooLongReason, "请点击“浏览...”选择一个路径较短的输出目录，或把输出文件改一个短一些的名称，然后再试一次。"},
      {kSettingsRefusedReason, "请换一种输出格式，或选择其他的“音频采样率”或“视频分辨率”，然后再试一次。"},
      {kLargePictureReason,
       "请在“视频分辨率”中选择一个较小的分辨率，或换一种输出格式，然后再试一次；如果视频实际没有这么大，说明文件已损坏，"
       "请换用其他文件。"},
      {kDamagedInputReason, "请换用其他文件，或用能播放它的软件重新导出后再添加。"},
      {kCodecFailedReason, "请换一种输出格式再试一次；如果仍然失败，该文件可能已损坏，请换用其他文件。"},
      {kProgramWriteReason,
       "请换一种输出格式再试一次；如果仍然失败，请通过“帮助”菜单中的“联系邮箱”把下面的详细信息发给我们。"},
      {kGeneralReason, "请查看下面的详细信息，或换一种输出格式再试。"},
  };
  for (const auto& c : cases) EXPECT_EQ(FailureAdvice(c.reason), c.advice) << c.reason;
}

// The step that failed and the system's error number decide the reason and so the advice; the
// text is only the detail. Only a number the file system gave means a file, a folder or memory:
// the libraries' generic -1 ("Operation not permitted" by its number) is no permission, and a
// step that failed without a system error failed by the libraries' judgement (a damaged input,
// an output format refusing its settings).
TEST(FailureReasonsTest, TheStepAndTheErrorNumberDecideTheReasonAndTheAdvice) {
  const std::string out = "/home/用户/输出";
  const std::string notWritable = kOutputNotWritableReason + out;
  constexpr const char* kReadAdvice =
      "请确认文件所在的磁盘、U 盘或网络位置还连接着并且可以读取（也可以先把文件复制到本机硬盘上），"
      "再点击“清空”，重新添加这些文件后开始转换。";
  using enum TFailStep;
  const struct {
    TFailureCause cause;
    const char* text;
    std::string reason;
    const char* advice;  // after a batch's end, where a conversion's failure is told
  } cases[] = {
      // An output format that cannot hold the settings: an SWF file at 48 kHz, a DV file of
      // pictures that are no DV, an encoder refusing its settings.
      {{fsWriteOutput, 0},
       "Could not write header for output file #0 (incorrect codec parameters ?): swf does not support that sample "
       "rate, choose from (44100, 22050, 11025)",
       kSettingsRefusedReason,
       "请点击“清空”，重新添加这些文件并换一种输出格式（或选择其他的“音频采样率”或“视频分辨率”）后开始转换。"},
      {{fsWriteOutput, 0},
       "Could not write header for output file #0 (incorrect codec parameters ?): Can't initialize DV format!",
       kSettingsRefusedReason,
       "请点击“清空”，重新添加这些文件并换一种输出格式（或选择其他的“音频采样率”或“视频分辨率”）后开始转换。"},
      // A packet the muxer refused once its header had taken the settings is what the program
      // handed it (FLV refusing a time below the file's first, SWF more sound than it buffers
      // between two pictures): never the user's settings, whatever number the muxer gave.
      {{.Step = fsWriteOutput, .PacketRefused = true},
       "Could not write to output file #0 '/home/用户/输出/a.flv': Invalid argument", kProgramWriteReason,
       "请点击“清空”，重新添加这些文件并换一种输出格式后开始转换；如果仍然失败，请通过“帮助”菜单中的“联系邮箱”把下面的"
       "详细信息发给我们。"},
      {{.Step = fsWriteOutput, .PacketRefused = true},
       "Could not write to output file #0 '/home/用户/输出/a.swf': Operation not permitted", kProgramWriteReason,
       "请点击“清空”，重新添加这些文件并换一种输出格式后开始转换；如果仍然失败，请通过“帮助”菜单中的“联系邮箱”把下面的"
       "详细信息发给我们。"},
      {{fsOpenEncoder, 0},
       "Error while opening encoder for output stream #0.0 (Video) - maybe incorrect parameters such as bit_rate, "
       "rate, width or height: Operation not permitted",
       kSettingsRefusedReason,
       "请点击“清空”，重新添加这些文件并换一种输出格式（或选择其他的“音频采样率”或“视频分辨率”）后开始转换。"},
      // A picture larger than the encoder takes, as a header claims it: too large or damaged.
      {{fsOpenEncoder, EINVAL, true},
       "Error while opening encoder for output stream #0.0 (Video) - maybe incorrect parameters such as bit_rate, "
       "rate, width or height: MPEG-1 video does not support resolutions above 4095x4095",
       kLargePictureReason,
       "请点击“清空”，重新添加该文件并在“视频分辨率”中选择一个较小的分辨率（或换一种输出格式）后开始转换；"
       "如果视频实际没有这么大，说明文件已损坏，请换用其他文件。"},
      {{fsOpenDecoder, EINVAL}, "Error while opening decoder for input stream #0.0 (Video): Invalid argument",
       kDamagedInputReason, "请点击“清空”，换用其他文件，或用能播放它的软件重新导出后再添加。"},
      {{fsEncode, 0}, "Video encoding failed: Operation not permitted", kCodecFailedReason,
       "请点击“清空”，重新添加这些文件并换一种输出格式后开始转换；如果仍然失败，该文件可能已损坏，请换用其他文件。"},
      {{fsEncode, EINVAL}, "Audio encoding failed: Invalid argument", kCodecFailedReason,
       "请点击“清空”，重新添加这些文件并换一种输出格式后开始转换；如果仍然失败，该文件可能已损坏，请换用其他文件。"},
      // Memory is told only when the system said so.
      {{fsOpenDecoder, ENOMEM}, "Error while opening decoder for input stream #0.0 (Video): Cannot allocate memory",
       kResourceReason, "请关闭其他程序，或在“选项”中减少“同时进行转换的文件个数”，再点击“清空”，重新添加这些文件后开始转换。"},
      // An input the file system refuses, and one the libraries find nothing in.
      {{fsReadInput, EPERM}, "/clips/a.mp4: Operation not permitted", kInputUnreadableReason,
       "请检查文件的读取权限，再点击“清空”，重新添加这些文件后开始转换。"},
      {{fsReadInput, EACCES}, "/home/用户/输出/a.mp4: Permission denied", kInputUnreadableReason,
       "请检查文件的读取权限，再点击“清空”，重新添加这些文件后开始转换。"},
      {{fsReadInput, ENOENT}, "/home/用户/输出/in.mp4: No such file or directory", kInputGoneReason,
       "请确认文件还在原来的位置，清空列表后重新添加。"},
      {{fsReadInput, 0}, "/clips/a.avi: Invalid data found when processing input", kNotMediaReason,
       "请选择可以播放的视频或音频文件。"},
      // A read of the input the system refused half-way: a failing disk, a drive pulled out.
      {{fsReadInput, EIO}, "Error while reading input file #0 '/clips/a.mp4': Input/output error",
       std::string(kInputReadReason) + "输入/输出错误", kReadAdvice},
      {{fsReadInput, ENODEV}, "Error while reading input file #0 '/media/u/a.mp4': No such device",
       std::string(kInputReadReason) + "设备已断开", kReadAdvice},
      {{fsReadInput, EBADMSG}, "Error while reading input file #0 '/clips/a.mp4': Bad message",
       std::string(kInputReadReason) + "系统错误 " + std::to_string(EBADMSG), kReadAdvice},
      {{fsReadInput, 0}, "/clips/a.avi: Operation not permitted", kNotMediaReason, "请选择可以播放的视频或音频文件。"},
      // The output folder: read-only (EPERM too when the file system says it), missing, full.
      {{fsWriteOutput, EPERM}, "/home/用户/输出/.a.qirelo-1.part.mp4: Operation not permitted", notWritable,
       "请点击“浏览...”选择一个可以写入的输出目录，再点击“清空”，重新添加这些文件后开始转换。"},
      {{fsWriteOutput, EACCES}, "/home/用户/输出/a.mp4: Permission denied", notWritable,
       "请点击“浏览...”选择一个可以写入的输出目录，再点击“清空”，重新添加这些文件后开始转换。"},
      {{fsWriteOutput, EROFS}, "Could not write header for output file #0: Read-only file system", notWritable,
       "请点击“浏览...”选择一个可以写入的输出目录，再点击“清空”，重新添加这些文件后开始转换。"},
      {{fsWriteOutput, ENOENT}, "a.mp4: No such file or directory", kOutputMissingReason + out,
       "请点击“浏览...”选择一个可以写入的输出目录，再点击“清空”，重新添加这些文件后开始转换。"},
      {{fsWriteOutput, ENOSPC}, "Could not write to output file #0: No space left on device", kDiskFullReason,
       "请清理磁盘空间或点击“浏览...”选择其他输出目录，再点击“清空”，重新添加这些文件后开始转换。"},
      {{fsWriteOutput, EFBIG}, "Could not write to output file #0 '/home/用户/输出/a.avi': File too large",
       kFileTooBigReason,
       "请解除文件大小的限制（在终端运行 ulimit -f unlimited 后重新启动本程序），或点击“浏览...”选择其他磁盘上的输出目录，"
       "再点击“清空”，重新添加这些文件后开始转换。"},
      {{fsWriteOutput, EIO}, "Could not write to output file #0: Input/output error", kOutputWriteReason,
       "请确认输出目录所在的磁盘还连接着并且可以写入，或点击“浏览...”选择其他输出目录，再点击“清空”，重新添加这些文件后开始转换。"},
      {{fsPlaceOutput, ENAMETOOLONG}, "Could not put output file 'x' in place: File name too long",
       kOutputPathTooLongReason,
       "请点击“浏览...”选择一个路径较短的输出目录，再点击“清空”，重新添加这些文件后开始转换。"
       "也可以在重新添加后给输出文件改一个短一些的名称。"},
      {{fsPlaceOutput, EISDIR}, "Could not put output file 'x' in place: Is a directory", kOutputIsFolderReason,
       "请把这个文件夹改名或移走，再点击“清空”，重新添加这些文件后开始转换。"},
      {{fsUnknown, EAGAIN}, "Cannot start the conversion thread: Resource temporarily unavailable", kResourceReason,
       "请关闭其他程序，或在“选项”中减少“同时进行转换的文件个数”，再点击“清空”，重新添加这些文件后开始转换。"},
      // The converter's own findings carry no number.
      {{fsOpenEncoder, 0}, "Unknown encoder 'libx264'", "此系统的 FFmpeg 没有 H.264 编码器",
       "请点击“清空”，重新添加这些文件并为它们选择其他输出格式（或安装带有该编码器的 FFmpeg）后开始转换。"},
      {{fsWriteOutput, 0},
       "Output file '/home/用户/输出/a.mpg' is the same file as input file #0 '/clips/a.mpg'; a file cannot be replaced "
       "by its own conversion",
       kSameAsInputReason,
       "请点击“浏览...”选择其他输出目录，再点击“清空”，重新添加这些文件后开始转换。也可以在重新添加后给输出文件改名。"},
      // Without a step, the text alone: "Operation not permitted" tells nothing of its own.
      {{}, "/clips/a.mp4: Operation not permitted", kGeneralReason,
       "请查看下面的详细信息；要再试，请点击“清空”，重新添加这些文件（可以换一种输出格式）后开始转换。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string reason = FailureReason(c.cause, c.text, out, "/clips/a.mp4");
    EXPECT_EQ(reason, c.reason);
    EXPECT_EQ(FailureAdvice(reason, TAdviceFor::afBatchEnd), c.advice);
  }
}

// The libraries' codes as the engine reads them: their -1 is their generic failure, no EPERM;
// a code a file operation gave keeps every number, EPERM too.
TEST(FailureReasonsTest, OnlyAFileOperationsMinusOneIsAPermission) {
  EXPECT_EQ(SystemErrorOf(-1), 0);
  EXPECT_EQ(SystemErrorOf(-ENOMEM), ENOMEM);
  EXPECT_EQ(SystemErrorOf(-ENOSPC), ENOSPC);
  EXPECT_EQ(SystemErrorOf(0), 0);
  EXPECT_EQ(SystemErrorOfFileCode(-EPERM), EPERM);
  EXPECT_EQ(SystemErrorOfFileCode(-EACCES), EACCES);
  EXPECT_EQ(SystemErrorOfFileCode(-0x20464F45), 0) << "a library tag (end of file) is no system error";
}

// After a batch's end the window starts, adds, removes and renames nothing until the list is
// cleared: no advice read then asks for a retry in place or a command that is grey, and every
// one that means trying again goes through 清空.
TEST(FailureReasonsTest, AdviceAfterABatchsEndOnlyNamesWhatWorksThen) {
  const std::string reasons[] = {
      std::string(kOutputNotWritableReason) + "/out", std::string(kOutputMissingReason) + "/out",
      "此系统的 FFmpeg 没有 AMR-NB 编码器", kInputChangedReason, kInputGoneReason, kInputUnreadableReason,
      std::string(kInputReadReason) + "输入/输出错误",
      kDiskFullReason, kResourceReason, kSameAsInputReason, kOutputIsFolderReason, kOutputMovedReason,
      kOutputPathTooLongReason, kCodecFailedReason, kFileTooBigReason, kOutputWriteReason, kProgramWriteReason,
      kGeneralReason,
      kSettingsRefusedReason, kLargePictureReason, kDamagedInputReason,
  };
  for (const std::string& reason : reasons) {
    SCOPED_TRACE(reason);
    const std::string advice = FailureAdvice(reason, TAdviceFor::afBatchEnd);
    EXPECT_EQ(advice.find("然后再试一次"), std::string::npos) << advice;
    EXPECT_EQ(advice.find("删除"), std::string::npos) << advice;
    EXPECT_TRUE(advice.find("清空") != std::string::npos) << advice;
    // Renaming an output is only offered on rows added anew.
    if (advice.find("改名") != std::string::npos && reason != kOutputIsFolderReason) {
      EXPECT_NE(advice.find("重新添加后"), std::string::npos) << advice;
    }
  }
  EXPECT_EQ(FailureAdvice(kNotMediaReason, TAdviceFor::afBatchEnd), "请选择可以播放的视频或音频文件。");
  const std::vector<TFileFailure> failures = {{"/clips/a.mp4", std::string(kOutputMissingReason) + "/out", "x"}};
  EXPECT_NE(FailureMessage(BatchFailureHeading(1), failures, {}, TAdviceFor::afBatchEnd)
                .find("\n\n请点击“浏览...”选择一个可以写入的输出目录，再点击“清空”，重新添加这些文件后开始转换。\n"),
            std::string::npos);
}

}  // namespace
