// Forms: top-level windows of a class named after the form (FindWindow finds
// them by it), with the core's events and the controls created on them.
#pragma once

#include <windows.h>

#include <set>
#include <string>

#include "platform/forms.h"
#include "platform/win32/ui/handles.h"

namespace platform::win32 {

class ChildWindow;
class GdiplusSession;
class Win32Application;

class Win32Form final : public Form {
 public:
  Win32Form(Win32Application& app, const FormStyle& style);
  ~Win32Form() override;
  Win32Form(const Win32Form&) = delete;
  Win32Form& operator=(const Win32Form&) = delete;

  // Control
  WindowHandle handle() const override { return fromHwnd(window_.get()); }
  void setBounds(const Rect& bounds) override;
  Rect bounds() const override;
  void setVisible(bool visible) override;
  bool visible() const override;
  void setEnabled(bool enabled) override;
  bool enabled() const override;
  void setHint(const Text& hint) override;

  // Form
  void setCaption(const Text& caption) override;
  Text caption() const override;
  void setEvents(FormEvents events) override { events_ = std::move(events); }
  void show() override;
  void showModal() override;
  void hide() override;
  void close() override;
  bool showing() const override;
  void setWindowState(WindowState state) override;
  WindowState windowState() const override;
  void setZOrder(ZOrder order, bool activate = false) override;
  bool topmost() const override;
  void bringToForeground() override;
  void setDoubleBuffered(bool on) override { doubleBuffered_ = on; }
  Size clientSize() const override;
  Size setLayeredPicture(const Bytes& png, std::uint8_t opacity) override;
  void beginMoveDrag() override;

  std::unique_ptr<Label> createLabel(const Rect& bounds) override;
  std::unique_ptr<ImageButton> createImageButton(const Rect& bounds) override;
  std::unique_ptr<ProgressBar> createProgressBar(const Rect& bounds) override;
  std::unique_ptr<Edit> createEdit(const Rect& bounds) override;
  std::unique_ptr<CheckBox> createCheckBox(const Rect& bounds) override;
  std::unique_ptr<Button> createButton(const Rect& bounds) override;
  std::unique_ptr<Memo> createMemo(const Rect& bounds) override;
  std::unique_ptr<Image> createImage(const Rect& bounds) override;
  std::unique_ptr<Browser> createBrowser(const Rect& bounds) override;
  std::unique_ptr<PopupMenu> createPopupMenu() override;
  std::unique_ptr<TrayIcon> createTrayIcon() override;

  // ---- Back end side ----
  HWND hwnd() const { return window_.get(); }
  Win32Application& app() const { return app_; }
  HBRUSH backgroundBrush() const { return brush_.get(); }
  // Text drawn on a colour-keyed form is not smoothed, or its edges would
  // mix with the see-through colour.
  bool colourKeyed() const { return style_.transparentColor; }
  void addChild(ChildWindow& child) { children_.insert(&child); }
  void removeChild(ChildWindow& child) { children_.erase(&child); }
  // The form's tool tip control, created on first use.
  HWND toolTip();
  // A control identifier of its own for the next control (dialog navigation
  // finds the default button by it); above the dialog command identifiers.
  HMENU takeControlId() { return reinterpret_cast<HMENU>(static_cast<INT_PTR>(nextControlId_++)); }

 private:
  static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT minMaxInfo(WPARAM wParam, LPARAM lParam);
  LRESULT activate(WPARAM wParam, LPARAM lParam);
  HWND defaultButton() const;
  void focusFirstField();
  void call(const std::function<void()>& handler);
  void restackWindowsAbove();

  Win32Application& app_;
  FormStyle style_;
  UniqueBrush brush_;
  UniqueWindow window_;
  UniqueWindow toolTip_;
  FormEvents events_;
  std::set<ChildWindow*> children_;
  HWND lastFocus_ = nullptr;
  int nextControlId_ = 100;  // the control that had the keyboard when the form was left
  WindowState hiddenState_ = WindowState::Normal;
  bool doubleBuffered_ = false;
  bool destroying_ = false;
  bool activating_ = false;
  bool modal_ = false;        // its modal loop is running
  bool showPending_ = false;  // show() is running the show handler
};

class Win32WindowFactory final : public WindowFactory {
 public:
  explicit Win32WindowFactory(Win32Application& app);
  ~Win32WindowFactory() override;
  std::unique_ptr<Form> createForm(const FormStyle& style) override;

 private:
  Win32Application& app_;
  std::unique_ptr<GdiplusSession> gdiplus_;
};

}  // namespace platform::win32
