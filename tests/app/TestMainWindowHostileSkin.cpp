// The main window's own skin with one hostile value at a time (rectangles at the int limits, of
// negative size or outside their picture, points past the coordinate range, huge and negative
// counts and sizes): the value is refused at load with one log line naming element and key,
// the element falls back to the built-in look, and the whole window paints under the sanitizers.
// The program's embedded skins damaged (a flipped byte, cut short, hostile numbers) as the
// windows start: the program runs on with the built-in look and one Chinese line in its log.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "tests/app/MainWindowWorld.h"
#include "tests/lib/EveryControlForm.h"
#include "tests/lib/SkinDescriptionText.h"
#include "lib/data/vlDataSkinControls.h"
#include "lib/data/vlSkinData.h"
#include "lib/data/vlSkinDescription.h"
#include "lib/data/vlCompressedSkin.h"
#include "platform/core/Resources.h"
#include "platform/graphics/BmpCodec.h"
#include "tests/lib/data/SkinContainerBytes.h"

namespace {

namespace text = skin_description_text;

const std::string kMin = std::to_string(INT_MIN), kMax = std::to_string(INT_MAX);

struct HostileValue {
  const char* Kind;
  const char* Key;
  std::string Value;
};

const std::vector<HostileValue>& Values() {
  static const std::vector<HostileValue> values = {
      {"rectangle at the int limits", "skinrect", kMin + "," + kMin + "," + kMax + "," + kMax},
      {"rectangle of negative height", "clientrect", "2,30,20,4"},
      {"rectangle outside its picture", "skinrect", "32000,32000,32767,32767"},
      {"point at the int limits", "lefttoppoint", kMax + "," + kMin},
      {"huge frame count", "framecount", kMax},
      {"negative size", "thumbminsize", "-1"},
      {"picture index below -1", "pictureindex", kMin},
  };
  return values;
}

// The first control element of Skin with Key, or "" when none has it.
std::string ElementWithKey(TvlSkinData* Skin, const std::string& Key) {
  for (const auto& control : Skin->CtrlList) {
    TvlSkinKeys keys;
    control->BindKeys(keys);
    for (const auto& entry : keys.Entries())
      if (Key == entry.Key) return control->IDName;
  }
  return "";
}

class MainWindowHostileSkin : public main_window::MainWindowWorld {};

TEST_F(MainWindowHostileSkin, RefusedValuesFallBackAndTheWindowPaints) {
  Start();
  TvlSkinData* skin = main->vlSkinData1;
  ASSERT_FALSE(skin->Empty);
  const text::TSplitSkin own = text::Split(skin);
  std::vector<std::string> log;
  const TvlSkinLogSink previous = vlSetSkinLogSink([&](const std::string& line) { log.push_back(line); });

  text::Load(*skin, own);
  EXPECT_TRUE(log.empty()) << "the program's skin itself loads without a refusal: " << log.front();
  for (const HostileValue& v : Values()) {
    const std::string element = ElementWithKey(skin, v.Key);
    SCOPED_TRACE(std::string(v.Kind) + ": [" + element + "] " + v.Key + "=" + v.Value);
    ASSERT_FALSE(element.empty()) << "no element of the skin has the key";
    log.clear();
    const std::string hostile = text::WithValue(own.Description, element, v.Key, v.Value);
    text::Load(*skin, own.Pictures, hostile.data(), hostile.size());
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log.front().find("'" + element + "' key '" + v.Key + "'"), std::string::npos) << log.front();
    EXPECT_EQ(skin->GetControlIndex(element), -1) << "its controls draw their built-in look";
    every_control_form::PaintAll(main);
  }

