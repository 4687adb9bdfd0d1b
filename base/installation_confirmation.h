// The newly installed build's side of a replacement: once it has shown its
// login window it tells the replacement script, which waits for that, that
// the installation succeeded. The login window calls it; update/ names the
// mark to the script.
#pragma once

#include <string>

namespace launcher {

class WindowContext;

// The file a newly installed build creates once it has shown its login
// window, for the replacement script that waits for it: the temporary folder
// + "aa_" + edition tag + "_update_kestro_self.confirmed".
std::string confirmationMarkPath(WindowContext& runtime);
// On the login window's first show: when this build is the one whose
// installation is on record, the installation succeeded; the record is
// cleared and the waiting script is told through the confirmation mark.
void confirmInstallation(WindowContext& runtime);

}  // namespace launcher
