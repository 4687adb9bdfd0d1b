// The program's icon, the MAINICON resource, which holds one image per size
// the shell draws (16 to 256 pixels): each place takes the image made for
// its size instead of a larger one scaled down.
#pragma once

#include <windows.h>

namespace platform::win32 {

// The icon for a place of the shell: the taskbar and Alt-Tab take the large
// one, the title bar and the notification area the small one. The system's
// application icon when the program has none. Shared: never destroyed.
HICON largeProgramIcon(HINSTANCE instance);
HICON smallProgramIcon(HINSTANCE instance);

}  // namespace platform::win32
