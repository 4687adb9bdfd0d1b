#include "platform/gtk/web_renderer.h"

#include <glib.h>

#include <cstring>

namespace platform::gtk {

void chooseWebRenderer() { g_setenv(kDmabufRendererVariable, "1", FALSE); }

bool dmabufRendererDisabled(const char* value) {
  return value != nullptr && std::strcmp(value, "0") != 0;
}

bool drawsWithoutCompositing(bool game, bool dmabufDisabled) { return !game && dmabufDisabled; }

}  // namespace platform::gtk