  // The frame's own values: a refused FORMINFO key keeps its default.
  log.clear();
  const std::string frame = text::WithValue(own.Description, "FORMINFO", "clientrect", kMin + ",0,0," + kMax);
  text::Load(*skin, own.Pictures, frame.data(), frame.size());
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log.front().find("'FORMINFO' key 'clientrect'"), std::string::npos) << log.front();
  EXPECT_EQ(skin->ClRect, TRect{});
  every_control_form::PaintAll(main);

  text::Load(*skin, own);
  every_control_form::PaintAll(main);
  vlSetSkinLogSink(previous);
}

// ---- Damaged embedded skins at start ----

using skin_container::Bytes;

// The payload of an embedded skin (the inflated container).
Bytes PayloadOf(const std::string& Resource) {
  TResourceStream stream(HInstance(), Resource, RT_RCDATA);
  TvlCompressedStoredSkin stored(nullptr);
  stored.LoadFromCompressStream(&stream);
  TMemoryStream payload;
  stored.DeCompressToStream(&payload);
  return skin_container::BytesOf(payload);
}

Bytes ContainerOf(const std::string& Resource) {
  const TResourceData* data = FindResourceData(Resource, RT_RCDATA);
  const auto* bytes = static_cast<const std::uint8_t*>(data->Data);
  return Bytes(bytes, bytes + data->Size);
}

void PutInt32(Bytes& B, std::size_t At, std::uint32_t Value) {
  for (int i = 0; i < 4; ++i) B.at(At + i) = static_cast<std::uint8_t>(Value >> (8 * i));
}

// Where the payload's picture count lies: after the version and the three flagged pictures.
std::size_t PictureCountAt(const Bytes& Payload) {
  std::size_t at = 4;
  for (int i = 0; i < 3; ++i) {
    if (Payload.at(at++) != 0) continue;
    std::size_t consumed = 0;
    (void)bmp::Decode(Payload.data() + at, Payload.size() - at, &consumed);
    at += consumed;
  }
  return at;
}

// Registers Bytes as a resource of the program under a name of its own; like every resource,
// the bytes stay for the process's life.
std::string RegisterSkinResource(Bytes Container) {
  static std::deque<Bytes> kept;
  static int made = 0;
  kept.push_back(std::move(Container));
  const std::string name = "DAMAGED_SKIN_" + std::to_string(++made);
  TResourceRegistration(name, RT_RCDATA, kept.back().data(), kept.back().size());
  return name;
}

// The name of the first control element of the embedded skin Resource.
std::string FirstControlOf(const std::string& Resource) {
  TvlSkinData skin(nullptr);
  TResourceStream stream(HInstance(), Resource, RT_RCDATA);
  TvlCompressedStoredSkin stored(nullptr);
  stored.LoadFromCompressStream(&stream);
  skin.LoadCompressedStoredSkin(&stored);
  return skin.CtrlList.empty() ? std::string() : skin.CtrlList.front()->IDName;
}

struct Damage {
  const char* Kind;
  // The damaged container made from the good one's resource name.
  std::function<Bytes(const std::string& Resource)> Make;
  bool SkinLoads;  // only an element is refused
};

