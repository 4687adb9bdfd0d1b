#include "desktop/desktop_animation_form.h"

#include "app/runtime.h"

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

THbnDesktopAniS5::THbnDesktopAniS5(Runtime& runtime) : LauncherForm(runtime, formStyle()) {
  img1 = form_->createImage(kImg1Bounds);

  const UiTexts& texts = runtime_.texts;
  pm1 = form_->createPopupMenu();
  mniN1 = pm1->addItem(texts[UiText::MenuStartGame], {});
  mniclose = pm1->addItem(texts[UiText::MenuStopAnimation], {});
}

THbnDesktopAniS5::~THbnDesktopAniS5() = default;

}  // namespace launcher
