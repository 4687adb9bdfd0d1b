// A bare WebKitGTK window: one top-level window with one web view, loading
// the address given as its argument. It prints "document-complete" when the
// page has finished loading. The baseline of bench/launcher_startup.py.
// With LAUNCHER_STARTUP_TRACE naming a file it notes the same phases as the
// launcher there (steady clock milliseconds and the phase's name).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace {

void mark(const char* phase) {
  const char* path = std::getenv("LAUNCHER_STARTUP_TRACE");
  if (path == nullptr) return;
  const auto ms = std::chrono::duration<double, std::milli>(
      std::chrono::steady_clock::now().time_since_epoch());
  std::ofstream(path, std::ios::app) << std::fixed << ms.count() << ' ' << phase << '\n';
}

}  // namespace

int main(int argc, char** argv) {
  mark("main");
  gtk_init(&argc, &argv);
  mark("runtime ready");
  if (argc < 2) {
    std::fprintf(stderr, "usage: bare_webkit <address>\n");
    return 2;
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 847, 487);
  GtkWidget* view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  g_signal_connect(view, "load-changed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer) {
                     if (event != WEBKIT_LOAD_FINISHED) return;
                     mark("login page complete");
                     std::printf("document-complete\n");
                     std::fflush(stdout);
                   }),
                   nullptr);
  mark("windows created");
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  mark("login page asked");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
