#include "platform/win32/ui/image_controls.h"

#include <windowsx.h>

#include "platform/win32/ui/shell_menus.h"
#include "platform/win32/ui/win32_application.h"
#include "platform/win32/ui/win32_form.h"

namespace platform::win32 {
namespace {

constexpr wchar_t kImageButtonClass[] = L"LauncherImageButton";
constexpr wchar_t kImageClass[] = L"LauncherImage";
// The same id serves SetTimer, KillTimer and the WM_TIMER test, so setting the timer again
// replaces the running one.
constexpr UINT_PTR kFrameTimer = 1;

void registerClass(HINSTANCE instance, const wchar_t* name, WNDPROC procedure) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  // Without this style Windows sends no WM_LBUTTONDBLCLK: the image's double-click handler would
  // stay silent.
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = procedure;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = name;
  RegisterClassExW(&wc);  // already registered by an earlier control: fine
}

// The slot numbers must agree with those currentFace picks: 0 normal, 1 over, 2 down.
std::size_t indexOf(ImageButton::Face face) {
  switch (face) {
    case ImageButton::Face::Over:
      return 1;
    case ImageButton::Face::Down:
      return 2;
    default:
      return 0;
  }
}

// Paints the form's colour and then the picture, off screen, so that the
// control does not flicker.
template <class Draw>
void paintBuffered(HWND window, Win32Form* form, Draw draw) {
  // BeginPaint validates the update region, so it must run even when the buffer cannot be made;
  // otherwise WM_PAINT would keep coming.
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  RECT client;
  GetClientRect(window, &client);
  const int width = client.right;
  const int height = client.bottom;
  UniqueMemoryDc memory(CreateCompatibleDC(dc));
  // The sides are raised to at least 1 because an empty client area gives no usable size for a
  // bitmap.
  UniqueBitmap bitmap(CreateCompatibleBitmap(dc, std::max(width, 1), std::max(height, 1)));
  if (memory && bitmap) {
    // The scope ends before bitmap and memory are destroyed, which takes the bitmap out of the
    // context before it is deleted.
    SelectObjectScope select(memory.get(), bitmap.get());
    if (form) FillRect(memory.get(), &client, form->backgroundBrush());
    draw(memory.get(), width, height);
    BitBlt(dc, 0, 0, width, height, memory.get(), 0, 0, SRCCOPY);
  }
  EndPaint(window, &ps);
}

}  // namespace

// ---- image button ----

Win32ImageButton::Win32ImageButton(Win32Form& form, const Rect& bounds) : Win32Control(form) {
  registerClass(app().instance(), kImageButtonClass, windowProc);
  create(kImageButtonClass, L"", 0, 0, bounds);
}

Win32ImageButton::~Win32ImageButton() { destroyWindow(); }

LRESULT CALLBACK Win32ImageButton::windowProc(HWND window, UINT message, WPARAM wParam,
                                              LPARAM lParam) {
  // Messages for which link yields no object get the default treatment.
  auto* button = static_cast<Win32ImageButton*>(link(window, message, lParam));
  if (!button) return DefWindowProcW(window, message, wParam, lParam);
  return button->handle(message, wParam, lParam);
}

LRESULT Win32ImageButton::handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      paint();
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_MOUSEMOVE:
      if (!hover_) {
        hover_ = true;
        TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, hwnd_, 0};
        TrackMouseEvent(&track);
        repaint();
      }
      return 0;
    case WM_MOUSELEAVE:
      hover_ = false;
      repaint();
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      pressed_ = true;
      SetCapture(hwnd_);
      repaint();
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
      const bool wasPressed = pressed_ && message == WM_LBUTTONUP;
      if (message == WM_LBUTTONUP) {
        pressed_ = false;
        ReleaseCapture();
        repaint();
      }
      const Point point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      RECT client;
      GetClientRect(hwnd_, &client);
      const bool inside = PtInRect(&client, POINT{point.x, point.y});
      // Either handler may destroy this button: copy them first.
      auto onMouseUp = onMouseUp_;
      auto onClick = onClick_;
      Win32Application& application = app();
      const MouseButton button = mouseButtonOf(message);
      const Point at = application.scale().fromDevice(point);
      if (onMouseUp) application.guarded([&] { onMouseUp(button, at); });
      if (wasPressed && inside && onClick) application.guarded(onClick);
      return 0;
    }
    default:
      return DefWindowProcW(hwnd_, message, wParam, lParam);
  }
}

// A button held down with hover_ false shows the normal face. A face that was not supplied also
// falls back to the normal one, and the result is null when that is missing too.
Picture* Win32ImageButton::currentFace() {
  std::size_t index = 0;
  if (pressed_ && hover_)
    index = 2;
  else if (hover_)
    index = 1;
  if (!faces_[index]) index = 0;
  return faces_[index].get();
}

void Win32ImageButton::paint() {
  paintBuffered(hwnd_, form(), [this](HDC dc, int, int) {
    if (Picture* face = currentFace()) {
      const Size size = app().scale().toDevice(face->size());
      face->draw(dc, 0, 0, size.width, size.height);
    }
  });
}

bool Win32ImageButton::setFace(Face face, const Bytes& picture) {
  std::unique_ptr<Picture> decoded = Picture::decode(picture);
  if (!decoded) return false;
  faces_[indexOf(face)] = std::move(decoded);
  // The normal face alone sets the size, so the button does not change its bounds as the mouse
  // passes over it.
  if (face == Face::Normal) applyAutoSize();
  repaint();
  return true;
}

