// The embedded browser on WebKitGTK. How WebKit's signals become the
// browser events is in webkit_events.cpp, with its table.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <vector>

#include "platform/browser.h"
#include "platform/gtk/gtk_controls.h"
#include "platform/gtk/ruffle_pages.h"

namespace platform::gtk {

// The launcher's browsers share one web process: each new view is created
// related to a live one (each view costs a web process of ~200 MB otherwise).
// A new window that a page opens and the core lets through goes to the
// group's opener: the desktop's browser, for a web address.
class BrowserGroup {
 public:
  using Opener = std::function<void(const Text& url)>;

  // The view that has been in the group longest, or null when the group is empty.
  WebKitWebView* anyLive() const { return live_.empty() ? nullptr : live_.front(); }
  void add(WebKitWebView* view) { live_.push_back(view); }
  // Has to come before the view is destroyed, or anyLive could hand out a dangling pointer as the
  // related view.
  void remove(WebKitWebView* view) { std::erase(live_, view); }

  void openNewWindow(const Text& url) const;
  // Replaces where new windows go (the platform tests watch them).
  void setOpener(Opener opener) { opener_ = std::move(opener); }

  // The script every view of the group gets at document start in every
  // frame (Ruffle, ruffle_pages.h); none in a build without it.
  void setPageScript(UserScriptPtr script) { pageScript_ = std::move(script); }
  WebKitUserScript* pageScript() const { return pageScript_.get(); }

 private:
  std::vector<WebKitWebView*> live_;
  Opener opener_;
  UserScriptPtr pageScript_;
};

class GtkBrowser final : public Browser {
 public:
  GtkBrowser(const ControlSite& site, BrowserGroup& group, const Rect& bounds);
  ~GtkBrowser() override;
  GtkBrowser(const GtkBrowser&) = delete;
  GtkBrowser& operator=(const GtkBrowser&) = delete;

  // The web view comes with the library the program is linked with: it is
  // always there.
  std::optional<Text> failure() const override { return std::nullopt; }
  WindowHandle handle() const override { return handle_; }
  void setBounds(const Rect& bounds) override;
  Rect bounds() const override { return bounds_; }
  void setVisible(bool visible) override;
  bool visible() const override;

  void setEvents(BrowserEvents events) override { events_ = std::move(events); }
  void setUiHost(BrowserUiHost* host) override { host_ = host; }

  void navigate(const Text& url) override;
  void stop() override;
  void refresh() override;
  void setSilent(bool silent) override { silent_ = silent; }
  bool busy() const override;
  // Answers from the stored state, while busy asks WebKit directly.
  ReadyState readyState() const override { return readyState_; }
  Text locationUrl() const override;

  void pageSource(std::function<void(const Text& html)> done) override;
  void elementValue(const Text& idOrName,
                    std::function<void(bool found, const Text& value)> done) override;

  void setFocus() override;
  bool dialogMessage(Message& message) override;
  bool translateAccelerator(Message& message) override;

 private:
  // webkit_events.cpp
  void connectWebKitSignals();
  void applyHostFlags();
  static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer self);
  static GtkWidget* onCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer self);
  static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent event, gchar* uri, GError* error,
                               gpointer self);
  static void onMouseTargetChanged(WebKitWebView*, WebKitHitTestResult* hit, guint modifiers,
                                   gpointer self);
  static void onFrameLoaded(WebKitUserContentManager*, WebKitJavascriptResult* result,
                            gpointer self);
  static gboolean onContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                                gpointer self);
  static void onResourceLoadStarted(WebKitWebView*, WebKitWebResource* resource, WebKitURIRequest*,
                                    gpointer self);
  static void onMainResourceFinished(WebKitWebResource* resource, gpointer self);
  // Stops watching the page's own document for its arrival.
  void forgetMainResource();
  bool raiseNewWindow(const Text& url);
  void evaluate(const Text& script, std::function<void(bool ok, const Text& result)> done);

  GtkApp& app_;
  GtkFixed* fixed_;
  BrowserGroup& group_;
  // Created by the constructor, which holds one reference until the destructor releases it.
  WebKitUserContentManager* content_;
  GtkWidget* view_;
  WindowHandle handle_;
  Rect bounds_;
  // Shared by all evaluations of this browser and cancelled only in the destructor, since
  // cancelling it ends every pending one.
  GCancellable* cancel_;

  BrowserEvents events_;
  BrowserUiHost* host_ = nullptr;
  bool silent_ = false;
  ReadyState readyState_ = ReadyState::Uninitialized;
  bool loadFailed_ = false;
  bool scrollBarsHidden_ = false;
  Text statusText_;
  // The document of the load now running, watched until it has arrived.
  WebKitWebResource* mainResource_ = nullptr;
};

}  // namespace platform::gtk
