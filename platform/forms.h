// Forms (top-level windows) and the controls placed on them.
//
// A form is created through WindowFactory with a FormStyle; its controls are
// created through the form and live no longer than it. Positions of controls
// are client coordinates; positions of forms are screen coordinates.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/browser.h"
#include "platform/types.h"

namespace platform {

enum class MouseButton { Left, Right, Middle };

using ClickHandler = std::function<void()>;
using MouseHandler = std::function<void(MouseButton button, Point clientPoint)>;

class PopupMenu;

class Control {
 public:
  virtual ~Control() = default;
  virtual WindowHandle handle() const = 0;
  virtual void setBounds(const Rect& bounds) = 0;
  virtual Rect bounds() const = 0;
  virtual void setVisible(bool visible) = 0;
  virtual bool visible() const = 0;
  virtual void setEnabled(bool enabled) = 0;
  virtual bool enabled() const = 0;
  virtual void setHint(const Text& hint) = 0;
};

struct Font {
  Text face;
  int heightPixels = 0;  // character height; 0 = default
  int pointSize = 0;     // used when heightPixels is 0
  bool bold = false;
  std::uint32_t color = 0;  // 0x00BBGGRR
};

class Label : public Control {
 public:
  virtual void setCaption(const Text& caption) = 0;
  virtual Text caption() const = 0;
  virtual void setFont(const Font& font) = 0;
  virtual void setTransparent(bool transparent) = 0;
  virtual void setAutoSize(bool autoSize) = 0;
  // One line, cut with an ellipsis at its end when the text is wider than
  // the label; the label keeps its size whatever the text (a title from a
  // page or a server never widens its window).
  virtual void setEllipsis(bool ellipsis) = 0;
  virtual void setOnDblClick(ClickHandler handler) = 0;
  virtual void setOnMouseDown(MouseHandler handler) = 0;
};

// An image button with three faces (normal, hover, pressed).
class ImageButton : public Control {
 public:
  enum class Face { Normal, Over, Down };
  // Loads a face from a PNG or BMP picture; false when neither decodes.
  virtual bool setFace(Face face, const Bytes& picture) = 0;
  // With auto-size on the button takes the size of its normal face.
  virtual void setAutoSize(bool autoSize) = 0;
  virtual void repaint() = 0;
  virtual void setOnClick(ClickHandler handler) = 0;
  virtual void setOnMouseUp(MouseHandler handler) = 0;
};

class ProgressBar : public Control {
 public:
  virtual void setRange(std::int64_t minimum, std::int64_t maximum) = 0;
  virtual void setPosition(std::int64_t position) = 0;
  virtual std::int64_t position() const = 0;
  virtual std::int64_t maximum() const = 0;
};

class Edit : public Control {
 public:
  virtual void setText(const Text& text) = 0;
  virtual Text text() const = 0;
  virtual void setOnChange(ClickHandler handler) = 0;
};

class CheckBox : public Control {
 public:
  virtual void setCaption(const Text& caption) = 0;
  virtual Text caption() const = 0;
  virtual void setChecked(bool checked) = 0;
  virtual bool checked() const = 0;
};

class Button : public Control {
 public:
  virtual void setCaption(const Text& caption) = 0;
  virtual Text caption() const = 0;
  virtual void setOnClick(ClickHandler handler) = 0;
};

class Memo : public Control {
 public:
  virtual void addLine(const Text& line) = 0;
  virtual std::vector<Text> lines() const = 0;
};

// A picture, still or animated (GIF), or a bitmap the core hands over.
class Image : public Control {
 public:
  virtual bool setPicture(const Bytes& picture) = 0;
  virtual void setAnimate(bool animate) = 0;
  virtual void setStretch(bool stretch) = 0;
  // With auto-size on the image takes the size of its picture (the first
  // frame's, for an animation).
  virtual void setAutoSize(bool autoSize) = 0;
  virtual void setOnMouseDown(MouseHandler handler) = 0;
  virtual void setOnDblClick(ClickHandler handler) = 0;
  // The menu shown where the right button is released over the image (the
  // context-menu gesture); nullptr: none. The menu must outlive the image or
  // be unset first.
  virtual void setPopupMenu(PopupMenu* menu) = 0;
};

class PopupMenu {
 public:
  virtual ~PopupMenu() = default;
  // Adds an entry (an empty caption with separator true adds a separator);
  // returns its index.
  virtual int addItem(const Text& caption, ClickHandler onClick, bool separator = false) = 0;
  virtual void setItemCaption(int index, const Text& caption) = 0;
  virtual void setItemOnClick(int index, ClickHandler onClick) = 0;
  // The key shown beside an item's caption (a virtual-key code, F1 to F12);
  // only a label: the key itself acts elsewhere.
  virtual void setItemShortcut(int index, std::uint32_t virtualKey) = 0;
  virtual Text itemCaption(int index) const = 0;
  virtual int itemCount() const = 0;
  virtual void popup(Point screenPoint) = 0;
};

class TrayIcon {
 public:
  virtual ~TrayIcon() = default;
  virtual void setHint(const Text& hint) = 0;
  virtual void setVisible(bool visible) = 0;
  virtual bool visible() const = 0;
  virtual void setPopupMenu(PopupMenu* menu) = 0;
  virtual void setOnDblClick(ClickHandler handler) = 0;
};

// Form creation options. className is the window class (FindWindow finds
// forms by it).
struct FormStyle {
  Text className;
  Text caption;
  Rect bounds;  // outer bounds; client size for dialogs
  bool borderless = false;
  bool dialog = false;  // fixed dialog frame with caption
  bool resizable = false;
  bool layered = false;            // per-pixel alpha content (see setLayeredPicture)
  bool toolWindow = false;         // kept off the taskbar
  std::uint32_t color = 0xF0F0F0;  // 0x00BBGGRR background colour
  bool transparentColor = false;   // the background colour is see-through
  Size minimumSize;
};

enum class ZOrder { Top, Bottom, Topmost, NoTopmost };

struct FormEvents {
  std::function<void()> onShow;
  std::function<void()> onActivate;
  std::function<void()> onResize;
  std::function<void()> onMove;        // WM_MOVE
  std::function<void()> onClose;       // after a close request was allowed
  std::function<bool()> onCloseQuery;  // false keeps the form open
  std::function<void()> onDestroy;
  MouseHandler onMouseDown;
  // Raw messages sent to the form's window before default handling
  // (WM_NCHITTEST, WM_GETMINMAXINFO, WM_SYSCOMMAND ...). Return true when
  // handled; result is the message's result.
  std::function<bool(const Message& message, std::intptr_t& result)> onWindowMessage;
};

class Form : public Control {
 public:
  virtual void setCaption(const Text& caption) = 0;
  virtual Text caption() const = 0;
  virtual void setEvents(FormEvents events) = 0;

