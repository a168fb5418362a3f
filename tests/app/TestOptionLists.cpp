/*
 * Checks how FillOptionChoosers fills the six option lists (resolution, video bit rate, frame
 * rate, audio bit rate, sample rate, scaling mode) for a preset code. Each test builds a
 * TChooserSet of in-memory choosers that write their events to a shared journal, fills them for
 * one code or a pair of codes, then reads item counts, indexes, texts, enabled states and the
 * journal. kOptionPresets is the per-preset expectation that ExpectFilledAsListed compares against
 * the shared MainOptionTables. The other tests cover codes without an entry, which change events
 * are raised, the order in which lists are filled, and re-enabling after a no-video preset.
 */
#include "app/OptionLists.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "app/PresetCatalogue.h"
#include "tests/app/MemoryControls.h"
#include "tests/app/OptionListExpectations.h"

namespace {

using namespace memory_controls;
using namespace option_list_expectations;
using enum TOptionKind;
using enum TVideoListState;

// Fresh set of in-memory choosers per test, so no items, indexes or journal entries carry over
// between cases.
struct TChooserSet {
  TJournal journal;
  // The journal is declared first because members initialise in declaration order and the choosers
  // are built with a reference to it; reordering would hand them an unconstructed journal.
  TMemoryChoosers controls{journal};
  // Named shortcuts to the lists the tests read directly; they refer into controls, so they live
  // only as long as this set.
  TMemoryOptionChooser& resolution = controls.Resolution;
  TMemoryOptionChooser& videoBitrate = controls.VideoBitrate;
  TMemoryOptionChooser& audioBitrate = controls.AudioBitrate;
  // The interface FillOptionChoosers fills; Of(kind) on it reaches the same choosers as the named
  // references above.
  const TOptionChoosers& choosers = controls.Choosers;

