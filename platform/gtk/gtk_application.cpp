#include "platform/gtk/gtk_application.h"

#include <gdk/gdkkeysyms.h>

#include <algorithm>
#include <utility>

#include "platform/gtk/gtk_form.h"
#include "platform/gtk/x11_window.h"
#include "platform/shared/guarded_call.h"

namespace platform::gtk {

// ---- HandleTable ----

WindowHandle HandleTable::add(GtkWidget* widget, WindowHandle parent, Kind kind, Text className) {
  const WindowHandle handle = next_++;
  entries_[handle] = Entry{widget, parent, kind, std::move(className)};
  if (widget != nullptr) byWidget_[widget] = handle;
  return handle;
}

void HandleTable::remove(WindowHandle handle) {
  const auto it = entries_.find(handle);
  if (it == entries_.end()) return;
  if (it->second.widget != nullptr) byWidget_.erase(it->second.widget);
  entries_.erase(it);
}

const HandleTable::Entry* HandleTable::find(WindowHandle handle) const {
  const auto it = entries_.find(handle);
  return it == entries_.end() ? nullptr : &it->second;
}

WindowHandle HandleTable::owning(GtkWidget* widget) const {
  for (GtkWidget* w = widget; w != nullptr; w = gtk_widget_get_parent(w)) {
    const auto it = byWidget_.find(w);
    if (it != byWidget_.end()) return it->second;
  }
  return 0;
}

WindowHandle HandleTable::formWithClass(const Text& className) const {
  for (const auto& [handle, entry] : entries_)
    if (entry.kind == Kind::Form && entry.className == className) return handle;
  return 0;
}

WindowHandle HandleTable::formOf(GtkWindow* window) const {
  const auto it = byWidget_.find(GTK_WIDGET(window));
  return it == byWidget_.end() ? 0 : it->second;
}

// ---- Timers ----

namespace {

// A GLib timeout. Interval 0 never fires, as with a Windows timer.
class GtkTimer final : public Timer {
 public:
  explicit GtkTimer(GtkApp& app) : app_(app) {}
  ~GtkTimer() override {
    *alive_ = false;
    stop();
  }
  void setInterval(std::uint32_t milliseconds) override {
    app_.expectMainThread("Timer::setInterval");
    interval_ = milliseconds;
    restart();
  }
  std::uint32_t interval() const override { return interval_; }
  // Enabling a running timer keeps its period, as on Windows: only a change
  // starts or stops it.
  void setEnabled(bool enabled) override {
    app_.expectMainThread("Timer::setEnabled");
    if (enabled == enabled_) return;
    enabled_ = enabled;
    restart();
  }
  bool enabled() const override { return enabled_; }
  void setOnTimer(std::function<void()> handler) override { handler_ = std::move(handler); }

 private:
  void stop() {
    if (source_ != 0) g_source_remove(source_);
    source_ = 0;
  }
  void restart() {
    stop();
    if (enabled_ && interval_ > 0) source_ = g_timeout_add(interval_, &GtkTimer::fire, this);
  }
  static gboolean fire(gpointer data) {
    auto* self = static_cast<GtkTimer*>(data);
    const std::shared_ptr<bool> alive = self->alive_;
    const guint me = self->source_;
    std::function<void()> handler = self->handler_;
    if (handler) self->app_.guarded(handler);
    // The handler may have destroyed or restarted this timer.
    if (!*alive || self->source_ != me) return G_SOURCE_REMOVE;
    return G_SOURCE_CONTINUE;
  }

