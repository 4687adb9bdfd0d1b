// The platform contract on the GTK back end in an X server (the program runs
// under xvfb-run): the real GLib loop, input injected with xdotool, the X
// server's stacking order read with XQueryTree. Bare Xvfb has no window
// manager, so nothing activates a window there; the suite runs a second time
// under openbox.
// clang-format off
#include "platform/gtk/gtk_platform.h"
#include "tests/backends/contract/platform_contract.h"
#include "tests/backends/gtk/contract_site.h"
#include "tests/backends/gtk/glib_spin.h"
// Xlib's macros (None, Bool, ...) come after every header that uses those names.
#include <gdk/gdkx.h>
#include <X11/Xlib.h>
// clang-format on

#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <thread>

namespace {

using gtk_test::spinUntil;

class GtkDriver final : public contract::PlatformDriver {
 public:
  GtkDriver() : platform_({}) {
    // A new window the core lets through would go to the desktop's browser.
    static_cast<platform::gtk::GtkWindowFactory&>(platform_.windows())
        .browsers()
        .setOpener([this](const platform::Text& url) { opened_.push_back(url); });
  }

  platform::gtk::GtkApp& gtkApp() { return static_cast<platform::gtk::GtkApp&>(app()); }
  platform::Application& app() override { return platform_.application(); }
  platform::WindowFactory& windows() override { return platform_.windows(); }
  platform::System& system() override { return platform_.system(); }
  // A bare X server has no window manager: nothing activates or iconifies a
  // window there. Under one (the suite also runs under openbox) both hold.
  std::string lacks(contract::Capability capability) const override {
    if (capability == contract::Capability::NavigationFrame)
      return "WebKitGTK's navigation decision does not say which frame navigates";
    if (windowManagerRuns()) return {};
    if (capability == contract::Capability::Foreground)
      return "no window manager under Xvfb: nothing activates a window";
    if (capability == contract::Capability::Iconify)
      return "no window manager under Xvfb: nothing iconifies a window";
    return {};
  }
  static bool windowManagerRuns() {
    GdkScreen* screen = gdk_screen_get_default();
    return screen != nullptr && GDK_IS_X11_SCREEN(screen) &&
           gdk_x11_screen_supports_net_wm_hint(
               screen, gdk_atom_intern_static_string("_NET_ACTIVE_WINDOW")) != FALSE;
  }

  bool run(std::uint32_t boundMs) override {
    bool timedOut = false;
    auto bound = app().createTimer();
    bound->setInterval(boundMs);
    bound->setOnTimer([&] {
      timedOut = true;
      app().terminate();
    });
    app().run();
    return !timedOut;
  }

  void pressKey(std::uint32_t virtualKey) override {
    const std::string key = virtualKey >= 0x70 && virtualKey <= 0x87
                                ? "F" + std::to_string(virtualKey - 0x6F)
                                : std::string(1, static_cast<char>(virtualKey));
    tool("xdotool key " + key);
  }

  // The form must be on the screen where the pointer goes: waits until the X
  // server has it mapped.
  void click(platform::Form& form, platform::MouseButton button, platform::Point client) override {
    GtkWidget* widget = widgetOf(form.handle());
    ASSERT_NE(widget, nullptr);
    ASSERT_TRUE(spinUntil([&] {
      GdkWindow* window = gtk_widget_get_window(widget);
      return window != nullptr && gdk_window_is_viewable(window);
    }));
    // A window manager maps the window in a frame of its own and may still
    // be placing it: the pointer goes where the window is once it has come
    // to its place, and the button is held a moment, as a person's would be
    // (a press and release at once were at times taken apart by the window
    // manager's click-to-focus).
    const platform::Rect bounds = form.bounds();
    gint x = bounds.left;
    gint y = bounds.top;
    settlesTo([&] {
      gdk_display_sync(gdk_display_get_default());
      gdk_window_get_origin(gtk_widget_get_window(widget), &x, &y);
      return x == bounds.left && y == bounds.top;
    });
    const std::string number = button == platform::MouseButton::Left    ? "1"
                               : button == platform::MouseButton::Right ? "3"
                                                                        : "2";
    tool("xdotool mousemove " + std::to_string(x + client.x) + " " + std::to_string(y + client.y) +
         " mousedown " + number + " sleep 0.05 mouseup " + number);
  }

