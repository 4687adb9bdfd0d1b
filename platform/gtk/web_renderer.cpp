/*
 * The environment variable and a scan of /dev/dri feed one pure predicate, whose yes sets the
 * variable.
 */
#include "platform/gtk/web_renderer.h"

#include <glib.h>

#include <filesystem>
#include <system_error>

namespace platform::gtk {

bool useSharedMemoryRenderer(const char* variable, bool renderNode) {
  // Even an empty value counts as a choice.
  return variable == nullptr && !renderNode;
}

bool hasRenderNode() {
  std::error_code ec;
  // A missing or unreadable folder sets ec, so the answer is no node rather than an exception.
  for (std::filesystem::directory_iterator it("/dev/dri", ec), end; !ec && it != end;
       it.increment(ec)) {
    if (it->path().filename().string().starts_with("renderD")) return true;
  }
  return false;
}

void chooseWebRenderer() {
  if (useSharedMemoryRenderer(g_getenv(kDmabufRendererVariable), hasRenderNode()))
    g_setenv(kDmabufRendererVariable, "1", TRUE);
}

}  // namespace platform::gtk
