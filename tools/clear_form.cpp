#include "tools/clear_form.h"

#include "app/runtime.h"

namespace launcher {
namespace {

// Form resource: dialog frame, client area 318 x 231, button-face colour.
constexpr const char* kClassName = "Tclearfrm";
constexpr const char* kCaption = "清理缓存";
constexpr platform::Rect kDesignBounds{0, 0, 318, 231};

constexpr platform::Rect kChkclearIEBounds{24, 16, 129, 17};
constexpr platform::Rect kChkclearFlashBounds{176, 16, 121, 17};
constexpr platform::Rect kLblHittBounds{24, 49, 264, 39};
constexpr platform::Rect kEdtYesBounds{24, 111, 121, 21};
constexpr platform::Rect kBtnclearBounds{176, 111, 97, 32};
constexpr platform::Rect kMmoLogBounds{2, 149, 313, 79};

platform::FormStyle formStyle() {
  platform::FormStyle style;
  style.className = kClassName;
  style.caption = kCaption;
  style.bounds = kDesignBounds;
  style.dialog = true;
  return style;
}

}  // namespace

Tclearfrm::Tclearfrm(Runtime& runtime) : LauncherForm(runtime, formStyle()) {
  platform::Form& form = *form_;
  const UiTexts& texts = runtime_.texts;

  chkclearIE = form.createCheckBox(kChkclearIEBounds);
  chkclearIE->setCaption(texts[UiText::ClearBrowserCacheCheck]);
  chkclearIE->setChecked(false);

  chkclearFlash = form.createCheckBox(kChkclearFlashBounds);
  chkclearFlash->setCaption(texts[UiText::ClearFlashCacheCheck]);
  chkclearFlash->setChecked(true);

  lblHitt = form.createLabel(kLblHittBounds);
  lblHitt->setAutoSize(false);
  lblHitt->setCaption(texts[UiText::ClearWarning]);

  edtYes = form.createEdit(kEdtYesBounds);

  btnclear = form.createButton(kBtnclearBounds);
  btnclear->setCaption(texts[UiText::ClearDialogCaption]);
  btnclear->setEnabled(false);

  mmoLog = form.createMemo(kMmoLogBounds);
}

Tclearfrm::~Tclearfrm() = default;

}  // namespace launcher
