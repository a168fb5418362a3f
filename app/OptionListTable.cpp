// The option lists: 46 templates of item texts and, for every preset of the catalogue, the
// template and default item of each of the six option choosers. The texts are the whole
// vocabulary between the lists and the job rows: a row remembers item indexes, so the order of
// every template is part of the rows' meaning.

#include "app/OptionLists.h"

namespace {

using enum TOptionKind;
using enum TVideoListState;

// Resolution
constexpr std::string_view kR1[] = {
    "保持原分辨率", "128*96", "176*144", "240*176", "320*240", "352*240", "352*288", "384*288", "480*480",
    "480*576", "640*368", "640*480", "704*480", "704*576", "720*480", "720*576", "800*600",
    "852*480", "1024*768", "1280*720", "1280*1024", "1600*1024", "1600*1200", "1920*1080",
    "1920*1200", "1920*1440", "2048*1536", "2560*1600"};
// Eleven sizes with no keep-original item, so index 0 is a real size here. Presets 9 and 2409 name
// this template with default 4, which selects "176*144"; the same index in kR1 is "320*240".
constexpr std::string_view kR2[] = {
    "112*96", "128*96", "160*112", "160*120", "176*144", "192*144", "208*176", "220*176", "320*208",
    "320*224", "320*240"};
// A single item, so default 0 is the only valid index. It is named by every lsDisabled entry, such
// as 100 to 112 and 2415.
constexpr std::string_view kR3[] = {"该格式无视频"};
// Twenty-five items led by the keep-original item. The sizes are not in size order: "160*120" sits
// at index 3, after "176*144", and sorting the list would change what a stored 2 or 3 means.
// Traced defaults: 7 gives "480*320" (preset 400), 12 gives "640*480" (401), 20 gives "1280*720"
// (402) and 24 gives "1920*1080" (404).
constexpr std::string_view kR4[] = {
    "保持原分辨率", "128*96", "176*144", "160*120", "320*240", "352*288", "368*208", "480*320", "480*368",
    "512*384", "640*272", "640*353", "640*480", "704*480", "704*576", "720*480", "720*576",
    "800*600", "852*480", "1024*768", "1280*720", "1280*1024", "1600*1024", "1600*1200",
    "1920*1080"};
// Items 1 to 12 of kR4 followed by "720*406", so each index is one lower than in kR4: "640*480" is
// index 12 there and 11 here. Preset 405 selects 12 ("720*406"), 407 selects 3 ("320*240") and 408
// selects 6 ("480*320").
constexpr std::string_view kR5[] = {
    "128*96", "176*144", "160*120", "320*240", "352*288", "368*208", "480*320", "480*368",
    "512*384", "640*272", "640*353", "640*480", "720*406"};
// The thirteen items of kR5 followed by kR4's sizes from "704*480" to "1920*1080", so its first
// thirteen indexes mean the same as in kR5; preset 406 picks 12, "720*406".
constexpr std::string_view kR6[] = {
    "128*96", "176*144", "160*120", "320*240", "352*288", "368*208", "480*320", "480*368",
    "512*384", "640*272", "640*353", "640*480", "720*406", "704*480", "704*576", "720*480",
    "720*576", "800*600", "852*480", "1024*768", "1280*720", "1280*1024", "1600*1024", "1600*1200",
    "1920*1080"};
// Identical to kR1 up to index 24 ("1920*1200") but without "1920*1440". So index 25 is
// "2048*1536" here and "1920*1440" in kR1. Defaults include 19 ("1280*720"), 18 ("1024*768",
// preset 2404) and 16 ("800*600", preset 2413).
constexpr std::string_view kR7[] = {
    "保持原分辨率", "128*96", "176*144", "240*176", "320*240", "352*240", "352*288", "384*288", "480*480",
    "480*576", "640*368", "640*480", "704*480", "704*576", "720*480", "720*576", "800*600",
    "852*480", "1024*768", "1280*720", "1280*1024", "1600*1024", "1600*1200", "1920*1080",
    "1920*1200", "2048*1536", "2560*1600"};
// Twelve sizes with no keep-original item, including "1440*1080", which no other resolution
// template offers; preset 413 selects 9, "1280*720".
constexpr std::string_view kR8[] = {
    "128*96", "176*144", "160*120", "320*240", "352*288", "368*208", "480*272", "640*480",
    "704*576", "1280*720", "1440*1080", "1920*1080"};
// The first nineteen items of kR1, ending at "1024*768", so every index it has matches kR1; preset
// 1000 selects 4, "320*240".
constexpr std::string_view kR9[] = {
    "保持原分辨率", "128*96", "176*144", "240*176", "320*240", "352*240", "352*288", "384*288", "480*480",
    "480*576", "640*368", "640*480", "704*480", "704*576", "720*480", "720*576", "800*600",
    "852*480", "1024*768"};
// The keep-original item followed only by large sizes from "1024*768" upward. Index 3 is
// "1280*1024" here (presets 1304 and 1305) but "240*176" in kR1.
constexpr std::string_view kR10[] = {
    "保持原分辨率", "1024*768", "1280*720", "1280*1024", "1600*1024", "1600*1200", "1920*1080",
    "1920*1200", "1920*1440", "2048*1536", "2560*1600"};
// The twenty-five items of kR4 with "2048*1536" and "2560*1600" appended at indexes 25 and 26, so
// every kR4 index carries over unchanged; preset 2400 selects 0.
constexpr std::string_view kR11[] = {
    "保持原分辨率", "128*96", "176*144", "160*120", "320*240", "352*288", "368*208", "480*320", "480*368",
    "512*384", "640*272", "640*353", "640*480", "704*480", "704*576", "720*480", "720*576",
    "800*600", "852*480", "1024*768", "1280*720", "1280*1024", "1600*1024", "1600*1200",
    "1920*1080", "2048*1536", "2560*1600"};

// Video bit rate
constexpr std::string_view kVB1[] = {
    "128 kbps", "288 kbps", "528 kbps", "816 kbps", "1200 kbps", "1600 kbps", "1800 kbps",
    "2000 kbps"};
// kVB1 with "768 kbps" inserted at index 3, which pushes "816 kbps" to index 4. Every preset
// naming it (1, 3, 409, 1303, 2401, 2407) selects 3, which is 768 kbps.
constexpr std::string_view kVB2[] = {
    "128 kbps", "288 kbps", "528 kbps", "768 kbps", "816 kbps", "1200 kbps", "1600 kbps",
    "1800 kbps", "2000 kbps"};
// kVB1 with "1000 kbps" inserted at index 4. Default 4 gives 1000 kbps (presets 1300, 2, 4) and
// default 3 gives 816 kbps (preset 1302).
constexpr std::string_view kVB3[] = {
    "128 kbps", "288 kbps", "528 kbps", "816 kbps", "1000 kbps", "1200 kbps", "1600 kbps",
    "1800 kbps", "2000 kbps"};
// Fifteen low rates starting at 8 kbps. Presets 9 and 2409 both select 9, "128 kbps", and both
// pair this template with kR2 and kFR2.
constexpr std::string_view kVB4[] = {
    "8 kbps", "16 kbps", "24 kbps", "32 kbps", "48 kbps", "56 kbps", "64 kbps", "80 kbps",
    "96 kbps", "128 kbps", "160 kbps", "192 kbps", "256 kbps", "320 kbps", "384 kbps"};
// kVB1 with "600 kbps" inserted at index 3; its presets, such as 10, 1306, 1402 and 1504, select
// 3, which is 600 kbps.
constexpr std::string_view kVB5[] = {
    "128 kbps", "288 kbps", "528 kbps", "600 kbps", "816 kbps", "1200 kbps", "1600 kbps",
    "1800 kbps", "2000 kbps"};
// The single item of the presets without video; kEntries always pairs it with kR3, kFR3 and kSM3.
constexpr std::string_view kVB6[] = {"无视频"};
// Nine rates starting at 192 kbps; every preset naming it selects 3, "768 kbps".
constexpr std::string_view kVB7[] = {
    "192 kbps", "384 kbps", "600 kbps", "768 kbps", "1000 kbps", "1200 kbps", "1500 kbps",
    "1800 kbps", "2000 kbps"};
// kVB7 with "2500 kbps" and "3000 kbps" appended, so kVB7's indexes keep their meaning. Defaults
// range from 4 ("1000 kbps", preset 2400) to 8 ("2000 kbps", preset 404).
constexpr std::string_view kVB8[] = {
    "192 kbps", "384 kbps", "600 kbps", "768 kbps", "1000 kbps", "1200 kbps", "1500 kbps",
    "1800 kbps", "2000 kbps", "2500 kbps", "3000 kbps"};
// kVB2 with "1000 kbps" inserted at index 5 and 2500 and 3000 kbps appended; preset 410 selects 5,
// "1000 kbps".
constexpr std::string_view kVB9[] = {
    "128 kbps", "288 kbps", "528 kbps", "768 kbps", "816 kbps", "1000 kbps", "1200 kbps",
    "1600 kbps", "1800 kbps", "2000 kbps", "2500 kbps", "3000 kbps"};
// kVB3 with 2500, 3000 and 4000 kbps appended; preset 411 selects 3, "816 kbps".
constexpr std::string_view kVB10[] = {
    "128 kbps", "288 kbps", "528 kbps", "816 kbps", "1000 kbps", "1200 kbps", "1600 kbps",
    "1800 kbps", "2000 kbps", "2500 kbps", "3000 kbps", "4000 kbps"};
// Equal to kVB10 except for its last item, "3500 kbps" where kVB10 has "4000 kbps"; preset 412
// selects 5, "1200 kbps".
constexpr std::string_view kVB11[] = {
    "128 kbps", "288 kbps", "528 kbps", "816 kbps", "1000 kbps", "1200 kbps", "1600 kbps",
    "1800 kbps", "2000 kbps", "2500 kbps", "3000 kbps", "3500 kbps"};
// kVB8 with "4000 kbps" appended; preset 413 selects 5, "1200 kbps".
constexpr std::string_view kVB12[] = {
    "192 kbps", "384 kbps", "600 kbps", "768 kbps", "1000 kbps", "1200 kbps", "1500 kbps",
    "1800 kbps", "2000 kbps", "2500 kbps", "3000 kbps", "4000 kbps"};
// Eight higher rates starting at 816 kbps. Default 2 gives "1600 kbps" (presets 1304, 2001, 1501
// and others) and default 1 gives "1200 kbps" (2002, 2405).
constexpr std::string_view kVB13[] = {
    "816 kbps", "1200 kbps", "1600 kbps", "1800 kbps", "2000 kbps", "2500 kbps", "3000 kbps",
    "4000 kbps"};
// kVB13 with "1000 kbps" inserted at index 1, so index 1 means 1000 kbps here and 1200 kbps in
// kVB13; presets 2000 and 2003 select 1.
constexpr std::string_view kVB14[] = {
    "816 kbps", "1000 kbps", "1200 kbps", "1600 kbps", "1800 kbps", "2000 kbps", "2500 kbps",
    "3000 kbps", "4000 kbps"};
// Ten rates from "528 kbps"; presets 2004 and 2005 select 0, the lowest.
constexpr std::string_view kVB15[] = {
    "528 kbps", "768 kbps", "816 kbps", "1200 kbps", "1600 kbps", "1800 kbps", "2000 kbps",
    "2500 kbps", "3000 kbps", "4000 kbps"};
// kVB1 with "2500 kbps" appended; preset 2404 selects 4, "1200 kbps".
constexpr std::string_view kVB16[] = {
    "128 kbps", "288 kbps", "528 kbps", "816 kbps", "1200 kbps", "1600 kbps", "1800 kbps",
    "2000 kbps", "2500 kbps"};
// kVB5 with "2500 kbps" and "3000 kbps" appended; preset 2412 selects 3 ("600 kbps") and preset
// 2413 selects 4 ("816 kbps").
constexpr std::string_view kVB17[] = {
    "128 kbps", "288 kbps", "528 kbps", "600 kbps", "816 kbps", "1200 kbps", "1600 kbps",
    "1800 kbps", "2000 kbps", "2500 kbps", "3000 kbps"};

// Frame rate
constexpr std::string_view kFR1[] = {
    "保持原帧速率", "10.00", "13.00", "15.00", "18.00", "20.00", "23.00", "23.97", "24.00", "25.00",
    "29.97", "30.00"};
// Seven whole numbers with no keep-original item and none of the two-decimal form used by the
// other frame rate lists; presets 9 and 2409 select 5, "12".
constexpr std::string_view kFR2[] = {"1", "2", "3", "5", "10", "12", "15"};
// The single frame rate item of the presets without video, paired with kR3 and kVB6.
constexpr std::string_view kFR3[] = {"无视频"};
// Has "12.00" and "23.98" where kFR1 has "13.00", "18.00", "23.00" and "23.97", so equal indexes
// differ: 7 is "25.00" here but "23.97" in kFR1, and 9 is "30.00" here but "25.00" in kFR1.
constexpr std::string_view kFR4[] = {
    "保持原帧速率", "10.00", "12.00", "15.00", "20.00", "23.98", "24.00", "25.00", "29.97", "30.00"};
// The keep-original item and three rates. Default 1 gives "25.00" (preset 411), 2 gives "29.97"
// (for example 1304), 3 gives "30.00" (1305), and 0 (2004, 2005) keeps the source rate.
constexpr std::string_view kFR5[] = {"保持原帧速率", "25.00", "29.97", "30.00"};

// Audio bit rate
constexpr std::string_view kAB1[] = {
    "16 kbps", "24 kbps", "32 kbps", "40 kbps", "48 kbps", "56 kbps", "64 kbps", "80 kbps",
    "96 kbps", "112 kbps", "128 kbps", "144 kbps", "160 kbps", "192 kbps", "224 kbps", "256 kbps",
    "320 kbps"};
// Six low rates from 5 to 12 kbps, named only by preset 9, which selects 5, "12 kbps".
constexpr std::string_view kAB2[] = {"5 kbps", "6 kbps", "7 kbps", "8 kbps", "10 kbps", "12 kbps"};
// The only bit rate template with fractional values. AudioBitrateOfText reads them through
// Thousandths, so preset 112's default 4, "7.4 kbps", becomes 7400; that preset pairs it with
// kSR2's single 8000.
constexpr std::string_view kAB3[] = {
    "4.75 kbps", "5.15 kbps", "5.9 kbps", "6.7 kbps", "7.4 kbps", "7.95 kbps", "10.2 kbps",
    "12.2 kbps"};
// Five rates from 64 to 192 kbps; every preset naming it selects 2, "128 kbps", and pairs it with
// kSR3.
constexpr std::string_view kAB4[] = {"64 kbps", "96 kbps", "128 kbps", "160 kbps", "192 kbps"};
// Eight rates including "116 kbps", which kAB1 lacks; preset 2409 selects 0, "48 kbps".
constexpr std::string_view kAB5[] = {
    "48 kbps", "56 kbps", "64 kbps", "80 kbps", "96 kbps", "112 kbps", "116 kbps", "128 kbps"};

// Sample rate
constexpr std::string_view kSR1[] = {"11025", "16000", "22050", "32000", "44100", "48000"};
// A single 8000, named by presets 9 and 112.
constexpr std::string_view kSR2[] = {"8000"};
// kSR1 without 11025 and 16000, so index 3 is "48000" here but "32000" in kSR1. Preset 407 selects
// 2, "44100", and the other presets naming it select 3.
constexpr std::string_view kSR3[] = {"22050", "32000", "44100", "48000"};
// Three rates; each preset naming it (1100 to 1103, 1400 to 1406 and 2408) selects 1, "22050".
constexpr std::string_view kSR4[] = {"11025", "22050", "44100"};
// kSR1 with 8000 prepended, so every kSR1 index moves up by one; preset 2409 selects 4, "32000".
constexpr std::string_view kSR5[] = {"8000", "11025", "16000", "22050", "32000", "44100", "48000"};

// Scaling mode
constexpr std::string_view kSM1[] = {
    "保持原视频模式", "普通视频4:3模式", "宽屏视频16:9模式", "宽屏视频37:20模式", "宽屏视频47:20模式"};
// The first two items of kSM1, named only by preset 9 with default 0.
constexpr std::string_view kSM2[] = {"保持原视频模式", "普通视频4:3模式"};
// The single scaling mode item of the presets without video. Those presets disable it with the
// other video lists, while the disc presets keep kSM1.
constexpr std::string_view kSM3[] = {"无视频"};

// The disc presets' lists (PAL): one item each, the value the disc's norm gives. Their scaling
// mode is the user's (SM1): the converter keeps the chosen shape inside the disc's frame.
constexpr std::string_view kDvdSize[] = {"720*576"};
// Named through "R-SVCD" by presets 1309 and 12; as in every list of this group, 0 is the only
// valid default.
constexpr std::string_view kSvcdSize[] = {"480*576"};
// Named through "R-VCD" by presets 1310 and 13.
constexpr std::string_view kVcdSize[] = {"352*288"};
// Named through "VB-DVD" by presets 1308 and 11.
constexpr std::string_view kDvdVideoBitrate[] = {"6000 kbps"};
constexpr std::string_view kSvcdVideoBitrate[] = {"2040 kbps"};
constexpr std::string_view kVcdVideoBitrate[] = {"1150 kbps"};
// Shared through "FR-PAL" by all six disc entries, 1308 to 1310 and 11 to 13.
constexpr std::string_view kPalRate[] = {"25.00"};
// Named only by the DVD entries; the SVCD and VCD entries share kCdAudioBitrate.
constexpr std::string_view kDvdAudioBitrate[] = {"448 kbps"};
constexpr std::string_view kCdAudioBitrate[] = {"224 kbps"};
// Named only by the DVD entries; the SVCD and VCD entries share kCdSampleRate.
constexpr std::string_view kDvdSampleRate[] = {"48000"};
constexpr std::string_view kCdSampleRate[] = {"44100"};

// Kept apart from kTemplates so that both table sets can reach them: FindTemplate falls back to
// DiscOptionTemplates when a label is not among the set's own templates. Every label here contains
// a hyphen and no kTemplates label does, so in the main set no disc template is shadowed.
constexpr TOptionTemplate kDiscTemplates[] = {
    {"R-DVD", okResolution, kDvdSize}, {"R-SVCD", okResolution, kSvcdSize}, {"R-VCD", okResolution, kVcdSize},
    {"VB-DVD", okVideoBitrate, kDvdVideoBitrate}, {"VB-SVCD", okVideoBitrate, kSvcdVideoBitrate},
    {"VB-VCD", okVideoBitrate, kVcdVideoBitrate}, {"FR-PAL", okFrameRate, kPalRate},
    {"AB-DVD", okAudioBitrate, kDvdAudioBitrate}, {"AB-CD", okAudioBitrate, kCdAudioBitrate},
    {"SR-DVD", okSampleRate, kDvdSampleRate}, {"SR-CD", okSampleRate, kCdSampleRate}};

// Eleven resolution and seventeen video bit rate templates, then five each for frame rate, audio
// bit rate and sample rate, then three for scaling mode. FindTemplate searches this array in order
// and returns the first label match, so a duplicate label would leave the later template
// unreachable. Each Items span takes its length from its array.
constexpr TOptionTemplate kTemplates[] = {
    {"R1", okResolution, kR1}, {"R2", okResolution, kR2}, {"R3", okResolution, kR3},
    {"R4", okResolution, kR4}, {"R5", okResolution, kR5}, {"R6", okResolution, kR6},
    {"R7", okResolution, kR7}, {"R8", okResolution, kR8}, {"R9", okResolution, kR9},
    {"R10", okResolution, kR10}, {"R11", okResolution, kR11},
    {"VB1", okVideoBitrate, kVB1}, {"VB2", okVideoBitrate, kVB2}, {"VB3", okVideoBitrate, kVB3},
    {"VB4", okVideoBitrate, kVB4}, {"VB5", okVideoBitrate, kVB5}, {"VB6", okVideoBitrate, kVB6},
    {"VB7", okVideoBitrate, kVB7}, {"VB8", okVideoBitrate, kVB8}, {"VB9", okVideoBitrate, kVB9},
    {"VB10", okVideoBitrate, kVB10}, {"VB11", okVideoBitrate, kVB11}, {"VB12", okVideoBitrate, kVB12},
    {"VB13", okVideoBitrate, kVB13}, {"VB14", okVideoBitrate, kVB14}, {"VB15", okVideoBitrate, kVB15},
    {"VB16", okVideoBitrate, kVB16}, {"VB17", okVideoBitrate, kVB17},
    {"FR1", okFrameRate, kFR1}, {"FR2", okFrameRate, kFR2}, {"FR3", okFrameRate, kFR3},
    {"FR4", okFrameRate, kFR4}, {"FR5", okFrameRate, kFR5},
    {"AB1", okAudioBitrate, kAB1}, {"AB2", okAudioBitrate, kAB2}, {"AB3", okAudioBitrate, kAB3},
    {"AB4", okAudioBitrate, kAB4}, {"AB5", okAudioBitrate, kAB5},
    {"SR1", okSampleRate, kSR1}, {"SR2", okSampleRate, kSR2}, {"SR3", okSampleRate, kSR3},
    {"SR4", okSampleRate, kSR4}, {"SR5", okSampleRate, kSR5},
    {"SM1", okScalingMode, kSM1}, {"SM2", okScalingMode, kSM2}, {"SM3", okScalingMode, kSM3},
};

// Code: template and default item of the resolution, video bit rate, frame rate, audio bit rate,
// sample rate and scaling mode lists (fill order), then whether the four video lists stay enabled.
constexpr TOptionEntry kEntries[] = {
    // MPG视频
    {1300, {{{"R1", 0}, {"VB3", 4}, {"FR1", 9}, {"AB1", 10}, {"SR1", 4}, {"SM1", 0}}}, lsEnabled},
    {1301, {{{"R1", 4}, {"VB1", 3}, {"FR1", 9}, {"AB1", 10}, {"SR1", 4}, {"SM1", 0}}}, lsEnabled},
    {1302, {{{"R1", 0}, {"VB3", 3}, {"FR1", 9}, {"AB1", 10}, {"SR1", 4}, {"SM1", 0}}}, lsEnabled},
    {1303, {{{"R1", 0}, {"VB2", 3}, {"FR1", 9}, {"AB1", 10}, {"SR1", 4}, {"SM1", 0}}}, lsEnabled},
    {1304, {{{"R10", 3}, {"VB13", 2}, {"FR5", 2}, {"AB1", 10}, {"SR1", 5}, {"SM1", 0}}}, lsEnabled},
    {1305, {{{"R10", 3}, {"VB13", 2}, {"FR5", 3}, {"AB1", 13}, {"SR1", 5}, {"SM1", 0}}}, lsEnabled},
    {1306, {{{"R1", 11}, {"VB5", 3}, {"FR1", 9}, {"AB1", 10}, {"SR1", 4}, {"SM1", 0}}}, lsEnabled},
    {1307, {{{"R1", 4}, {"VB1", 2}, {"FR1", 9}, {"AB1", 8}, {"SR1", 3}, {"SM1", 0}}}, lsEnabled},
    {1308, {{{"R-DVD", 0}, {"VB-DVD", 0}, {"FR-PAL", 0}, {"AB-DVD", 0}, {"SR-DVD", 0}, {"SM1", 0}}}, lsLocked},
    {1309, {{{"R-SVCD", 0}, {"VB-SVCD", 0}, {"FR-PAL", 0}, {"AB-CD", 0}, {"SR-CD", 0}, {"SM1", 0}}}, lsLocked},
    {1310, {{{"R-VCD", 0}, {"VB-VCD", 0}, {"FR-PAL", 0}, {"AB-CD", 0}, {"SR-CD", 0}, {"SM1", 0}}}, lsLocked},
    // VOB视频
    {2000, {{{"R1", 14}, {"VB14", 1}, {"FR5", 2}, {"AB1", 10}, {"SR1", 4}, {"SM1", 0}}}, lsEnabled},
    {2001, {{{"R1", 19}, {"VB13", 2}, {"FR5", 2}, {"AB1", 10}, {"SR1", 5}, {"SM1", 0}}}, lsEnabled},
    {2002, {{{"R1", 14}, {"VB13", 1}, {"FR5", 2}, {"AB1", 10}, {"SR1", 5}, {"SM1", 0}}}, lsEnabled},
    {2003, {{{"R1", 0}, {"VB14", 1}, {"FR5", 2}, {"AB1", 11}, {"SR1", 5}, {"SM1", 0}}}, lsEnabled},
    {2004, {{{"R1", 11}, {"VB15", 0}, {"FR5", 0}, {"AB1", 10}, {"SR1", 4}, {"SM1", 0}}}, lsEnabled},
    {2005, {{{"R1", 4}, {"VB15", 0}, {"FR5", 0}, {"AB1", 10}, {"SR1", 3}, {"SM1", 0}}}, lsEnabled},
    // Flash视频
    {1100, {{{"R1", 0}, {"VB1", 3}, {"FR1", 9}, {"AB1", 10}, {"SR4", 1}, {"SM1", 0}}}, lsEnabled},
    {1101, {{{"R1", 0}, {"VB1", 3}, {"FR1", 9}, {"AB1", 10}, {"SR4", 1}, {"SM1", 0}}}, lsEnabled},
    {1102, {{{"R3", 0}, {"VB6", 0}, {"FR3", 0}, {"AB1", 10}, {"SR4", 1}, {"SM3", 0}}}, lsDisabled},
    {1103, {{{"R3", 0}, {"VB6", 0}, {"FR3", 0}, {"AB1", 10}, {"SR4", 1}, {"SM3", 0}}}, lsDisabled},
    // MP4视频
    {1000, {{{"R9", 4}, {"VB1", 3}, {"FR1", 9}, {"AB1", 10}, {"SR1", 4}, {"SM1", 0}}}, lsEnabled},
    {1001, {{{"R1", 0}, {"VB1", 4}, {"FR1", 9}, {"AB1", 10}, {"SR1", 4}, {"SM1", 0}}}, lsEnabled},
    {1002, {{{"R1", 0}, {"VB1", 4}, {"FR1", 9}, {"AB1", 10}, {"SR1", 4}, {"SM1", 0}}}, lsEnabled},
    {1003, {{{"R1", 0}, {"VB1", 4}, {"FR1", 10}, {"AB1", 10}, {"SR1", 4}, {"SM1", 0}}}, lsEnabled},
    {1004, {{{"R1", 0}, {"VB1", 4}, {"FR1", 10}, {"AB1", 10}, {"SR1", 4}, {"SM1", 0}}}, lsEnabled},
    // AVI视频
    {1500, {{{"R1", 0}, {"VB1", 3}, {"FR1", 9}, {"AB1", 10}, {"SR1", 4}, {"SM1", 0}}}, lsEnabled},
    {1501, {{{"R1", 19}, {"VB13", 2}, {"FR5", 2}, {"AB1", 10}, {"SR1", 5}, {"SM1", 0}}}, lsEnabled},
    {1502, {{{"R1", 4}, {"VB1", 2}, {"FR1", 9}, {"AB1", 10}, {"SR1", 4}, {"SM1", 0}}}, lsEnabled},
    {1503, {{{"R1", 0}, {"VB3", 4}, {"FR1", 10}, {"AB1", 10}, {"SR1", 4}, {"SM1", 0}}}, lsEnabled},
    {1504, {{{"R1", 4}, {"VB5", 3}, {"FR1", 9}, {"AB1", 10}, {"SR1", 4}, {"SM1", 0}}}, lsEnabled},
    {1505, {{{"R1", 0}, {"VB1", 2}, {"FR1", 5}, {"AB1", 8}, {"SR1", 3}, {"SM1", 0}}}, lsEnabled},
    {1506, {{{"R1", 19}, {"VB13", 2}, {"FR5", 2}, {"AB1", 10}, {"SR1", 5}, {"SM1", 0}}}, lsEnabled},
    // MKV视频
    {1600, {{{"R1", 0}, {"VB1", 3}, {"FR1", 9}, {"AB1", 10}, {"SR1", 4}, {"SM1", 0}}}, lsEnabled},
    {1601, {{{"R1", 19}, {"VB13", 2}, {"FR5", 2}, {"AB1", 10}, {"SR1", 5}, {"SM1", 0}}}, lsEnabled},
    {1602, {{{"R1", 4}, {"VB1", 2}, {"FR1", 9}, {"AB1", 10}, {"SR1", 4}, {"SM1", 0}}}, lsEnabled},
    {1603, {{{"R1", 0}, {"VB3", 4}, {"FR1", 10}, {"AB1", 10}, {"SR1", 4}, {"SM1", 0}}}, lsEnabled},
    {1604, {{{"R1", 4}, {"VB5", 3}, {"FR1", 9}, {"AB1", 10}, {"SR1", 4}, {"SM1", 0}}}, lsEnabled},
    {1605, {{{"R1", 0}, {"VB1", 2}, {"FR1", 5}, {"AB1", 8}, {"SR1", 3}, {"SM1", 0}}}, lsEnabled},
    {1606, {{{"R1", 19}, {"VB13", 2}, {"FR5", 2}, {"AB1", 10}, {"SR1", 5}, {"SM1", 0}}}, lsEnabled},
    // WMV视频
    {1700, {{{"R1", 0}, {"VB1", 3}, {"FR1", 9}, {"AB1", 10}, {"SR1", 4}, {"SM1", 0}}}, lsEnabled},
    {1701, {{{"R1", 19}, {"VB13", 2}, {"FR5", 2}, {"AB1", 10}, {"SR1", 5}, {"SM1", 0}}}, lsEnabled},
    {1702, {{{"R1", 4}, {"VB1", 2}, {"FR1", 9}, {"AB1", 10}, {"SR1", 4}, {"SM1", 0}}}, lsEnabled},
    {1703, {{{"R1", 0}, {"VB3", 4}, {"FR1", 10}, {"AB1", 10}, {"SR1", 4}, {"SM1", 0}}}, lsEnabled},
    {1704, {{{"R1", 4}, {"VB5", 3}, {"FR1", 9}, {"AB1", 10}, {"SR1", 4}, {"SM1", 0}}}, lsEnabled},
    {1705, {{{"R1", 0}, {"VB1", 2}, {"FR1", 5}, {"AB1", 8}, {"SR1", 3}, {"SM1", 0}}}, lsEnabled},
    {1706, {{{"R1", 19}, {"VB13", 2}, {"FR5", 2}, {"AB1", 10}, {"SR1", 5}, {"SM1", 0}}}, lsEnabled},
    // 电脑视频
    {0, {{{"R1", 0}, {"VB1", 3}, {"FR1", 9}, {"AB1", 10}, {"SR1", 4}, {"SM1", 0}}}, lsEnabled},
    {1, {{{"R1", 0}, {"VB2", 3}, {"FR1", 9}, {"AB1", 10}, {"SR1", 4}, {"SM1", 0}}}, lsEnabled},
    {2, {{{"R1", 0}, {"VB3", 4}, {"FR1", 9}, {"AB1", 10}, {"SR1", 4}, {"SM1", 0}}}, lsEnabled},
    {3, {{{"R1", 0}, {"VB2", 3}, {"FR1", 9}, {"AB1", 10}, {"SR1", 5}, {"SM1", 0}}}, lsEnabled},
    {4, {{{"R1", 0}, {"VB3", 4}, {"FR1", 0}, {"AB1", 10}, {"SR1", 4}, {"SM1", 0}}}, lsEnabled},
    {5, {{{"R1", 0}, {"VB1", 4}, {"FR1", 10}, {"AB1", 10}, {"SR1", 4}, {"SM1", 0}}}, lsEnabled},
    {6, {{{"R1", 4}, {"VB1", 3}, {"FR1", 9}, {"AB1", 10}, {"SR1", 4}, {"SM1", 0}}}, lsEnabled},
    {7, {{{"R1", 0}, {"VB1", 3}, {"FR1", 9}, {"AB1", 10}, {"SR1", 4}, {"SM1", 0}}}, lsEnabled},
    {8, {{{"R1", 0}, {"VB1", 3}, {"FR1", 0}, {"AB1", 10}, {"SR1", 5}, {"SM1", 0}}}, lsEnabled},
    {9, {{{"R2", 4}, {"VB4", 9}, {"FR2", 5}, {"AB2", 5}, {"SR2", 0}, {"SM2", 0}}}, lsEnabled},
    {10, {{{"R1", 0}, {"VB5", 3}, {"FR1", 9}, {"AB1", 10}, {"SR1", 4}, {"SM1", 0}}}, lsEnabled},
    {11, {{{"R-DVD", 0}, {"VB-DVD", 0}, {"FR-PAL", 0}, {"AB-DVD", 0}, {"SR-DVD", 0}, {"SM1", 0}}}, lsLocked},
    {12, {{{"R-SVCD", 0}, {"VB-SVCD", 0}, {"FR-PAL", 0}, {"AB-CD", 0}, {"SR-CD", 0}, {"SM1", 0}}}, lsLocked},
    {13, {{{"R-VCD", 0}, {"VB-VCD", 0}, {"FR-PAL", 0}, {"AB-CD", 0}, {"SR-CD", 0}, {"SM1", 0}}}, lsLocked},
    {14, {{{"R1", 4}, {"VB1", 2}, {"FR1", 9}, {"AB1", 10}, {"SR1", 4}, {"SM1", 0}}}, lsEnabled},
    // 经典音频
    {100, {{{"R3", 0}, {"VB6", 0}, {"FR3", 0}, {"AB1", 10}, {"SR1", 4}, {"SM3", 0}}}, lsDisabled},
    {101, {{{"R3", 0}, {"VB6", 0}, {"FR3", 0}, {"AB1", 10}, {"SR1", 4}, {"SM3", 0}}}, lsDisabled},
    {102, {{{"R3", 0}, {"VB6", 0}, {"FR3", 0}, {"AB1", 13}, {"SR1", 5}, {"SM3", 0}}}, lsDisabled},
    {103, {{{"R3", 0}, {"VB6", 0}, {"FR3", 0}, {"AB1", 10}, {"SR1", 5}, {"SM3", 0}}}, lsDisabled},
    {104, {{{"R3", 0}, {"VB6", 0}, {"FR3", 0}, {"AB1", 9}, {"SR1", 4}, {"SM3", 0}}}, lsDisabled},
    {105, {{{"R3", 0}, {"VB6", 0}, {"FR3", 0}, {"AB1", 10}, {"SR1", 4}, {"SM3", 0}}}, lsDisabled},
    {106, {{{"R3", 0}, {"VB6", 0}, {"FR3", 0}, {"AB1", 9}, {"SR1", 4}, {"SM3", 0}}}, lsDisabled},
    {107, {{{"R3", 0}, {"VB6", 0}, {"FR3", 0}, {"AB1", 10}, {"SR1", 4}, {"SM3", 0}}}, lsDisabled},
    {108, {{{"R3", 0}, {"VB6", 0}, {"FR3", 0}, {"AB1", 10}, {"SR1", 4}, {"SM3", 0}}}, lsDisabled},
    {109, {{{"R3", 0}, {"VB6", 0}, {"FR3", 0}, {"AB1", 10}, {"SR1", 4}, {"SM3", 0}}}, lsDisabled},
    {110, {{{"R3", 0}, {"VB6", 0}, {"FR3", 0}, {"AB1", 13}, {"SR1", 5}, {"SM3", 0}}}, lsDisabled},
    {111, {{{"R3", 0}, {"VB6", 0}, {"FR3", 0}, {"AB1", 12}, {"SR1", 5}, {"SM3", 0}}}, lsDisabled},
    {112, {{{"R3", 0}, {"VB6", 0}, {"FR3", 0}, {"AB3", 4}, {"SR2", 0}, {"SM3", 0}}}, lsDisabled},
    // iPhone视频
    {400, {{{"R4", 7}, {"VB7", 3}, {"FR4", 7}, {"AB4", 2}, {"SR3", 3}, {"SM1", 0}}}, lsEnabled},
    {401, {{{"R4", 12}, {"VB7", 3}, {"FR4", 7}, {"AB4", 2}, {"SR3", 3}, {"SM1", 0}}}, lsEnabled},
    {402, {{{"R4", 20}, {"VB8", 5}, {"FR4", 8}, {"AB4", 2}, {"SR3", 3}, {"SM1", 2}}}, lsEnabled},
    {403, {{{"R4", 20}, {"VB8", 7}, {"FR4", 8}, {"AB4", 2}, {"SR3", 3}, {"SM1", 0}}}, lsEnabled},
    {404, {{{"R4", 24}, {"VB8", 8}, {"FR4", 8}, {"AB4", 2}, {"SR3", 3}, {"SM1", 0}}}, lsEnabled},
    {405, {{{"R5", 12}, {"VB7", 3}, {"FR4", 7}, {"AB4", 2}, {"SR3", 3}, {"SM1", 2}}}, lsEnabled},
    {406, {{{"R6", 12}, {"VB8", 5}, {"FR4", 8}, {"AB4", 2}, {"SR3", 3}, {"SM1", 0}}}, lsEnabled},
    {407, {{{"R5", 3}, {"VB7", 3}, {"FR4", 7}, {"AB4", 2}, {"SR3", 2}, {"SM1", 0}}}, lsEnabled},
    {408, {{{"R5", 6}, {"VB7", 3}, {"FR4", 7}, {"AB4", 2}, {"SR3", 3}, {"SM1", 0}}}, lsEnabled},
    {409, {{{"R7", 0}, {"VB2", 3}, {"FR1", 9}, {"AB1", 10}, {"SR1", 5}, {"SM1", 0}}}, lsEnabled},
    {410, {{{"R7", 19}, {"VB9", 5}, {"FR1", 10}, {"AB1", 10}, {"SR1", 5}, {"SM1", 0}}}, lsEnabled},
    {411, {{{"R7", 0}, {"VB10", 3}, {"FR5", 1}, {"AB1", 10}, {"SR1", 5}, {"SM1", 0}}}, lsEnabled},
    {412, {{{"R7", 19}, {"VB11", 5}, {"FR1", 10}, {"AB1", 10}, {"SR1", 4}, {"SM1", 0}}}, lsEnabled},
    {413, {{{"R8", 9}, {"VB12", 5}, {"FR4", 8}, {"AB4", 2}, {"SR3", 3}, {"SM1", 0}}}, lsEnabled},
    {414, {{{"R7", 19}, {"VB13", 2}, {"FR5", 2}, {"AB1", 10}, {"SR1", 5}, {"SM1", 0}}}, lsEnabled},
    // 智能手机
    {2400, {{{"R11", 0}, {"VB8", 4}, {"FR4", 7}, {"AB4", 2}, {"SR3", 3}, {"SM1", 0}}}, lsEnabled},
    {2401, {{{"R7", 0}, {"VB2", 3}, {"FR1", 9}, {"AB1", 10}, {"SR1", 4}, {"SM1", 0}}}, lsEnabled},
    {2402, {{{"R4", 12}, {"VB7", 3}, {"FR4", 7}, {"AB4", 2}, {"SR3", 3}, {"SM1", 0}}}, lsEnabled},
    {2403, {{{"R4", 17}, {"VB8", 6}, {"FR4", 8}, {"AB4", 2}, {"SR3", 3}, {"SM1", 0}}}, lsEnabled},
    {2404, {{{"R7", 18}, {"VB16", 4}, {"FR1", 11}, {"AB1", 10}, {"SR1", 4}, {"SM1", 0}}}, lsEnabled},
    {2405, {{{"R7", 0}, {"VB13", 1}, {"FR5", 2}, {"AB1", 10}, {"SR1", 5}, {"SM1", 0}}}, lsEnabled},
    {2406, {{{"R7", 0}, {"VB1", 3}, {"FR1", 9}, {"AB1", 10}, {"SR1", 4}, {"SM1", 0}}}, lsEnabled},
    {2407, {{{"R7", 0}, {"VB2", 3}, {"FR1", 9}, {"AB1", 10}, {"SR1", 5}, {"SM1", 0}}}, lsEnabled},
    {2408, {{{"R1", 0}, {"VB1", 3}, {"FR1", 9}, {"AB1", 10}, {"SR4", 1}, {"SM1", 0}}}, lsEnabled},
    {2409, {{{"R2", 4}, {"VB4", 9}, {"FR2", 5}, {"AB5", 0}, {"SR5", 4}, {"SM1", 0}}}, lsEnabled},
    {2410, {{{"R7", 0}, {"VB5", 3}, {"FR1", 9}, {"AB1", 10}, {"SR1", 4}, {"SM1", 0}}}, lsEnabled},
    {2411, {{{"R1", 0}, {"VB1", 3}, {"FR1", 0}, {"AB1", 10}, {"SR1", 5}, {"SM1", 0}}}, lsEnabled},
    {2412, {{{"R7", 11}, {"VB17", 3}, {"FR1", 9}, {"AB1", 10}, {"SR1", 4}, {"SM1", 0}}}, lsEnabled},
    {2413, {{{"R7", 16}, {"VB17", 4}, {"FR1", 9}, {"AB1", 10}, {"SR1", 4}, {"SM1", 0}}}, lsEnabled},
    {2414, {{{"R4", 12}, {"VB7", 3}, {"FR4", 7}, {"AB4", 2}, {"SR3", 3}, {"SM1", 0}}}, lsEnabled},
    {2415, {{{"R3", 0}, {"VB6", 0}, {"FR3", 0}, {"AB1", 10}, {"SR1", 4}, {"SM3", 0}}}, lsDisabled},
    // SWF视频
    {1400, {{{"R1", 0}, {"VB1", 3}, {"FR1", 9}, {"AB1", 10}, {"SR4", 1}, {"SM1", 0}}}, lsEnabled},
    {1401, {{{"R1", 19}, {"VB1", 5}, {"FR1", 10}, {"AB1", 10}, {"SR4", 1}, {"SM1", 0}}}, lsEnabled},
    {1402, {{{"R1", 4}, {"VB5", 3}, {"FR1", 9}, {"AB1", 10}, {"SR4", 1}, {"SM1", 0}}}, lsEnabled},
    {1403, {{{"R1", 4}, {"VB1", 2}, {"FR1", 5}, {"AB1", 8}, {"SR4", 1}, {"SM1", 0}}}, lsEnabled},
    {1404, {{{"R1", 0}, {"VB1", 3}, {"FR1", 9}, {"AB1", 10}, {"SR4", 1}, {"SM1", 0}}}, lsEnabled},
    {1405, {{{"R3", 0}, {"VB6", 0}, {"FR3", 0}, {"AB1", 10}, {"SR4", 1}, {"SM3", 0}}}, lsDisabled},
    {1406, {{{"R3", 0}, {"VB6", 0}, {"FR3", 0}, {"AB1", 10}, {"SR4", 1}, {"SM3", 0}}}, lsDisabled},
};

}  // namespace

// Views over namespace-scope constexpr arrays, which have static storage duration, so the spans
// and the item spans inside them stay valid for the whole program.
std::span<const TOptionTemplate> OptionTemplates() { return kTemplates; }

// Every preset code in kEntries is distinct. FindEntry returns the first match, and for a code not
// listed FillOptionChoosers leaves the choosers empty.
std::span<const TOptionEntry> OptionEntries() { return kEntries; }

// Searched by TOptionTables::FindTemplate after the set's own templates.
std::span<const TOptionTemplate> DiscOptionTemplates() { return kDiscTemplates; }
