#include "platform/win32/ui/controls.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <climits>

#include "platform/win32/ui/win32_application.h"
#include "platform/win32/ui/win32_form.h"
#include "platform/win32/wide.h"

namespace platform::win32 {
namespace {

constexpr wchar_t kLabelClass[] = L"LauncherLabel";

}  // namespace

// The buffer has one character more than the length, for the terminating NUL. GetWindowTextLengthW
// may report more than the text really has, so the string is cut to the count actually copied.
Text windowText(HWND window) {
  if (!window) return {};
  const int length = GetWindowTextLengthW(window);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), length + 1)));
  return narrow(text);
}

// ---- label ----

Win32Label::Win32Label(Win32Form& form, const Rect& bounds) : Win32Control(form) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  // CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to arrive at all. The redraw styles repaint the
  // whole label on a size change, because its text wraps to the new width.
  wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = windowProc;
  wc.hInstance = app().instance();
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kLabelClass;
  // Registration succeeds for the first label; for later ones it fails because the class exists,
  // which does no harm, so the result is not checked.
  RegisterClassExW(&wc);
  create(kLabelClass, L"", 0, 0, bounds);
}

Win32Label::~Win32Label() { destroyWindow(); }

LRESULT CALLBACK Win32Label::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* label = static_cast<Win32Label*>(link(window, message, lParam));
  // link() returns nullptr at WM_NCDESTROY, so the last message goes to the default procedure and
  // not to the object.
  if (!label) return DefWindowProcW(window, message, wParam, lParam);
  return label->handle(message, wParam, lParam);
}

LRESULT Win32Label::handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      paint();
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      raiseMouseDown(app(), onMouseDown_, message, lParam);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (auto handler = onDblClick_) app().guarded(handler);
      return 0;
    case WM_GETFONT:  // the font the caption is drawn with, as a static control answers
      return reinterpret_cast<LRESULT>(font_ ? font_.get() : app().guiFont());
    default:
      return DefWindowProcW(hwnd_, message, wParam, lParam);
  }
}

// A transparent label shows the form's colour around its text; on a
// colour-keyed form that colour is see-through.
void Win32Label::paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd_, &ps);
  RECT client;
  GetClientRect(hwnd_, &client);
  if (form()) FillRect(dc, &client, form()->backgroundBrush());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, color_);
  HGDIOBJ font = font_ ? font_.get() : app().guiFont();
  HGDIOBJ old = SelectObject(dc, font);
  DrawTextW(dc, caption_.c_str(), static_cast<int>(caption_.size()), &client, textFormat());
  SelectObject(dc, old);
  EndPaint(hwnd_, &ps);
}

// The caption is the window's text as well, which screen readers and
// automation read.
void Win32Label::setCaption(const Text& caption) {
  caption_ = widen(caption);
  if (hwnd_) SetWindowTextW(hwnd_, caption_.c_str());
  applyAutoSize();
  if (hwnd_) InvalidateRect(hwnd_, nullptr, TRUE);
}

Text Win32Label::caption() const { return narrow(caption_); }

void Win32Label::setFont(const Font& font) {
  int height = -app().scale().toDevice(font.heightPixels);
  if (font.heightPixels == 0 && font.pointSize > 0) {
    WindowDc screen(nullptr);
    height = -MulDiv(font.pointSize, GetDeviceCaps(screen.get(), LOGPIXELSY), 72);
  }
  const DWORD quality = form() && form()->colourKeyed() ? NONANTIALIASED_QUALITY : DEFAULT_QUALITY;
  font_.reset(CreateFontW(height, 0, 0, 0, font.bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                          DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, quality,
                          DEFAULT_PITCH | FF_DONTCARE,
                          font.face.empty() ? nullptr : widen(font.face).c_str()));
  color_ = static_cast<COLORREF>(font.color & 0x00FFFFFF);
  applyAutoSize();
  if (hwnd_) InvalidateRect(hwnd_, nullptr, TRUE);
}

