// The Linux desktop back end: GTK 3 + WebKitGTK (webkit2gtk-4.1), X11 where
// GTK has no call, the POSIX system services and libcurl.
//
// Implemented as on Windows:
//  [x] message loop (GLib main loop), posted calls from any thread, timers (GLib timeouts)
//  [x] get-message hooks and the application message filter, fed with messages synthesised
//      from GDK events: WM_LBUTTONDOWN/UP/DBLCLK and WM_RBUTTONDOWN/UP (lParam in the target's
//      client coordinates), WM_KEYDOWN/UP for the keys the core knows (F1-F24, letters, digits,
//      arrows, enter, escape, backspace, tab, delete); a hook's null message or a handled one
//      stops the GDK event
//  [x] global hot keys: XGrabKey on the root window, delivered as WM_HOTKEY
//  [x] global atoms, modal message boxes (GtkMessageDialog), the tick counter
//  [x] forms: borderless, dialog, resizable, tool window, minimum size, z-order, window state,
//      move/resize by the mouse from WM_NCHITTEST answers, WM_CLASS = the form's class name
//      (findWindowByClass also finds other processes' windows through it)
//  [x] layered picture with per-pixel alpha (ARGB visual when a compositor runs)
//  [x] controls: label, image button with three faces (GdkPixbuf: PNG, BMP), progress bar,
//      edit, check box, button, memo, still or animated image, popup menu
//  [x] the program's icon (MAINICON) on every window and the tray icon
//  [x] embedded browser: WebKitWebView; event mapping in webkit_events.cpp; the launcher's
//      views share one web process
//  [x] the views' languages (navigator.language, Accept-Language) from the player's locale,
//      Simplified Chinese (zh-CN) under the C or POSIX locale (page_languages.h)
// Instead of Windows' own:
//  [~] Flash content: no Linux browser has a Flash plug-in; Ruffle, placed beside the
//      launcher (bin/ruffle/) or installed in share/<program>/ruffle/, is loaded into every frame
//      of every view by a script of the launcher's own and serves its files from the kestro-ruffle:
//      scheme (ruffle_pages.h). Without its files the pages get no Flash player.
// Mapped differently:
//  [~] no compositor: the layered picture and a see-through form colour become 1-bit X shapes
//      (edges are hard, semi-transparent pixels come out dark)
//  [~] the browser's dialog-message hand-off: a message aimed at the browser is taken by it and
//      GTK delivers the event to the view itself; the accelerator step has nothing to do, as
//      WebKit handles its own keys
//  [~] tray icon: GtkStatusIcon (XEmbed system tray). It is chosen over a StatusNotifierItem
//      (libayatana-appindicator) because the launcher needs the icon's double-click, which
//      that protocol does not deliver, and because it needs no D-Bus watcher. XEmbed trays run
//      on Xfce, MATE, Cinnamon, LXDE/LXQt and KDE Plasma (through its XEmbed proxy) and under
//      stand-alone tray programs (stalonetray, trayer); GNOME shows it only with a tray
//      extension. Without a tray F9 and the game window's menu reach every command.
//  [~] modal forms: a nested main loop over a modal, transient, keep-above window
//  [~] URL cache: the sites in WebKit's website data manager (cached pages and stored data),
//      listed and removed synchronously through a nested main loop
//  [~] a move by the mouse (WM_SYSCOMMAND 0xF012 on Windows) starts when the mouse moves with
//      the button down, so a click or double-click alone moves nothing
//  [~] keep-above (topmost) and activation need a window manager; without one they only raise
//  [~] maximise: a window manager's, when one runs; without one the back end sizes the window
//      to the maximised bounds itself and restores the normal bounds afterwards
//  [~] WM_GETMINMAXINFO: asked (with a platform::MinMaxInfo*) for the maximised bounds when the
//      back end maximises; the minimum size is a geometry hint from the form's style
//  [~] new windows a page asks for (target=_blank, window.open through WebKit's create
//      signal): NewWindow2/NewWindow3; one nobody cancels goes to the desktop's browser only
//      when it is an http or https address
//  [~] WM_SYSCOMMAND SC_MINIMIZE: sent when a window manager minimises a form; a form that
//      answers it as handled is restored at once (GTK cannot refuse the request beforehand)
//  [~] bottom of the z-order: XLowerWindow once (gdk_window_lower), as HWND_BOTTOM is once; a
//      window manager may still raise the window when it is clicked
//  [~] an image's popup menu opens when the right button is released over it
//  [~] one entry in the window list, not one button for the application: layered and tool
//      forms (and an off-taskbar main form) skip the taskbar and the pager; a skinned form
//      without a caption carries the application title, a form with one its caption
// Lacking here:
//  [ ] other WM_SYSCOMMAND requests are never sent: a borderless GTK window has no system
//      menu, and the window manager's own maximise is seen only as a change of the state
#include "platform/gtk/gtk_platform.h"