  GtkApp& app_;
  std::uint32_t interval_ = 1000;
  bool enabled_ = true;
  guint source_ = 0;
  std::function<void()> handler_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Win32 virtual-key code of a GDK key; 0 for keys the core never asks about.
std::uint32_t virtualKeyOf(guint keyval) {
  if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F24) return 0x70 + (keyval - GDK_KEY_F1);
  if (keyval >= GDK_KEY_a && keyval <= GDK_KEY_z) return 'A' + (keyval - GDK_KEY_a);
  if (keyval >= GDK_KEY_A && keyval <= GDK_KEY_Z) return 'A' + (keyval - GDK_KEY_A);
  if (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9) return '0' + (keyval - GDK_KEY_0);
  switch (keyval) {
    case GDK_KEY_BackSpace:
      return 0x08;
    case GDK_KEY_Tab:
      return 0x09;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
      return 0x0D;
    case GDK_KEY_Escape:
      return 0x1B;
    case GDK_KEY_Left:
      return 0x25;
    case GDK_KEY_Up:
      return 0x26;
    case GDK_KEY_Right:
      return 0x27;
    case GDK_KEY_Down:
      return 0x28;
    case GDK_KEY_Delete:
      return 0x2E;
    default:
      return 0;
  }
}

std::intptr_t makeLParam(int x, int y) {
  return static_cast<std::intptr_t>((static_cast<std::uint32_t>(y & 0xFFFF) << 16) |
                                    static_cast<std::uint32_t>(x & 0xFFFF));
}

}  // namespace

// ---- GtkApp ----

GtkApp::GtkApp() : loop_(g_main_loop_new(nullptr, FALSE)) {
  handle_ = handles_.add(nullptr, 0, HandleTable::Kind::Application);
  hotKeys_ =
      std::make_unique<X11HotKeys>([this](int id, std::uint32_t modifiers, std::uint32_t vk) {
        Message message{handle_,
                        msg::HotKey,
                        static_cast<std::uintptr_t>(id),
                        static_cast<std::intptr_t>((vk << 16) | modifiers),
                        {}};
        // Nothing dispatches WM_HOTKEY further: the filter is its handler.
        retrieve(message);
      });
}

GtkApp::~GtkApp() {
  hotKeys_.reset();
  {
    std::lock_guard lock(postedMutex_);
    if (postedSource_ != 0) g_source_remove(postedSource_);
    postedSource_ = 0;
  }
  g_main_loop_unref(loop_);
}

void GtkApp::run() {
  if (terminated_) return;
  if (showMainForm_ && mainForm_ != nullptr) guarded([this] { mainForm_->show(); });
  if (!terminated_) g_main_loop_run(loop_);
}

void GtkApp::terminate() {
  terminated_ = true;
  // A modal dialog runs a loop of its own: it is answered as its escape
  // button would be, so that the end is never held up by a question.
  for (GtkDialog* dialog : std::vector<GtkDialog*>(modals_.rbegin(), modals_.rend()))
    gtk_dialog_response(dialog, GTK_RESPONSE_DELETE_EVENT);
  for (GMainLoop* modal : std::vector<GMainLoop*>(modalLoops_.rbegin(), modalLoops_.rend()))
    g_main_loop_quit(modal);
  if (g_main_loop_is_running(loop_)) g_main_loop_quit(loop_);
}

void GtkApp::runModal(GtkWidget* window) {
  if (terminated_ || !gtk_widget_get_visible(window)) return;
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  const gulong hidden =
      g_signal_connect_swapped(window, "hide", G_CALLBACK(g_main_loop_quit), loop);
  modalLoops_.push_back(loop);
  g_main_loop_run(loop);
  std::erase(modalLoops_, loop);
  g_signal_handler_disconnect(window, hidden);
  g_main_loop_unref(loop);
}

void GtkApp::post(std::function<void()> call) {
  std::lock_guard lock(postedMutex_);
  posted_.push_back(std::move(call));
  if (postedSource_ == 0) postedSource_ = g_idle_add(&GtkApp::drainPosted, this);
}

gboolean GtkApp::drainPosted(gpointer data) {
  auto* self = static_cast<GtkApp*>(data);
  std::deque<std::function<void()>> calls;
  {
    std::lock_guard lock(self->postedMutex_);
    calls.swap(self->posted_);
    self->postedSource_ = 0;
  }
  for (auto& call : calls) self->guarded(call);
  return G_SOURCE_REMOVE;
}

std::unique_ptr<Timer> GtkApp::createTimer() {
  expectMainThread("Application::createTimer");
  return std::make_unique<GtkTimer>(*this);
}

void GtkApp::guarded(const std::function<void()>& call) { runGuarded(call, exceptionHandler_); }

HookHandle GtkApp::installGetMessageHook(GetMessageHook hook) {
  const HookHandle handle = nextHook_++;
  hooks_.emplace_back(handle, std::make_shared<GetMessageHook>(std::move(hook)));
  return handle;
}

bool GtkApp::removeGetMessageHook(HookHandle hook) {
  for (auto it = hooks_.begin(); it != hooks_.end(); ++it) {
    if (it->first == hook) {
      hooks_.erase(it);
      return true;
    }
  }
  return false;
}

std::intptr_t GtkApp::callHookAt(std::size_t index, int code, std::uintptr_t wParam,
                                 Message* message) {
  const HookPtr hook = hooks_[index].second;  // a hook may remove itself
  return (*hook)(code, wParam, message);
}

std::intptr_t GtkApp::callNextHook(HookHandle hook, int code, std::uintptr_t wParam,
                                   Message* message) {
  // The chain runs from the last installed hook to the first.
  for (std::size_t i = hooks_.size(); i-- > 0;) {
    if (hooks_[i].first != hook) continue;
    if (i == 0) return 0;
    return callHookAt(i - 1, code, wParam, message);
  }
  return 0;
}

bool GtkApp::retrieve(Message& message) {
  constexpr int kHcAction = 0;
  constexpr std::uintptr_t kPmRemove = 1;
  if (!hooks_.empty())
    guarded([&] { callHookAt(hooks_.size() - 1, kHcAction, kPmRemove, &message); });
  if (message.message == msg::Null) return false;
  bool handled = false;
  browserTook_ = false;
  // While a question is up its own loop retrieves the messages, as on
  // Windows: the hooks see them, the application's filter does not.
  if (filter_ && modals_.empty()) guarded([&] { filter_(message, handled); });
  return !handled || browserTook_;
}

void GtkApp::watchEvents(GtkWidget* widget, bool keys) {
  gtk_widget_add_events(widget, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
  for (const char* signal : {"button-press-event", "button-release-event"})
    g_signal_connect(widget, signal, G_CALLBACK(&GtkApp::onEvent), this);
  if (!keys) return;
  gtk_widget_add_events(widget, GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK);
  for (const char* signal : {"key-press-event", "key-release-event"})
    g_signal_connect(widget, signal, G_CALLBACK(&GtkApp::onEvent), this);
}

// The message a GDK event stands for, aimed at the registered widget that
// owns the event's window (or the focus, for keys); the event goes on to GTK
// only when the message may be dispatched.
gboolean GtkApp::onEvent(GtkWidget* widget, GdkEvent* event, gpointer data) {
  auto* self = static_cast<GtkApp*>(data);
  // A button event bubbling from a browser to its window was seen there
  // already: it is known by its address and time.
  GtkWidget* toplevel = gtk_widget_get_toplevel(widget);
  const guint32 time = gdk_event_get_time(event);
  if (widget == toplevel && g_object_get_data(G_OBJECT(widget), "launcher-seen") == event &&
      GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(widget), "launcher-seen-time")) == time)
    return FALSE;
  g_object_set_data(G_OBJECT(toplevel), "launcher-seen", event);
  g_object_set_data(G_OBJECT(toplevel), "launcher-seen-time", GUINT_TO_POINTER(time));
  // A key the page left alone comes back from the web view as a copy of the
  // event the window saw already (its own address, the same time and key):
  // it was the application's message once; GTK goes on with it.
  if (event->type == GDK_KEY_PRESS || event->type == GDK_KEY_RELEASE) {
    const KeySeen key{toplevel, event->type, time, event->key.hardware_keycode, event->key.keyval};
    if (key == self->lastKey_) return FALSE;
    self->lastKey_ = key;
  }

