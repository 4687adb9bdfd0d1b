/*
 * Binds the runtime reference before the window factory makes the form this object owns.
 */
#include "app/launcher_form.h"

#include "app/runtime.h"

namespace launcher {

LauncherForm::LauncherForm(Runtime& runtime, const platform::FormStyle& style)
    : runtime_(runtime), form_(runtime.platform.windows().createForm(style)) {}

LauncherForm::~LauncherForm() = default;

}  // namespace launcher
