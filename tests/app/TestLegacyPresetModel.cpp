/*
 * Drives the legacy preset window's model through in-memory controls and checks what it writes
 * into the current-preset fields. The fixture fills the group list, builds the model over the two
 * pickers, the option lists, the fields and an output folder in a fresh temporary directory, and
 * then runs FormCreate. Tests pick presets by setting the two lists' indexes. A selection writes
 * the code and the video switch. ApplyParameters writes the row's parameters and the output name,
 * and Accept writes those and then the lists' values. The overwrite hook reads a fixture flag at
 * each call, and files touched in the temporary directory make an output name taken.
 */
#include "app/LegacyPresetModel.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/LegacyPresetCatalogue.h"
#include "app/LegacyPresetParameters.h"
#include "tests/app/MemoryControls.h"
#include "platform/core/StringCopyWarnings.h"

namespace {

namespace fs = std::filesystem;
using namespace memory_controls;
using enum TOptionKind;

// The legacy window's controls in memory, bound as the window binds them: the group list is form
// data (item 0 selected before the model exists), then the model is made and FormCreate runs.
// The current-preset fields and the output folder stand for the main window's.
class LegacyPresetModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "legacy-presets-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the buffer in place and returns null on failure, so on
    // success the pattern string itself holds the new directory's path. A failed ASSERT ends
    // SetUp, and gtest then skips the test body.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    // dir_ is set only after the ASSERT, so it names a directory that exists, and TearDown removes
    // it with whatever the test left inside.
    dir_ = pattern;
    // Output names are built in this folder, which starts empty, so only the files a test touches
    // count as taken.
    folder_.SetFolder(dir_);
    // The stem "movie" is kept in every output name, while the .avi is replaced by each row's
    // extension, as 200's movie.mp3 shows.
    fields_.Video_AddFileName = "/videos/movie.avi";
    // Values no start-up leaves behind, so the writes show.
    fields_.All_Trant_Number = 7;
    fields_.Video_DisableVideo = true;
    TLegacyPresetModel::LoadGroupList(groups_);
    TLegacyPresetHooks hooks;
    // The hook reads overwrite_ each time it is called, so a test can change the flag between
    // ApplyParameters calls, as the numbering test does.
    hooks.OverwriteOutput = [this] { return overwrite_; };
    // The model writes into these fixture members later, so they must outlive it; all of them are
    // declared before model_.
    model_ = std::make_unique<TLegacyPresetModel>(groups_, presets_, controls_.Choosers, fields_, folder_, hooks);
    // FormCreate selects the first preset and fills the option lists; the start-up test checks
    // what this leaves behind.
    model_->FormCreate();
  }
  void TearDown() override {
    // The model goes first, before the directory it names files in is removed; the error_code
    // overload keeps a failed removal from throwing out of TearDown.
    model_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Picks a preset through the two lists, as the user does.
  void Choose(int code) {
    // The group goes first because a group change refills the preset list, and the preset index
    // then selects within it: 1203 gives group 11, item 3. A failed ASSERT below only returns from
    // this helper.
    groups_.SetItemIndex(code / 100 - 1);
    presets_.SetItemIndex(code % 100);
    ASSERT_EQ(model_->SelectedCode(), code);
  }

  // A one-byte file is enough for a name to count as taken; the stream is a temporary, so it is
  // closed before the next statement runs.
  void Touch(const std::string& name) { std::ofstream(dir_ + "/" + name) << "x"; }

  // The pickers and the choosers take this journal when they are built, so it must be declared,
  // and therefore built, before them.
  TJournal journal_;
  TMemoryPresetPicker groups_{"vlSkinOfficeComboBox2", journal_};
  TMemoryPresetPicker presets_{"vlSkinOfficeComboBox1", journal_};
  TMemoryChoosers controls_{journal_};
  TCurrentPreset fields_;
  TOutputFolder folder_;
  std::string dir_;
  // Off by default, so a taken output name is numbered unless a case sets the flag.
  bool overwrite_ = false;
  // Declared last, so the destruction order also frees the model before the members it was built
  // over.
  std::unique_ptr<TLegacyPresetModel> model_;
};