  Message message;
  GtkWidget* target = widget;
  switch (event->type) {
    case GDK_BUTTON_PRESS:
    case GDK_2BUTTON_PRESS:
    case GDK_BUTTON_RELEASE: {
      const GdkEventButton& b = event->button;
      const bool press = event->type != GDK_BUTTON_RELEASE;
      if (b.button == 1)
        message.message = event->type == GDK_2BUTTON_PRESS ? msg::LButtonDblClk
                          : press                          ? msg::LButtonDown
                                                           : msg::LButtonUp;
      else if (b.button == 3)
        message.message = press ? msg::RButtonDown : msg::RButtonUp;
      else
        return FALSE;
      gpointer owner = nullptr;
      gdk_window_get_user_data(b.window, &owner);
      if (owner != nullptr) target = GTK_WIDGET(owner);
      message.pt = Point{static_cast<int>(b.x_root), static_cast<int>(b.y_root)};
      break;
    }
    case GDK_KEY_PRESS:
    case GDK_KEY_RELEASE: {
      const std::uint32_t vk = virtualKeyOf(event->key.keyval);
      if (vk == 0) return FALSE;
      message.message = event->type == GDK_KEY_PRESS ? msg::KeyDown : msg::KeyUp;
      message.wParam = vk;
      if (GTK_IS_WINDOW(widget)) {
        GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(widget));
        if (focus != nullptr) target = focus;
      }
      break;
    }
    default:
      return FALSE;
  }
  message.window = self->handles_.owning(target);
  if (const auto* entry = self->handles_.find(message.window);
      entry != nullptr && entry->widget != nullptr && event->type != GDK_KEY_PRESS &&
      event->type != GDK_KEY_RELEASE) {
    // Client coordinates of the target control.
    GdkWindow* top = gtk_widget_get_window(gtk_widget_get_toplevel(entry->widget));
    int ox = 0;
    int oy = 0;
    if (top != nullptr) gdk_window_get_origin(top, &ox, &oy);
    int cx = 0;
    int cy = 0;
    gtk_widget_translate_coordinates(entry->widget, gtk_widget_get_toplevel(entry->widget), 0, 0,
                                     &cx, &cy);
    message.lParam = makeLParam(message.pt.x - ox - cx, message.pt.y - oy - cy);
  }
  return self->retrieve(message) ? FALSE : TRUE;
}

