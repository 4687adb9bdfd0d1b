// The one object through which the core reaches the operating system. The
// start-up sequence receives it and passes it down; nothing reaches for a
// global.
//
// Three services are free functions beside it, each declared in its own
// header, because they serve code that holds no Platform object: the
// whole-file saves (writeWholeFile, platform/whole_file.h) of common/'s
// file helpers and of the profile store, which lie below every back end (a
// library of their own, which common/ links); the XML reading of the
// server-info answers (readXmlDocument, platform/xml_reader.h), which is a pure function
// of the answer's bytes; and the worker threads' own priority
// (setCurrentThreadPriority, platform/thread_priority.h), which acts on the
// calling thread only. Each has one implementation per system, chosen at
// build time, and keeps no state.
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