#include <memory>
#include <stdexcept>

#include "platform/gtk/page_languages.h"
#include "platform/gtk/ruffle_pages.h"
#include "platform/posix/curl_http.h"

namespace platform::gtk {
namespace {

constexpr WebKitWebsiteDataTypes kCacheTypes = static_cast<WebKitWebsiteDataTypes>(
    WEBKIT_WEBSITE_DATA_MEMORY_CACHE | WEBKIT_WEBSITE_DATA_DISK_CACHE |
    WEBKIT_WEBSITE_DATA_OFFLINE_APPLICATION_CACHE | WEBKIT_WEBSITE_DATA_LOCAL_STORAGE |
    WEBKIT_WEBSITE_DATA_INDEXEDDB_DATABASES | WEBKIT_WEBSITE_DATA_SESSION_STORAGE);

// How long the website data manager gets to answer before the cache counts as
// unavailable.
constexpr guint kDataManagerTimeoutMs = 10'000;

WebKitWebsiteDataManager* dataManager() {
  return webkit_web_context_get_website_data_manager(webkit_web_context_get_default());
}

// Waits in a nested main loop (WebKit answers through the main context)
// until done says so or the time-out passes; false on time-out.
bool waitFor(const bool& done) {
  if (done) return true;
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  bool timedOut = false;
  struct Poll {
    const bool* done;
    GMainLoop* loop;
  } poll{&done, loop};
  const guint check = g_timeout_add(
      5,
      +[](gpointer data) -> gboolean {
        auto* p = static_cast<Poll*>(data);
        if (*p->done) g_main_loop_quit(p->loop);
        return G_SOURCE_CONTINUE;
      },
      &poll);
  struct Limit {
    bool* timedOut;
    GMainLoop* loop;
  } limit{&timedOut, loop};
  const guint expire = g_timeout_add(
      kDataManagerTimeoutMs,
      +[](gpointer data) -> gboolean {
        auto* l = static_cast<Limit*>(data);
        *l->timedOut = true;
        g_main_loop_quit(l->loop);
        return G_SOURCE_REMOVE;
      },
      &limit);
  g_main_loop_run(loop);
  g_source_remove(check);
  if (!timedOut) g_source_remove(expire);
  g_main_loop_unref(loop);
  return done;
}

GdkMonitor* primaryMonitor() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return nullptr;
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  return monitor != nullptr ? monitor : gdk_display_get_monitor(display, 0);
}

}  // namespace

GtkSystem::~GtkSystem() { releaseListed(); }

void GtkSystem::releaseListed() {
  for (auto& [name, data] : listed_) webkit_website_data_unref(data);
  listed_.clear();
}

// WebKit keeps the default data manager's files under the user's cache and
// data folders, in a folder named after the program.
std::vector<Text> GtkSystem::browserDataFolders() const {
  const char* program = g_get_prgname();
  if (program == nullptr || *program == '\0') return {};
  const auto under = [program](const char* base, const char* leaf) {
    gchar* path = g_build_filename(base, program, leaf, nullptr);
    Text out = path;
    g_free(path);
    return out;
  };
  return {under(g_get_user_cache_dir(), "WebKitCache"),
          under(g_get_user_cache_dir(), "CacheStorage"),
          under(g_get_user_cache_dir(), "applications"),
          under(g_get_user_data_dir(), "localstorage"), under(g_get_user_data_dir(), "databases")};
}

namespace {

// What an answer of the data manager fills in. The caller and the pending
// callback share it, so that an answer after a time-out still has a place.
struct FetchAnswer {
  FetchAnswer() = default;
  FetchAnswer(const FetchAnswer&) = delete;
  FetchAnswer& operator=(const FetchAnswer&) = delete;
  ~FetchAnswer() {
    g_list_free_full(records, reinterpret_cast<GDestroyNotify>(webkit_website_data_unref));
    if (error != nullptr) g_error_free(error);
  }
  bool done = false;
  GList* records = nullptr;
  GError* error = nullptr;
};

struct RemoveAnswer {
  bool done = false;
  bool ok = false;
};

// The callback's share travels through GLib's user data as a released
// unique_ptr and is taken back in the callback.
template <class T>
gpointer callbackShare(const std::shared_ptr<T>& answer) {
  return std::make_unique<std::shared_ptr<T>>(answer).release();
}
template <class T>
std::shared_ptr<T> takeShare(gpointer data) {
  return *std::unique_ptr<std::shared_ptr<T>>(static_cast<std::shared_ptr<T>*>(data));
}

}  // namespace

