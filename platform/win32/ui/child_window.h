// The Win32 side every control on a form shares: its child window, the form
// it lives on, and the notifications the form routes to it.
#pragma once

#include <windows.h>

#include "platform/forms.h"
#include "platform/win32/ui/handles.h"

namespace platform::win32 {

class Win32Application;
class Win32Form;

class ChildWindow {
 public:
  explicit ChildWindow(Win32Form& form);
  virtual ~ChildWindow();
  ChildWindow(const ChildWindow&) = delete;
  ChildWindow& operator=(const ChildWindow&) = delete;

  HWND hwnd() const { return hwnd_; }
  // WM_COMMAND notification codes sent to the parent form.
  virtual void command(WORD /*code*/) {}
  // The form goes first: its window (and so this one) is already gone.
  void detach();

  // The object behind a child window this back end created; nullptr for
  // windows it did not create.
  static ChildWindow* of(HWND window);

 protected:
  // Creates the window on the form at client bounds.
  void create(const wchar_t* windowClass, const wchar_t* text, DWORD style, DWORD exStyle,
              const Rect& bounds);
  // Window procedures of the back end's own classes: links the object on
  // WM_NCCREATE and unlinks it on WM_NCDESTROY.
  static ChildWindow* link(HWND window, UINT message, LPARAM lParam);
  // Destroys the window now; the destructors of the back end's own classes
  // call it first, so that no message reaches a half-destroyed object.
  void destroyWindow();
  // The window's place on its form in the launcher's units (dpi_scale.h).
  void placeAt(const Rect& bounds);
  Rect placement() const;
  Win32Application& app() const { return app_; }
  Win32Form* form() const { return form_; }

  Win32Application& app_;
  Win32Form* form_;
  HWND hwnd_ = nullptr;
};

// The button of a mouse press or release message.
MouseButton mouseButtonOf(UINT message);
// Raises the handler, if there is one, for a press message with its button
// and client point; false when there is none. The handler is copied first:
// it may destroy the window it belongs to.
bool raiseMouseDown(Win32Application& app, MouseHandler handler, UINT message, LPARAM lParam);

// The Control operations on a child window.
template <class Interface>
class Win32Control : public Interface, public ChildWindow {
 public:
  explicit Win32Control(Win32Form& form) : ChildWindow(form) {}

  WindowHandle handle() const override { return fromHwnd(hwnd_); }
  void setBounds(const Rect& bounds) override { placeAt(bounds); }
  Rect bounds() const override { return placement(); }
  void setVisible(bool visible) override {
    if (hwnd_) ShowWindow(hwnd_, visible ? SW_SHOWNA : SW_HIDE);
  }
  // The control's own visibility, whether or not its form is showing.
  bool visible() const override {
    return hwnd_ && (GetWindowLongPtrW(hwnd_, GWL_STYLE) & WS_VISIBLE) != 0;
  }
  void setEnabled(bool enabled) override {
    if (hwnd_) EnableWindow(hwnd_, enabled);
  }
  bool enabled() const override { return hwnd_ && IsWindowEnabled(hwnd_); }
  void setHint(const Text& hint) override;
};

// Shared by every control: the form's tool tip.
void setControlHint(Win32Form* form, HWND control, const Text& hint);

template <class Interface>
void Win32Control<Interface>::setHint(const Text& hint) {
  setControlHint(form_, hwnd_, hint);
}

}  // namespace platform::win32