UINT Win32Label::textFormat() const {
  return DT_LEFT | DT_TOP | DT_NOPREFIX |
         (ellipsis_ ? DT_SINGLELINE | DT_END_ELLIPSIS : DT_WORDBREAK);
}

void Win32Label::setEllipsis(bool ellipsis) {
  ellipsis_ = ellipsis;
  if (hwnd_) InvalidateRect(hwnd_, nullptr, TRUE);
}

void Win32Label::setAutoSize(bool autoSize) {
  autoSize_ = autoSize;
  applyAutoSize();
}

void Win32Label::applyAutoSize() {
  if (!autoSize_ || !hwnd_) return;
  WindowDc dc(hwnd_);
  HGDIOBJ old = SelectObject(dc.get(), font_ ? font_.get() : app().guiFont());
  RECT r{0, 0, 0, 0};
  DrawTextW(dc.get(), caption_.c_str(), static_cast<int>(caption_.size()), &r,
            DT_CALCRECT | DT_NOPREFIX);
  SelectObject(dc.get(), old);
  SetWindowPos(hwnd_, nullptr, 0, 0, r.right, r.bottom, SWP_NOMOVE | SWP_NOZORDER);
}

// ---- progress bar ----

Win32ProgressBar::Win32ProgressBar(Win32Form& form, const Rect& bounds) : Win32Control(form) {
  create(PROGRESS_CLASSW, L"", 0, 0, bounds);
  apply();
}

// The control takes 32-bit values, so large ones are divided by a factor that depends on the
// maximum alone and is thus the same for range and position. A maximum of 5,000,000,000 gives
// 5,000,000,000 / 2,147,483,647 + 1 = 3 and becomes 1,666,666,666. Maxima up to INT_MAX pass
// unscaled.
int Win32ProgressBar::scaled(std::int64_t value) const {
  const std::int64_t span = std::max<std::int64_t>(maximum_, 1);
  if (span <= INT_MAX) return static_cast<int>(value);
  return static_cast<int>(value / (span / INT_MAX + 1));
}

void Win32ProgressBar::apply() {
  if (!hwnd_) return;
  // The range goes first, because the control limits a new position to the range it has at that
  // moment.
  SendMessageW(hwnd_, PBM_SETRANGE32, static_cast<WPARAM>(scaled(minimum_)),
               static_cast<LPARAM>(scaled(maximum_)));
  SendMessageW(hwnd_, PBM_SETPOS, static_cast<WPARAM>(scaled(position_)), 0);
}

void Win32ProgressBar::setRange(std::int64_t minimum, std::int64_t maximum) {
  minimum_ = minimum;
  maximum_ = maximum;
  // std::clamp needs a lower bound no greater than the upper one. With a maximum below the
  // minimum, std::max makes both equal and the position becomes the minimum.
  position_ = std::clamp(position_, minimum_, std::max(minimum_, maximum_));
  apply();
}

void Win32ProgressBar::setPosition(std::int64_t position) {
  position_ = std::clamp(position, minimum_, std::max(minimum_, maximum_));
  apply();
}

// ---- edit ----

Win32Edit::Win32Edit(Win32Form& form, const Rect& bounds) : Win32Control(form) {
  create(WC_EDITW, L"", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, bounds);
}

void Win32Edit::setText(const Text& text) {
  // Setting the same text again would move the caret and raise onChange_ without a change.
  if (text == this->text()) return;
  if (hwnd_) SetWindowTextW(hwnd_, widen(text).c_str());  // EN_CHANGE raises onChange
}

Text Win32Edit::text() const { return windowText(hwnd_); }

void Win32Edit::command(WORD code) {
  if (code != EN_CHANGE) return;
  if (auto handler = onChange_) app().guarded(handler);
}

// ---- check box ----

