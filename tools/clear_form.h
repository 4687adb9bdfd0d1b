// Tclearfrm: the cache clearing dialog. The clear button waits for the word
// YES in the edit box; the same box takes a few maintenance words.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/launcher_form.h"
#include "platform/forms.h"

namespace launcher {

class WindowContext;

class Tclearfrm : public LauncherForm {
 public:
  explicit Tclearfrm(WindowContext& runtime);
  ~Tclearfrm();

  // Centres the dialog on the screen and sets its captions.
  void FormCreate();
  // Every showing starts with an empty box and a disabled clear button.
  void FormShow();
  // Runs after every change of the box's text: the confirmation word and
  // the maintenance words act as soon as their last letter is typed.
  void edtYesChange();
  // Writes and runs the cache script; empties the URL cache first when the
  // browser box is ticked.
  void btnclearClick();

  // Deletes every entry of the platform's URL cache and returns how many
  // there were; throws when the cache cannot be listed.
  std::uint32_t emptyUrlCache();

 private:
  std::unique_ptr<platform::CheckBox> chkclearIE;
  std::unique_ptr<platform::CheckBox> chkclearFlash;
  std::unique_ptr<platform::Label> lblHitt;  // the confirmation text
  std::unique_ptr<platform::Edit> edtYes;
  std::unique_ptr<platform::Button> btnclear;
  std::unique_ptr<platform::Memo> mmoLog;  // progress lines, kept for the whole run

  void saveSources();
  void restoreGameSize();
  void logLine(const std::string& line);
};

}  // namespace launcher
