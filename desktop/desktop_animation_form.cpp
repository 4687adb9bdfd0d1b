#include "desktop/desktop_animation_form.h"

#include <exception>

#include "base/window_context.h"
#include "common/text.h"

namespace launcher {
namespace {

// Form resource: no border, no caption bar. The window takes the size of its
// picture, 89 x 54.
constexpr const char* kClassName = "THbnDesktopAniS5";
constexpr const char* kCaption = "HbnDesktopAniS5";
constexpr platform::Rect kImg1Bounds{0, 0, 89, 54};
constexpr platform::Rect kDesignBounds{0, 0, kImg1Bounds.width, kImg1Bounds.height};

platform::FormStyle formStyle() {
  platform::FormStyle style;
  style.className = kClassName;
  style.caption = kCaption;
  style.bounds = kDesignBounds;
  style.borderless = true;
  return style;
}

}  // namespace

THbnDesktopAniS5::THbnDesktopAniS5(WindowContext& runtime) : LauncherForm(runtime, formStyle()) {
  img1 = form_->createImage(kImg1Bounds);

  const UiTexts& texts = runtime_.texts;
  pm1 = form_->createPopupMenu();
  mniN1 = pm1->addItem(texts[UiText::MenuStartGame], [this] { mniN1Click(); });
  mniclose = pm1->addItem(texts[UiText::MenuStopAnimation], [this] { mnicloseClick(); });
  img1->setPopupMenu(pm1.get());
  img1->setOnMouseDown([this](platform::MouseButton button, platform::Point point) {
    img1MouseDown(button, point);
  });
  img1->setOnDblClick([this] { img1DblClick(); });

  platform::FormEvents events;
  events.onWindowMessage = [this](const platform::Message& message, std::intptr_t& result) {
    return FormWindowMessage(message, result);
  };
  form_->setEvents(std::move(events));

  FormCreate();
}

THbnDesktopAniS5::~THbnDesktopAniS5() {
  // The menu goes before the image that shows it.
  if (img1) img1->setPopupMenu(nullptr);
}

void THbnDesktopAniS5::FormCreate() {
  platform::System& system = runtime_.system;

  // The design picture, then the build's own animation when it carries one;
  // a replacement that does not load leaves the design picture.
  if (const auto design = system.resource(kAnimationPictureResource)) img1->setPicture(*design);
  try {
    if (const auto replacement = system.resource(kAnimationReplacementResource))
      img1->setPicture(*replacement);
  } catch (...) {
  }

  img1->setAutoSize(true);
  const platform::Rect picture = img1->bounds();
  img1->setBounds({0, 0, picture.width, picture.height});
  img1->setAnimate(true);
  form_->setDoubleBuffered(true);

  if (runtime_.profile.autorun) registerAutorun();

  const std::string self = system.executablePath();
  launcherPath_ = system.readProfileString(self + ".ini", "setup", "srcpath", self);
  if (launcherPath_.empty()) launcherPath_ = self;

  const UiTexts& texts = runtime_.texts;
  pm1->setItemCaption(mniN1, texts[UiText::MenuStartGame]);
  pm1->setItemCaption(mniclose, texts[UiText::MenuStopAnimation]);

  const platform::Rect image = img1->bounds();
  const int width = image.width;
  const int height = image.height;
  const platform::Size screen = system.screenSize();
  const platform::Rect workArea = system.workArea();
  form_->setBounds({screen.width - 2 * width, workArea.height - 2 * height, width, height});

  if (runtime_.profile.autorunGameStart && runtime_.startup.autorunStart) startLauncher();
}

// The Run value names this executable in double quotes, then the autorun
// parameters; it is written whenever it holds anything else. It lives under
// the player's own key: the launcher runs with the player's rights, and a
// logon never starts a program from the Run key that asks for elevation. A
// value an earlier build left under the machine's key is taken away where the
// player may, and logged where not. An executable that others could replace
// is never registered: the value would run their program at every logon. A
// refused write leaves the animation running.
void THbnDesktopAniS5::registerAutorun() {
  platform::System& system = runtime_.system;
  const std::string self = system.executablePath();
  const std::string& name = runtime_.profile.autorunValueName;
  if (system.writableByOthers(self)) {
    runtime_.log.writef("autorun not registered: others may write %s", self);
    return;
  }
  // Taking the old value away may take the desktop's entry for the name
  // with it: the player's value is then written again in any case.
  bool removedOld = false;
  if (system.readRegistryString(platform::RegistryRoot::LocalMachine, kRunKey, name)) {
    removedOld = system.deleteRegistryValue(platform::RegistryRoot::LocalMachine, kRunKey, name);
    if (!removedOld)
      runtime_.log.writef("autorun: the old value %s under HKEY_LOCAL_MACHINE stays", name);
  }
  const std::string data = "\"" + self + "\" " + runtime_.constants.autorunParams;
  const auto current =
      system.readRegistryString(platform::RegistryRoot::CurrentUser, kRunKey, name);
  if (current && *current == data && !removedOld) return;
  if (!system.writeRegistryString(platform::RegistryRoot::CurrentUser, kRunKey, name, data))
    runtime_.log.writef("autorun not registered: the write of %s was refused", name);
}

void THbnDesktopAniS5::startLauncher() {
  if (!runtime_.system.shellExecute("open", launcherPath_, " ", folderOf(launcherPath_)))
    runtime_.log.writef("start launcher failed:%s", launcherPath_);
}

bool THbnDesktopAniS5::FormWindowMessage(const platform::Message& message, std::intptr_t& result) {
  // The low four bits of a system command are the system's own.
  if (message.message == platform::msg::SysCommand &&
      (message.wParam & 0xFFF0) == platform::sc::Minimize) {
    result = 1;
    return true;
  }
  return false;
}

// The left button drags the window. A move loop started by another button
// would take that button's release, and with it the right button's menu.
void THbnDesktopAniS5::img1MouseDown(platform::MouseButton button, platform::Point) {
  if (button == platform::MouseButton::Left) form_->beginMoveDrag();
}

void THbnDesktopAniS5::img1DblClick() { startLauncher(); }

void THbnDesktopAniS5::mniN1Click() { startLauncher(); }

void THbnDesktopAniS5::mnicloseClick() {
  const UiTexts& texts = runtime_.texts;
  platform::MessageBoxOptions options;
  options.defaultButton = 2;
  if (runtime_.app.messageBox(texts[UiText::ExitQuestion], texts[UiText::ExitQuestionCaption],
                              platform::MessageBoxButtons::OkCancel,
                              platform::MessageBoxIcon::Question, form_->handle(),
                              options) == platform::MessageBoxResult::Ok)
    runtime_.app.terminate();
}

}  // namespace launcher
