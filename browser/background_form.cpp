#include "browser/background_form.h"

#include "app/runtime.h"

namespace launcher {
namespace {

// Form resource. The design client size is replaced by the picture's size.
constexpr const char* kClassName = "TDLGBG";
constexpr const char* kCaption = "DLGBG";
constexpr platform::Rect kDesignBounds{0, 0, 967, 599};
constexpr std::uint32_t kFollowIntervalMs = 10;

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

TDLGBG::TDLGBG(Runtime& runtime)
    : runtime_(runtime), form_(runtime.platform.windows().createForm(formStyle())) {
  tmr1 = runtime_.app.createTimer();
  tmr1->setInterval(kFollowIntervalMs);
  tmr1->setEnabled(true);
}

TDLGBG::~TDLGBG() = default;

}  // namespace launcher
