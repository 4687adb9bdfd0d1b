// How WebKitGTK's signals become the browser events the core knows (the
// events of the Windows browser control), in one place.
//
// WebKit signal                                 browser event / answer
// ---------------------------------------------  -------------------------------------------------
// decide-policy NAVIGATION_ACTION               BeforeNavigate2(url, target frame name); cancel
//                                               ignores the decision. Sub-frame navigations come
//                                               here too. [~] WebKit does not say here which
//                                               frame navigates: topLevel stays true.
// decide-policy NEW_WINDOW_ACTION (target=_blank)  NewWindow2 (no address), then NewWindow3 (url)
// create (a page's window.open)                    unless NewWindow2 cancelled; no WebKit window is
//                                               ever made. [~] A new window neither cancels is
//                                               handed to the desktop's browser when it is an
//                                               http or https address (the Windows control
//                                               would open its own browser window); a blank
//                                               window a page means to fill by script is not
//                                               made (window.open gives the page null).
// decide-policy RESPONSE, status 400 or above   NavigateError(url, "", HTTP status), topLevel for
//   of a frame's document                       the page's own document, false for a frame's;
//                                               cancel stops that load. WebKit does not count an
//                                               error status as a failed load, so this is where
//                                               it is seen. [~] A frame's name is not known.
// load-failed (refused, unknown host, timeout)  NavigateError(url, "", INET_E_* code); TRUE keeps
//                                               WebKit's own error page away. Cancelled loads and
//                                               loads a policy decision replaced are not errors;
//                                               no load that failed completes its document.
//                                               [~] The page's own load only: WebKit reports no
//                                               network failure of a frame's.
// load-changed STARTED                          DownloadBegin; ReadyState Loading; the host UI
//                                               flags are applied for the coming document
// load-changed COMMITTED                        ReadyState Interactive
// the page's own document has arrived          DownloadComplete, as the Windows control raises
//   (its main resource's finished)              it for the document's own download: a page whose
//                                               pictures trickle counts downloads meanwhile
// load-changed FINISHED                         DownloadComplete again (everything has arrived),
//                                               then DocumentComplete(url, top level) unless the
//                                               load failed; ReadyState Complete. [~] One begin
//                                               and two completes per main-frame load: the
//                                               Windows control may raise more.
// a frame's load event (a script of the         DocumentComplete(frame's address, not top level),
//   launcher's own script world in every frame) before the page's own
// mouse-target-changed                          StatusTextChange(link address, or "" off a link).
//                                               [~] The Windows control also reports its own
//                                               progress texts while loading; WebKit has none.
// context-menu                                  host's browserShowsContextMenu(): false = no menu
// host flag SCROLL_NO (0x8)                     a user style sheet hiding the scroll bars
// host flags NO3DBORDER, FLAT_SCROLLBAR         nothing to do: WebKit draws no 3-D border and has
//                                               one kind of scroll bar
// Silent                                        nothing to do: WebKit shows no script-error boxes
#include <gio/gio.h>

#include <utility>

#include "platform/gtk/gtk_browser.h"