// Atom names compare without ASCII case, as on Windows. A running system
// holds many atoms already, so the first one here is not the bottom of the
// range: an atom minus 0xC000 is never 0, which callers read as "none".
std::uint16_t GtkApp::globalAddAtom(const Text& name) {
  constexpr std::uint16_t kFirstAtom = 0xC100;
  Text key = name;
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  const auto it = atoms_.find(key);
  if (it != atoms_.end()) return it->second;
  const auto atom = static_cast<std::uint16_t>(kFirstAtom + atoms_.size());
  atoms_[key] = atom;
  return atom;
}

bool GtkApp::registerHotKey(WindowHandle /*window*/, int id, std::uint32_t modifiers,
                            std::uint32_t virtualKey) {
  return hotKeys_->add(id, modifiers, virtualKey);
}

bool GtkApp::unregisterHotKey(WindowHandle /*window*/, int id) { return hotKeys_->remove(id); }

void GtkApp::setMainForm(Form& form) {
  mainForm_ = &form;
  applyTaskbarHint();
}

void GtkApp::setMainFormOnTaskbar(bool onTaskbar) {
  mainFormOnTaskbar_ = onTaskbar;
  applyTaskbarHint();
}

void GtkApp::applyTaskbarHint() {
  if (mainForm_ == nullptr) return;
  const auto* entry = handles_.find(mainForm_->handle());
  if (entry == nullptr || entry->widget == nullptr || !GTK_IS_WINDOW(entry->widget)) return;
  GtkWindow* window = GTK_WINDOW(entry->widget);
  const GtkForm* form = GtkForm::ofWindow(window);
  // A form kept off the window list by its style stays off as main form.
  const bool skip = !mainFormOnTaskbar_ || (form != nullptr && form->offWindowList());
  gtk_window_set_skip_taskbar_hint(window, skip);
  gtk_window_set_skip_pager_hint(window, skip);
}

// GLib takes the application's name once (a second call only warns): the
// first title is the name the desktop knows the program by. The forms
// without a caption of their own carry every title.
void GtkApp::setTitle(const Text& title) {
  title_ = title;
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item != nullptr; item = item->next)
    if (GtkForm* form = GtkForm::ofWindow(GTK_WINDOW(item->data))) form->applyTitle();
  g_list_free(windows);
  if (nameSet_ || title.empty()) return;
  nameSet_ = true;
  g_set_application_name(title.c_str());
}

// Every visible form of the launcher goes down, and is remembered, so that
// restore brings back exactly these and no window hidden meanwhile.
void GtkApp::minimize() {
  GList* windows = gtk_window_list_toplevels();
  for (GList* l = windows; l != nullptr; l = l->next) {
    const WindowHandle form = handles_.formOf(GTK_WINDOW(l->data));
    if (form == 0 || !gtk_widget_get_visible(GTK_WIDGET(l->data))) continue;
    gtk_window_iconify(GTK_WINDOW(l->data));
    if (std::find(minimized_.begin(), minimized_.end(), form) == minimized_.end())
      minimized_.push_back(form);
  }
  g_list_free(windows);
}

