#include "platform/gtk/free_fixed.h"

namespace platform::gtk {
namespace {

struct FreeFixed {
  GtkFixed parent;
};
struct FreeFixedClass {
  GtkFixedClass parent;
};

G_DEFINE_TYPE(FreeFixed, free_fixed, GTK_TYPE_FIXED)

// The natural size stays the controls' extent (a window's first size may
// come from it); the minimum is nothing.
void preferredWidth(GtkWidget* widget, gint* minimum, gint* natural) {
  GTK_WIDGET_CLASS(free_fixed_parent_class)->get_preferred_width(widget, minimum, natural);
  *minimum = 0;
}
void preferredHeight(GtkWidget* widget, gint* minimum, gint* natural) {
  GTK_WIDGET_CLASS(free_fixed_parent_class)->get_preferred_height(widget, minimum, natural);
  *minimum = 0;
}

void free_fixed_class_init(FreeFixedClass* type) {
  GtkWidgetClass* widget = GTK_WIDGET_CLASS(type);
  widget->get_preferred_width = preferredWidth;
  widget->get_preferred_height = preferredHeight;
}

void free_fixed_init(FreeFixed*) {}

}  // namespace

GtkWidget* freeFixedNew() { return GTK_WIDGET(g_object_new(free_fixed_get_type(), nullptr)); }

}  // namespace platform::gtk