// Start-up must select group 0, item 0 and show code 100's list defaults, the same texts the
// tables test lists for 100, while leaving the parameter fields for ApplyParameters or Accept.
TEST_F(LegacyPresetModelTest, StartUpSelectsTheFirstPresetOfTheFirstGroup) {
  ASSERT_EQ(groups_.Items().size(), 12u);
  EXPECT_EQ(groups_.Items()[11].Caption, "Flash视频");
  // The last group's image index equals its position, 11.
  EXPECT_EQ(groups_.Items()[11].ImageIndex, 11);
  EXPECT_EQ(groups_.ItemIndex(), 0);

  ASSERT_EQ(presets_.Items().size(), 15u);
  EXPECT_EQ(presets_.ItemIndex(), 0);
  EXPECT_EQ(presets_.Items()[0].Title, "AVI - 音频视频交错格式(*.avi)");
  EXPECT_EQ(presets_.Items()[0].Caption, "AVI最常用的视频格式,语音和影像同步组合在一起的文件格式");
  EXPECT_EQ(presets_.Items()[14].Title, "RM - REAL视频格式(*.rm)");
  EXPECT_EQ(presets_.Items()[14].ImageIndex, 14);

  // SetUp's 7 became 100, the first preset's code, and SetUp's true video switch became false.
  EXPECT_EQ(fields_.All_Trant_Number, 100);
  EXPECT_FALSE(fields_.Video_DisableVideo);
  EXPECT_EQ(controls_.Resolution.Text(), "保持原分辨率");
  EXPECT_EQ(controls_.VideoBitrate.Text(), "816 kbps");
  EXPECT_EQ(controls_.FrameRate.Text(), "25.00");
  EXPECT_EQ(controls_.AudioBitrate.Text(), "128 kbps");
  EXPECT_EQ(controls_.SampleRate.Text(), "44100");
  EXPECT_EQ(controls_.ScalingMode.Text(), "保持原视频模式");
  EXPECT_EQ(fields_.Video_OutPutFileName, "") << "start-up writes only the code and the video switch";
  // Still the value from before the model existed; the row's bitrate is written only when
  // parameters are applied.
  EXPECT_EQ(fields_.Video_VideoBitrate, 0);
}

TEST_F(LegacyPresetModelTest, AGroupChangeRefillsThePresetListAndItsFirstPresetsLists) {
  // The refill also selects the group's first preset, so code 1200 and its lists are written
  // without any pick in the preset list.
  groups_.SetItemIndex(11);
  ASSERT_EQ(presets_.Items().size(), 4u);
  EXPECT_EQ(presets_.Items()[3].Title, "SWF动画视频FLASH动画音频格式(*.swf)");
  // An item's image index is not its position in the group: item 3 shows image 25.
  EXPECT_EQ(presets_.Items()[3].ImageIndex, 25);
  EXPECT_EQ(fields_.All_Trant_Number, 1200);
  // 1200's sample-rate list holds three items, matching its {3, "22050"} line in the tables test.
  EXPECT_EQ(controls_.SampleRate.Items(), (std::vector<std::string>{"11025", "22050", "44100"}));

  // 1203 is audio-only, so the same picker change that writes the code also disables the video
  // lists.
  presets_.SetItemIndex(3);
  EXPECT_EQ(fields_.All_Trant_Number, 1203);
  EXPECT_FALSE(controls_.Resolution.Enabled());
}

