// Tclearfrm: the cache clearing dialog. The clear button waits for the word
// YES in the edit box; the same box takes a few maintenance words.
#pragma once

#include <memory>

#include "app/launcher_form.h"
#include "platform/forms.h"

namespace launcher {

class Runtime;

class Tclearfrm : public LauncherForm {
 public:
  explicit Tclearfrm(Runtime& runtime);
  ~Tclearfrm();

 public:
  std::unique_ptr<platform::CheckBox> chkclearIE;
  std::unique_ptr<platform::CheckBox> chkclearFlash;
  std::unique_ptr<platform::Label> lblHitt;  // the confirmation text
  std::unique_ptr<platform::Edit> edtYes;
  std::unique_ptr<platform::Button> btnclear;
  std::unique_ptr<platform::Memo> mmoLog;  // progress lines, kept for the whole run
};

}  // namespace launcher