void GtkApp::restore() {
  for (const WindowHandle form : std::exchange(minimized_, {})) {
    const auto* entry = handles_.find(form);
    if (entry == nullptr || entry->widget == nullptr || !gtk_widget_get_visible(entry->widget))
      continue;
    // A window shown again after it was minimised and hidden may still be on
    // its way to the screen, mapped iconic, and a window manager keeps it so:
    // when it turns up iconic, the form restores it (GtkForm::onWindowState).
    g_object_set_data(G_OBJECT(entry->widget), kRestorePending, GINT_TO_POINTER(1));
    gtk_window_deiconify(GTK_WINDOW(entry->widget));
  }
}

MessageBoxResult GtkApp::messageBox(const Text& text, const Text& caption,
                                    MessageBoxButtons buttons, MessageBoxIcon icon,
                                    WindowHandle owner, const MessageBoxOptions& options) {
  GtkWindow* parent = nullptr;
  if (const auto* entry = handles_.find(owner != 0 ? owner : foregroundWindow());
      entry != nullptr && entry->widget != nullptr && GTK_IS_WINDOW(entry->widget))
    parent = GTK_WINDOW(entry->widget);
  const GtkMessageType type = icon == MessageBoxIcon::Information ? GTK_MESSAGE_INFO
                              : icon == MessageBoxIcon::Question  ? GTK_MESSAGE_QUESTION
                              : icon == MessageBoxIcon::Warning   ? GTK_MESSAGE_WARNING
                              : icon == MessageBoxIcon::Error     ? GTK_MESSAGE_ERROR
                                                                  : GTK_MESSAGE_OTHER;
  const GtkButtonsType set = buttons == MessageBoxButtons::OkCancel ? GTK_BUTTONS_OK_CANCEL
                             : buttons == MessageBoxButtons::YesNo  ? GTK_BUTTONS_YES_NO
                                                                    : GTK_BUTTONS_OK;
  int response = GTK_RESPONSE_DELETE_EVENT;  // a question asked while ending is not shown
  if (!terminated_) {
    GtkWidget* dialog =
        gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, type, set, "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), caption.c_str());
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    // The default button answers Enter; the second is the escape answer.
    const int second = buttons == MessageBoxButtons::YesNo ? GTK_RESPONSE_NO : GTK_RESPONSE_CANCEL;
    const int first = buttons == MessageBoxButtons::YesNo ? GTK_RESPONSE_YES : GTK_RESPONSE_OK;
    const int chosen =
        options.defaultButton == 2 && buttons != MessageBoxButtons::Ok ? second : first;
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), chosen);
    if (GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), chosen))
      gtk_widget_grab_focus(button);
    modals_.push_back(GTK_DIALOG(dialog));
    response = gtk_dialog_run(GTK_DIALOG(dialog));
    std::erase(modals_, GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
  }
  switch (response) {
    case GTK_RESPONSE_OK:
      return MessageBoxResult::Ok;
    case GTK_RESPONSE_YES:
      return MessageBoxResult::Yes;
    case GTK_RESPONSE_NO:
      return MessageBoxResult::No;
    default:
      // Closing the box answers as its escape button would.
      if (buttons == MessageBoxButtons::YesNo) return MessageBoxResult::No;
      return buttons == MessageBoxButtons::Ok ? MessageBoxResult::Ok : MessageBoxResult::Cancel;
  }
}

std::uint32_t GtkApp::tickCount() const {
  return static_cast<std::uint32_t>(g_get_monotonic_time() / 1000);
}

WindowHandle GtkApp::findWindowByClass(const Text& className) const {
  if (const WindowHandle own = handles_.formWithClass(className); own != 0) return own;
  return findX11WindowByClass(className);
}

WindowHandle GtkApp::parentWindow(WindowHandle window) const {
  const auto* entry = handles_.find(window);
  return entry == nullptr ? 0 : entry->parent;
}

WindowHandle GtkApp::foregroundWindow() const {
  WindowHandle found = 0;
  GList* windows = gtk_window_list_toplevels();
  for (GList* l = windows; l != nullptr && found == 0; l = l->next)
    if (gtk_window_is_active(GTK_WINDOW(l->data))) found = handles_.formOf(GTK_WINDOW(l->data));
  g_list_free(windows);
  return found;
}

}  // namespace platform::gtk
