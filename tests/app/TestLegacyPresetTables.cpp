/*
 * Checks the legacy preset tables without the window. It checks the group captions and sizes, the
 * fixed descriptions and titles, and codes that follow group and position. It checks each preset's
 * parameter row against the kind its code implies and each preset's option lists against a table
 * of item counts and default texts. IsAudioOnlyCode and KindOfCode work out a code's kind here,
 * apart from the catalogue. Rows and option entries are looked up by preset code and must match
 * the catalogue in number, so each of the 109 presets has exactly one of each. The list checks run
 * in helpers that are given LegacyOptionTables().
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "app/LegacyOptionLists.h"
#include "app/LegacyPresetCatalogue.h"
#include "app/LegacyPresetParameters.h"
#include "app/PresetCatalogue.h"
#include "tests/app/OptionListExpectations.h"

namespace {

using namespace option_list_expectations;
using enum TOptionKind;
using enum TVideoListState;
using enum TPresetKind;

// The legacy window's presets as published: every group's name and size, the fixed descriptions.
struct TGroupExpectation {
  // The caption the group must carry, compared as text.
  const char* name;
  // The number of presets the group must hold; the twelve counts add up to 109.
  int presets;
};

// Indexed by group position and sized by kLegacyGroupCount, so it cannot hold more entries than
// there are groups.
constexpr TGroupExpectation kGroups[kLegacyGroupCount] = {
    {"常用视频", 15}, {"常用音频", 13}, {"HD视频", 10},   {"iPod视频", 14}, {"iPhone视频", 6}, {"PSP视频", 5},
    {"3GP视频", 14},  {"APPLE视频", 5}, {"XboX视频", 10}, {"PMP视频", 8},   {"MP4视频", 5},    {"Flash视频", 4},
};

// A preset's code and the description it must carry word for word.
struct TDescriptionExpectation {
  int code;
  const char* description;
};

// Each code ends in 00, so each names the first preset of its group: 1100 is item 0 of group 10.
constexpr TDescriptionExpectation kFixedDescriptions[] = {
    {100, "AVI最常用的视频格式,语音和影像同步组合在一起的文件格式"},
    {200, "最流行的音频格式,具有体积小,音质高的特点,几乎成为网上音乐的代名词"},
    {300, "高清晰AVI视频格式(DivX视频编码)"},
    {400, "为iPod优化的MPEG-4视频预置方案.(320*240高质量)"},
    {500, "为iPhone优化的MPEG-4视频预置方案."},
    {700, "第三代合作伙伴项目3GPP制定的多媒体格式，手机视频格式.(AMR音频)"},
    {1100, "为各种MP4机优化的MPEG-4视频预置方案"},
};

// The presets without video: their parameter rows are audio-only and their option lists R3.
bool IsAudioOnlyCode(int code) { return (code >= 200 && code <= 212) || code == 708 || code == 1202 || code == 1203; }

// Audio-only is tested first, so no audio-only code can fall into a later range: 708 gives
// pkAudioOnly, 112 gives pkDisc, 114 gives pkRealVideo and 709 gives pkVideo.
TPresetKind KindOfCode(int code) {
  if (IsAudioOnlyCode(code)) return pkAudioOnly;
  if (code >= 111 && code <= 113) return pkDisc;
  if (code == 114) return pkRealVideo;
  return pkVideo;
}

// The catalogue's shape: captions, sizes, codes and one-line texts for every preset.
TEST(LegacyPresetCatalogueTest, GroupsHoldTheirPresetsUnderGaplessCodes) {
  const auto groups = LegacyPresetGroups();
  ASSERT_EQ(groups.size(), std::size(kGroups));
  int total = 0;
  // Walks the groups by index, so a group out of order fails at its caption.
  for (int group = 0; group < kLegacyGroupCount; ++group) {
    SCOPED_TRACE(kGroups[group].name);
    EXPECT_EQ(groups[group], kGroups[group].name);
    const auto presets = LegacyPresetsOfGroup(group);
    ASSERT_EQ(static_cast<int>(presets.size()), kGroups[group].presets);
    for (int index = 0; index < static_cast<int>(presets.size()); ++index) {
      // Codes must be exactly MakeLegacyPresetCode of group and position, so no group has a gap;
      // the model test's Choose decodes them back with code / 100 - 1 and code % 100.
      EXPECT_EQ(presets[index].Code, MakeLegacyPresetCode(group, index));
      // Title and description become a preset list item's Title and Caption, as the model's
      // start-up test shows, so neither may be empty.
      EXPECT_FALSE(presets[index].Title.empty());
      EXPECT_FALSE(presets[index].Description.empty());
      EXPECT_EQ(presets[index].Description.find('\n'), std::string_view::npos) << "one line";
    }
    total += kGroups[group].presets;
  }
  // 15 + 13 + 10 + 14 + 6 + 5 + 14 + 5 + 10 + 8 + 5 + 4 = 109, and LegacyPresets must hold nothing
  // beyond these.
  EXPECT_EQ(total, 109);
  EXPECT_EQ(LegacyPresets().size(), 109u) << "no preset outside the groups";
  // Group indexes outside 0 to kLegacyGroupCount - 1 give an empty list rather than failing.
  EXPECT_TRUE(LegacyPresetsOfGroup(-1).empty());
  EXPECT_TRUE(LegacyPresetsOfGroup(kLegacyGroupCount).empty());

  for (const TDescriptionExpectation& fixed : kFixedDescriptions) {
    // Group and index are decoded from the code, so 700 reads item 0 of group 6.
    const auto presets = LegacyPresetsOfGroup(fixed.code / 100 - 1);
    EXPECT_EQ(presets[fixed.code % 100].Description, fixed.description) << fixed.code;
  }
  // Titles as written, trailing blank and doubled parenthesis included.
  EXPECT_EQ(LegacyPresetsOfGroup(1)[2].Title, "WAV - 波形音频格式(*.wav) ");
  EXPECT_EQ(LegacyPresetsOfGroup(6)[2].Title, "3GPP2 -  第三代合作项目2-3G2视频+AMR音频(*.3g2))");
}

TEST(LegacyPresetCatalogueTest, EveryPresetHasParametersOfItsKindAndOptionLists) {
  const TOptionTables options = LegacyOptionTables();
  // Equal sizes, together with a row and an entry found for each preset below, mean there is
  // exactly one of each per preset.
  ASSERT_EQ(LegacyParameterRows().size(), LegacyPresets().size());
  ASSERT_EQ(options.Entries.size(), LegacyPresets().size());
  // The output name's extension follows the title's file pattern but for these presets.
  const std::set<int> otherExtension = {211, 702, 901, 906, 909};
  for (const TLegacyPreset& preset : LegacyPresets()) {
    SCOPED_TRACE(preset.Code);
    const TLegacyParameterRow* row = FindLegacyParameterRow(preset.Code);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Kind, KindOfCode(preset.Code));
    // Trailing blanks and a doubled closing parenthesis are trimmed one character at a time until
    // neither remains, so "(*.wav) " and "(*.3g2))" both end in their pattern before the extension
    // is read.
    std::string_view title = preset.Title;
    while (title.ends_with(' ') || title.ends_with("))")) title.remove_suffix(1);
    // The comparison must hold for every code outside otherExtension and must fail for each code
    // in it, so a listed code whose extension matched would fail too.
    EXPECT_EQ(OutputExtensionOfName(title) == row->NameExt, !otherExtension.contains(preset.Code)) << row->NameExt;
    if (row->Kind == pkVideo) {
      // Only video rows are checked here; 306 is the one video preset whose name extension and
      // written extension differ.
      EXPECT_EQ(row->FileExt == row->NameExt, preset.Code != 306) << "306 names .wmv, writes .asf";
    }
    if (row->Kind == pkDisc) {
      // Each disc preset has its own target: 111 dvd, 112 svcd and 113 vcd.
      EXPECT_EQ(row->TargetType, preset.Code == 111 ? "dvd" : preset.Code == 112 ? "svcd" : "vcd");
    }

    const TOptionEntry* entry = options.FindEntry(preset.Code);
    ASSERT_NE(entry, nullptr);
    // The option entry agrees with the row's kind: video lists disabled exactly for audio-only
    // rows and locked exactly for disc rows.
    EXPECT_EQ(entry->VideoLists == lsDisabled, row->Kind == pkAudioOnly);
    EXPECT_EQ(entry->VideoLists == lsLocked, row->Kind == pkDisc);
  }
}

// MPEG program streams refuse AAC: the legacy window's ".mpg" and ".vob" presets take MPEG audio
// or AC-3, as the main catalogue's do.
TEST(LegacyPresetCatalogueTest, ProgramStreamPresetsTakeAnAudioCodecTheirMuxerAccepts) {
  // 307 and 308 are pinned by name, and every row whose output name is an MPEG program stream must
  // avoid libfaac.
  EXPECT_EQ(FindLegacyParameterRow(307)->AudioCodec, "ac3");
  EXPECT_EQ(FindLegacyParameterRow(308)->AudioCodec, "mp2");
  for (const TLegacyParameterRow& row : LegacyParameterRows()) {
    // Rows are chosen by their name extension rather than by code, so any row with one of these
    // extensions is covered.
    if (row.NameExt != ".mpg" && row.NameExt != ".mpeg" && row.NameExt != ".vob") continue;
    SCOPED_TRACE(row.Code);
    EXPECT_NE(row.AudioCodec, "libfaac");
  }
}

TEST(LegacyPresetCatalogueTest, Preset409TakesTheParametersOf405) {
  const TLegacyParameterRow* row = FindLegacyParameterRow(409);
  const TLegacyParameterRow* neighbour = FindLegacyParameterRow(405);
  ASSERT_TRUE(row && neighbour);
  // These direct checks pin the values the model test reads back after choosing 409.
  EXPECT_EQ(row->NameExt, ".mp4");
  EXPECT_EQ(row->VideoCodec, "libx264");
  EXPECT_EQ(row->FrameSize, "640*480");
  EXPECT_EQ(row->VideoBitrate, 1200000);
  // Gathers the compared cells into a tuple so one EXPECT_EQ compares them in order. Code and the
  // cells left out, such as TargetType, may differ; the kinds test expects 405 to leave TargetType
  // and 409 to write it.
  const auto cells = [](const TLegacyParameterRow& r) {
    return std::tuple(r.Kind, r.NameExt, r.FileExt, r.VideoCodec, r.VideoTag, r.FrameSize, r.FrameRate, r.FrameAspectRatio,
                      r.VideoBitrate, r.AudioCodec, r.AudioChannels, r.AudioSampleRate, r.AudioBitrate);
  };
  EXPECT_EQ(cells(*row), cells(*neighbour));
}

// Every preset's six lists, as published: items, default text, enabled video lists.
const TPresetExpectation kPresets[] = {
    // 常用视频
    {100, {{{27, "保持原分辨率"}, {8, "816 kbps"}, {12, "25.00"}, {17, "128 kbps"}, {6, "44100"}, {5, "保持原视频模式"}}}, lsEnabled},
    {101, {{{27, "保持原分辨率"}, {9, "768 kbps"}, {12, "25.00"}, {17, "128 kbps"}, {6, "44100"}, {5, "保持原视频模式"}}}, lsEnabled},
    {102, {{{27, "保持原分辨率"}, {9, "1000 kbps"}, {12, "25.00"}, {17, "128 kbps"}, {6, "44100"}, {5, "保持原视频模式"}}}, lsEnabled},
    {103, {{{27, "保持原分辨率"}, {9, "768 kbps"}, {12, "25.00"}, {17, "128 kbps"}, {6, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {104, {{{27, "保持原分辨率"}, {9, "1000 kbps"}, {12, "保持原帧速率"}, {17, "128 kbps"}, {6, "44100"}, {5, "保持原视频模式"}}}, lsEnabled},
    {105, {{{27, "保持原分辨率"}, {8, "1200 kbps"}, {12, "29.97"}, {17, "128 kbps"}, {6, "44100"}, {5, "保持原视频模式"}}}, lsEnabled},
    {106, {{{27, "320*240"}, {8, "816 kbps"}, {12, "25.00"}, {17, "128 kbps"}, {6, "44100"}, {5, "保持原视频模式"}}}, lsEnabled},
    {107, {{{27, "保持原分辨率"}, {8, "816 kbps"}, {12, "25.00"}, {17, "128 kbps"}, {6, "44100"}, {5, "保持原视频模式"}}}, lsEnabled},
    {108, {{{27, "保持原分辨率"}, {8, "816 kbps"}, {12, "保持原帧速率"}, {17, "128 kbps"}, {6, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {109, {{{11, "176*144"}, {15, "128 kbps"}, {7, "12"}, {6, "12 kbps"}, {1, "8000"}, {2, "保持原视频模式"}}}, lsEnabled},
    {110, {{{27, "保持原分辨率"}, {9, "600 kbps"}, {12, "25.00"}, {17, "128 kbps"}, {6, "44100"}, {5, "保持原视频模式"}}}, lsEnabled},
    {111, {{{1, "720*576"}, {1, "6000 kbps"}, {1, "25.00"}, {1, "448 kbps"}, {1, "48000"}, {5, "保持原视频模式"}}}, lsLocked},
    {112, {{{1, "480*576"}, {1, "2040 kbps"}, {1, "25.00"}, {1, "224 kbps"}, {1, "44100"}, {5, "保持原视频模式"}}}, lsLocked},
    {113, {{{1, "352*288"}, {1, "1150 kbps"}, {1, "25.00"}, {1, "224 kbps"}, {1, "44100"}, {5, "保持原视频模式"}}}, lsLocked},
    {114, {{{27, "320*240"}, {8, "528 kbps"}, {12, "25.00"}, {17, "128 kbps"}, {6, "44100"}, {5, "保持原视频模式"}}}, lsEnabled},
    // 常用音频
    {200, {{{1, "该格式无视频"}, {1, "无视频"}, {1, "无视频"}, {17, "128 kbps"}, {6, "44100"}, {1, "无视频"}}}, lsDisabled},
    {201, {{{1, "该格式无视频"}, {1, "无视频"}, {1, "无视频"}, {17, "128 kbps"}, {6, "44100"}, {1, "无视频"}}}, lsDisabled},
    {202, {{{1, "该格式无视频"}, {1, "无视频"}, {1, "无视频"}, {17, "192 kbps"}, {6, "48000"}, {1, "无视频"}}}, lsDisabled},
    {203, {{{1, "该格式无视频"}, {1, "无视频"}, {1, "无视频"}, {17, "128 kbps"}, {6, "48000"}, {1, "无视频"}}}, lsDisabled},
    {204, {{{1, "该格式无视频"}, {1, "无视频"}, {1, "无视频"}, {17, "112 kbps"}, {6, "44100"}, {1, "无视频"}}}, lsDisabled},
    {205, {{{1, "该格式无视频"}, {1, "无视频"}, {1, "无视频"}, {17, "128 kbps"}, {6, "44100"}, {1, "无视频"}}}, lsDisabled},
    {206, {{{1, "该格式无视频"}, {1, "无视频"}, {1, "无视频"}, {17, "112 kbps"}, {6, "44100"}, {1, "无视频"}}}, lsDisabled},
    {207, {{{1, "该格式无视频"}, {1, "无视频"}, {1, "无视频"}, {17, "128 kbps"}, {6, "44100"}, {1, "无视频"}}}, lsDisabled},
    {208, {{{1, "该格式无视频"}, {1, "无视频"}, {1, "无视频"}, {17, "128 kbps"}, {6, "44100"}, {1, "无视频"}}}, lsDisabled},
    {209, {{{1, "该格式无视频"}, {1, "无视频"}, {1, "无视频"}, {17, "128 kbps"}, {6, "44100"}, {1, "无视频"}}}, lsDisabled},
    {210, {{{1, "该格式无视频"}, {1, "无视频"}, {1, "无视频"}, {17, "192 kbps"}, {6, "48000"}, {1, "无视频"}}}, lsDisabled},
    {211, {{{1, "该格式无视频"}, {1, "无视频"}, {1, "无视频"}, {17, "160 kbps"}, {6, "48000"}, {1, "无视频"}}}, lsDisabled},
    {212, {{{1, "该格式无视频"}, {1, "无视频"}, {1, "无视频"}, {8, "7.4 kbps"}, {1, "8000"}, {1, "无视频"}}}, lsDisabled},
    // HD视频
    {300, {{{10, "1280*720"}, {8, "1600 kbps"}, {4, "29.97"}, {17, "128 kbps"}, {6, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {301, {{{10, "1280*720"}, {8, "1200 kbps"}, {4, "30.00"}, {17, "128 kbps"}, {6, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {302, {{{10, "1280*720"}, {8, "1200 kbps"}, {4, "29.97"}, {17, "192 kbps"}, {6, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {303, {{{10, "1280*1024"}, {8, "1600 kbps"}, {4, "30.00"}, {17, "192 kbps"}, {6, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {304, {{{10, "1280*1024"}, {8, "1600 kbps"}, {4, "29.97"}, {17, "160 kbps"}, {6, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {305, {{{10, "1280*1024"}, {8, "1200 kbps"}, {4, "29.97"}, {17, "128 kbps"}, {6, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {306, {{{10, "1280*1024"}, {8, "1600 kbps"}, {4, "29.97"}, {17, "128 kbps"}, {6, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {307, {{{10, "1280*720"}, {8, "1200 kbps"}, {4, "29.97"}, {17, "128 kbps"}, {6, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {308, {{{10, "1280*1024"}, {8, "1600 kbps"}, {4, "29.97"}, {17, "128 kbps"}, {6, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {309, {{{10, "1280*1024"}, {8, "1600 kbps"}, {4, "30.00"}, {17, "128 kbps"}, {6, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    // iPod视频
    {400, {{{7, "320*240"}, {9, "1000 kbps"}, {10, "25.00"}, {5, "128 kbps"}, {4, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {401, {{{7, "320*240"}, {9, "600 kbps"}, {10, "25.00"}, {5, "128 kbps"}, {4, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {402, {{{7, "320*240"}, {9, "768 kbps"}, {10, "25.00"}, {5, "128 kbps"}, {4, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {403, {{{7, "640*480"}, {9, "768 kbps"}, {10, "25.00"}, {5, "128 kbps"}, {4, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {404, {{{7, "640*480"}, {9, "768 kbps"}, {10, "25.00"}, {5, "128 kbps"}, {4, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {405, {{{7, "640*480"}, {9, "1200 kbps"}, {10, "25.00"}, {5, "128 kbps"}, {4, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {406, {{{7, "640*480"}, {9, "600 kbps"}, {10, "25.00"}, {5, "128 kbps"}, {4, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {407, {{{12, "480*320"}, {9, "768 kbps"}, {10, "25.00"}, {5, "128 kbps"}, {4, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {408, {{{12, "640*480"}, {9, "768 kbps"}, {10, "25.00"}, {5, "128 kbps"}, {4, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {409, {{{12, "640*480"}, {9, "1200 kbps"}, {10, "25.00"}, {5, "128 kbps"}, {4, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {410, {{{12, "640*480"}, {9, "600 kbps"}, {10, "25.00"}, {5, "128 kbps"}, {4, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {411, {{{12, "640*272"}, {9, "768 kbps"}, {10, "25.00"}, {5, "128 kbps"}, {4, "48000"}, {5, "宽屏视频16:9模式"}}}, lsEnabled},
    {412, {{{12, "320*240"}, {9, "768 kbps"}, {10, "25.00"}, {5, "128 kbps"}, {4, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {413, {{{12, "480*320"}, {9, "768 kbps"}, {10, "25.00"}, {5, "128 kbps"}, {4, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    // iPhone视频
    {500, {{{12, "480*320"}, {9, "768 kbps"}, {10, "25.00"}, {5, "128 kbps"}, {4, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {501, {{{12, "640*480"}, {9, "768 kbps"}, {10, "25.00"}, {5, "128 kbps"}, {4, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {502, {{{13, "720*406"}, {9, "768 kbps"}, {10, "25.00"}, {5, "128 kbps"}, {4, "48000"}, {5, "宽屏视频16:9模式"}}}, lsEnabled},
    {503, {{{13, "640*480"}, {9, "1200 kbps"}, {10, "25.00"}, {5, "128 kbps"}, {4, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {504, {{{13, "320*240"}, {9, "768 kbps"}, {10, "25.00"}, {5, "128 kbps"}, {4, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {505, {{{13, "480*320"}, {9, "768 kbps"}, {10, "25.00"}, {5, "128 kbps"}, {4, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    // PSP视频
    {600, {{{5, "320*240"}, {7, "768 kbps"}, {3, "29.97"}, {5, "128 kbps"}, {4, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {601, {{{5, "368*208"}, {7, "1000 kbps"}, {3, "29.97"}, {5, "128 kbps"}, {4, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {602, {{{5, "368*208"}, {7, "1200 kbps"}, {3, "29.97"}, {5, "128 kbps"}, {4, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {603, {{{5, "368*208"}, {7, "512 kbps"}, {3, "29.97"}, {5, "128 kbps"}, {4, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {604, {{{5, "720*480"}, {7, "1000 kbps"}, {3, "29.97"}, {5, "128 kbps"}, {4, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    // 3GP视频
    {700, {{{11, "176*144"}, {15, "128 kbps"}, {7, "12"}, {6, "12 kbps"}, {1, "8000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {701, {{{11, "176*144"}, {15, "128 kbps"}, {7, "12"}, {8, "48 kbps"}, {7, "32000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {702, {{{11, "176*144"}, {15, "128 kbps"}, {7, "12"}, {6, "12 kbps"}, {1, "8000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {703, {{{11, "176*144"}, {15, "128 kbps"}, {7, "12"}, {8, "48 kbps"}, {7, "32000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {704, {{{13, "176*144"}, {15, "128 kbps"}, {7, "12"}, {6, "12 kbps"}, {1, "8000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {705, {{{13, "176*144"}, {15, "128 kbps"}, {7, "12"}, {8, "48 kbps"}, {7, "32000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {706, {{{13, "176*144"}, {15, "128 kbps"}, {7, "12"}, {8, "48 kbps"}, {7, "32000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {707, {{{13, "176*144"}, {17, "160 kbps"}, {8, "15"}, {8, "48 kbps"}, {7, "32000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {708, {{{1, "该格式无视频"}, {1, "无视频"}, {1, "无视频"}, {8, "7.4 kbps"}, {1, "8000"}, {1, "无视频"}}}, lsDisabled},
    {709, {{{13, "176*144"}, {17, "128 kbps"}, {8, "12"}, {9, "32 kbps"}, {7, "32000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {710, {{{13, "176*144"}, {17, "128 kbps"}, {8, "12"}, {9, "32 kbps"}, {7, "32000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {711, {{{13, "176*144"}, {17, "128 kbps"}, {8, "12"}, {9, "32 kbps"}, {7, "32000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {712, {{{13, "176*144"}, {17, "128 kbps"}, {8, "12"}, {9, "32 kbps"}, {7, "32000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {713, {{{13, "176*144"}, {17, "128 kbps"}, {8, "12"}, {9, "32 kbps"}, {7, "32000"}, {5, "保持原视频模式"}}}, lsEnabled},
    // APPLE视频
    {800, {{{7, "320*240"}, {9, "768 kbps"}, {10, "25.00"}, {5, "128 kbps"}, {4, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {801, {{{7, "640*480"}, {9, "768 kbps"}, {10, "25.00"}, {5, "128 kbps"}, {4, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {802, {{{8, "1280*720"}, {9, "1500 kbps"}, {10, "29.97"}, {5, "128 kbps"}, {4, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {803, {{{7, "640*480"}, {9, "1800 kbps"}, {10, "29.97"}, {5, "128 kbps"}, {4, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {804, {{{7, "640*480"}, {9, "600 kbps"}, {10, "25.00"}, {5, "128 kbps"}, {4, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    // XboX视频
    {900, {{{9, "640*480"}, {9, "1200 kbps"}, {10, "29.97"}, {5, "128 kbps"}, {4, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {901, {{{3, "1280*720"}, {9, "1200 kbps"}, {10, "30.00"}, {5, "128 kbps"}, {4, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {902, {{{3, "1280*720"}, {9, "1200 kbps"}, {10, "30.00"}, {5, "128 kbps"}, {4, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {903, {{{9, "640*480"}, {9, "1000 kbps"}, {10, "25.00"}, {5, "128 kbps"}, {4, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {904, {{{15, "1280*720"}, {9, "1200 kbps"}, {10, "30.00"}, {5, "128 kbps"}, {4, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {905, {{{9, "640*480"}, {9, "1200 kbps"}, {10, "25.00"}, {5, "128 kbps"}, {4, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {906, {{{4, "1440*1080"}, {9, "1800 kbps"}, {10, "30.00"}, {5, "128 kbps"}, {4, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {907, {{{11, "1280*720"}, {9, "1800 kbps"}, {10, "30.00"}, {5, "128 kbps"}, {4, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {908, {{{12, "1280*720"}, {9, "1200 kbps"}, {10, "29.97"}, {5, "128 kbps"}, {4, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {909, {{{11, "1280*720"}, {9, "1800 kbps"}, {10, "30.00"}, {5, "128 kbps"}, {4, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    // PMP视频
    {1000, {{{5, "480*272"}, {9, "1000 kbps"}, {10, "25.00"}, {5, "128 kbps"}, {4, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {1001, {{{5, "720*480"}, {9, "1000 kbps"}, {10, "25.00"}, {5, "128 kbps"}, {4, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {1002, {{{5, "320*240"}, {9, "600 kbps"}, {10, "25.00"}, {5, "128 kbps"}, {4, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {1003, {{{2, "320*240"}, {9, "768 kbps"}, {10, "25.00"}, {5, "128 kbps"}, {4, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {1004, {{{2, "320*240"}, {9, "768 kbps"}, {10, "25.00"}, {5, "128 kbps"}, {4, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {1005, {{{2, "320*240"}, {9, "1200 kbps"}, {10, "25.00"}, {5, "128 kbps"}, {4, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {1006, {{{2, "320*240"}, {9, "768 kbps"}, {10, "25.00"}, {5, "128 kbps"}, {4, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {1007, {{{5, "640*480"}, {9, "768 kbps"}, {10, "25.00"}, {5, "128 kbps"}, {4, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    // MP4视频
    {1100, {{{19, "320*240"}, {8, "816 kbps"}, {12, "25.00"}, {17, "128 kbps"}, {6, "44100"}, {5, "保持原视频模式"}}}, lsEnabled},
    {1101, {{{27, "保持原分辨率"}, {8, "1200 kbps"}, {12, "25.00"}, {17, "128 kbps"}, {6, "44100"}, {5, "保持原视频模式"}}}, lsEnabled},
    {1102, {{{27, "保持原分辨率"}, {8, "1200 kbps"}, {12, "25.00"}, {17, "128 kbps"}, {6, "44100"}, {5, "保持原视频模式"}}}, lsEnabled},
    {1103, {{{27, "保持原分辨率"}, {8, "1200 kbps"}, {12, "29.97"}, {17, "128 kbps"}, {6, "44100"}, {5, "保持原视频模式"}}}, lsEnabled},
    {1104, {{{27, "保持原分辨率"}, {8, "1200 kbps"}, {12, "29.97"}, {17, "128 kbps"}, {6, "44100"}, {5, "保持原视频模式"}}}, lsEnabled},
    // Flash视频
    {1200, {{{27, "保持原分辨率"}, {8, "816 kbps"}, {12, "25.00"}, {17, "128 kbps"}, {3, "22050"}, {5, "保持原视频模式"}}}, lsEnabled},
    {1201, {{{27, "保持原分辨率"}, {8, "816 kbps"}, {12, "25.00"}, {17, "128 kbps"}, {3, "22050"}, {5, "保持原视频模式"}}}, lsEnabled},
    {1202, {{{1, "该格式无视频"}, {1, "无视频"}, {1, "无视频"}, {17, "128 kbps"}, {3, "22050"}, {1, "无视频"}}}, lsDisabled},
    {1203, {{{1, "该格式无视频"}, {1, "无视频"}, {1, "无视频"}, {17, "128 kbps"}, {3, "22050"}, {1, "无视频"}}}, lsDisabled},
};

TEST(LegacyOptionListsTest, EveryPresetFillsItsListsWithTheirDefaults) {
  // kPresets must hold one line per preset. Each line gives, in order, the resolution, video
  // bitrate, frame rate, audio bitrate, sample rate and scaling lists as an item count and a
  // default text. For example, 212's audio-bitrate list holds 8 items with "7.4 kbps" selected, so
  // the model test's pick of item 7 stays in range.
  ASSERT_EQ(std::size(kPresets), LegacyPresets().size());
  // Each line is checked against freshly built tables by the helper.
  for (const TPresetExpectation& preset : kPresets) ExpectFilledAsListed(LegacyOptionTables(), preset);
}

TEST(LegacyOptionListsTest, TemplatesAndEntriesHoldTogether) {
  // The counts and template names are handed to the consistency check as they stand; R3 is the
  // template the comment on IsAudioOnlyCode gives for the audio-only entries.
  ExpectTablesHoldTogether(LegacyOptionTables(), {19, 10, 7, 6, 5, 3}, {"R3", "V6", "F3", "M3"});
}

}  // namespace