void Win32ImageButton::setAutoSize(bool autoSize) {
  autoSize_ = autoSize;
  applyAutoSize();
}

void Win32ImageButton::applyAutoSize() {
  if (!autoSize_ || !faces_[0] || !hwnd_) return;
  const Size size = app().scale().toDevice(faces_[0]->size());
  SetWindowPos(hwnd_, nullptr, 0, 0, size.width, size.height, SWP_NOMOVE | SWP_NOZORDER);
}

void Win32ImageButton::repaint() {
  if (hwnd_) InvalidateRect(hwnd_, nullptr, FALSE);
}

// ---- image ----

Win32Image::Win32Image(Win32Form& form, const Rect& bounds) : Win32Control(form) {
  registerClass(app().instance(), kImageClass, windowProc);
  create(kImageClass, L"", 0, 0, bounds);
}

Win32Image::~Win32Image() {
  // The timer belongs to the window, so it is stopped while the handle is still valid.
  if (timerRunning_ && hwnd_) KillTimer(hwnd_, kFrameTimer);
  destroyWindow();
}

LRESULT CALLBACK Win32Image::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* image = static_cast<Win32Image*>(link(window, message, lParam));
  if (!image) return DefWindowProcW(window, message, wParam, lParam);
  return image->handle(message, wParam, lParam);
}

LRESULT Win32Image::handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      paint();
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_TIMER:
      if (wParam == kFrameTimer && picture_ && picture_->frameCount() > 1) {
        // Wraps to the start: with 3 frames the sequence is 0, 1, 2, 0.
        frame_ = (frame_ + 1) % picture_->frameCount();
        picture_->selectFrame(frame_);
        // Setting the timer again under the same id gives the new frame its own delay, as GIF
        // frames may differ in length.
        SetTimer(hwnd_, kFrameTimer, picture_->frameDelayMs(frame_), nullptr);
        InvalidateRect(hwnd_, nullptr, FALSE);
      }
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      raiseMouseDown(app(), onMouseDown_, message, lParam);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (auto handler = onDblClick_) app().guarded(handler);
      return 0;
    case WM_CONTEXTMENU:
      // Without a menu the message goes on to DefWindowProcW, which offers it to the parent
      // window. The same default handling turns the right button's release, not caught here, into
      // WM_CONTEXTMENU.
      if (!menu_) break;
      showPopupMenu(lParam);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd_, message, wParam, lParam);
}

// At the point of the right button's release, or at the cursor when the
// keyboard asked for the menu.
void Win32Image::showPopupMenu(LPARAM screenPoint) {
  // These macros keep the sign, which matters on monitors left of or above the primary one, where
  // coordinates are negative. The pair (-1, -1) marks a request from the keyboard.
  POINT at{GET_X_LPARAM(screenPoint), GET_Y_LPARAM(screenPoint)};
  if (at.x == -1 && at.y == -1) GetCursorPos(&at);
  // The owner is this image's own form when there is one; other menus go through the interface's
  // popup. The caller has checked that menu_ is not null.
  if (auto* menu = dynamic_cast<Win32PopupMenu*>(menu_); menu && form())
    menu->popupFor(form()->hwnd(), Point{at.x, at.y});
  else
    menu_->popup(Point{at.x, at.y});
}

void Win32Image::paint() {
  paintBuffered(hwnd_, form(), [this](HDC dc, int width, int height) {
    if (!picture_) return;
    const Size size = app().scale().toDevice(picture_->size());
    if (stretch_)
      picture_->draw(dc, 0, 0, width, height);
    else
      picture_->draw(dc, 0, 0, size.width, size.height);
  });
}

bool Win32Image::setPicture(const Bytes& picture) {
  std::unique_ptr<Picture> decoded = Picture::decode(picture);
  if (!decoded) return false;
  picture_ = std::move(decoded);
  // Must precede updateAnimation, which looks up the delay of frame_; an index from the old
  // picture could lie beyond the new one's frames.
  frame_ = 0;
  applyAutoSize();
  updateAnimation();
  if (hwnd_) InvalidateRect(hwnd_, nullptr, FALSE);
  return true;
}

void Win32Image::setAnimate(bool animate) {
  animate_ = animate;
  updateAnimation();
}

void Win32Image::setAutoSize(bool autoSize) {
  autoSize_ = autoSize;
  applyAutoSize();
}

// Keeps the top-left corner and takes the picture's size. Turning auto-size off returns early, so
// the last size stays.
void Win32Image::applyAutoSize() {
  if (!autoSize_ || !picture_) return;
  const Rect now = bounds();
  const Size size = picture_->size();
  setBounds({now.left, now.top, size.width, size.height});
}

void Win32Image::setStretch(bool stretch) {
  stretch_ = stretch;
  if (hwnd_) InvalidateRect(hwnd_, nullptr, FALSE);
}

void Win32Image::updateAnimation() {
  if (!hwnd_) return;
  const bool wanted = animate_ && picture_ && picture_->frameCount() > 1;
  if (wanted) {
    // Records whether SetTimer succeeded, so the KillTimer calls are made for a timer that exists.
    // A call while one is running restarts its delay.
    timerRunning_ = SetTimer(hwnd_, kFrameTimer, picture_->frameDelayMs(frame_), nullptr) != 0;
  } else if (timerRunning_) {
    KillTimer(hwnd_, kFrameTimer);
    timerRunning_ = false;
  }
}

}  // namespace platform::win32