TEST_F(LegacyPresetModelTest, OkWritesParametersThenTheListsChoices) {
  // Set beforehand to show that Accept leaves the conversion window's start for a video preset.
  fields_.Video_TimeStart = 5;
  model_->Accept();
  // The output name joins the folder, the input's stem and preset 100's row extension.
  EXPECT_EQ(fields_.Video_OutPutFileName, dir_ + "/movie.avi");
  EXPECT_EQ(fields_.Video_FileExt, ".avi");
  // Codec, tag, channels and volume come from preset 100's parameter row, and no list overrides
  // them.
  EXPECT_EQ(fields_.Video_VideoCodec, "mpeg4");
  EXPECT_EQ(fields_.Video_VideoTag, "XVID");
  EXPECT_EQ(fields_.Video_AudioCodec, "libmp3lame");
  EXPECT_EQ(fields_.Video_AudioChannels, "2");
  EXPECT_EQ(fields_.Video_AudioVolume, "256");
  EXPECT_FALSE(fields_.Video_DisableVideo);
  EXPECT_EQ(fields_.Video_TimeStart, 5) << "a video preset leaves the conversion window";
  // The lists' values: the parameter row's "25" frame rate gives way to the list's "25.00".
  EXPECT_EQ(fields_.Video_FrameSize, "");
  // The list text "816 kbps" becomes 816000, the number times 1000; "128 kbps" likewise gives
  // 128000 below.
  EXPECT_EQ(fields_.Video_VideoBitrate, 816000);
  EXPECT_EQ(fields_.Video_FrameRate, "25.00");
  EXPECT_EQ(fields_.Video_AudioBitrate, 128000);
  EXPECT_EQ(fields_.Video_AudioSampleRate, "44100");
  // The scaling list's default item gives an empty aspect ratio, as the resolution list's default
  // gives an empty frame size.
  EXPECT_EQ(fields_.Video_FrameAspectRatio, "");
}

TEST_F(LegacyPresetModelTest, AnAudioOnlyPresetDisablesTheFourVideoLists) {
  // 200 is item 0 of group 1, the first audio-only preset.
  Choose(200);
  // Each video list is left disabled with its one placeholder item, while both audio lists stay
  // usable.
  for (TMemoryOptionChooser* list : {&controls_.Resolution, &controls_.VideoBitrate, &controls_.ScalingMode, &controls_.FrameRate}) {
    SCOPED_TRACE(list->Name());
    EXPECT_FALSE(list->Enabled());
    EXPECT_EQ(list->ItemCount(), 1);
  }
  EXPECT_TRUE(controls_.AudioBitrate.Enabled());
  EXPECT_TRUE(controls_.SampleRate.Enabled());
  EXPECT_FALSE(fields_.Video_DisableVideo) << "the lists' fill writes False";

  model_->Accept();
  // ApplyParameters leaves the video fields for audio-only rows, as the kinds test shows, so after
  // Accept they hold the disabled lists' values: empty texts and a bitrate of -1000.
  EXPECT_TRUE(fields_.Video_DisableVideo);
  EXPECT_EQ(fields_.Video_FrameSize, "");
  EXPECT_EQ(fields_.Video_FrameRate, "");
  EXPECT_EQ(fields_.Video_FrameAspectRatio, "");
  EXPECT_EQ(fields_.Video_VideoBitrate, -1000);
  // The .mp3 comes from preset 200's row and replaces the input's .avi.
  EXPECT_EQ(fields_.Video_OutPutFileName, dir_ + "/movie.mp3");

  Choose(100);
  EXPECT_TRUE(controls_.Resolution.Enabled()) << "a video preset enables every list again";
}

