// Picture headers as far as the fake platform reads them: it never decodes
// pixels, it only recognises the format and takes the size from the header.
#pragma once

#include <optional>

#include "platform/types.h"

namespace fake {

enum class PictureFormat { Unknown, Png, Bmp, Gif, Jpeg };

PictureFormat pictureFormat(const platform::Bytes& picture);
// Width and height from a PNG's IHDR chunk; nullopt when it is not a PNG
// with a readable header.
std::optional<platform::Size> pngSize(const platform::Bytes& picture);
// Width and height from a BMP's info header (height taken as positive).
std::optional<platform::Size> bmpSize(const platform::Bytes& picture);

// Width and height from a GIF's logical screen descriptor.
std::optional<platform::Size> gifSize(const platform::Bytes& picture);

// A PNG signature and IHDR chunk of the given size (no pixel data): enough
// for the fake, and for tests that hand a picture to the core.
platform::Bytes pngHeader(int width, int height);
// A BMP file and info header of the given size (no pixel data).
platform::Bytes bmpHeader(int width, int height);
// A GIF header and logical screen descriptor of the given size.
platform::Bytes gifHeader(int width, int height);

}  // namespace fake
