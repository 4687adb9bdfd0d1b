// Pictures through GDI+: the library's session, decoding PNG, BMP, GIF and
// JPEG bytes, and drawing a PNG into a premultiplied 32-bit DIB for a
// layered window.
#pragma once

// clang-format off
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>
// clang-format on

#include <memory>
#include <vector>

#include "platform/types.h"
#include "platform/win32/ui/com_ptr.h"

namespace platform::win32 {

// GdiplusStartup for the lifetime of the object.
class GdiplusSession {
 public:
  GdiplusSession();
  GdiplusSession(const GdiplusSession&) = delete;
  GdiplusSession& operator=(const GdiplusSession&) = delete;
  ~GdiplusSession();
  bool ok() const { return token_ != 0; }

 private:
  ULONG_PTR token_ = 0;
};

// A decoded picture. GDI+ reads frames lazily, so the stream stays with it.
class Picture {
 public:
  // nullptr when the bytes do not decode.
  static std::unique_ptr<Picture> decode(const Bytes& bytes);
  Picture() = default;

  Gdiplus::Bitmap& bitmap() { return *bitmap_; }
  Size size() const;
  // Animated GIFs: frame count and the delay of a frame in milliseconds.
  UINT frameCount() const { return frameCount_; }
  UINT frameDelayMs(UINT frame) const;
  void selectFrame(UINT frame);
  // Draws at the given rectangle of a device context; scaled, with
  // high-quality bicubic filtering.
  void draw(HDC dc, int x, int y, int width, int height);

 private:
  ComPtr<IStream> stream_;
  std::unique_ptr<Gdiplus::Bitmap> bitmap_;
  UINT frameCount_ = 1;
  std::vector<UINT> delays_;  // in 1/100 s per frame
};

// A 32-bit DIB section selected into a memory device context, as the
// layered-window update takes it: rows bottom-up, alpha premultiplied.
class LayeredSurface {
 public:
  // Decodes the PNG and draws it, scaled to size when that is given (with
  // high-quality bicubic filtering); empty (no dc) when it does not decode.
  explicit LayeredSurface(const Bytes& png, Size scaledTo = {});
  LayeredSurface(const LayeredSurface&) = delete;
  LayeredSurface& operator=(const LayeredSurface&) = delete;
  ~LayeredSurface();

  bool ok() const { return dc_ != nullptr; }
  HDC dc() const { return dc_; }
  Size size() const { return size_; }
  // The premultiplied BGRA pixel at (x, y) counted from the top-left.
  std::uint32_t pixel(int x, int y) const;

 private:
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ oldBitmap_ = nullptr;
  void* bits_ = nullptr;
  Size size_;
};

}  // namespace platform::win32
