#include "base/launcher_form.h"

#include "base/window_context.h"

namespace launcher {

LauncherForm::LauncherForm(WindowContext& runtime, const platform::FormStyle& style)
    : runtime_(runtime), form_(runtime.platform.windows().createForm(style)) {}

LauncherForm::~LauncherForm() = default;

}  // namespace launcher