TEST_F(LegacyPresetModelTest, TheListsChoicesBecomeFieldValues) {
  struct Case {
    int code;
    // A member pointer to the option list to pick in, so one table covers every list.
    TMemoryOptionChooser TMemoryChoosers::*list;
    int pick;  // the item chosen, or -1 for the default
    // Reads the field under test as text, so int and string fields share one expected column.
    std::function<std::string(const TCurrentPreset&)> field;
    std::string expected;
  };
  const auto videoBitrate = [](const TCurrentPreset& f) { return std::to_string(f.Video_VideoBitrate); };
  const auto audioBitrate = [](const TCurrentPreset& f) { return std::to_string(f.Video_AudioBitrate); };
  const auto aspect = [](const TCurrentPreset& f) { return f.Video_FrameAspectRatio; };
  // A kbps text with a fraction still gives whole bits per second: 4.75 gives 4750 and 12.2 gives
  // 12200. The consecutive 212 cases require that choosing the same preset again restores the
  // default after an earlier pick.
  const Case cases[] = {
      {212, &TMemoryChoosers::AudioBitrate, 0, audioBitrate, "4750"},  // "4.75 kbps"
      {212, &TMemoryChoosers::AudioBitrate, -1, audioBitrate, "7400"},  // "7.4 kbps"
      {212, &TMemoryChoosers::AudioBitrate, 7, audioBitrate, "12200"},  // "12.2 kbps"
      {212, &TMemoryChoosers::SampleRate, -1, [](const TCurrentPreset& f) { return f.Video_AudioSampleRate; }, "8000"},
      // The list's 768 kbps replaces the row's 7680000.
      {408, &TMemoryChoosers::VideoBitrate, -1, videoBitrate, "768000"},
      {411, &TMemoryChoosers::ScalingMode, -1, aspect, "16:9"},
      {502, &TMemoryChoosers::ScalingMode, -1, aspect, "16:9"},
      {100, &TMemoryChoosers::ScalingMode, 4, aspect, "47:20"},
      {100, &TMemoryChoosers::Resolution, 11, [](const TCurrentPreset& f) { return f.Video_FrameSize; }, "640*480"},
      {109, &TMemoryChoosers::FrameRate, -1, [](const TCurrentPreset& f) { return f.Video_FrameRate; }, "12"},
  };
  // The same model serves every case, so each case relies on Choose resetting what the one before
  // it picked.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + " item " + std::to_string(c.pick));
    Choose(c.code);
    // Applies the member pointer to controls_ to reach the case's list; a pick of -1 keeps the
    // default that Choose filled in.
    if (c.pick >= 0) (controls_.*c.list).Pick(c.pick);
    model_->Accept();
    EXPECT_EQ(c.field(fields_), c.expected);
  }
}

TEST_F(LegacyPresetModelTest, ATakenOutputNameIsNumberedUnlessOverwritten) {
  struct Case {
    std::vector<std::string> existing;
    bool overwrite;
    std::string expected;
  };
  // Numbering starts at _1 and takes the first free number, filling gaps: with movie_2 taken and
  // movie_1 free the result is movie_1. A free base name wins even when numbered names exist, and
  // overwrite keeps the base name however many are taken.
  const Case cases[] = {
      {{}, false, "movie.avi"},
      {{}, true, "movie.avi"},
      {{"movie.avi"}, false, "movie_1.avi"},
      {{"movie.avi", "movie_1.avi"}, false, "movie_2.avi"},
      {{"movie.avi", "movie_2.avi"}, false, "movie_1.avi"},
      {{"movie.avi", "movie_1.avi"}, true, "movie.avi"},
      {{"movie_1.avi"}, false, "movie.avi"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.existing) + (c.overwrite ? " overwrite" : ""));
    // Each case's files are created before ApplyParameters and removed after it, so no case sees
    // another's names.
    for (const std::string& name : c.existing) Touch(name);
    overwrite_ = c.overwrite;
    // ApplyParameters alone does the naming; Accept is not needed for it.
    model_->ApplyParameters();
    EXPECT_EQ(fields_.Video_OutPutFileName, dir_ + "/" + c.expected);
    for (const std::string& name : c.existing) fs::remove(dir_ + "/" + name);
  }
}

