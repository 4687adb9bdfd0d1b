#include "platform/gtk/gtk_browser.h"

#include <memory>

namespace platform::gtk {

GtkBrowser::GtkBrowser(const ControlSite& site, BrowserGroup& group, const Rect& bounds)
    : app_(site.app),
      fixed_(site.fixed),
      group_(group),
      content_(webkit_user_content_manager_new()),
      bounds_(bounds),
      cancel_(g_cancellable_new()) {
  WebKitWebView* related = group_.anyLive();
  GObject* view =
      related != nullptr
          ? G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related,
                                  "user-content-manager", content_, nullptr))
          : G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content_, nullptr));
  view_ = GTK_WIDGET(view);
  g_object_ref_sink(view_);
  // Settings of the view's own, so that how one view draws is never another's.
  WebKitSettings* settings = webkit_settings_new();
  // Pages reach the host with window.open only when this is on.
  webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
  // The view that starts the web process (the login page's) draws without
  // accelerated compositing: its GL buffers are most of the web process's
  // memory at start-up, and a page of forms needs none. Only that view: in
  // WebKitGTK 2.50 a later view of the same web process drawn without it
  // ends the web process. The others (the Flash check, the game with the
  // Flash player's WebGL) keep WebKit's default.
  if (related == nullptr)
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_web_view_set_settings(WEBKIT_WEB_VIEW(view_), settings);
  g_object_unref(settings);
  if (WebKitUserScript* script = group_.pageScript())
    webkit_user_content_manager_add_script(content_, script);
  group_.add(WEBKIT_WEB_VIEW(view_));

  handle_ = app_.handles().add(view_, site.form, HandleTable::Kind::Browser);
  gtk_fixed_put(fixed_, view_, bounds.left, bounds.top);
  gtk_widget_set_size_request(view_, bounds.width, bounds.height);
  gtk_widget_show(view_);
  app_.watchEvents(view_, false);
  connectWebKitSignals();
}

GtkBrowser::~GtkBrowser() {
  forgetMainResource();
  g_cancellable_cancel(cancel_);
  g_object_unref(cancel_);
  g_signal_handlers_disconnect_by_data(view_, this);
  g_signal_handlers_disconnect_by_data(content_, this);
  group_.remove(WEBKIT_WEB_VIEW(view_));
  app_.handles().remove(handle_);
  gtk_widget_destroy(view_);
  g_object_unref(view_);
  g_object_unref(content_);
}

void GtkBrowser::setBounds(const Rect& bounds) {
  bounds_ = bounds;
  // gtk_fixed_move works only on a child of that container; the size request applies either way.
  if (gtk_widget_get_parent(view_) == GTK_WIDGET(fixed_))
    gtk_fixed_move(fixed_, view_, bounds.left, bounds.top);
  gtk_widget_set_size_request(view_, bounds.width, bounds.height);
}

void GtkBrowser::setVisible(bool visible) { gtk_widget_set_visible(view_, visible); }
bool GtkBrowser::visible() const { return gtk_widget_get_visible(view_); }

void GtkBrowser::navigate(const Text& url) {
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view_), url.c_str());
}

void GtkBrowser::stop() { webkit_web_view_stop_loading(WEBKIT_WEB_VIEW(view_)); }
void GtkBrowser::refresh() { webkit_web_view_reload(WEBKIT_WEB_VIEW(view_)); }
bool GtkBrowser::busy() const { return webkit_web_view_is_loading(WEBKIT_WEB_VIEW(view_)); }

Text GtkBrowser::locationUrl() const {
  // WebKit owns this string and gives null before anything is loaded.
  const char* uri = webkit_web_view_get_uri(WEBKIT_WEB_VIEW(view_));
  return uri == nullptr ? Text{} : Text{uri};
}

void GtkBrowser::setFocus() { gtk_widget_grab_focus(view_); }

// The dialog-message hand-off: a message aimed at the browser is the
// browser's; GTK then delivers the event to the view itself.
bool GtkBrowser::dialogMessage(Message& message) {
  if (message.window != handle_) return false;
  app_.noteBrowserTookMessage();
  return true;
}

// WebKit translates its own keys as GTK delivers them to the view. The one
// browser key it leaves alone is F5, which reloads the page in the Windows
// browser control's accelerator step: the same here.
bool GtkBrowser::translateAccelerator(Message& message) {
  if (message.message != msg::KeyDown || message.wParam != vk::F5) return false;
  webkit_web_view_reload(WEBKIT_WEB_VIEW(view_));
  return true;
}

namespace {

// Carries one call through WebKit's C callback. It points to the app and not to the browser, which
// may be destroyed before the callback runs.
struct Evaluation {
  GtkApp* app;
  std::function<void(bool ok, const Text& result)> done;
};

void evaluated(GObject* source, GAsyncResult* result, gpointer data) {
  // Adopted first, so that each return below frees it.
  std::unique_ptr<Evaluation> evaluation(static_cast<Evaluation*>(data));
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
  if (error != nullptr) {
    const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    g_error_free(error);
    if (cancelled) return;  // the browser is gone
    // A script that throws also ends here: the caller gets false and an empty text.
    evaluation->app->guarded([&] { evaluation->done(false, {}); });
    return;
  }
  gchar* text = jsc_value_to_string(value);
  const Text answer = text == nullptr ? Text{} : Text{text};
  g_free(text);
  g_object_unref(value);
  evaluation->app->guarded([&] { evaluation->done(true, answer); });
}

// A JavaScript string literal of a text.
std::string quoted(const Text& text) {
  std::string out = "\"";
  for (const char c : text) {
    // The backslash goes out before the character itself, so a"b becomes "a\"b" and the quote does
    // not end the literal.
    if (c == '"' || c == '\\') out += '\\';
    // A raw line break may not stand inside a JavaScript string literal, so it is replaced and not
    // copied.
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

}  // namespace

void GtkBrowser::evaluate(const Text& script,
                          std::function<void(bool ok, const Text& result)> done) {
  // The callback adopts it.
  Evaluation* evaluation =
      std::make_unique<Evaluation>(Evaluation{&app_, std::move(done)}).release();
  webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view_), script.c_str(),
                                      static_cast<gssize>(script.size()), nullptr, nullptr, cancel_,
                                      &evaluated, evaluation);
}

void GtkBrowser::pageSource(std::function<void(const Text& html)> done) {
  // A failed script and a page without a root element both reach the caller as an empty text.
  evaluate("document.documentElement ? document.documentElement.outerHTML : ''",
           [done = std::move(done)](bool ok, const Text& html) { done(ok ? html : Text{}); });
}

void GtkBrowser::elementValue(const Text& idOrName,
                              std::function<void(bool found, const Text& value)> done) {
  // "1" + value when the element exists, "0" otherwise.
  const std::string name = quoted(idOrName);
  // An id match wins; otherwise the first element with that name is taken.
  const std::string script = "(function(){var e=document.getElementById(" + name +
                             ")||document.getElementsByName(" + name +
                             ")[0];if(!e)return '0';var v=e.value;"
                             "return '1'+(v===undefined||v===null?'':String(v));})()";
  evaluate(script, [done = std::move(done)](bool ok, const Text& result) {
    // The leading digit keeps an empty value apart from a missing element: "1bob" gives true and
    // "bob", "1" gives true and an empty text, "0" gives false.
    if (!ok || result.empty() || result[0] != '1') {
      done(false, {});
      return;
    }
    done(true, result.substr(1));
  });
}

}  // namespace platform::gtk