const std::vector<Damage>& Damages() {
  using skin_container::Compress;
  using skin_container::Container;
  static const std::vector<Damage> damages = {
      {"a byte flipped in the compressed stream",
       [](const std::string& r) {
         Bytes b = ContainerOf(r);
         b.at(8 + (b.size() - 8) / 2) ^= 0x5A;
         return b;
       },
       false},
      {"the container cut short",
       [](const std::string& r) {
         Bytes b = ContainerOf(r);
         b.resize(b.size() / 2);
         return b;
       },
       false},
      {"the container's length past its bytes",
       [](const std::string& r) {
         Bytes b = ContainerOf(r);
         PutInt32(b, 4, 0x7FFFFFFF);
         return b;
       },
       false},
      {"the payload cut short",
       [](const std::string& r) {
         Bytes p = PayloadOf(r);
         p.resize(p.size() / 2);
         return Container(Compress(p));
       },
       false},
      {"a skin version past the known ones",
       [](const std::string& r) {
         Bytes p = PayloadOf(r);
         PutInt32(p, 0, 0x7FFFFFFF);
         return Container(Compress(p));
       },
       false},
      {"a huge picture count",
       [](const std::string& r) {
         Bytes p = PayloadOf(r);
         PutInt32(p, PictureCountAt(p), 0x7FFFFFFF);
         return Container(Compress(p));
       },
       false},
      {"a picture of a huge width",
       [](const std::string& r) {
         Bytes p = PayloadOf(r);
         // The first picture of the list: its file header, then the width in its info header.
         PutInt32(p, PictureCountAt(p) + 4 + 18, 0x7FFFFFFF);
         return Container(Compress(p));
       },
       false},
      {"a rectangle past 32 bits in an element",
       [](const std::string& r) {
         const Bytes p = PayloadOf(r);
         const std::string bytes(p.begin(), p.end());
         const std::size_t text = bytes.find("[VERSION]");
         const std::string description =
             text::WithValue(bytes.substr(text), FirstControlOf(r), "skinrect", "0,4294967295,0,0");
         const std::string payload = bytes.substr(0, text) + description;
         return Container(Compress(Bytes(payload.begin(), payload.end())));
       },
       true},
  };
  return damages;
}

class MainWindowDamagedSkin : public main_window::MainWindowWorld {
 protected:
  // The lines of the window's log that tell of a skin not loaded.
  [[nodiscard]] std::vector<std::string> SkinFailures() const {
    std::vector<std::string> lines;
    for (const std::string& line : LogLines())
      if (line.find("皮肤无法载入") != std::string::npos) lines.push_back(line);
    return lines;
  }
};

TEST_F(MainWindowDamagedSkin, TheProgramStartsWithTheBuiltInLookAndOneLogLine) {
  const std::string mainSkin = setup.MainSkin, toolSkin = setup.ToolSkin;
  for (const bool tools : {true, false}) {
    const std::string good = tools ? toolSkin : mainSkin;
    const std::string element = FirstControlOf(good);
    ASSERT_FALSE(element.empty());
    for (const Damage& d : Damages()) {
      SCOPED_TRACE(std::string(tools ? "tool skin: " : "main skin: ") + d.Kind);
      (tools ? setup.ToolSkin : setup.MainSkin) = RegisterSkinResource(d.Make(good));
      std::vector<std::string> refusals;
      const TvlSkinLogSink previous = vlSetSkinLogSink([&](const std::string& line) { refusals.push_back(line); });
      Start();
      vlSetSkinLogSink(previous);
      ASSERT_NE(main, nullptr);
      TvlSkinData* damaged = tools ? main->vlSkinData2 : main->vlSkinData1;
      TvlSkinData* other = tools ? main->vlSkinData1 : main->vlSkinData2;
      EXPECT_FALSE(other->Empty) << "the other skin is loaded";
      EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages.front();
      const std::vector<std::string> failures = SkinFailures();
      if (d.SkinLoads) {
        EXPECT_FALSE(damaged->Empty);
        EXPECT_EQ(damaged->GetControlIndex(element), -1) << "the element draws its built-in look";
        EXPECT_TRUE(failures.empty()) << failures.front();
        ASSERT_EQ(refusals.size(), 1u);
        EXPECT_NE(refusals.front().find("'" + element + "' key 'skinrect'"), std::string::npos) << refusals.front();
      } else {
        EXPECT_TRUE(damaged->Empty);
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures.front().rfind(tools ? "工具按钮和选项的皮肤" : "窗口和菜单的皮肤", 0), 0u) << failures.front();
        EXPECT_NE(failures.front().find("重新安装"), std::string::npos) << failures.front();
      }
      main->SetBounds(0, 0, main->Width(), main->Height());
      main->Show();
      every_control_form::PaintAll(main);
      Close();
      setup.MainSkin = mainSkin;
      setup.ToolSkin = toolSkin;
      dialogs.messages.clear();
    }
  }
}

}  // namespace
