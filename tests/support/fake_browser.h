// The fake embedded browser. navigate(), stop() and refresh() are recorded
// and change nothing else; the test raises the navigation events it wants
// (or uses completeNavigation() for the usual sequence) and sets what the
// browser reports (busy, ready state, address, page source, element values).
// Events the test raises run guarded; the ones returning a cancel flag give
// back what the core's handler decided.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "platform/browser.h"
#include "tests/support/fake_application.h"
#include "tests/support/fake_desktop.h"

namespace fake {

class FakeBrowser : public platform::Browser, public FakeNode {
 public:
  FakeBrowser(FakeApplication& app, platform::WindowHandle parent, const platform::Rect& bounds);

  // platform::Browser
  std::optional<platform::Text> failure() const override { return failure_; }
  platform::WindowHandle handle() const override { return nodeHandle(); }
  void setBounds(const platform::Rect& bounds) override {
    mainThreadOnly("FakeBrowser::setBounds");
    bounds_ = bounds;
  }
  platform::Rect bounds() const override {
    mainThreadOnly("FakeBrowser::bounds");
    return bounds_;
  }
  void setVisible(bool visible) override {
    mainThreadOnly("FakeBrowser::setVisible");
    visible_ = visible;
  }
  bool visible() const override {
    mainThreadOnly("FakeBrowser::visible");
    return visible_;
  }
  void setEvents(platform::BrowserEvents events) override {
    mainThreadOnly("FakeBrowser::setEvents");
    events_ = std::move(events);
  }
  void setUiHost(platform::BrowserUiHost* host) override {
    mainThreadOnly("FakeBrowser::setUiHost");
    uiHost_ = host;
  }
  // Recorded; with setNavigateFiresBeforeNavigate(true) it also raises
  // BeforeNavigate2 synchronously, as the Windows control does.
  void navigate(const platform::Text& url) override;
  void stop() override {
    mainThreadOnly("FakeBrowser::stop");
    ++stopCount_;
  }
  void refresh() override {
    mainThreadOnly("FakeBrowser::refresh");
    ++refreshCount_;
  }
  void setSilent(bool silent) override {
    mainThreadOnly("FakeBrowser::setSilent");
    silent_ = silent;
  }
  bool busy() const override {
    mainThreadOnly("FakeBrowser::busy");
    return busy_;
  }
  platform::ReadyState readyState() const override {
    mainThreadOnly("FakeBrowser::readyState");
    return readyState_;
  }
  platform::Text locationUrl() const override {
    mainThreadOnly("FakeBrowser::locationUrl");
    return locationUrl_;
  }
  // Answer at once, or through a posted call with setAsyncCallbacks(true).
  void pageSource(std::function<void(const platform::Text& html)> done) override;
  void elementValue(const platform::Text& idOrName,
                    std::function<void(bool found, const platform::Text& value)> done) override;
  void setFocus() override {
    mainThreadOnly("FakeBrowser::setFocus");
    ++focusCount_;
  }
  // Recorded; takes the messages aimed at the browser itself, as the
  // dialog-message step of the Windows control does.
  bool dialogMessage(platform::Message& message) override;
  // Recorded; answers setAcceleratorConsumed() (false by default).
  bool translateAccelerator(platform::Message& message) override;

  // ---- Test side: what the core did ----
  const std::vector<platform::Text>& navigations() const { return navigations_; }
  int stopCount() const { return stopCount_; }
  int refreshCount() const { return refreshCount_; }
  bool silent() const { return silent_; }
  int focusCount() const { return focusCount_; }
  const std::vector<platform::Message>& acceleratorMessages() const { return accelerators_; }
  const std::vector<platform::Message>& dialogMessages() const { return dialogMessages_; }
  platform::BrowserUiHost* uiHost() const { return uiHost_; }
  // The host's answers (a failed test assertion when no host is set).
  std::uint32_t hostInfoFlags() const;
  bool showsContextMenu() const;

  // ---- Test side: what the browser reports ----
  void setBusy(bool busy) { busy_ = busy; }
  void setReadyState(platform::ReadyState state) { readyState_ = state; }
  void setLocationUrl(const platform::Text& url) { locationUrl_ = url; }
  // nullopt (the default): no document, pageSource() answers "".
  void setPageSource(std::optional<platform::Text> html) { pageSource_ = std::move(html); }
  void setElementValue(const platform::Text& idOrName, const platform::Text& value) {
    elements_[idOrName] = value;
  }
  void clearElements() { elements_.clear(); }
  void setAsyncCallbacks(bool async) { asyncCallbacks_ = async; }
  void setAcceleratorConsumed(bool consumed) { acceleratorConsumed_ = consumed; }
  void setNavigateFiresBeforeNavigate(bool fires) { navigateFiresBeforeNavigate_ = fires; }

  // ---- Test side: events ----
  // Each returns the cancel flag the handler left.
  bool beforeNavigate2(const platform::Text& url, const platform::Text& targetFrame = {},
                       bool topLevel = true);
  // A named frame's error is a frame's; an unnamed frame's needs topLevel
  // false.
  bool navigateError(const platform::Text& url, std::int32_t status,
                     const platform::Text& frame = {}, std::optional<bool> topLevel = {});
  void documentComplete(const platform::Text& url, bool topLevel = true);
  void downloadBegin();
  void downloadComplete();
  void statusTextChange(const platform::Text& text);
  bool newWindow2();
  bool newWindow3(const platform::Text& url, const platform::Text& referrer = {},
                  std::uint32_t flags = 0);
  // The usual load of a top-level page: BeforeNavigate2, and unless it is
  // cancelled, DownloadBegin, address and ready state Complete,
  // DownloadComplete, DocumentComplete. Returns false when cancelled.
  bool completeNavigation(const platform::Text& url);

 private:
  FakeApplication& app_;
  platform::Rect bounds_;
  bool visible_ = true;
  platform::BrowserEvents events_;
  platform::BrowserUiHost* uiHost_ = nullptr;
  std::vector<platform::Text> navigations_;
  int stopCount_ = 0;
  int refreshCount_ = 0;
  bool silent_ = false;
  int focusCount_ = 0;
  std::vector<platform::Message> accelerators_;
  std::vector<platform::Message> dialogMessages_;
  std::optional<platform::Text> failure_;
  bool busy_ = false;
  platform::ReadyState readyState_ = platform::ReadyState::Uninitialized;
  platform::Text locationUrl_;
  std::optional<platform::Text> pageSource_;
  std::map<platform::Text, platform::Text> elements_;
  bool asyncCallbacks_ = false;
  bool acceleratorConsumed_ = false;
  bool navigateFiresBeforeNavigate_ = false;
};

}  // namespace fake