namespace platform::gtk {
namespace {

constexpr std::uint32_t kHostFlagScrollNo = 0x8;  // DOCHOSTUIFLAG_SCROLL_NO
constexpr const char* kHideScrollBars = "::-webkit-scrollbar{display:none}";

// The launcher's own script world: pages cannot see or call what lives there.
constexpr const char* kScriptWorld = "launcher";
constexpr const char* kFrameLoadedChannel = "launcherFrameLoaded";
// In every frame but the page itself: its address once it has loaded.
constexpr const char* kFrameLoadedScript =
    "if (window.top !== window) window.addEventListener('load', function () {"
    "  window.webkit.messageHandlers.launcherFrameLoaded.postMessage(String(location.href));"
    "});";

// Windows' status codes of failed transfers.
constexpr std::int32_t kInetResourceNotFound = static_cast<std::int32_t>(0x800C0005);
constexpr std::int32_t kInetDownloadFailure = static_cast<std::int32_t>(0x800C0008);
constexpr std::int32_t kInetConnectionTimeout = static_cast<std::int32_t>(0x800C000B);

std::int32_t statusOfFailure(const GError* error) {
  if (error->domain == G_IO_ERROR) {
    if (error->code == G_IO_ERROR_TIMED_OUT) return kInetConnectionTimeout;
    if (error->code == G_IO_ERROR_HOST_NOT_FOUND) return kInetResourceNotFound;
  }
  if (error->domain == G_RESOLVER_ERROR) return kInetResourceNotFound;
  return kInetDownloadFailure;
}

Text uriOf(WebKitURIRequest* request) {
  const char* uri = request == nullptr ? nullptr : webkit_uri_request_get_uri(request);
  return uri == nullptr ? Text{} : Text{uri};
}

}  // namespace

void GtkBrowser::connectWebKitSignals() {
  g_signal_connect(view_, "decide-policy", G_CALLBACK(&GtkBrowser::onDecidePolicy), this);
  g_signal_connect(view_, "create", G_CALLBACK(&GtkBrowser::onCreate), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(&GtkBrowser::onLoadChanged), this);
  g_signal_connect(view_, "load-failed", G_CALLBACK(&GtkBrowser::onLoadFailed), this);
  g_signal_connect(view_, "mouse-target-changed", G_CALLBACK(&GtkBrowser::onMouseTargetChanged),
                   this);
  g_signal_connect(view_, "context-menu", G_CALLBACK(&GtkBrowser::onContextMenu), this);
  g_signal_connect(view_, "resource-load-started", G_CALLBACK(&GtkBrowser::onResourceLoadStarted),
                   this);

  webkit_user_content_manager_register_script_message_handler_in_world(
      content_, kFrameLoadedChannel, kScriptWorld);
  g_signal_connect(content_, "script-message-received::launcherFrameLoaded",
                   G_CALLBACK(&GtkBrowser::onFrameLoaded), this);
  WebKitUserScript* script = webkit_user_script_new_for_world(
      kFrameLoadedScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kScriptWorld, nullptr, nullptr);
  webkit_user_content_manager_add_script(content_, script);
  webkit_user_script_unref(script);
}

// The host's flags are asked for at each document, as the Windows control
// asks for its host information.
void GtkBrowser::applyHostFlags() {
  const bool hide = host_ != nullptr && (host_->hostInfoFlags() & kHostFlagScrollNo) != 0;
  if (hide == scrollBarsHidden_) return;
  scrollBarsHidden_ = hide;
  webkit_user_content_manager_remove_all_style_sheets(content_);
  if (!hide) return;
  WebKitUserStyleSheet* sheet =
      webkit_user_style_sheet_new(kHideScrollBars, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                  WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
  webkit_user_content_manager_add_style_sheet(content_, sheet);
  webkit_user_style_sheet_unref(sheet);
}

bool GtkBrowser::raiseNewWindow(const Text& url) {
  NewWindowRequest second;
  if (events_.onNewWindow2) app_.guarded([&] { events_.onNewWindow2(second); });
  if (second.cancel) return true;
  NewWindowRequest third;
  third.url = url;
  third.referrer = locationUrl();
  if (events_.onNewWindow3) app_.guarded([&] { events_.onNewWindow3(third); });
  if (third.cancel) return true;
  group_.openNewWindow(url);
  return false;
}

void BrowserGroup::openNewWindow(const Text& url) const {
  if (opener_) {
    opener_(url);
    return;
  }
  // Only a web address goes to the desktop's browser.
  if (g_str_has_prefix(url.c_str(), "http://") || g_str_has_prefix(url.c_str(), "https://"))
    g_app_info_launch_default_for_uri(url.c_str(), nullptr, nullptr);
}

gboolean GtkBrowser::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                    WebKitPolicyDecisionType type, gpointer data) {
  auto* self = static_cast<GtkBrowser*>(data);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      NavigationRequest request;
      request.url = uriOf(webkit_navigation_action_get_request(action));
      const char* frame = webkit_navigation_action_get_frame_name(action);
      if (frame != nullptr) request.targetFrame = frame;
      if (self->events_.onBeforeNavigate2)
        self->app_.guarded([&] { self->events_.onBeforeNavigate2(request); });
      if (!request.cancel) return FALSE;
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const Text url = uriOf(webkit_navigation_action_get_request(action));
      webkit_policy_decision_ignore(decision);
      self->raiseNewWindow(url);
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      // Only documents (the page's and its frames') come here, never the
      // pictures and scripts a document loads.
      auto* response_decision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      WebKitURIResponse* response = webkit_response_policy_decision_get_response(response_decision);
      const guint status = webkit_uri_response_get_status_code(response);
      if (status < 400) return FALSE;
      NavigationError error;
      error.url = uriOf(webkit_response_policy_decision_get_request(response_decision));
      error.status = static_cast<std::int32_t>(status);
      error.topLevel =
          webkit_response_policy_decision_is_main_frame_main_resource(response_decision) != FALSE;
      if (self->events_.onNavigateError)
        self->app_.guarded([&] { self->events_.onNavigateError(error); });
      if (!error.cancel) return FALSE;
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

GtkWidget* GtkBrowser::onCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  auto* self = static_cast<GtkBrowser*>(data);
  self->raiseNewWindow(uriOf(webkit_navigation_action_get_request(action)));
  return nullptr;
}

void GtkBrowser::onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<GtkBrowser*>(data);
  switch (event) {
    case WEBKIT_LOAD_STARTED:
      self->forgetMainResource();
      self->loadFailed_ = false;
      self->readyState_ = ReadyState::Loading;
      self->applyHostFlags();
      if (self->events_.onDownloadBegin) self->app_.guarded(self->events_.onDownloadBegin);
      break;
    case WEBKIT_LOAD_COMMITTED:
      self->readyState_ = ReadyState::Interactive;
      break;
    case WEBKIT_LOAD_FINISHED: {
      self->readyState_ = ReadyState::Complete;
      // The document's own address: the view's may already be that of a
      // navigation asked for meanwhile.
      WebKitWebResource* resource = webkit_web_view_get_main_resource(view);
      const char* uri = resource != nullptr ? webkit_web_resource_get_uri(resource)
                                            : webkit_web_view_get_uri(view);
      const Text url = uri == nullptr ? Text{} : Text{uri};
      const BrowserEvents events = self->events_;  // a handler may replace them
      GtkApp& app = self->app_;
      const bool failed = self->loadFailed_;
      self->forgetMainResource();
      if (events.onDownloadComplete) app.guarded(events.onDownloadComplete);
      if (!failed && events.onDocumentComplete)
        app.guarded([&] { events.onDocumentComplete(url, true); });
      break;
    }
    default:
      break;
  }
}

