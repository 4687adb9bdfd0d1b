/*
 * Plays the browser control for the tests from two sides. Calls from the core are logged or
 * answered out of values the test has set, while the event methods build a request, hand it to the
 * handler the core installed and read the cancel flag back from it. Both sides share the busy
 * flag, ready state and address, which completeNavigation() moves through a whole page load. An
 * event without a handler is skipped quietly.
 */
#include "tests/support/fake_browser.h"

#include <gtest/gtest.h>

namespace fake {

// The failure is copied here, so a later setBrowserFailure() on the application leaves this
// browser as it is.
FakeBrowser::FakeBrowser(FakeApplication& app, platform::WindowHandle parent,
                         const platform::Rect& bounds)
    : FakeNode(app.desktop(), parent, {}, false),
      app_(app),
      bounds_(bounds),
      failure_(app.browserFailure()) {}

void FakeBrowser::navigate(const platform::Text& url) {
  mainThreadOnly("FakeBrowser::navigate");
  navigations_.push_back(url);
  // Logged first, so a handler already finds the address in navigations(); the entry stays even if
  // the handler cancels, as the returned flag is dropped.
  if (navigateFiresBeforeNavigate_) beforeNavigate2(url);
}

void FakeBrowser::pageSource(std::function<void(const platform::Text& html)> done) {
  mainThreadOnly("FakeBrowser::pageSource");
  // The source is captured at the time of the call and the browser itself is not, so a posted
  // answer ignores later setPageSource() calls and can outlive this object.
  auto answer = [done = std::move(done), html = pageSource_.value_or("")] { done(html); };
  if (asyncCallbacks_)
    app_.post(std::move(answer));
  else
    answer();
}

void FakeBrowser::elementValue(const platform::Text& idOrName,
                               std::function<void(bool found, const platform::Text& value)> done) {
  mainThreadOnly("FakeBrowser::elementValue");
  auto it = elements_.find(idOrName);
  const bool found = it != elements_.end();
  auto answer = [done = std::move(done), found, value = found ? it->second : platform::Text{}] {
    done(found, value);
  };
  if (asyncCallbacks_)
    app_.post(std::move(answer));
  else
    answer();
}

bool FakeBrowser::dialogMessage(platform::Message& message) {
  mainThreadOnly("FakeBrowser::dialogMessage");
  dialogMessages_.push_back(message);
  if (message.window != nodeHandle()) return false;
  app_.noteDispatchedByControl(message);
  return true;
}

bool FakeBrowser::translateAccelerator(platform::Message& message) {
  mainThreadOnly("FakeBrowser::translateAccelerator");
  accelerators_.push_back(message);
  return acceleratorConsumed_;
}

std::uint32_t FakeBrowser::hostInfoFlags() const {
  mainThreadOnly("FakeBrowser::hostInfoFlags");
  if (!uiHost_) {
    // ADD_FAILURE() marks the test failed but does not leave the function, hence the explicit
    // return value.
    ADD_FAILURE() << "the browser has no UI host";
    return 0;
  }
  return uiHost_->hostInfoFlags();
}

bool FakeBrowser::showsContextMenu() const {
  if (!uiHost_) {
    ADD_FAILURE() << "the browser has no UI host";
    return true;
  }
  return uiHost_->browserShowsContextMenu();
}

bool FakeBrowser::beforeNavigate2(const platform::Text& url, const platform::Text& targetFrame,
                                  bool topLevel) {
  platform::NavigationRequest request{url, targetFrame, topLevel, false};
  // The handler is copied before the call, so it may replace the events through setEvents() while
  // it runs.
  if (auto handler = events_.onBeforeNavigate2) app_.invokeGuarded([&] { handler(request); });
  return request.cancel;
}

bool FakeBrowser::navigateError(const platform::Text& url, std::int32_t status,
                                const platform::Text& frame, std::optional<bool> topLevel) {
  // Without topLevel the frame name decides: an empty name gives true, "menu" gives false.
  platform::NavigationError error{url, frame, status, topLevel.value_or(frame.empty()), false};
  if (auto handler = events_.onNavigateError) app_.invokeGuarded([&] { handler(error); });
  return error.cancel;
}

void FakeBrowser::documentComplete(const platform::Text& url, bool topLevel) {
  if (auto handler = events_.onDocumentComplete)
    app_.invokeGuarded([&] { handler(url, topLevel); });
}

void FakeBrowser::downloadBegin() {
  if (auto handler = events_.onDownloadBegin) app_.invokeGuarded(handler);
}

void FakeBrowser::downloadComplete() {
  if (auto handler = events_.onDownloadComplete) app_.invokeGuarded(handler);
}

void FakeBrowser::statusTextChange(const platform::Text& text) {
  if (auto handler = events_.onStatusTextChange) app_.invokeGuarded([&] { handler(text); });
}

bool FakeBrowser::newWindow2() {
  platform::NewWindowRequest request;
  if (auto handler = events_.onNewWindow2) app_.invokeGuarded([&] { handler(request); });
  return request.cancel;
}

bool FakeBrowser::newWindow3(const platform::Text& url, const platform::Text& referrer,
                             std::uint32_t flags) {
  platform::NewWindowRequest request{url, referrer, flags, false};
  if (auto handler = events_.onNewWindow3) app_.invokeGuarded([&] { handler(request); });
  return request.cancel;
}

bool FakeBrowser::completeNavigation(const platform::Text& url) {
  // A cancelled load returns before busy, ready state or address change.
  if (beforeNavigate2(url)) return false;
  busy_ = true;
  readyState_ = platform::ReadyState::Loading;
  downloadBegin();
  // DownloadBegin handlers still see the previous address with busy set; the two later events see
  // the new address, idle and Complete.
  locationUrl_ = url;
  busy_ = false;
  readyState_ = platform::ReadyState::Complete;
  downloadComplete();
  documentComplete(url);
  return true;
}

}  // namespace fake
