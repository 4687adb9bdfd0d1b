// TDLGBG: the layered background window under the login window. Its
// per-pixel-alpha picture gives the launcher its outline; the player drags
// the launcher by it and the login window follows its top-left corner.
#pragma once

#include <memory>

#include "platform/application.h"
#include "platform/forms.h"

namespace launcher {

class Runtime;

class TDLGBG {
 public:
  explicit TDLGBG(Runtime& runtime);
  ~TDLGBG();
  TDLGBG(const TDLGBG&) = delete;
  TDLGBG& operator=(const TDLGBG&) = delete;

  platform::Form& form() { return *form_; }

 private:
  Runtime& runtime_;
  std::unique_ptr<platform::Form> form_;  // outlives the components below

 public:
  // The follow step, every 10 ms, enabled from the start.
  std::unique_ptr<platform::Timer> tmr1;
};

}  // namespace launcher