Win32CheckBox::Win32CheckBox(Win32Form& form, const Rect& bounds) : Win32Control(form) {
  create(WC_BUTTONW, L"", WS_TABSTOP | BS_AUTOCHECKBOX, 0, bounds);
}

void Win32CheckBox::setCaption(const Text& caption) {
  if (hwnd_) SetWindowTextW(hwnd_, widen(caption).c_str());
}
Text Win32CheckBox::caption() const { return windowText(hwnd_); }

void Win32CheckBox::setChecked(bool checked) {
  if (hwnd_) SendMessageW(hwnd_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

// BS_AUTOCHECKBOX flips the mark by itself on a click, so the state is asked from the control and
// not kept here.
bool Win32CheckBox::checked() const {
  return hwnd_ && SendMessageW(hwnd_, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// ---- button ----

Win32Button::Win32Button(Win32Form& form, const Rect& bounds) : Win32Control(form) {
  create(WC_BUTTONW, L"", WS_TABSTOP | BS_PUSHBUTTON, 0, bounds);
}

void Win32Button::setCaption(const Text& caption) {
  if (hwnd_) SetWindowTextW(hwnd_, widen(caption).c_str());
}
Text Win32Button::caption() const { return windowText(hwnd_); }

void Win32Button::command(WORD code) {
  if (code != BN_CLICKED) return;
  if (auto handler = onClick_) app().guarded(handler);
}

// ---- memo ----

namespace {

// A multi-line edit box asks the dialog navigation for every key, Tab
// included, so the keyboard could never leave it with Tab. The memo takes
// Enter for a new line but lets Tab move on to the next control.
LRESULT CALLBACK memoProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                               DWORD_PTR) {
  // The subclass must be removed before the window is gone, and this is the last message it gets.
  if (message == WM_NCDESTROY) RemoveWindowSubclass(window, &memoProcedure, id);
  LRESULT result = DefSubclassProc(window, message, wParam, lParam);
  const auto* asked = reinterpret_cast<const MSG*>(lParam);
  // For WM_GETDLGCODE lParam is a MSG pointer or null; for other messages it may be anything, so
  // the message is tested before the pointer is read. The flags are cleared for Tab alone, and
  // other keys keep the edit box's own answer.
  if (message == WM_GETDLGCODE && asked != nullptr && asked->wParam == VK_TAB &&
      (asked->message == WM_KEYDOWN || asked->message == WM_CHAR))
    result &= ~(DLGC_WANTALLKEYS | DLGC_WANTTAB);
  return result;
}

}  // namespace

Win32Memo::Win32Memo(Win32Form& form, const Rect& bounds) : Win32Control(form) {
  create(WC_EDITW, L"", WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN,
         WS_EX_CLIENTEDGE, bounds);
  if (hwnd_) SetWindowSubclass(hwnd_, &memoProcedure, 1, 0);
}

void Win32Memo::addLine(const Text& line) {
  if (!hwnd_) return;
  std::wstring text = widen(line) + L"\r\n";
  const int end = GetWindowTextLengthW(hwnd_);
  // An empty selection at the end puts the caret there, so the next message inserts the line
  // without rewriting the text before it.
  SendMessageW(hwnd_, EM_SETSEL, static_cast<WPARAM>(end), static_cast<LPARAM>(end));
  SendMessageW(hwnd_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
}

// Splits at CR LF. The break after the last line adds no empty entry: "a\r\nb\r\n" gives a and b,
// while "a\r\n\r\nb" keeps the empty line in the middle.
std::vector<Text> Win32Memo::lines() const {
  std::vector<Text> out;
  const Text all = windowText(hwnd_);
  std::size_t start = 0;
  while (start < all.size()) {
    std::size_t end = all.find("\r\n", start);
    if (end == Text::npos) {
      out.push_back(all.substr(start));
      break;
    }
    out.push_back(all.substr(start, end - start));
    start = end + 2;
  }
  return out;
}

}  // namespace platform::win32
