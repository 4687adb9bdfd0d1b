// Tclearfrm: the cache clearing dialog. The clear button waits for the word
// YES in the edit box; the same box takes a few maintenance words.
#pragma once

#include <memory>

#include "platform/forms.h"

namespace launcher {

class Runtime;

class Tclearfrm {
 public:
  explicit Tclearfrm(Runtime& runtime);
  ~Tclearfrm();
  Tclearfrm(const Tclearfrm&) = delete;
  Tclearfrm& operator=(const Tclearfrm&) = delete;

  platform::Form& form() { return *form_; }

 private:
  Runtime& runtime_;
  std::unique_ptr<platform::Form> form_;  // outlives the components below

 public:
  std::unique_ptr<platform::CheckBox> chkclearIE;
  std::unique_ptr<platform::CheckBox> chkclearFlash;
  std::unique_ptr<platform::Label> lblHitt;  // the confirmation text
  std::unique_ptr<platform::Edit> edtYes;
  std::unique_ptr<platform::Button> btnclear;
  std::unique_ptr<platform::Memo> mmoLog;  // progress lines, kept for the whole run
};

}  // namespace launcher
