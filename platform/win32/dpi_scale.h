// The launcher lays its windows out in pixels of a display at 100 % (96 DPI);
// the Windows back end draws them at the display's scale. Every rectangle,
// point and size crosses between the two here: the core's units times
// dpi / 96 are the system's pixels. The program is system-DPI aware: the
// scale is the system's DPI, read once by each back-end object.
#pragma once

#include <windows.h>

#include <cstdint>

#include "platform/types.h"

namespace platform::win32 {

class DpiScale {
 public:
  explicit DpiScale(int dpi) : dpi_(dpi > 0 ? dpi : kBase) {}
  // The system's DPI (the screen's logical pixels per inch).
  static DpiScale ofSystem() {
    HDC screen = GetDC(nullptr);
    const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSX) : kBase;
    if (screen != nullptr) ReleaseDC(nullptr, screen);
    return DpiScale(dpi);
  }

  int dpi() const { return dpi_; }
  bool unscaled() const { return dpi_ == kBase; }

  int toDevice(int units) const { return MulDiv(units, dpi_, kBase); }
  int fromDevice(int pixels) const { return MulDiv(pixels, kBase, dpi_); }
  Point toDevice(Point p) const { return {toDevice(p.x), toDevice(p.y)}; }
  Point fromDevice(Point p) const { return {fromDevice(p.x), fromDevice(p.y)}; }
  Size toDevice(Size s) const { return {toDevice(s.width), toDevice(s.height)}; }
  Size fromDevice(Size s) const { return {fromDevice(s.width), fromDevice(s.height)}; }
  // Edges are scaled, not the width: rectangles that touch keep touching.
  Rect toDevice(const Rect& r) const {
    const int left = toDevice(r.left), top = toDevice(r.top);
    return {left, top, toDevice(r.left + r.width) - left, toDevice(r.top + r.height) - top};
  }
  Rect fromDevice(const Rect& r) const {
    const int left = fromDevice(r.left), top = fromDevice(r.top);
    return {left, top, fromDevice(r.left + r.width) - left, fromDevice(r.top + r.height) - top};
  }
  // A point packed in a message's lParam (two signed 16-bit halves).
  std::intptr_t pointFromDevice(std::intptr_t lParam) const {
    return pack(fromDevice(Point{low(lParam), high(lParam)}));
  }
  std::intptr_t pointToDevice(std::intptr_t lParam) const {
    return pack(toDevice(Point{low(lParam), high(lParam)}));
  }

 private:
  static constexpr int kBase = 96;
  static int low(std::intptr_t v) { return static_cast<std::int16_t>(v & 0xFFFF); }
  static int high(std::intptr_t v) { return static_cast<std::int16_t>((v >> 16) & 0xFFFF); }
  static std::intptr_t pack(Point p) {
    return static_cast<std::intptr_t>((static_cast<std::uint32_t>(p.y & 0xFFFF) << 16) |
                                      static_cast<std::uint32_t>(p.x & 0xFFFF));
  }
  int dpi_;
};

}  // namespace platform::win32
