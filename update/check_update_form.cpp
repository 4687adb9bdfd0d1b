#include "update/check_update_form.h"

#include "app/runtime.h"

namespace launcher {
namespace {

// Form resource: no border, no caption bar, no border icons.
constexpr const char* kClassName = "Tcheckupdate";
constexpr platform::Rect kDesignBounds{0, 0, 347, 90};
constexpr platform::Rect kLbl1Bounds{8, 8, 319, 13};
constexpr platform::Rect kPb1Bounds{8, 32, 319, 23};
constexpr std::uint32_t kPollIntervalMs = 500;

platform::FormStyle formStyle(const UiTexts& texts) {
  platform::FormStyle style;
  style.className = kClassName;
  style.caption = texts[UiText::CheckUpdateCaption];
  style.bounds = kDesignBounds;
  style.borderless = true;
  return style;
}

}  // namespace

Tcheckupdate::Tcheckupdate(Runtime& runtime)
    : runtime_(runtime), form_(runtime.platform.windows().createForm(formStyle(runtime.texts))) {
  lbl1 = form_->createLabel(kLbl1Bounds);
  lbl1->setCaption(runtime_.texts[UiText::CheckUpdateLabel]);

  pb1 = form_->createProgressBar(kPb1Bounds);

  tmr1 = runtime_.app.createTimer();
  tmr1->setInterval(kPollIntervalMs);
  tmr1->setEnabled(false);
}

Tcheckupdate::~Tcheckupdate() = default;

}  // namespace launcher
