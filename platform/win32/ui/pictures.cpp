#include "platform/win32/ui/pictures.h"

#include <shlwapi.h>

#include <utility>

#include "platform/win32/ui/handles.h"

namespace platform::win32 {

GdiplusSession::GdiplusSession() {
  Gdiplus::GdiplusStartupInput input;
  // A zero token stands for a failed start; ok() reports it and the destructor then skips the
  // shutdown.
  if (Gdiplus::GdiplusStartup(&token_, &input, nullptr) != Gdiplus::Ok) token_ = 0;
}

GdiplusSession::~GdiplusSession() {
  if (token_) Gdiplus::GdiplusShutdown(token_);
}

// The memory stream takes its own copy of the bytes, so the caller's buffer may go once this
// returns.
std::unique_ptr<Picture> Picture::decode(const Bytes& bytes) {
  if (bytes.empty()) return nullptr;
  auto picture = std::make_unique<Picture>();
  *picture->stream_.put() = SHCreateMemStream(bytes.data(), static_cast<UINT>(bytes.size()));
  if (!picture->stream_) return nullptr;
  picture->bitmap_.reset(Gdiplus::Bitmap::FromStream(picture->stream_.get()));
  // FromStream can return an object that holds an error status, so a non-null pointer alone does
  // not prove success.
  if (!picture->bitmap_ || picture->bitmap_->GetLastStatus() != Gdiplus::Ok) return nullptr;
  if (picture->bitmap_->GetWidth() == 0 || picture->bitmap_->GetHeight() == 0) return nullptr;

  GUID dimension = Gdiplus::FrameDimensionTime;
  const UINT frames = picture->bitmap_->GetFrameCount(&dimension);
  if (frames > 1) {
    picture->frameCount_ = frames;
    const UINT size = picture->bitmap_->GetPropertyItemSize(PropertyTagFrameDelay);
    if (size > 0) {
      // The item is a header followed by its data, and item->value points into this same buffer.
      // The delays are therefore copied out before it goes: a length of 48 bytes gives 12 entries
      // of 4 bytes.
      std::vector<std::uint8_t> buffer(size);
      auto* item = reinterpret_cast<Gdiplus::PropertyItem*>(buffer.data());
      if (picture->bitmap_->GetPropertyItem(PropertyTagFrameDelay, size, item) == Gdiplus::Ok) {
        const auto* delays = static_cast<const UINT*>(item->value);
        picture->delays_.assign(delays, delays + item->length / sizeof(UINT));
      }
    }
  }
  return picture;
}

Size Picture::size() const {
  return {static_cast<int>(bitmap_->GetWidth()), static_cast<int>(bitmap_->GetHeight())};
}

UINT Picture::frameDelayMs(UINT frame) const {
  // A frame without a stored delay counts as 10 hundredths. A stored 5 gives 50 ms, and a stored 0
  // becomes 100 ms, so the timer never gets a zero delay.
  const UINT hundredths = frame < delays_.size() ? delays_[frame] : 10;
  return hundredths > 0 ? hundredths * 10 : 100;
}

void Picture::selectFrame(UINT frame) {
  GUID dimension = Gdiplus::FrameDimensionTime;
  bitmap_->SelectActiveFrame(&dimension, frame);
}

void Picture::draw(HDC dc, int x, int y, int width, int height) {
  Gdiplus::Graphics graphics(dc);
  if (width != size().width || height != size().height) {
    graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
    graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHighQuality);
  }
  graphics.DrawImage(bitmap_.get(), x, y, width, height);
}

LayeredSurface::LayeredSurface(const Bytes& png, Size scaledTo) {
  std::unique_ptr<Picture> picture = Picture::decode(png);
  if (!picture) return;
  size_ = scaledTo.width > 0 && scaledTo.height > 0 ? scaledTo : picture->size();
  const int width = size_.width;
  const int height = size_.height;

  WindowDc screen(nullptr);
  dc_ = CreateCompatibleDC(screen.get());
  if (!dc_) return;

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);  // 40
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;  // positive: rows run bottom-up
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  info.bmiHeader.biSizeImage = static_cast<DWORD>(height * width * 4);
  bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
  if (!bitmap_ || !bits_) {
    DeleteDC(std::exchange(dc_, nullptr));
    return;
  }
  oldBitmap_ = SelectObject(dc_, bitmap_);  // zero-filled: fully transparent

  // GDI+ draws straight into the section's memory, seen as premultiplied
  // ARGB. The rows run bottom-up, so the first scan line is the last row.
  const int stride = width * 4;
  auto* lastRow = static_cast<BYTE*>(bits_) + static_cast<std::size_t>(height - 1) * stride;
  Gdiplus::Bitmap target(width, height, -stride, PixelFormat32bppPARGB, lastRow);
  Gdiplus::Graphics graphics(&target);
  graphics.SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
  if (size_ != picture->size()) {
    graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
    graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHighQuality);
  }
  graphics.DrawImage(&picture->bitmap(), 0, 0, width, height);
  graphics.Flush(Gdiplus::FlushIntentionSync);
}

LayeredSurface::~LayeredSurface() {
  // A bitmap cannot be deleted properly while selected, so the old one goes back first.
  if (dc_ && oldBitmap_) SelectObject(dc_, oldBitmap_);
  if (bitmap_) DeleteObject(bitmap_);
  if (dc_) DeleteDC(dc_);
}

std::uint32_t LayeredSurface::pixel(int x, int y) const {
  // Points outside, and a surface without pixels, read as 0. Inside, y is flipped: with height 50,
  // y = 0 reads stored row 49.
  if (!bits_ || x < 0 || y < 0 || x >= size_.width || y >= size_.height) return 0;
  const auto* row = static_cast<const std::uint32_t*>(bits_) +
                    static_cast<std::size_t>(size_.height - 1 - y) * size_.width;
  return row[x];
}

}  // namespace platform::win32