gboolean GtkBrowser::onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error,
                                  gpointer data) {
  auto* self = static_cast<GtkBrowser*>(data);
  // Whatever ended the load, its document never completes (the view's
  // address may already be the next load's).
  self->loadFailed_ = true;
  if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
      g_error_matches(error, WEBKIT_POLICY_ERROR,
                      WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE))
    return TRUE;
  NavigationError failure;
  failure.url = uri == nullptr ? Text{} : Text{uri};
  failure.status = statusOfFailure(error);
  if (self->events_.onNavigateError)
    self->app_.guarded([&] { self->events_.onNavigateError(failure); });
  return TRUE;
}

// The page's own document is the main resource of the load: once it has
// arrived whole, its download is complete, whatever the page still loads.
void GtkBrowser::onResourceLoadStarted(WebKitWebView* view, WebKitWebResource* resource,
                                       WebKitURIRequest*, gpointer data) {
  auto* self = static_cast<GtkBrowser*>(data);
  if (resource != webkit_web_view_get_main_resource(view) || resource == self->mainResource_)
    return;
  self->forgetMainResource();
  self->mainResource_ = WEBKIT_WEB_RESOURCE(g_object_ref(resource));
  g_signal_connect(resource, "finished", G_CALLBACK(&GtkBrowser::onMainResourceFinished), self);
}

void GtkBrowser::onMainResourceFinished(WebKitWebResource* resource, gpointer data) {
  auto* self = static_cast<GtkBrowser*>(data);
  if (resource != self->mainResource_) return;
  self->forgetMainResource();
  const BrowserEvents events = self->events_;  // a handler may replace them
  if (events.onDownloadComplete) self->app_.guarded(events.onDownloadComplete);
}

void GtkBrowser::forgetMainResource() {
  if (mainResource_ == nullptr) return;
  g_signal_handlers_disconnect_by_data(mainResource_, this);
  g_object_unref(std::exchange(mainResource_, nullptr));
}

void GtkBrowser::onFrameLoaded(WebKitUserContentManager*, WebKitJavascriptResult* result,
                               gpointer data) {
  auto* self = static_cast<GtkBrowser*>(data);
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (value == nullptr || !jsc_value_is_string(value)) return;
  gchar* text = jsc_value_to_string(value);
  const Text url = text == nullptr ? Text{} : Text{text};
  g_free(text);
  if (self->events_.onDocumentComplete)
    self->app_.guarded([&] { self->events_.onDocumentComplete(url, false); });
}

void GtkBrowser::onMouseTargetChanged(WebKitWebView*, WebKitHitTestResult* hit, guint,
                                      gpointer data) {
  auto* self = static_cast<GtkBrowser*>(data);
  const char* link =
      webkit_hit_test_result_context_is_link(hit) ? webkit_hit_test_result_get_link_uri(hit) : "";
  const Text text = link == nullptr ? Text{} : Text{link};
  if (text == self->statusText_) return;
  self->statusText_ = text;
  if (self->events_.onStatusTextChange)
    self->app_.guarded([&] { self->events_.onStatusTextChange(text); });
}

gboolean GtkBrowser::onContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                   WebKitHitTestResult*, gpointer data) {
  auto* self = static_cast<GtkBrowser*>(data);
  return self->host_ != nullptr && !self->host_->browserShowsContextMenu();
}

}  // namespace platform::gtk