TEST_F(LegacyPresetModelTest, TheOutputNameTakesTheRowsExtension) {
  struct Case {
    std::string input;
    int code;
    std::string name;
    std::string fileExt;
  };
  // The stem comes from the last path component only, so the dot in a.b is not taken for an
  // extension. An input without an extension gains one, and an empty input leaves just the
  // extension. Codes 206, 211 and 306 name the file with one extension while FileExt holds
  // another.
  const Case cases[] = {
      {"/videos/movie.avi", 100, "movie.avi", ".avi"},
      {"/videos/clip", 100, "clip.avi", ".avi"},
      {"", 100, ".avi", ".avi"},
      {"/videos/a.b/song.wav", 206, "song.ra", ".rm"},
      {"/videos/song.wav", 211, "song.m4a", ".alac"},
      {"/videos/movie.mkv", 306, "movie.wmv", ".asf"},
      {"/videos/movie.mkv", 909, "movie.mp4", ".mp4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + " " + c.input);
    fields_.Video_AddFileName = c.input;
    Choose(c.code);
    model_->ApplyParameters();
    EXPECT_EQ(fields_.Video_OutPutFileName, dir_ + "/" + c.name);
    EXPECT_EQ(fields_.Video_FileExt, c.fileExt);
    // The code matches the case, so Choose reached the intended row.
    EXPECT_EQ(fields_.All_Trant_Number, c.code);
  }
}

// Which fields a preset's parameters leave as they were: every field starts with a value no row
// writes, and the fields still holding it afterwards are the ones left.
TEST_F(LegacyPresetModelTest, EveryPresetLeavesExactlyTheFieldsItsKindLeaves) {
  // A field under test: its name for the report, a setter that stores the sentinel, and a check
  // whether the sentinel is still there.
  struct Field {
    const char* name;
    std::function<void(TCurrentPreset&)> mark;
    std::function<bool(const TCurrentPreset&)> marked;
  };
  std::vector<Field> all;
  // Each helper captures a member pointer, so one lambda pair serves any field of that type:
  // strings get "~" and ints get 424242.
  const auto text = [&all](const char* name, std::string TCurrentPreset::*member) {
    GCC12_STRING_COPY_WARNINGS_OFF
    all.push_back({name, [member](TCurrentPreset& f) { f.*member = "~"; },
                   [member](const TCurrentPreset& f) { return f.*member == "~"; }});
    GCC12_STRING_COPY_WARNINGS_ON
  };
  const auto number = [&all](const char* name, int TCurrentPreset::*member) {
    all.push_back({name, [member](TCurrentPreset& f) { f.*member = 424242; },
                   [member](const TCurrentPreset& f) { return f.*member == 424242; }});
  };
  // OutPutFileName and DisableVideo are not marked: the name is written on every apply, and the
  // switch is checked separately below. FileFormat is marked but never expected to be left, so
  // every row must write it.
  text("FileExt", &TCurrentPreset::Video_FileExt);
  text("FileFormat", &TCurrentPreset::Video_FileFormat);
  text("VideoCodec", &TCurrentPreset::Video_VideoCodec);
  text("VideoTag", &TCurrentPreset::Video_VideoTag);
  text("FrameSize", &TCurrentPreset::Video_FrameSize);
  text("FrameRate", &TCurrentPreset::Video_FrameRate);
  text("FrameAspectRatio", &TCurrentPreset::Video_FrameAspectRatio);
  number("VideoBitrate", &TCurrentPreset::Video_VideoBitrate);
  text("VideoFilters", &TCurrentPreset::Video_VideoFilters);
  text("AudioCodec", &TCurrentPreset::Video_AudioCodec);
  text("AudioChannels", &TCurrentPreset::Video_AudioChannels);
  text("AudioSampleRate", &TCurrentPreset::Video_AudioSampleRate);
  text("AudioVolume", &TCurrentPreset::Video_AudioVolume);
  number("AudioBitrate", &TCurrentPreset::Video_AudioBitrate);
  text("TargetType", &TCurrentPreset::Video_TargetType);
  text("NormType", &TCurrentPreset::Video_NormType);
  text("CopyTimestamp", &TCurrentPreset::Video_CopyTimestamp);
  number("TimeStart", &TCurrentPreset::Video_TimeStart);
  number("TimeLength", &TCurrentPreset::Video_TimeLength);

  using TNames = std::set<std::string>;
  // The conversion window's start and length, which every preset leaves.
  const TNames window = {"TimeStart", "TimeLength"};
  // The fields that an audio-only row leaves as they were.
  const TNames videoFields = {"VideoCodec", "VideoTag", "FrameSize", "FrameRate", "FrameAspectRatio", "VideoBitrate", "VideoFilters"};
  // Takes the names by value, so each call returns a merged copy and the sets above stay
  // unchanged.
  const auto with = [](TNames names, const TNames& more) {
    names.insert(more.begin(), more.end());
    return names;
  };
  // The same codes as IsAudioOnlyCode in the tables test.
  const auto audioOnly = [](int code) { return (code >= 200 && code <= 212) || code == 708 || code == 1202 || code == 1203; };
  // Order matters: 1202 and 1203 are audio-only but also leave FileExt, so they are tested before
  // the general audio-only case; 1203 expects the window, the seven video fields and FileExt.
  const auto expectedLeft = [&](int code) -> TNames {
    if (code == 1202 || code == 1203) return with(with(window, videoFields), {"FileExt"});
    if (audioOnly(code)) return with(window, videoFields);
    if (code >= 111 && code <= 113) return with(window, {"FileExt", "VideoFilters", "CopyTimestamp"});
    if (code == 114)
      return with(window, {"FileExt", "VideoTag", "FrameRate", "FrameAspectRatio", "VideoBitrate", "VideoFilters", "AudioCodec",
                           "AudioChannels", "AudioSampleRate", "AudioVolume", "AudioBitrate"});
    // 305 leaves only VideoTag beyond the window; 403 to 406 leave TargetType, which 409 writes.
    if (code == 305) return with(window, {"VideoTag"});
    if (code >= 403 && code <= 406) return with(window, {"TargetType"});
    return window;
  };

  // All 109 presets go through one model, and every field is marked again before each apply, so
  // nothing carries over from the previous preset.
  for (const TLegacyPreset& preset : LegacyPresets()) {
    SCOPED_TRACE(preset.Code);
    Choose(preset.Code);
    for (const Field& field : all) field.mark(fields_);
    model_->ApplyParameters();
    TNames left;
    for (const Field& field : all)
      if (field.marked(fields_)) left.insert(field.name);
    EXPECT_EQ(left, expectedLeft(preset.Code));
    // Every row writes the video switch, and it is true exactly for the audio-only codes.
    EXPECT_EQ(fields_.Video_DisableVideo, audioOnly(preset.Code));
  }
}

TEST_F(LegacyPresetModelTest, Preset409NoLongerKeepsThePreviousPresetsVideo) {
  // Applying 100 first puts XVID and 100's other video values in the fields; 409 must replace all
  // of them with its own row's values, an empty tag included.
  Choose(100);
  model_->ApplyParameters();
  Choose(409);
  model_->ApplyParameters();
  EXPECT_EQ(fields_.Video_OutPutFileName, dir_ + "/movie.mp4");
  EXPECT_EQ(fields_.Video_FileExt, ".mp4");
  EXPECT_EQ(fields_.Video_VideoCodec, "libx264");
  EXPECT_EQ(fields_.Video_VideoTag, "");
  EXPECT_EQ(fields_.Video_FrameSize, "640*480");
  EXPECT_EQ(fields_.Video_VideoBitrate, 1200000);
  EXPECT_EQ(fields_.Video_AudioCodec, "libfaac");
}

TEST_F(LegacyPresetModelTest, ResetClearsTheFieldsButTheInputAndTheCode) {
  // Accept runs first so that every field holds a preset's value and the reset shows.
  model_->Accept();
  model_->ResetFields();
  // The input path and the chosen code survive; strings go to empty, ints to -1, the volume back
  // to "256" and the video switch to false.
  EXPECT_EQ(fields_.Video_AddFileName, "/videos/movie.avi");
  EXPECT_EQ(fields_.All_Trant_Number, 100);
  EXPECT_EQ(fields_.Video_OutPutFileName, "");
  EXPECT_EQ(fields_.Video_VideoCodec, "");
  EXPECT_EQ(fields_.Video_AudioVolume, "256");
  EXPECT_EQ(fields_.Video_CopyTimestamp, "");
  EXPECT_EQ(fields_.Video_VideoBitrate, -1);
  EXPECT_EQ(fields_.Video_AudioBitrate, -1);
  EXPECT_EQ(fields_.Video_TimeStart, -1);
  EXPECT_EQ(fields_.Video_TimeLength, -1);
  EXPECT_FALSE(fields_.Video_DisableVideo);
}

TEST_F(LegacyPresetModelTest, AFreedModelNoLongerAnswersItsLists) {
  // Freeing the model must unhook it from the pickers: the group change that follows neither
  // refills the preset list, which keeps group 0's 15 items, nor writes 1200. TearDown then resets
  // an empty pointer, which does nothing.
  model_.reset();
  groups_.SetItemIndex(11);
  EXPECT_EQ(presets_.Items().size(), 15u);
  EXPECT_EQ(fields_.All_Trant_Number, 100);
}

}  // namespace