  virtual void show() = 0;
  // Shows the form modally: the other windows of the launcher take no input
  // and the call returns when the form is hidden or closed, or when the
  // application terminates (which ends every modal form, as it ends open
  // message boxes).
  virtual void showModal() = 0;
  virtual void hide() = 0;
  virtual void close() = 0;
  virtual bool showing() const = 0;  // visible and not minimised away

  virtual void setWindowState(WindowState state) = 0;
  virtual WindowState windowState() const = 0;
  virtual void setZOrder(ZOrder order, bool activate = false) = 0;
  virtual bool topmost() const = 0;
  virtual void bringToForeground() = 0;
  virtual void setDoubleBuffered(bool on) = 0;
  virtual Size clientSize() const = 0;

  // Per-pixel-alpha content of a layered form: a PNG drawn once; returns the
  // picture's size, or {0,0} when it does not decode.
  virtual Size setLayeredPicture(const Bytes& png, std::uint8_t opacity) = 0;
  // Starts a window drag by the mouse (the left button is down).
  virtual void beginMoveDrag() = 0;

  virtual std::unique_ptr<Label> createLabel(const Rect& bounds) = 0;
  virtual std::unique_ptr<ImageButton> createImageButton(const Rect& bounds) = 0;
  virtual std::unique_ptr<ProgressBar> createProgressBar(const Rect& bounds) = 0;
  virtual std::unique_ptr<Edit> createEdit(const Rect& bounds) = 0;
  virtual std::unique_ptr<CheckBox> createCheckBox(const Rect& bounds) = 0;
  virtual std::unique_ptr<Button> createButton(const Rect& bounds) = 0;
  virtual std::unique_ptr<Memo> createMemo(const Rect& bounds) = 0;
  virtual std::unique_ptr<Image> createImage(const Rect& bounds) = 0;
  virtual std::unique_ptr<Browser> createBrowser(const Rect& bounds) = 0;
  virtual std::unique_ptr<PopupMenu> createPopupMenu() = 0;
  virtual std::unique_ptr<TrayIcon> createTrayIcon() = 0;
};

class WindowFactory {
 public:
  virtual ~WindowFactory() = default;
  virtual std::unique_ptr<Form> createForm(const FormStyle& style) = 0;
};

}  // namespace platform
