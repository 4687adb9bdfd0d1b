// The container of a form's controls: a GtkFixed that asks its window for no
// minimum size. A plain GtkFixed asks for the extent of its controls, and GTK
// makes that the window's minimum size hint; a window manager then refuses to
// let the player make the window smaller than its controls are now, although
// the form lays its controls out anew after every resize. The form's own
// minimum size stays the window's hint.
#pragma once

#include <gtk/gtk.h>

namespace platform::gtk {

GtkWidget* freeFixedNew();

}  // namespace platform::gtk