  // The change events recorded in the journal, in order, in the form the cases compare them to,
  // such as "vlSkinComboBox2.OnChange".
  [[nodiscard]] std::vector<std::string> Changes() const { return ChooserChanges(journal); }
};

// One row per catalogue preset, grouped under the category captions in the comments. Each row has
// six pairs in list order plus the video lists' state. The first number of a pair matches the
// list's item count where tests below read it: 8 video bit rates for code 0 and 25 resolutions for
// 2414. The text is what the list then shows. Locked and disabled rows list a single item for the
// lists they hold fixed.
const TPresetExpectation kOptionPresets[] = {
    // MPG视频
    {1300, {{{28, "保持原分辨率"}, {9, "1000 kbps"}, {12, "25.00"}, {17, "128 kbps"}, {6, "44100"}, {5, "保持原视频模式"}}}, lsEnabled},
    {1301, {{{28, "320*240"}, {8, "816 kbps"}, {12, "25.00"}, {17, "128 kbps"}, {6, "44100"}, {5, "保持原视频模式"}}}, lsEnabled},
    {1302, {{{28, "保持原分辨率"}, {9, "816 kbps"}, {12, "25.00"}, {17, "128 kbps"}, {6, "44100"}, {5, "保持原视频模式"}}}, lsEnabled},
    {1303, {{{28, "保持原分辨率"}, {9, "768 kbps"}, {12, "25.00"}, {17, "128 kbps"}, {6, "44100"}, {5, "保持原视频模式"}}}, lsEnabled},
    {1304, {{{11, "1280*1024"}, {8, "1600 kbps"}, {4, "29.97"}, {17, "128 kbps"}, {6, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {1305, {{{11, "1280*1024"}, {8, "1600 kbps"}, {4, "30.00"}, {17, "192 kbps"}, {6, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {1306, {{{28, "640*480"}, {9, "600 kbps"}, {12, "25.00"}, {17, "128 kbps"}, {6, "44100"}, {5, "保持原视频模式"}}}, lsEnabled},
    {1307, {{{28, "320*240"}, {8, "528 kbps"}, {12, "25.00"}, {17, "96 kbps"}, {6, "32000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {1308, {{{1, "720*576"}, {1, "6000 kbps"}, {1, "25.00"}, {1, "448 kbps"}, {1, "48000"}, {5, "保持原视频模式"}}}, lsLocked},
    {1309, {{{1, "480*576"}, {1, "2040 kbps"}, {1, "25.00"}, {1, "224 kbps"}, {1, "44100"}, {5, "保持原视频模式"}}}, lsLocked},
    {1310, {{{1, "352*288"}, {1, "1150 kbps"}, {1, "25.00"}, {1, "224 kbps"}, {1, "44100"}, {5, "保持原视频模式"}}}, lsLocked},
    // VOB视频
    {2000, {{{28, "720*480"}, {9, "1000 kbps"}, {4, "29.97"}, {17, "128 kbps"}, {6, "44100"}, {5, "保持原视频模式"}}}, lsEnabled},
    {2001, {{{28, "1280*720"}, {8, "1600 kbps"}, {4, "29.97"}, {17, "128 kbps"}, {6, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {2002, {{{28, "720*480"}, {8, "1200 kbps"}, {4, "29.97"}, {17, "128 kbps"}, {6, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {2003, {{{28, "保持原分辨率"}, {9, "1000 kbps"}, {4, "29.97"}, {17, "144 kbps"}, {6, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {2004, {{{28, "640*480"}, {10, "528 kbps"}, {4, "保持原帧速率"}, {17, "128 kbps"}, {6, "44100"}, {5, "保持原视频模式"}}}, lsEnabled},
    {2005, {{{28, "320*240"}, {10, "528 kbps"}, {4, "保持原帧速率"}, {17, "128 kbps"}, {6, "32000"}, {5, "保持原视频模式"}}}, lsEnabled},
    // Flash视频
    {1100, {{{28, "保持原分辨率"}, {8, "816 kbps"}, {12, "25.00"}, {17, "128 kbps"}, {3, "22050"}, {5, "保持原视频模式"}}}, lsEnabled},
    {1101, {{{28, "保持原分辨率"}, {8, "816 kbps"}, {12, "25.00"}, {17, "128 kbps"}, {3, "22050"}, {5, "保持原视频模式"}}}, lsEnabled},
    {1102, {{{1, "该格式无视频"}, {1, "无视频"}, {1, "无视频"}, {17, "128 kbps"}, {3, "22050"}, {1, "无视频"}}}, lsDisabled},
    {1103, {{{1, "该格式无视频"}, {1, "无视频"}, {1, "无视频"}, {17, "128 kbps"}, {3, "22050"}, {1, "无视频"}}}, lsDisabled},
    // MP4视频
    {1000, {{{19, "320*240"}, {8, "816 kbps"}, {12, "25.00"}, {17, "128 kbps"}, {6, "44100"}, {5, "保持原视频模式"}}}, lsEnabled},
    {1001, {{{28, "保持原分辨率"}, {8, "1200 kbps"}, {12, "25.00"}, {17, "128 kbps"}, {6, "44100"}, {5, "保持原视频模式"}}}, lsEnabled},
    {1002, {{{28, "保持原分辨率"}, {8, "1200 kbps"}, {12, "25.00"}, {17, "128 kbps"}, {6, "44100"}, {5, "保持原视频模式"}}}, lsEnabled},
    {1003, {{{28, "保持原分辨率"}, {8, "1200 kbps"}, {12, "29.97"}, {17, "128 kbps"}, {6, "44100"}, {5, "保持原视频模式"}}}, lsEnabled},
    {1004, {{{28, "保持原分辨率"}, {8, "1200 kbps"}, {12, "29.97"}, {17, "128 kbps"}, {6, "44100"}, {5, "保持原视频模式"}}}, lsEnabled},
    // AVI视频
    {1500, {{{28, "保持原分辨率"}, {8, "816 kbps"}, {12, "25.00"}, {17, "128 kbps"}, {6, "44100"}, {5, "保持原视频模式"}}}, lsEnabled},
    {1501, {{{28, "1280*720"}, {8, "1600 kbps"}, {4, "29.97"}, {17, "128 kbps"}, {6, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {1502, {{{28, "320*240"}, {8, "528 kbps"}, {12, "25.00"}, {17, "128 kbps"}, {6, "44100"}, {5, "保持原视频模式"}}}, lsEnabled},
    {1503, {{{28, "保持原分辨率"}, {9, "1000 kbps"}, {12, "29.97"}, {17, "128 kbps"}, {6, "44100"}, {5, "保持原视频模式"}}}, lsEnabled},
    {1504, {{{28, "320*240"}, {9, "600 kbps"}, {12, "25.00"}, {17, "128 kbps"}, {6, "44100"}, {5, "保持原视频模式"}}}, lsEnabled},
    {1505, {{{28, "保持原分辨率"}, {8, "528 kbps"}, {12, "20.00"}, {17, "96 kbps"}, {6, "32000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {1506, {{{28, "1280*720"}, {8, "1600 kbps"}, {4, "29.97"}, {17, "128 kbps"}, {6, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    // MKV视频
    {1600, {{{28, "保持原分辨率"}, {8, "816 kbps"}, {12, "25.00"}, {17, "128 kbps"}, {6, "44100"}, {5, "保持原视频模式"}}}, lsEnabled},
    {1601, {{{28, "1280*720"}, {8, "1600 kbps"}, {4, "29.97"}, {17, "128 kbps"}, {6, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {1602, {{{28, "320*240"}, {8, "528 kbps"}, {12, "25.00"}, {17, "128 kbps"}, {6, "44100"}, {5, "保持原视频模式"}}}, lsEnabled},
    {1603, {{{28, "保持原分辨率"}, {9, "1000 kbps"}, {12, "29.97"}, {17, "128 kbps"}, {6, "44100"}, {5, "保持原视频模式"}}}, lsEnabled},
    {1604, {{{28, "320*240"}, {9, "600 kbps"}, {12, "25.00"}, {17, "128 kbps"}, {6, "44100"}, {5, "保持原视频模式"}}}, lsEnabled},
    {1605, {{{28, "保持原分辨率"}, {8, "528 kbps"}, {12, "20.00"}, {17, "96 kbps"}, {6, "32000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {1606, {{{28, "1280*720"}, {8, "1600 kbps"}, {4, "29.97"}, {17, "128 kbps"}, {6, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    // WMV视频
    {1700, {{{28, "保持原分辨率"}, {8, "816 kbps"}, {12, "25.00"}, {17, "128 kbps"}, {6, "44100"}, {5, "保持原视频模式"}}}, lsEnabled},
    {1701, {{{28, "1280*720"}, {8, "1600 kbps"}, {4, "29.97"}, {17, "128 kbps"}, {6, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {1702, {{{28, "320*240"}, {8, "528 kbps"}, {12, "25.00"}, {17, "128 kbps"}, {6, "44100"}, {5, "保持原视频模式"}}}, lsEnabled},
    {1703, {{{28, "保持原分辨率"}, {9, "1000 kbps"}, {12, "29.97"}, {17, "128 kbps"}, {6, "44100"}, {5, "保持原视频模式"}}}, lsEnabled},
    {1704, {{{28, "320*240"}, {9, "600 kbps"}, {12, "25.00"}, {17, "128 kbps"}, {6, "44100"}, {5, "保持原视频模式"}}}, lsEnabled},
    {1705, {{{28, "保持原分辨率"}, {8, "528 kbps"}, {12, "20.00"}, {17, "96 kbps"}, {6, "32000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {1706, {{{28, "1280*720"}, {8, "1600 kbps"}, {4, "29.97"}, {17, "128 kbps"}, {6, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    // 电脑视频
    {0, {{{28, "保持原分辨率"}, {8, "816 kbps"}, {12, "25.00"}, {17, "128 kbps"}, {6, "44100"}, {5, "保持原视频模式"}}}, lsEnabled},
    {1, {{{28, "保持原分辨率"}, {9, "768 kbps"}, {12, "25.00"}, {17, "128 kbps"}, {6, "44100"}, {5, "保持原视频模式"}}}, lsEnabled},
    {2, {{{28, "保持原分辨率"}, {9, "1000 kbps"}, {12, "25.00"}, {17, "128 kbps"}, {6, "44100"}, {5, "保持原视频模式"}}}, lsEnabled},
    {3, {{{28, "保持原分辨率"}, {9, "768 kbps"}, {12, "25.00"}, {17, "128 kbps"}, {6, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {4, {{{28, "保持原分辨率"}, {9, "1000 kbps"}, {12, "保持原帧速率"}, {17, "128 kbps"}, {6, "44100"}, {5, "保持原视频模式"}}}, lsEnabled},
    {5, {{{28, "保持原分辨率"}, {8, "1200 kbps"}, {12, "29.97"}, {17, "128 kbps"}, {6, "44100"}, {5, "保持原视频模式"}}}, lsEnabled},
    {6, {{{28, "320*240"}, {8, "816 kbps"}, {12, "25.00"}, {17, "128 kbps"}, {6, "44100"}, {5, "保持原视频模式"}}}, lsEnabled},
    {7, {{{28, "保持原分辨率"}, {8, "816 kbps"}, {12, "25.00"}, {17, "128 kbps"}, {6, "44100"}, {5, "保持原视频模式"}}}, lsEnabled},
    {8, {{{28, "保持原分辨率"}, {8, "816 kbps"}, {12, "保持原帧速率"}, {17, "128 kbps"}, {6, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {9, {{{11, "176*144"}, {15, "128 kbps"}, {7, "12"}, {6, "12 kbps"}, {1, "8000"}, {2, "保持原视频模式"}}}, lsEnabled},
    {10, {{{28, "保持原分辨率"}, {9, "600 kbps"}, {12, "25.00"}, {17, "128 kbps"}, {6, "44100"}, {5, "保持原视频模式"}}}, lsEnabled},
    {11, {{{1, "720*576"}, {1, "6000 kbps"}, {1, "25.00"}, {1, "448 kbps"}, {1, "48000"}, {5, "保持原视频模式"}}}, lsLocked},
    {12, {{{1, "480*576"}, {1, "2040 kbps"}, {1, "25.00"}, {1, "224 kbps"}, {1, "44100"}, {5, "保持原视频模式"}}}, lsLocked},
    {13, {{{1, "352*288"}, {1, "1150 kbps"}, {1, "25.00"}, {1, "224 kbps"}, {1, "44100"}, {5, "保持原视频模式"}}}, lsLocked},
    {14, {{{28, "320*240"}, {8, "528 kbps"}, {12, "25.00"}, {17, "128 kbps"}, {6, "44100"}, {5, "保持原视频模式"}}}, lsEnabled},
    // 经典音频
    {100, {{{1, "该格式无视频"}, {1, "无视频"}, {1, "无视频"}, {17, "128 kbps"}, {6, "44100"}, {1, "无视频"}}}, lsDisabled},
    {101, {{{1, "该格式无视频"}, {1, "无视频"}, {1, "无视频"}, {17, "128 kbps"}, {6, "44100"}, {1, "无视频"}}}, lsDisabled},
    {102, {{{1, "该格式无视频"}, {1, "无视频"}, {1, "无视频"}, {17, "192 kbps"}, {6, "48000"}, {1, "无视频"}}}, lsDisabled},
    {103, {{{1, "该格式无视频"}, {1, "无视频"}, {1, "无视频"}, {17, "128 kbps"}, {6, "48000"}, {1, "无视频"}}}, lsDisabled},
    {104, {{{1, "该格式无视频"}, {1, "无视频"}, {1, "无视频"}, {17, "112 kbps"}, {6, "44100"}, {1, "无视频"}}}, lsDisabled},
    {105, {{{1, "该格式无视频"}, {1, "无视频"}, {1, "无视频"}, {17, "128 kbps"}, {6, "44100"}, {1, "无视频"}}}, lsDisabled},
    {106, {{{1, "该格式无视频"}, {1, "无视频"}, {1, "无视频"}, {17, "112 kbps"}, {6, "44100"}, {1, "无视频"}}}, lsDisabled},
    {107, {{{1, "该格式无视频"}, {1, "无视频"}, {1, "无视频"}, {17, "128 kbps"}, {6, "44100"}, {1, "无视频"}}}, lsDisabled},
    {108, {{{1, "该格式无视频"}, {1, "无视频"}, {1, "无视频"}, {17, "128 kbps"}, {6, "44100"}, {1, "无视频"}}}, lsDisabled},
    {109, {{{1, "该格式无视频"}, {1, "无视频"}, {1, "无视频"}, {17, "128 kbps"}, {6, "44100"}, {1, "无视频"}}}, lsDisabled},
    {110, {{{1, "该格式无视频"}, {1, "无视频"}, {1, "无视频"}, {17, "192 kbps"}, {6, "48000"}, {1, "无视频"}}}, lsDisabled},
    {111, {{{1, "该格式无视频"}, {1, "无视频"}, {1, "无视频"}, {17, "160 kbps"}, {6, "48000"}, {1, "无视频"}}}, lsDisabled},
    {112, {{{1, "该格式无视频"}, {1, "无视频"}, {1, "无视频"}, {8, "7.4 kbps"}, {1, "8000"}, {1, "无视频"}}}, lsDisabled},
    // iPhone视频
    {400, {{{25, "480*320"}, {9, "768 kbps"}, {10, "25.00"}, {5, "128 kbps"}, {4, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {401, {{{25, "640*480"}, {9, "768 kbps"}, {10, "25.00"}, {5, "128 kbps"}, {4, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {402, {{{25, "1280*720"}, {11, "1200 kbps"}, {10, "29.97"}, {5, "128 kbps"}, {4, "48000"}, {5, "宽屏视频16:9模式"}}}, lsEnabled},
    {403, {{{25, "1280*720"}, {11, "1800 kbps"}, {10, "29.97"}, {5, "128 kbps"}, {4, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {404, {{{25, "1920*1080"}, {11, "2000 kbps"}, {10, "29.97"}, {5, "128 kbps"}, {4, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {405, {{{13, "720*406"}, {9, "768 kbps"}, {10, "25.00"}, {5, "128 kbps"}, {4, "48000"}, {5, "宽屏视频16:9模式"}}}, lsEnabled},
    {406, {{{25, "720*406"}, {11, "1200 kbps"}, {10, "29.97"}, {5, "128 kbps"}, {4, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {407, {{{13, "320*240"}, {9, "768 kbps"}, {10, "25.00"}, {5, "128 kbps"}, {4, "44100"}, {5, "保持原视频模式"}}}, lsEnabled},
    {408, {{{13, "480*320"}, {9, "768 kbps"}, {10, "25.00"}, {5, "128 kbps"}, {4, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {409, {{{27, "保持原分辨率"}, {9, "768 kbps"}, {12, "25.00"}, {17, "128 kbps"}, {6, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {410, {{{27, "1280*720"}, {12, "1000 kbps"}, {12, "29.97"}, {17, "128 kbps"}, {6, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {411, {{{27, "保持原分辨率"}, {12, "816 kbps"}, {4, "25.00"}, {17, "128 kbps"}, {6, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {412, {{{27, "1280*720"}, {12, "1200 kbps"}, {12, "29.97"}, {17, "128 kbps"}, {6, "44100"}, {5, "保持原视频模式"}}}, lsEnabled},
    {413, {{{12, "1280*720"}, {12, "1200 kbps"}, {10, "29.97"}, {5, "128 kbps"}, {4, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {414, {{{27, "1280*720"}, {8, "1600 kbps"}, {4, "29.97"}, {17, "128 kbps"}, {6, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    // 智能手机
    {2400, {{{27, "保持原分辨率"}, {11, "1000 kbps"}, {10, "25.00"}, {5, "128 kbps"}, {4, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {2401, {{{27, "保持原分辨率"}, {9, "768 kbps"}, {12, "25.00"}, {17, "128 kbps"}, {6, "44100"}, {5, "保持原视频模式"}}}, lsEnabled},
    {2402, {{{25, "640*480"}, {9, "768 kbps"}, {10, "25.00"}, {5, "128 kbps"}, {4, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {2403, {{{25, "800*600"}, {11, "1500 kbps"}, {10, "29.97"}, {5, "128 kbps"}, {4, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {2404, {{{27, "1024*768"}, {9, "1200 kbps"}, {12, "30.00"}, {17, "128 kbps"}, {6, "44100"}, {5, "保持原视频模式"}}}, lsEnabled},
    {2405, {{{27, "保持原分辨率"}, {8, "1200 kbps"}, {4, "29.97"}, {17, "128 kbps"}, {6, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {2406, {{{27, "保持原分辨率"}, {8, "816 kbps"}, {12, "25.00"}, {17, "128 kbps"}, {6, "44100"}, {5, "保持原视频模式"}}}, lsEnabled},
    {2407, {{{27, "保持原分辨率"}, {9, "768 kbps"}, {12, "25.00"}, {17, "128 kbps"}, {6, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {2408, {{{28, "保持原分辨率"}, {8, "816 kbps"}, {12, "25.00"}, {17, "128 kbps"}, {3, "22050"}, {5, "保持原视频模式"}}}, lsEnabled},
    {2409, {{{11, "176*144"}, {15, "128 kbps"}, {7, "12"}, {8, "48 kbps"}, {7, "32000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {2410, {{{27, "保持原分辨率"}, {9, "600 kbps"}, {12, "25.00"}, {17, "128 kbps"}, {6, "44100"}, {5, "保持原视频模式"}}}, lsEnabled},
    {2411, {{{28, "保持原分辨率"}, {8, "816 kbps"}, {12, "保持原帧速率"}, {17, "128 kbps"}, {6, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {2412, {{{27, "640*480"}, {11, "600 kbps"}, {12, "25.00"}, {17, "128 kbps"}, {6, "44100"}, {5, "保持原视频模式"}}}, lsEnabled},
    {2413, {{{27, "800*600"}, {11, "816 kbps"}, {12, "25.00"}, {17, "128 kbps"}, {6, "44100"}, {5, "保持原视频模式"}}}, lsEnabled},
    {2414, {{{25, "640*480"}, {9, "768 kbps"}, {10, "25.00"}, {5, "128 kbps"}, {4, "48000"}, {5, "保持原视频模式"}}}, lsEnabled},
    {2415, {{{1, "该格式无视频"}, {1, "无视频"}, {1, "无视频"}, {17, "128 kbps"}, {6, "44100"}, {1, "无视频"}}}, lsDisabled},
    // SWF视频
    {1400, {{{28, "保持原分辨率"}, {8, "816 kbps"}, {12, "25.00"}, {17, "128 kbps"}, {3, "22050"}, {5, "保持原视频模式"}}}, lsEnabled},
    {1401, {{{28, "1280*720"}, {8, "1600 kbps"}, {12, "29.97"}, {17, "128 kbps"}, {3, "22050"}, {5, "保持原视频模式"}}}, lsEnabled},
    {1402, {{{28, "320*240"}, {9, "600 kbps"}, {12, "25.00"}, {17, "128 kbps"}, {3, "22050"}, {5, "保持原视频模式"}}}, lsEnabled},
    {1403, {{{28, "320*240"}, {8, "528 kbps"}, {12, "20.00"}, {17, "96 kbps"}, {3, "22050"}, {5, "保持原视频模式"}}}, lsEnabled},
    {1404, {{{28, "保持原分辨率"}, {8, "816 kbps"}, {12, "25.00"}, {17, "128 kbps"}, {3, "22050"}, {5, "保持原视频模式"}}}, lsEnabled},
    {1405, {{{1, "该格式无视频"}, {1, "无视频"}, {1, "无视频"}, {17, "128 kbps"}, {3, "22050"}, {1, "无视频"}}}, lsDisabled},
    {1406, {{{1, "该格式无视频"}, {1, "无视频"}, {1, "无视频"}, {17, "128 kbps"}, {3, "22050"}, {1, "无视频"}}}, lsDisabled},
};

// Every catalogue preset must have a row here and each row must produce exactly the listed counts,
// texts and state.
TEST(OptionListsTest, EveryPresetFillsItsListsWithTheirDefaults) {
  // Equal sizes plus the lookup of each code below tie this table to the catalogue's 113 names; a
  // preset added to the catalogue without a row fails here first.
  ASSERT_EQ(std::size(kOptionPresets), PresetNames().size());
  for (const TPresetExpectation& preset : kOptionPresets) {
    ASSERT_TRUE(PresetNameOfCode(preset.code)) << "a preset of the catalogue: " << preset.code;
    // Compares the filled lists for this code against the row, using the same tables the program
    // fills from.
    ExpectFilledAsListed(MainOptionTables(), preset);
  }
}

TEST(OptionListsTest, TemplatesAndEntriesHoldTogether) {
  // The numbers and template names are passed as they stand; ExpectTablesHoldTogether decides how
  // they relate the templates to the entries.
  ExpectTablesHoldTogether(MainOptionTables(), {11, 17, 5, 5, 5, 3}, {"R3", "VB6", "FR3", "SM3"});
}

// A code with no row empties every list, re-enables it, and raises no change event.
TEST(OptionListsTest, ACodeWithoutEntryLeavesTheListsEmptyAndEnabled) {
  TChooserSet set;
  // Starts from code 112, whose row is lsDisabled, so the loop also shows that a code without
  // entry enables lists a previous fill disabled.
  FillOptionChoosers(set.choosers, 112);  // disables the video lists
  // Clears the events from filling 112, so that any change recorded afterwards comes from the
  // codes under test.
  set.journal.clear();
  // -1 lies below every code, 1099 and 1999 sit just below the 1100 and 2000 rows, and 2416
  // follows the last 智能手机 row 2415.
  for (int code : {-1, 1099, 1999, 2416}) {
    SCOPED_TRACE(code);
    FillOptionChoosers(set.choosers, code);
    for (TOptionKind kind : {okResolution, okVideoBitrate, okFrameRate, okAudioBitrate, okSampleRate, okScalingMode}) {
      // An emptied list has no items and index -1, meaning nothing selected.
      EXPECT_EQ(set.choosers.Of(kind).ItemCount(), 0);
      EXPECT_EQ(set.choosers.Of(kind).ItemIndex(), -1);
      EXPECT_TRUE(set.choosers.Of(kind).Enabled());
    }
    // Clearing a list does not count as a text change, so no OnChange handler runs.
    EXPECT_TRUE(set.Changes().empty());
  }
  // Code 112 left "该格式无视频" in the resolution list, and none of the four codes replaced it.
  EXPECT_EQ(set.resolution.Text(), "该格式无视频") << "emptying keeps the shown text";
}

// Filling raises a list's OnChange only when the text it shows differs from before, not whenever
// the list is refilled.
TEST(OptionListsTest, OnlyTheChoosersWhoseTextChangesRaiseTheirChange) {
  struct Case {
    int from, to;
    std::vector<std::string> changes;
  };
  // Worked from kOptionPresets: 0 to 1 changes only the video bit rate (816 to 768 kbps). 100 to
  // 102 changes the audio bit rate (128 to 192 kbps) and the sample rate (44100 to 48000). 1002 to
  // 1003 changes only the frame rate (25.00 to 29.97). 1001 and 1002 have identical rows, and 0 to
  // 0 changes nothing.
  const Case cases[] = {
      {0, 1, {"vlSkinComboBox2.OnChange"}},
      {0, 0, {}},
      {100, 102, {"vlSkinComboBox3.OnChange", "vlSkinComboBox10.OnChange"}},
      {1002, 1003, {"vlSkinComboBox9.OnChange"}},
      {1001, 1002, {}},
      // Same text at another index: no change, though the index moved from 7 to 6.
      {400, 408, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
    TChooserSet set;
    // The first fill sets the starting texts; its events are cleared so that only the second
    // fill's changes are compared.
    FillOptionChoosers(set.choosers, c.from);
    set.journal.clear();
    FillOptionChoosers(set.choosers, c.to);
    EXPECT_EQ(set.Changes(), c.changes);
  }
}

// Lists are filled one at a time in list order, and a list's change is raised once that list holds
// all its items, before the next list is touched.
TEST(OptionListsTest, AListIsCompleteBeforeTheNextOneIsFilled) {
  TChooserSet set;
  std::vector<int> laterListSizes;
  // Resolution is filled first. When its change runs, the five later lists must still be empty.
  set.resolution.SetOnChange([&] {
    for (TOptionKind kind : {okVideoBitrate, okFrameRate, okAudioBitrate, okSampleRate, okScalingMode})
      laterListSizes.push_back(set.choosers.Of(kind).ItemCount());
  });
  int videoBitrateItemsSeen = -1;
  // The video bit rate's own handler must already see its full list.
  set.videoBitrate.SetOnChange([&] { videoBitrateItemsSeen = set.videoBitrate.ItemCount(); });
  FillOptionChoosers(set.choosers, 0);
  // Five zeros: none of the later lists had started filling when the resolution change ran.
  EXPECT_EQ(laterListSizes, (std::vector<int>{0, 0, 0, 0, 0}));
  // Code 0's row lists 8 video bit rates ({8, "816 kbps"}), so the list was complete when its
  // change ran.
  EXPECT_EQ(videoBitrateItemsSeen, 8);
}

// 2415 is a no-video row (lsDisabled) and 2414 a video row in the same 智能手机 category, so switching
// between them must turn the video lists back on.
TEST(OptionListsTest, AVideoPresetAfterANoVideoOneEnablesEveryList) {
  TChooserSet set;
  // With no video, the video lists are disabled while the audio lists stay usable.
  FillOptionChoosers(set.choosers, 2415);
  EXPECT_FALSE(set.resolution.Enabled());
  EXPECT_TRUE(set.audioBitrate.Enabled());
  FillOptionChoosers(set.choosers, 2414);
  for (TOptionKind kind : {okResolution, okVideoBitrate, okFrameRate, okAudioBitrate, okSampleRate, okScalingMode})
    EXPECT_TRUE(set.choosers.Of(kind).Enabled());
  // 25 resolutions as in 2414's row, with "640*480" chosen at index 12.
  EXPECT_EQ(set.resolution.ItemCount(), 25);
  EXPECT_EQ(set.resolution.ItemIndex(), 12);
}

}  // namespace
