#include "game/game_form.h"

#include "base/button_faces.h"
#include "base/window_context.h"
#include "common/text_controls.h"
#include "game/frame_geometry.h"

namespace launcher {
namespace {

// Form resource (design left, top, width x height in client pixels).
constexpr const char* kClassName = "Tpxwgamefrm";
constexpr platform::Rect kDesignBounds{0, 0, 1024, 600};
constexpr platform::Size kMinimumSize{130, 50};
constexpr std::uint32_t kBackgroundColor = 0x00161A1C;  // red 28, green 26, blue 22

constexpr platform::Rect kTitleimageBounds{0, 0, 24, 24};

// One line of the title's font with room for a font a little taller than the
// one the layout was drawn with (the title is centred in the bar).
constexpr platform::Rect kStlbrTitleBounds{48, 3, 801, 18};
constexpr const char* kStlbrTitleCaption = "title";
constexpr const char* kFontFace = "Tahoma";
constexpr int kFontPointSize = 8;
constexpr std::uint32_t kStlbrTitleFontColor = 0x005B98B8;  // red 184, green 152, blue 91

// The left values of these buttons hold until the first LayoutTitleBar, which keeps top and size
// and derives left from the client width.
constexpr platform::Rect kSmgbtnmenuBounds{910, 2, 18, 18};
constexpr platform::Rect kSmgbtncloseBounds{1003, 2, 18, 18};
constexpr platform::Rect kSmgbtntuopanBounds{934, 2, 18, 18};
constexpr platform::Rect kSmgbtnminBounds{950, 2, 18, 18};
constexpr platform::Rect kSmgbtnmaxBounds{966, 2, 18, 18};
constexpr platform::Rect kSmgbtnhuifuBounds{982, 2, 18, 18};

// Starting bounds, replaced by LayoutTitleBar: a 1024x600 client area with a 24-pixel title image
// gives the browser 3, 24, 1018, 573.
constexpr platform::Rect kWbrwsrwthGameBounds{50, 57, 920, 504};

platform::FormStyle formStyle() {
  platform::FormStyle style;
  style.className = kClassName;
  style.bounds = kDesignBounds;
  style.borderless = true;
  style.resizable = true;
  style.color = kBackgroundColor;
  style.minimumSize = kMinimumSize;
  return style;
}

}  // namespace

Tpxwgamefrm::Tpxwgamefrm(WindowContext& runtime) : LauncherForm(runtime, formStyle()) {
  platform::Form& form = *form_;

  titleimage = form.createImage(kTitleimageBounds);

  stlbr_title = form.createLabel(kStlbrTitleBounds);
  stlbr_title->setAutoSize(false);
  stlbr_title->setEllipsis(true);
  stlbr_title->setTransparent(true);
  stlbr_title->setFont(platform::Font{
      .face = kFontFace, .pointSize = kFontPointSize, .bold = true, .color = kStlbrTitleFontColor});
  stlbr_title->setCaption(kStlbrTitleCaption);

  smgbtnmenu = form.createImageButton(kSmgbtnmenuBounds);
  smgbtnclose = form.createImageButton(kSmgbtncloseBounds);
  smgbtntuopan = form.createImageButton(kSmgbtntuopanBounds);
  smgbtnmin = form.createImageButton(kSmgbtnminBounds);
  smgbtnmax = form.createImageButton(kSmgbtnmaxBounds);
  smgbtnhuifu = form.createImageButton(kSmgbtnhuifuBounds);

  const UiTexts& texts = runtime_.texts;
  smgbtntuopan->setHint(texts[UiText::TrayButtonHint]);

  // Scroll bars on, flat scroll bars off, context menu on, 3-D border on:
  // the UISettings defaults.
  wbrwsrwth_game = std::make_unique<TWebBrowserWithUI>(form, kWbrwsrwthGameBounds);

  pm1 = form.createPopupMenu();
  mniNreloadweb = pm1->addItem(texts[UiText::MenuReload], {});
  mniNShowHide = pm1->addItem(texts[UiText::MenuShowHide], {});
  mniNclear = pm1->addItem(texts[UiText::MenuClearCache], {});
  mniNHosts = pm1->addItem(texts[UiText::MenuOpenHosts], {});
  mniN1 = pm1->addItem({}, {}, true);
  mniNresetwin = pm1->addItem(texts[UiText::MenuResetWindow], {});
  mniN2 = pm1->addItem({}, {}, true);
  mniNclose = pm1->addItem(texts[UiText::MenuQuit], {});
  // The keys that act through the message filter and the hot key, named as
  // in the tray menu.
  pm1->setItemShortcut(mniNreloadweb, platform::vk::F5);
  pm1->setItemShortcut(mniNShowHide, platform::vk::F9);

  // The player's commands that concern every window are the screen flow's.
  WindowFlow& flow = runtime_.flow;
  pm1->setItemOnClick(mniNreloadweb, [&flow] { flow.reload(); });
  pm1->setItemOnClick(mniNShowHide, [&flow] { flow.showOrHide(); });
  pm1->setItemOnClick(mniNclear, [&flow] { flow.clearCaches(); });
  pm1->setItemOnClick(mniNHosts, [&flow] { flow.openHosts(); });
  pm1->setItemOnClick(mniNresetwin, [this] { mniNresetwinClick(); });
  pm1->setItemOnClick(mniNclose, [&flow] { flow.confirmExit(); });

  stlbr_title->setOnDblClick([] {});  // the message filter toggles on the title bar
  stlbr_title->setOnMouseDown(
      [this](platform::MouseButton b, platform::Point p) { FormMouseDown(b, p); });
  smgbtnmenu->setOnMouseUp(
      [this](platform::MouseButton b, platform::Point p) { smgbtnmenuMouseUp(b, p); });
  smgbtnclose->setOnClick([this] { smgbtncloseClick(); });
  smgbtntuopan->setOnClick([this] { smgbtntuopanClick(); });
  smgbtnmin->setOnClick([this] { smgbtnminClick(); });
  smgbtnmax->setOnClick([this] { smgbtnmaxClick(); });
  smgbtnhuifu->setOnClick([this] { smgbtnhuifuClick(); });

  platform::FormEvents events;
  events.onShow = [this] { FormShow(); };
  events.onActivate = [this] { FormActivate(); };
  events.onClose = [this] { FormClose(); };
  events.onCloseQuery = [this] { return FormCloseQuery(); };
  events.onResize = [this] { FormResize(); };
  events.onMouseDown = [this](platform::MouseButton b, platform::Point p) { FormMouseDown(b, p); };
  events.onWindowMessage = [this](const platform::Message& m, std::intptr_t& result) {
    switch (m.message) {
      case platform::msg::NcHitTest:
        if (const auto zone = WMNCHitTest(m)) {
          result = *zone;
          return true;
        }
        return false;
      case platform::msg::SysCommand:
        return WMSysCommand(m.wParam);
      default:
        return false;
    }
  };
  form.setEvents(std::move(events));

  platform::BrowserEvents browserEvents;
  browserEvents.onBeforeNavigate2 = [this](platform::NavigationRequest& r) {
    wbrwsrwth_gameBeforeNavigate2(r);
  };
  browserEvents.onNewWindow2 = [this](platform::NewWindowRequest& r) {
    wbrwsrwth_gameNewWindow2(r);
  };
  browserEvents.onNewWindow3 = [this](platform::NewWindowRequest& r) {
    wbrwsrwth_gameNewWindow3(r);
  };
  wbrwsrwth_game->browser().setEvents(std::move(browserEvents));

  FormCreate();
}

Tpxwgamefrm::~Tpxwgamefrm() = default;

void Tpxwgamefrm::FormCreate() {
  const BuildProfile& profile = runtime_.profile;
  // The false marks a pattern filled with the zone's text, not a computed number. gameBootTitle
  // and clientCommandTitle may overwrite this member later.
  FZoneTitlePattern = {profile.zoneTitlePattern, false};
  setTitles(profile.gameTitle);
  runtime_.app.setTitle(profile.launcherTitle);
  // maximisedLook() reads exactly this pair, so the window starts out as not maximised.
  smgbtnmax->setVisible(true);
  smgbtnhuifu->setVisible(false);

  // The application's icon drawn over the whole title image.
  if (const auto icon = runtime_.system.resource("MAINICON")) {
    titleimage->setStretch(true);
    titleimage->setPicture(*icon);
  }
  const platform::Rect image = titleimage->bounds();
  platform::Rect label = stlbr_title->bounds();
  // With a 24x24 image at 0, 0 and a 13-pixel label this gives left 0 + 24 + 5 = 29 and top (24 -
  // 13) / 2 = 5, in whole pixels.
  label.left = image.left + image.width + 5;
  label.top = (image.height - label.height) / 2;
  stlbr_title->setBounds(label);

  loadFaces(*smgbtnmenu, "GBTNMENU");
  loadFaces(*smgbtntuopan, "GBTNTRAY");
  loadFaces(*smgbtnmin, "GBTNMIN");
  loadFaces(*smgbtnmax, "GBTNMAX");
  loadFaces(*smgbtnhuifu, "GBTNRESTORE");
  loadFaces(*smgbtnclose, "GBTNCLOSE");
}

// The normal, hover and pressed faces; a face that is no picture leaves the
// button's later faces as they are, and the other buttons load theirs.
void Tpxwgamefrm::loadFaces(platform::ImageButton& button, const std::string& name) {
  using Face = platform::ImageButton::Face;
  const ButtonFace faces[] = {
      {name + "UP", Face::Normal}, {name + "OVER", Face::Over}, {name + "DOWN", Face::Down}};
  loadButtonFaces(runtime_, button, faces);
}

void Tpxwgamefrm::pageSource(std::function<void(const platform::Text& html)> done) {
  wbrwsrwth_game->browser().pageSource(std::move(done));
}

// Titles carry zones, player names and server names from pages and
// servers: line breaks, other control characters and bidirectional
// overrides (a U+202E shows the rest reversed) are taken out.
void Tpxwgamefrm::setTitles(const std::string& title) {
  const std::string shown = withoutLayoutControls(title);
  form_->setCaption(shown);
  stlbr_title->setCaption(shown);
}

void Tpxwgamefrm::NavigateGame(const std::string& address) {
  // FormShow passes FGameUrl itself, so address can refer to the very member assigned here.
  // Self-assignment leaves a string unchanged, and address is still valid for the navigate call
  // below.
  FGameUrl = address;
  platform::Browser& browser = wbrwsrwth_game->browser();
  browser.setSilent(true);
  TEnhancedWebBrowserUI& ui = wbrwsrwth_game->UISettings;
  // Replaces the defaults the browser was created with. The settings are made before navigate so
  // that they are in place when the page loads.
  ui.EnableScrollBars = false;
  ui.EnableFlatScrollBars = false;
  ui.Enable3DBorder = false;
  browser.navigate(address);
}

void Tpxwgamefrm::FormShow() {
  // FFirstShown is set last on purpose: while it is clear, FormResize does not save the size that
  // PlaceWindow causes. If placing or loading throws, the flag stays clear and the next show tries
  // again.
  if (!FFirstShown) {
    PlaceWindow(true);
    wbrwsrwth_game->browser().setSilent(true);
    NavigateGame(FGameUrl);
    FFirstShown = true;
  }
  FocusGamePage();
}

void Tpxwgamefrm::FormActivate() { FocusGamePage(); }

// The system's close command ends the program without a question.
bool Tpxwgamefrm::FormCloseQuery() { return true; }
// Ends the program directly, unlike smgbtncloseClick, which goes through the login window.
void Tpxwgamefrm::FormClose() { runtime_.app.terminate(); }

// Focus is a nicety: a browser that refuses it must not break showing, activating or a system
// command, so the exception is dropped.
void Tpxwgamefrm::FocusGamePage() {
  try {
    wbrwsrwth_game->browser().setFocus();
  } catch (const std::exception&) {
  }
}

// ---- Buttons and menu ----

// The menu opens at the button's bottom-left corner on the screen.
void Tpxwgamefrm::smgbtnmenuMouseUp(platform::MouseButton, platform::Point) {
  pm1->popup(belowControl(*form_, *smgbtnmenu));
}

void Tpxwgamefrm::smgbtncloseClick() { runtime_.flow.closeButton(); }

void Tpxwgamefrm::smgbtntuopanClick() { runtime_.flow.showOrHide(); }

void Tpxwgamefrm::smgbtnminClick() { runtime_.app.minimize(); }

void Tpxwgamefrm::smgbtnmaxClick() {
  // Keeps the size but moves the window to the screen origin, so the maximise that follows
  // normally takes the monitor there.
  platform::Rect r = form_->bounds();
  r.left = 0;
  r.top = 0;
  form_->setBounds(r);
  form_->setWindowState(platform::WindowState::Maximized);
  form_->show();
  // From this swap on, maximisedLook() is true, and WMNCHitTest and FormMouseDown stop offering
  // resizing and dragging.
  smgbtnmax->setVisible(false);
  smgbtnhuifu->setVisible(true);
  LayoutTitleBar();
}

void Tpxwgamefrm::smgbtnhuifuClick() {
  // Goes back to the last saved normal placement: FormResize writes nothing while the window state
  // is other than Normal, so the maximised size has not replaced it.
  PlaceWindow(true);
  form_->setWindowState(platform::WindowState::Normal);
  form_->show();
  smgbtnmax->setVisible(true);
  smgbtnhuifu->setVisible(false);
  LayoutTitleBar();
}

// Ignores the saved placement; a 1920x1080 screen gives left 128, top 50 and 1664x880.
void Tpxwgamefrm::mniNresetwinClick() { PlaceWindow(false); }

// Judged by the buttons, not by windowState(), so code that maximises must swap them itself, as
// applyScreen does.
bool Tpxwgamefrm::maximisedLook() const { return !smgbtnmax->visible() && smgbtnhuifu->visible(); }

}  // namespace launcher