std::optional<std::vector<Text>> GtkSystem::urlCacheEntries() {
  const auto answer = std::make_shared<FetchAnswer>();
  webkit_website_data_manager_fetch(
      dataManager(), kCacheTypes, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        const auto f = takeShare<FetchAnswer>(data);
        f->records = webkit_website_data_manager_fetch_finish(WEBKIT_WEBSITE_DATA_MANAGER(source),
                                                              result, &f->error);
        f->done = true;
      },
      callbackShare(answer));
  if (!waitFor(answer->done)) throw std::runtime_error("the website data manager did not answer");
  if (answer->error != nullptr) throw std::runtime_error(answer->error->message);
  releaseListed();
  std::vector<Text> names;
  for (GList* l = answer->records; l != nullptr; l = l->next) {
    auto* data = static_cast<WebKitWebsiteData*>(l->data);
    const char* name = webkit_website_data_get_name(data);
    if (name == nullptr || listed_.contains(name)) continue;
    listed_[name] = webkit_website_data_ref(data);
    names.emplace_back(name);
  }
  return names;
}

bool GtkSystem::deleteUrlCacheEntry(const Text& url) {
  const auto it = listed_.find(url);
  if (it == listed_.end()) return false;
  const auto answer = std::make_shared<RemoveAnswer>();
  GList* one = g_list_append(nullptr, it->second);
  webkit_website_data_manager_remove(
      dataManager(), kCacheTypes, one, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        const auto r = takeShare<RemoveAnswer>(data);
        r->ok = webkit_website_data_manager_remove_finish(WEBKIT_WEBSITE_DATA_MANAGER(source),
                                                          result, nullptr);
        r->done = true;
      },
      callbackShare(answer));
  g_list_free(one);
  const bool answered = waitFor(answer->done);
  webkit_website_data_unref(it->second);
  listed_.erase(it);
  return answered && answer->ok;
}

Size GtkSystem::screenSize() const {
  GdkMonitor* monitor = primaryMonitor();
  if (monitor == nullptr) return PosixSystem::screenSize();
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor, &area);
  return {area.width, area.height};
}

Rect GtkSystem::workArea() const {
  GdkMonitor* monitor = primaryMonitor();
  if (monitor == nullptr) return PosixSystem::workArea();
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  return {area.x, area.y, area.width, area.height};
}

// Every monitor of the display, the primary first, in the root window's
// coordinates, which are the ones windows are placed in.
std::vector<Rect> GtkSystem::monitors() const {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* primary = primaryMonitor();
  if (display == nullptr || primary == nullptr) return PosixSystem::monitors();
  std::vector<Rect> out;
  const auto add = [&out](GdkMonitor* monitor) {
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor, &area);
    out.push_back({area.x, area.y, area.width, area.height});
  };
  add(primary);
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i)
    if (GdkMonitor* monitor = gdk_display_get_monitor(display, i); monitor != primary) add(monitor);
  return out;
}

namespace {

// The program's icon, the MAINICON resource (a PNG), becomes every window's
// icon and the tray's, as a Windows program's icon resource does.
void useProgramIcon(const System& system) {
  const std::optional<Bytes> icon = system.resource("MAINICON");
  if (!icon) return;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  const bool decoded = gdk_pixbuf_loader_write(loader, icon->data(), icon->size(), nullptr);
  if (gdk_pixbuf_loader_close(loader, nullptr) && decoded) {
    if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader))
      gtk_window_set_default_icon(pixbuf);
  }
  g_object_unref(loader);
}

// Where Ruffle's files are: beside the launcher in a build, or in an
// installed tree under the data folder named after the program
// (<prefix>/share/<program>/ruffle for <prefix>/bin/<program>).
std::filesystem::path ruffleFolderOf(const std::filesystem::path& executable) {
  const std::filesystem::path beside = executable.parent_path() / "ruffle";
  std::error_code missing;
  if (std::filesystem::is_directory(beside, missing)) return beside;
  return executable.parent_path().parent_path() / "share" / executable.filename() / "ruffle";
}

// What every view shares before the first is made: the player's languages
// and, when Ruffle is installed in the folder, its scheme and script.
void preparePages(WebKitWebContext* context, BrowserGroup& browsers,
                  const std::filesystem::path& ruffleFolder) {
  std::vector<std::string> languages = pageLanguagesOfLocale();
  std::vector<const gchar*> list;
  for (const std::string& language : languages) list.push_back(language.c_str());
  list.push_back(nullptr);
  webkit_web_context_set_preferred_languages(context, list.data());
  if (const std::optional<RuffleFiles> ruffle = RuffleFiles::load(ruffleFolder))
    browsers.setPageScript(installRuffle(context, *ruffle));
}

}  // namespace

GtkPlatform::GtkPlatform(std::vector<posix::EmbeddedResource> resources,
                         std::optional<std::filesystem::path> ruffleFolder)
    : windows_(app_), system_(std::move(resources)), http_(std::make_unique<posix::CurlHttp>()) {
  useProgramIcon(system_);
  if (!ruffleFolder) ruffleFolder = ruffleFolderOf(system_.executablePath());
  preparePages(webkit_web_context_get_default(), windows_.browsers(), *ruffleFolder);
}

GtkPlatform::~GtkPlatform() = default;

}  // namespace platform::gtk
