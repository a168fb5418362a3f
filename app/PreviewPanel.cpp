/*
 * Builds and runs the main window's preview panel around one player. The constructor creates the
 * player and routes its open, position and state events to the panel's handlers. It also adds the
 * idle picture and a hidden video screen to the render area, and binds the slider and button
 * events. PreviewRow stores the file and calls OpenPreview, which loads the libraries on first
 * use, ends any earlier playback, shows the video screen and opens the file into its window
 * handle. The player's events then log, keep the slider in step, and on stop or end restore the
 * idle look or rewind. CreatePreviewPanelControls builds the same controls in code for a window
 * that has no form data for them.
 */
#include "app/PreviewPanel.h"

#include <cstdio>

#include "Src/MyUtils.h"
#include "lib/controls/vlSkinCtrls.h"
#include "lib/controls/vlSkinCtrlsButtons.h"
#include "lib/controls/vlSkinCtrlsSlider.h"
#include "platform/graphics/Bitmap.h"
#include "platform/controls/ExtCtrls.h"
#include "platform/controls/Forms.h"
#include "platform/graphics/Picture.h"
#include "platform/core/Resources.h"

namespace {

// A state outside the switch falls through to the empty text, so the log line is then empty.
const char* StateName(TPlayState AState) {
  switch (AState) {
    case TPlayState::psPlay:
      return "预览：播放";
    case TPlayState::psPause:
      return "预览：暂停";
    case TPlayState::psResume:
      return "预览：继续";
    case TPlayState::psStep:
      return "预览：单帧";
    case TPlayState::psStop:
      return "预览：停止";
    case TPlayState::psEnd:
      return "预览：播放结束";
  }
  return "";
}

// Index 1 gives DirectDraw and 2 gives GDI; 0 and any other value, such as 3 or -1, give the
// default driver.
TVideoDriver VideoDriverOf(int Index) {
  return Index == 1 ? TVideoDriver::vdDirectDraw : Index == 2 ? TVideoDriver::vdGDI : TVideoDriver::vdDefault;
}

TAudioDriver AudioDriverOf(int Index) {
  return Index == 1 ? TAudioDriver::adDirectSound : Index == 2 ? TAudioDriver::adWaveOut : TAudioDriver::adDefault;
}

// Loads a built-in picture of the program into Bitmap; false when the program has none.
bool LoadBuiltinPicture(TBitmap& Bitmap, const std::string& Name) {
  // A missing picture reaches this function as an Exception from the load, which the catch turns
  // into false.
  try {
    Bitmap.LoadFromResourceName(HInstance(), Name);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

// The button's own hint and, when it has no glyph yet, the built-in glyph.
void DressButton(TControl* Button, const std::string& Hint, const std::string& Glyph) {
  Button->SetHint(Hint);
  Button->SetShowHint(true);
  // Only controls with the skinned button behaviour can take a glyph, and a glyph already set on
  // the control is kept.
  auto* behaviour = dynamic_cast<TvlButtonBehaviour*>(Button);
  if (!behaviour || (behaviour->Glyph() && !behaviour->Glyph()->Empty())) return;
  TBitmap picture;
  if (LoadBuiltinPicture(picture, Glyph)) {
    behaviour->SetNumGlyphs(1);
    behaviour->SetGlyph(&picture);
  }
}

}  // namespace

// hooks_ is declared before snapshots_, so it is already filled when snapshots_ copies its folder,
// log and error callbacks from it. An empty LibraryFolder becomes "LibAV" under the program's
// folder.
TPreviewPanel::TPreviewPanel(const TPreviewPanelControls& Controls, std::string OptionsFile, TPreviewPanelHooks Hooks,
                             std::string LibraryFolder, std::string DefaultFolder)
    : hooks_(std::move(Hooks)),
      screen_(Controls.Screen),
      slider_(Controls.Slider),
      play_(Controls.PlayButton),
      pause_(Controls.PauseButton),
      stop_(Controls.StopButton),
      mute_(Controls.MuteButton),
      unmute_(Controls.UnmuteButton),
      snapshot_(Controls.SnapshotButton),
      settings_(Controls.SettingsButton),
      player_(std::make_unique<TFFPlayer>(nullptr)),
      snapshots_(std::move(OptionsFile), TSnapshotHooks{hooks_.ChooseSnapshotFolder, hooks_.Log, hooks_.ShowError},
                 std::move(DefaultFolder)),
      library_folder_(LibraryFolder.empty() ? GetExePath() + "LibAV" : std::move(LibraryFolder)) {
  // The handlers capture this, which is why the destructor clears them before it stops the player.
  player_->OnFileOpen = [this](TObject*, int64_t ADuration, int AFrameWidth, int AFrameHeight, int& AScreenWidth,
                               int& AScreenHeight) {
    FFPlayerFileOpen(ADuration, AFrameWidth, AFrameHeight, AScreenWidth, AScreenHeight);
  };
  player_->OnPosition = [this](TObject*, int64_t APTS) { FFPlayerPosition(APTS); };
  player_->OnState = [this](TObject*, TPlayState AState) { FFPlayerState(AState); };
  BindControls();
}

TPreviewPanel::~TPreviewPanel() {
  player_->OnFileOpen = nullptr;
  player_->OnPosition = nullptr;
  player_->OnState = nullptr;
  player_->OnHook = nullptr;
  // The event handlers are cleared first, so the state events of this stop never reach the panel
  // while it is being destroyed.
  player_->Stop(true);
  if (TWinControl* s = video_screen_.Get()) s->SetVisible(false);
  UnbindControls();
}

void TPreviewPanel::BindControls() {
  if (TWinControl* screen = screen_.Get()) {
    // Panel6's children: the idle picture, under the video screen that covers it while a file
    // is open.
    auto* idle = new TImage(screen);
    idle->SetParent(screen);
    idle->SetAlign(TAlign::alClient);
    idle->SetCenter(true);
    // The result is ignored: without the picture, the black render area shows.
    LoadBuiltinPicture(*idle->Picture()->Bitmap(), "VL_PREVIEW_IDLE");
    auto* video = new TPanel(screen);
    video->SetVisible(false);
    video->SetParent(screen);
    video->SetAlign(TAlign::alClient);
    video->SetBevelOuter(TBevelCut::bvNone);
    video->SetShowCaption(false);
    video->SetColor(clBlack);
    // A weak link, so the screen freed with Panel6 reads as null from then on.
    video_screen_ = TWeak<TWinControl>(video);
  }
  if (auto* slider = slider_.Get()) {
    slider->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) { SliderPressed(); };
    slider->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int, int) { SliderReleased(); };
  }
  struct TButtonBinding {
    TControl* Button;
    const char* Hint;
    const char* Glyph;
    std::function<void()> Click;
  };
  // Buttons the window did not hand over are null and are skipped below. Mute and unmute both use
  // the hint "静音".
  const TButtonBinding buttons[] = {
      {play_.Get(), "播放", "VL_PREVIEW_PLAY", [this] { Play(); }},
      {pause_.Get(), "暂停", "VL_PREVIEW_PAUSE", [this] { Pause(); }},
      {stop_.Get(), "停止", "VL_PREVIEW_STOP", [this] { StopAndRewind(); }},
      {mute_.Get(), "静音", "VL_PREVIEW_SOUND", [this] { Mute(); }},
      {unmute_.Get(), "静音", "VL_PREVIEW_MUTED", [this] { Unmute(); }},
      {snapshot_.Get(), "快照", "VL_PREVIEW_SNAPSHOT",
       [this] { snapshots_.SnapshotCommand(player_->CurrentFrame(), file_name_); }},
      {settings_.Get(), "设置", "VL_PREVIEW_SETTINGS", [this] { snapshots_.MarkPictureType(); }},
  };
  for (const TButtonBinding& b : buttons) {
    if (!b.Button) continue;
    DressButton(b.Button, b.Hint, b.Glyph);
    // The click copies the callback, because the buttons array is local and ends with this method.
    b.Button->OnClick = [Click = b.Click](TObject*) { Click(); };
  }
  if (TControl* settings = settings_.Get())
    settings->OnMouseDown = [this](TObject*, TMouseButton Button, TShiftState, int, int) {
      // A left press pops up the snapshot menu, while a completed click calls MarkPictureType.
      if (Button == TMouseButton::mbLeft) snapshots_.PopupMenuAtCursor(settings_.Get());
    };
  // Both buttons start from the player's mute state, so exactly one of them is visible.
  if (TControl* mute = mute_.Get()) mute->SetVisible(!player_->Mute());
  if (TControl* unmute = unmute_.Get()) unmute->SetVisible(player_->Mute());
}

