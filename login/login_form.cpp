#include "login/login_form.h"

#include "base/window_context.h"
#include "common/text_controls.h"
#include "login/login_page_keys.h"

namespace launcher {
namespace {

// Form resource. Positions are client coordinates; the set-up resizes the
// window to the background picture and moves several controls.
constexpr const char* kClassName = "Tpxwloginfrm";
constexpr platform::Rect kDesignBounds{0, 0, 956, 611};
constexpr platform::Size kMinimumSize{0, 32};
// Colours here hold blue in the high byte, then green, then red in the low byte, the reverse of
// the usual web notation.
constexpr std::uint32_t kFuchsia = 0x00FF00FF;  // red 255, green 0, blue 255

constexpr platform::Rect kLblVerBounds{760, 163, 66, 12};
// Shown until showVersion puts in another version.
constexpr const char* kLblVerCaption = "ver:1.0.0.0";
constexpr const char* kLblVerFontFace = "宋体";
constexpr int kLblVerFontHeight = 12;
constexpr std::uint32_t kLblVerFontColor = 0x002F4A5B;  // red 91, green 74, blue 47

constexpr platform::Rect kSmgbtnkefuBounds{175, 116, 78, 34};
constexpr platform::Rect kSmgbtnotherBounds{296, 116, 78, 34};
constexpr platform::Rect kSmgbtnmainwebBounds{404, 115, 78, 34};
constexpr platform::Rect kSmgbtnchongzhiBounds{509, 116, 78, 34};
constexpr platform::Rect kSmgbtnbbsBounds{625, 115, 78, 34};
constexpr platform::Rect kSmgbtnminiBounds{838, 161, 20, 20};
constexpr platform::Rect kSmgbtncloseBounds{866, 161, 20, 20};

constexpr platform::Rect kWbrwsrwth1Bounds{258, 205, 672, 384};
// Only the design position: startFlashCheck moves this browser to -100, -100 with no size.
constexpr platform::Rect kWbrwsrwthcheckflashverBounds{128, 316, 97, 111};

// Five ticks a second once the timer is enabled.
constexpr std::uint32_t kMonitorIntervalMs = 200;

platform::FormStyle formStyle() {
  platform::FormStyle style;
  style.className = kClassName;
  style.bounds = kDesignBounds;
  style.borderless = true;
  style.color = kFuchsia;
  style.transparentColor = true;
  style.minimumSize = kMinimumSize;
  return style;
}

}  // namespace

Tpxwloginfrm::Tpxwloginfrm(WindowContext& runtime) : LauncherForm(runtime, formStyle()) {
  platform::Form& form = *form_;

  lblVer = form.createLabel(kLblVerBounds);
  lblVer->setTransparent(true);
  lblVer->setFont(platform::Font{
      .face = kLblVerFontFace, .heightPixels = kLblVerFontHeight, .color = kLblVerFontColor});
  lblVer->setCaption(kLblVerCaption);

  smgbtnkefu = form.createImageButton(kSmgbtnkefuBounds);
  smgbtnother = form.createImageButton(kSmgbtnotherBounds);
  smgbtnmainweb = form.createImageButton(kSmgbtnmainwebBounds);
  smgbtnchongzhi = form.createImageButton(kSmgbtnchongzhiBounds);
  smgbtnbbs = form.createImageButton(kSmgbtnbbsBounds);
  smgbtnmini = form.createImageButton(kSmgbtnminiBounds);
  smgbtnclose = form.createImageButton(kSmgbtncloseBounds);

  // Both browsers keep the UISettings defaults in the form resource.
  wbrwsrwth1 = std::make_unique<TWebBrowserWithUI>(form, kWbrwsrwth1Bounds);
  wbrwsrwthcheckflashver = std::make_unique<TWebBrowserWithUI>(form, kWbrwsrwthcheckflashverBounds);

  tmr1 = runtime_.app.createTimer();
  tmr1->setInterval(kMonitorIntervalMs);
  tmr1->setEnabled(false);

  const UiTexts& texts = runtime_.texts;
  pm1 = form.createPopupMenu();
  mniNreloadweb = pm1->addItem(texts[UiText::MenuReload], {});
  mniNShowHide = pm1->addItem(texts[UiText::MenuShowHide], {});
  mniNclear = pm1->addItem(texts[UiText::MenuClearCache], {});
  mniHOSTS1 = pm1->addItem(texts[UiText::MenuOpenHosts], {});
  N2 = pm1->addItem({}, {}, true);
  Nclose = pm1->addItem(texts[UiText::MenuQuit], {});

  pm1->setItemShortcut(mniNreloadweb, platform::vk::F5);
  pm1->setItemShortcut(mniNShowHide, platform::vk::F9);
  pm1->setItemOnClick(mniNreloadweb, [this] { mniNreloadwebClick(); });
  pm1->setItemOnClick(mniNShowHide, [this] { mniNShowHideClick(); });
  pm1->setItemOnClick(mniNclear, [this] { mniNclearClick(); });
  pm1->setItemOnClick(mniHOSTS1, [this] { mniHOSTS1Click(); });
  pm1->setItemOnClick(Nclose, [this] { NcloseClick(); });

  smgbtnkefu->setOnClick([this] { smgbtnkefuClick(); });
  smgbtnother->setOnClick([this] { smgother1Click(); });
  smgbtnmainweb->setOnClick([this] { smgbtnmainwebClick(); });
  smgbtnchongzhi->setOnClick([this] { smgbtnchongzhiClick(); });
  smgbtnbbs->setOnClick([this] { smgbtnbbsClick(); });
  smgbtnmini->setOnClick([this] { smgbtnminiClick(); });
  smgbtnclose->setOnClick([this] { smgbtncloseClick(); });

  trycn1 = form.createTrayIcon();
  trycn1->setPopupMenu(pm1.get());
  trycn1->setOnDblClick([this] { trycn1DblClick(); });
  trycn1->setVisible(true);

  platform::FormEvents events;
  events.onShow = [this] { FormShow(); };
  events.onActivate = [this] { FormActivate(); };
  events.onClose = [this] { FormClose(); };
  events.onMouseDown = [](platform::MouseButton, platform::Point) {};
  form.setEvents(std::move(events));

  tmr1->setOnTimer([this] { tmr1Timer(); });
  platform::BrowserEvents browserEvents;
  browserEvents.onDownloadBegin = [this] { wbrwsrwth1DownloadBegin(); };
  browserEvents.onDownloadComplete = [this] { wbrwsrwth1DownloadComplete(); };
  browserEvents.onStatusTextChange = [this](const platform::Text& t) {
    wbrwsrwth1StatusTextChange(t);
  };
  browserEvents.onNavigateError = [this](platform::NavigationError& error) {
    wbrwsrwth1NavigateError(error.url, error.targetFrame, error.status, error.topLevel);
  };
  browserEvents.onDocumentComplete = [this](const platform::Text& url, bool topLevel) {
    wbrwsrwth1DocumentComplete(url, topLevel);
  };
  browserEvents.onBeforeNavigate2 = [this](platform::NavigationRequest& request) {
    wbrwsrwth1BeforeNavigate2(request);
  };
  browserEvents.onNewWindow3 = [this](platform::NewWindowRequest& request) {
    wbrwsrwth1NewWindow3(request);
  };
  wbrwsrwth1->browser().setEvents(std::move(browserEvents));
  platform::BrowserEvents checkEvents;
  checkEvents.onBeforeNavigate2 = [this](platform::NavigationRequest& request) {
    wbrwsrwthcheckflashverBeforeNavigate2(request);
  };
  wbrwsrwthcheckflashver->browser().setEvents(std::move(checkEvents));

  // An error that escapes the set-up ends it at that point; the window
  // stays and the program goes on.
  try {
    FormCreate();
  } catch (const std::exception& error) {
    runtime_.log.writef("login set-up ended by an error:%s", std::string(error.what()));
  }
}

Tpxwloginfrm::~Tpxwloginfrm() = default;

// The error is dropped: no message box and no log line come from here.
void Tpxwloginfrm::ApplicationException(const std::exception& /*error*/) {}

// Activation can change which window lies on top, so the launcher's windows are put in order again
// each time.
void Tpxwloginfrm::FormActivate() { stackWindows(); }

// Closing the login window ends the program.
void Tpxwloginfrm::FormClose() { runtime_.app.terminate(); }

// The version comes from the update server's answer.
void Tpxwloginfrm::showVersion(const std::string& version) {
  lblVer->setCaption("ver:" + withoutLayoutControls(version));
}

// The meaning is turned round: blocked true disables the whole form, and false enables it again.
void Tpxwloginfrm::setBlocked(bool blocked) { form_->setEnabled(!blocked); }

platform::Rect Tpxwloginfrm::outerBounds() const { return form_->bounds(); }

void Tpxwloginfrm::moveTo(platform::Point topLeft, bool force) {
  platform::Rect bounds = form_->bounds();
  // A window already in place is left alone, which spares a needless setBounds; force sends the
  // same bounds again. Only the corner changes, the size is kept.
  if (!force && bounds.left == topLeft.x && bounds.top == topLeft.y) return;
  bounds.left = topLeft.x;
  bounds.top = topLeft.y;
  form_->setBounds(bounds);
}

void Tpxwloginfrm::show() { form_->show(); }

void Tpxwloginfrm::stackWindows() { runtime_.flow.stackWindows(); }

void Tpxwloginfrm::stopPage() { wbrwsrwth1->browser().stop(); }

platform::WindowHandle Tpxwloginfrm::pageWindow() const { return wbrwsrwth1->handle(); }

bool Tpxwloginfrm::PageKeyMessage(platform::Message& message) {
  return handOffToLoginPage(runtime_.app, wbrwsrwth1->browser(), message);
}

void Tpxwloginfrm::pageSource(std::function<void(const platform::Text& html)> done) {
  wbrwsrwth1->browser().pageSource(std::move(done));
}

void Tpxwloginfrm::setTrayHint(const std::string& hint) { trycn1->setHint(hint); }

}  // namespace launcher
