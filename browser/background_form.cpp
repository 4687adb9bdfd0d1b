#include "browser/background_form.h"

#include "base/placement.h"
#include "base/window_context.h"

namespace launcher {
namespace {

// Form resource. The design client size is replaced by the picture's size.
constexpr const char* kClassName = "TDLGBG";
constexpr const char* kCaption = "DLGBG";
constexpr platform::Rect kDesignBounds{0, 0, 967, 599};
constexpr std::uint32_t kFollowIntervalMs = 10;
constexpr const char* kPictureResource = "dlqbg";

platform::FormStyle formStyle() {
  platform::FormStyle style;
  style.className = kClassName;
  style.caption = kCaption;
  style.bounds = kDesignBounds;
  style.borderless = true;
  style.layered = true;
  return style;
}

}  // namespace

TDLGBG::TDLGBG(WindowContext& runtime) : LauncherForm(runtime, formStyle()) {
  tmr1 = runtime_.app.createTimer();
  tmr1->setInterval(kFollowIntervalMs);
  tmr1->setOnTimer([this] { tmr1Timer(); });
  tmr1->setEnabled(true);

  platform::FormEvents events;
  events.onShow = [this] { FormShow(); };
  events.onActivate = [this] { FormActivate(); };
  events.onResize = [this] { FormResize(); };
  events.onMove = [this] { WMMove(); };
  events.onMouseDown = [this](platform::MouseButton b, platform::Point p) { FormMouseDown(b, p); };
  form_->setEvents(std::move(events));
  FormCreate();
}

TDLGBG::~TDLGBG() = default;

void TDLGBG::FormCreate() {
  form_->setDoubleBuffered(true);
  DrawLayeredImage(kPictureResource, 100);
  // Centred on the screen at its (picture) size.
  form_->setBounds(centredOnScreen(form_->bounds(), runtime_.system.screenSize()));
}

void TDLGBG::DrawLayeredImage(const std::string& name, int opacity) {
  const auto picture = runtime_.system.resource(name);
  if (!picture) {
    runtime_.app.messageBox(name + " :load error!", runtime_.profile.launcherTitle,
                            platform::MessageBoxButtons::Ok, platform::MessageBoxIcon::None);
    return;
  }
  if (opacity < 0 || opacity > 100) opacity = 100;
  // opacity × 2.55 to the nearest whole number, a half to the even one.
  const int hundredths = opacity * 255;
  int constant = hundredths / 100;
  const int rest = hundredths % 100;
  if (rest > 50 || (rest == 50 && constant % 2 == 1)) ++constant;
  FBlend[2] = static_cast<std::uint8_t>(constant);
  const platform::Size size = form_->setLayeredPicture(*picture, FBlend[2]);
  if (size.width <= 0 || size.height <= 0) {
    runtime_.app.messageBox(name + " :image load error!", runtime_.profile.launcherTitle,
                            platform::MessageBoxButtons::Ok, platform::MessageBoxIcon::None);
    return;
  }
  runtime_.shared.backgroundImageSize = size;
  platform::Rect bounds = form_->bounds();
  bounds.width = size.width;
  bounds.height = size.height;
  form_->setBounds(bounds);
}

void TDLGBG::FollowBackground(bool force) {
  if (form_->visible()) placeLogin(force);
}

void TDLGBG::placeLogin(bool force) {
  const platform::Rect mine = form_->bounds();
  runtime_.flow.moveLoginTo({mine.left, mine.top}, force);
}

void TDLGBG::stackBelowLogin() { form_->setZOrder(platform::ZOrder::Top); }

void TDLGBG::FormShow() {
  // The window is about to be shown, although some systems report it
  // visible only afterwards: the login window goes to its corner now.
  placeLogin(true);
  runtime_.flow.showLogin();
}

// Only this window's own activation passes the keyboard on to the login
// window (the background takes no keys).
void TDLGBG::FormActivate() {
  runtime_.flow.stackWindows();
  runtime_.flow.passKeyboardToLogin();
}

void TDLGBG::FormResize() { FollowBackground(true); }

void TDLGBG::FormMouseDown(platform::MouseButton, platform::Point) { form_->beginMoveDrag(); }

void TDLGBG::WMMove() { FollowBackground(true); }

void TDLGBG::tmr1Timer() { FollowBackground(false); }

}  // namespace launcher
