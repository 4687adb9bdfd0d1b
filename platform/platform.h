// The one object through which the core reaches the operating system. The
// start-up sequence receives it and passes it down; nothing reaches for a
// global.
#pragma once

#include "platform/application.h"
#include "platform/browser.h"
#include "platform/forms.h"
#include "platform/http.h"
#include "platform/system.h"
#include "platform/types.h"

namespace platform {

class Platform {
 public:
  virtual ~Platform() = default;
  virtual Application& application() = 0;
  virtual WindowFactory& windows() = 0;
  virtual System& system() = 0;
  virtual Http& http() = 0;
};

}  // namespace platform