  void holdNextQuestion() override {}  // a real question stays up by itself
  void holdNextModal() override {}     // so does a modal form

  bool answerOpenQuestion(platform::MessageBoxResult button) override {
    GtkDialog* open = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* l = windows; l != nullptr; l = l->next)
      if (GTK_IS_MESSAGE_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data)))
        open = GTK_DIALOG(l->data);
    g_list_free(windows);
    if (open == nullptr) return false;
    gtk_dialog_response(open, button == platform::MessageBoxResult::Ok    ? GTK_RESPONSE_OK
                              : button == platform::MessageBoxResult::Yes ? GTK_RESPONSE_YES
                              : button == platform::MessageBoxResult::No  ? GTK_RESPONSE_NO
                                                                          : GTK_RESPONSE_CANCEL);
    return true;
  }

  // The root window lists its children bottom first. Without a window
  // manager the forms' X windows are among them; a window manager puts each
  // in a frame of its own, which is.
  std::vector<platform::WindowHandle> stacking(
      const std::vector<platform::WindowHandle>& forms) override {
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    XSync(display, False);
    std::map<::Window, platform::WindowHandle> byXid;
    for (platform::WindowHandle handle : forms)
      if (GtkWidget* widget = widgetOf(handle))
        if (GdkWindow* window = gtk_widget_get_window(widget))
          byXid[topLevelOf(display, GDK_WINDOW_XID(window))] = handle;
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    std::vector<platform::WindowHandle> order;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0)
      return order;
    for (unsigned int i = count; i-- > 0;)
      if (auto it = byXid.find(children[i]); it != byXid.end()) order.push_back(it->second);
    if (children != nullptr) XFree(children);
    return order;
  }

  // WebKit loads the pages from the contract's own site.
  std::string address(contract::Page page) override { return site_.address(page); }
  bool load(platform::Browser& browser, contract::Page page,
            const std::function<bool()>& settled) override {
    if (!site_.running()) return false;
    browser.navigate(site_.address(page));
    return spinUntil(settled, std::chrono::seconds(10));
  }
  std::vector<std::string> requested() override { return site_.requested(); }
  std::vector<std::string> opened() override { return opened_; }

  // A window manager acts on what the back end asked after the call has
  // returned: the loop runs until the condition holds, for at most 3 s.
  bool settlesTo(const std::function<bool()>& condition) override {
    if (!windowManagerRuns()) return condition();
    return spinUntil(condition, std::chrono::seconds(3));
  }

 private:
  // The root window's child that holds the window: the window itself, or
  // the window manager's frame around it.
  static ::Window topLevelOf(Display* display, ::Window window) {
    for (;;) {
      ::Window root = 0;
      ::Window parent = 0;
      ::Window* children = nullptr;
      unsigned int count = 0;
      if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return window;
      if (children != nullptr) XFree(children);
      if (parent == root || parent == 0) return window;
      window = parent;
    }
  }
  GtkWidget* widgetOf(platform::WindowHandle handle) {
    const auto* entry = gtkApp().handles().find(handle);
    return entry == nullptr ? nullptr : entry->widget;
  }
  static void tool(const std::string& command) {
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
  }

  platform::gtk::GtkPlatform platform_;
  gtk_test::ContractSite site_;
  std::vector<std::string> opened_;
};

std::unique_ptr<contract::PlatformDriver> makeGtkDriver() { return std::make_unique<GtkDriver>(); }

}  // namespace

namespace contract {
INSTANTIATE_TEST_SUITE_P(Gtk, PlatformContract, ::testing::Values(Driver{"gtk", &makeGtkDriver}));
}  // namespace contract