// Only the handlers that capture this are cleared. Controls the window has already freed read as
// null and are skipped.
void TPreviewPanel::UnbindControls() {
  if (TvlSkinSlider* slider = slider_.Get()) {
    slider->OnMouseDown = nullptr;
    slider->OnMouseUp = nullptr;
  }
  for (TControl* button :
       {play_.Get(), pause_.Get(), stop_.Get(), mute_.Get(), unmute_.Get(), snapshot_.Get(), settings_.Get()})
    if (button) button->OnClick = nullptr;
  if (TControl* settings = settings_.Get()) settings->OnMouseDown = nullptr;
}

void TPreviewPanel::Log(const std::string& Line) const {
  // Hooks are optional, and an empty one does nothing.
  if (hooks_.Log) hooks_.Log(Line);
}

void TPreviewPanel::FocusJobList() const {
  if (hooks_.FocusJobList) hooks_.FocusJobList();
}

// ---- Opening -------------------------------------------------------------------------------------

void TPreviewPanel::PreviewRow(const std::string& File) {
  if (auto* slider = slider_.Get()) slider->SetValue(0);
  file_name_ = File;
  OpenPreview();
}

void TPreviewPanel::OpenPreview() {
  // A failed load logs the player's error and leaves the screen, the slider and the player as they
  // were.
  if (!player_->AVLibLoaded() && !player_->LoadAVLib(library_folder_)) {
    Log(player_->LastErrMsg());
    return;
  }
  // The drivers are applied on every open, so a changed setting takes effect at the next open.
  player_->SetVideoDriver(VideoDriverOf(Settings.VideoDriverIndex));
  player_->SetAudioDriver(AudioDriverOf(Settings.AudioDriverIndex));
  // The previous playback ends first, so that its stop (which hides the video screen) is over
  // before the screen is shown for this one.
  player_->Stop(true);
  TWinControl* video = video_screen_.Get();
  if (video) video->SetVisible(true);
  // With the video screen gone, the player is given a null host.
  const HWND host = video ? video->Handle() : nullptr;
  if (!player_->Open(file_name_, host, Settings.OpenPaused)) {
    Log(player_->LastErrMsg());
    // This hides the video screen that was just shown and zeroes the duration.
    RestoreScreen();
  }
}

