// What every window of the launcher shares: it is made once from its style
// by the runtime's window factory, lives for the whole run, and is reached
// by the others only through its named entry points.
#pragma once

#include <memory>

#include "platform/forms.h"

namespace launcher {

class WindowContext;

class LauncherForm {
 public:
  LauncherForm(const LauncherForm&) = delete;
  LauncherForm& operator=(const LauncherForm&) = delete;

  platform::Form& form() { return *form_; }
  const platform::Form& form() const { return *form_; }

 protected:
  LauncherForm(WindowContext& runtime, const platform::FormStyle& style);
  ~LauncherForm();

  WindowContext& runtime_;
  std::unique_ptr<platform::Form> form_;  // outlives the components of the derived form
};

}  // namespace launcher
