// Which new windows a page may open: web addresses, and a blank window that
// the page fills by script (window.open() with no address, or about:blank, as
// payment windows often are). Anything that could reach local files or run
// script outside the page (file:, javascript:, vbscript:, data:) or that the
// system would hand to another program (mailto: and other registered
// schemes) is refused.
#pragma once

#include <string_view>

namespace launcher {

bool newWindowAllowed(std::string_view address);

}  // namespace launcher