void TPreviewPanel::StopAndRewind() {
  // Without a selected row nothing happens, and the focus does not move either.
  if (!hooks_.RowSelected || !hooks_.RowSelected()) return;
  // OpenPreview stops the current playback and reopens the file, paused when OpenPaused is set,
  // which gives the stop-and-rewind effect.
  try {
    OpenPreview();
  } catch (const std::exception& E) {
    Log(E.what());
    player_->Stop(true);
  }
  FocusJobList();
}

void TPreviewPanel::ClearPreview() {
  player_->Stop(true);
  RestoreScreen();
}

void TPreviewPanel::RestoreScreen() {
  // A zero duration makes SliderReleased skip its seek and FFPlayerPosition ignore positions until
  // the next open.
  duration_ = 0;
  if (auto* slider = slider_.Get()) slider->SetValue(0);
  if (TWinControl* video = video_screen_.Get()) video->SetVisible(false);
  // Painted by the message loop, after what the hidden screen uncovered in the windows around.
  if (TWinControl* screen = screen_.Get()) screen->Invalidate();
}

// ---- Buttons and slider ----------------------------------------------------------------------------

void TPreviewPanel::Play() {
  // Play resumes, because the file was opened through OpenPreview, paused when OpenPaused is set.
  player_->Resume();
  FocusJobList();
}

void TPreviewPanel::Pause() {
  player_->Pause();
  FocusJobList();
}

void TPreviewPanel::Mute() {
  player_->SetMute(true);
  if (TControl* unmute = unmute_.Get()) unmute->SetVisible(true);
  if (TControl* mute = mute_.Get()) mute->SetVisible(false);
}

void TPreviewPanel::Unmute() {
  player_->SetMute(false);
  if (TControl* mute = mute_.Get()) mute->SetVisible(true);
  if (TControl* unmute = unmute_.Get()) unmute->SetVisible(false);
}

void TPreviewPanel::SliderPressed() {
  // While held, FFPlayerPosition leaves the slider alone, so it does not jump away from under the
  // mouse.
  slider_held_ = true;
  player_->Pause();
}

void TPreviewPanel::SliderReleased() {
  player_->Pause();
  auto* slider = slider_.Get();
  // A file that does not tell its duration (or a slider without range) gives no place to go to.
  if (slider && duration_ > 0 && slider->MaxValue() > 0)
    player_->Seek(duration_ * slider->Value() / slider->MaxValue());
  player_->Resume();
  // Cleared only after the resume, so position events that arrive during the seek do not move the
  // slider back.
  slider_held_ = false;
}

void TPreviewPanel::WindowMoved() { player_->UpdateScreenPosition(); }

// OnFileOpen stays bound.
void TPreviewPanel::DetachPlayerEvents() {
  player_->OnPosition = nullptr;
  player_->OnState = nullptr;
  player_->OnHook = nullptr;
}

// ---- Player events -----------------------------------------------------------------------------

