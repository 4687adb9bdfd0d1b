// The embedded browser control, its navigation events and the host UI
// questions it asks.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/types.h"

namespace platform {

// The questions the embedded browser asks its host about the user interface
// (IDocHostUIHandler on Windows). The core answers them.
class BrowserUiHost {
 public:
  virtual ~BrowserUiHost() = default;
  // DOCHOSTUIFLAG_* bits for the next document.
  virtual std::uint32_t hostInfoFlags() const = 0;
  // true: the browser shows its own context menu; false: no menu.
  virtual bool browserShowsContextMenu() const = 0;
};

// Arguments of BeforeNavigate2 and the new-window events. Setting cancel
// stops the navigation (or the new window).
struct NavigationRequest {
  Text url;
  Text targetFrame;
  bool topLevel = true;  // false when known to be a frame
  bool cancel = false;
};

// Arguments of NavigateError. Setting cancel keeps the browser from showing
// its own error page (the load stops).
struct NavigationError {
  Text url;
  Text targetFrame;
  std::int32_t status = 0;  // an HTTP status, or one of the INET_E_* codes
  bool topLevel = true;     // false when it is a frame's document that failed
  bool cancel = false;
};

struct NewWindowRequest {
  Text url;  // empty for NewWindow2, which carries no address
  Text referrer;
  std::uint32_t flags = 0;
  bool cancel = false;
};

struct BrowserEvents {
  std::function<void(NavigationRequest& request)> onBeforeNavigate2;
  std::function<void(NavigationError& error)> onNavigateError;
  // topLevel: the page's own document, not one of its frames'. A page's
  // frames complete before the page does.
  std::function<void(const Text& url, bool topLevel)> onDocumentComplete;
  std::function<void()> onDownloadBegin;
  std::function<void()> onDownloadComplete;
  std::function<void(const Text& text)> onStatusTextChange;
  std::function<void(NewWindowRequest& request)> onNewWindow2;
  std::function<void(NewWindowRequest& request)> onNewWindow3;
};

enum class ReadyState { Uninitialized = 0, Loading = 1, Loaded = 2, Interactive = 3, Complete = 4 };

class Browser {
 public:
  virtual ~Browser() = default;
  // Why there is no browser control (the system has none, or it is switched
  // off), in words for the log; nullopt when the control is there. Every
  // other call of a missing browser does nothing.
  virtual std::optional<Text> failure() const = 0;
  virtual WindowHandle handle() const = 0;
  virtual void setBounds(const Rect& bounds) = 0;
  virtual Rect bounds() const = 0;
  virtual void setVisible(bool visible) = 0;
  virtual bool visible() const = 0;

  virtual void setEvents(BrowserEvents events) = 0;
  virtual void setUiHost(BrowserUiHost* host) = 0;

  virtual void navigate(const Text& url) = 0;
  virtual void stop() = 0;
  virtual void refresh() = 0;
  virtual void setSilent(bool silent) = 0;
  virtual bool busy() const = 0;
  virtual ReadyState readyState() const = 0;
  virtual Text locationUrl() const = 0;

  // Calls back on the main thread with the page's outer HTML (empty when
  // there is no document).
  virtual void pageSource(std::function<void(const Text& html)> done) = 0;
  // Calls back with the value of the element with that id or name; found is
  // false when there is none.
  virtual void elementValue(const Text& idOrName,
                            std::function<void(bool found, const Text& value)> done) = 0;

  virtual void setFocus() = 0;
  // The dialog-message step for the browser's window (IsDialogMessage on
  // Windows): a message aimed at the browser or one of its child windows is
  // taken, and dispatched by the browser itself; true when it was taken.
  virtual bool dialogMessage(Message& message) = 0;
  // The accelerator step: the document's in-place object translates the
  // message (TranslateAccelerator on Windows); true when it consumed it,
  // false also when there is no such object.
  virtual bool translateAccelerator(Message& message) = 0;
};

}  // namespace platform