void TPreviewPanel::FFPlayerFileOpen(int64_t ADuration, int AFrameWidth, int AFrameHeight, int& AScreenWidth,
                                     int& AScreenHeight) {
  Log(player_->AVProbe()->FileInfoText());
  char line[128];
  // ADuration is in microseconds, so 12,345,678 is logged as "12.35 秒".
  std::snprintf(line, sizeof line, "时长：%.2f 秒，画面尺寸：%dx%d", static_cast<double>(ADuration) / 1000000.0,
                AFrameWidth, AFrameHeight);
  Log(line);
  // The player is told to draw at the video screen's client size, or at the whole screen's size
  // when the video screen is gone.
  if (TWinControl* video = video_screen_.Get()) {
    AScreenWidth = video->ClientWidth();
    AScreenHeight = video->ClientHeight();
  } else {
    AScreenWidth = Screen()->Width();
    AScreenHeight = Screen()->Height();
  }
  // This may be -1 for a file that does not tell its duration; the slider handlers then skip
  // seeking and position updates.
  duration_ = ADuration;
  if (auto* slider = slider_.Get()) {
    slider->SetIncrement(5);
    // The maximum is the slider's width in pixels, for example 202, so one step is one pixel.
    slider->SetMaxValue(slider->Width());
    slider->SetValue(0);
  }
}

void TPreviewPanel::FFPlayerPosition(int64_t APTS) {
  if (slider_held_ || APTS < 0 || duration_ <= 0) return;
  // With a maximum of 202, a position of 2,500,000 and a duration of 10,000,000, the value is 50.
  // The 64-bit product keeps large positions from overflowing.
  if (auto* slider = slider_.Get()) slider->SetValue(static_cast<int>(int64_t{slider->MaxValue()} * APTS / duration_));
}

void TPreviewPanel::FFPlayerState(TPlayState AState) {
  Log(StateName(AState));
  if (AState == TPlayState::psStop) {
    // This brings the idle picture back and resets the slider and the duration.
    RestoreScreen();
  } else if (AState == TPlayState::psEnd) {
    // Paused first: a seek asked while paused shows the picture it lands on. Asked while still
    // playing, the pause that follows at once could leave the file's last picture (or one just
    // past the start) on screen while the position reads 0.
    player_->Pause();
    player_->Seek(int64_t{0}, TSeekFlags{TSeekFlag::sfAny}, false);
  }
}

// ---- Layout ------------------------------------------------------------------------------------

//   572,296 ┌─────────────── 视频预览 ───────────────┐ 219 x 226
//           │  9,27 ┌──────────────────────────────┐  │
//           │       │    Panel6 200 x 124, black    │  │
//           │       └──────────────────────────────┘  │
//           │  8,156 ═══════[]════════════════════════ │ slider 202 wide
//           │  9,186 [play][pause][stop][mute][snap][set] │ 30 x 30, 34 apart
//           └─────────────────────────────────────────┘
TPreviewPanelLayout CreatePreviewPanelControls(TWinControl* Parent) {
  // The controls belong to Parent's owner when it has one, so they are freed with the window
  // rather than with Parent alone.
  TComponent* owner = Parent->Owner() ? Parent->Owner() : Parent;
  TPreviewPanelLayout layout;
  auto* panel = new TvlSkinGroupBox(owner);
  panel->SetParent(Parent);
  panel->SetBounds(572, 296, 219, 226);
  panel->SetCaption("视频预览");
  layout.Panel = panel;

  auto* screen = new TPanel(owner);
  screen->SetName("Panel6");
  screen->SetParent(panel);
  screen->SetBounds(9, 27, 200, 124);
  screen->SetBevelOuter(TBevelCut::bvNone);
  screen->SetShowCaption(false);
  screen->SetColor(clBlack);
  layout.Controls.Screen = screen;

  auto* slider = new TvlSkinSlider(owner);
  slider->SetParent(panel);
  slider->SetBounds(8, 156, 202, 26);
  slider->SetOptions(TvlSliderOptions{TvlSliderOption::soSmooth});
  layout.Controls.Slider = slider;

  // The order of places gives each button's column. Unmute is not listed because it shares mute's
  // column.
  TControl** places[] = {&layout.Controls.PlayButton, &layout.Controls.PauseButton,    &layout.Controls.StopButton,
                         &layout.Controls.MuteButton, &layout.Controls.SnapshotButton, &layout.Controls.SettingsButton};
  auto button = [&](int Place) {
    auto* b = new TvlSkinButton(owner);
    b->SetParent(panel);
    // Place 5 starts at x = 179 and ends at 209, inside the 219-wide group box.
    b->SetBounds(9 + 34 * Place, 186, 30, 30);
    b->UseSkinSize = false;
    // The buttons never take the focus, which stays where FocusJobList puts it.
    b->SetCanFocused(false);
    return b;
  };
  for (int place = 0; place < 6; ++place) *places[place] = button(place);
  // Unmute takes mute's place 3 and stays hidden until Mute shows it.
  layout.Controls.UnmuteButton = button(3);
  layout.Controls.UnmuteButton->SetVisible(false);
  return layout;
}
