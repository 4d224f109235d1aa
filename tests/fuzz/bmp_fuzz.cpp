// Background picture files: the loader refuses or expands anything without reading outside the
// file or the palette.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ui/text/bmpimage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CBmpImage image;
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    if (ParseBmpFile(file, image) && !image.IsEmpty()) {
        // What the control draws from must match the size it claims.
        if (image.nWidth <= 0 || image.nHeight <= 0 ||
            static_cast<std::int64_t>(image.bits.size()) != CBmpImage::RowBytes(image.nWidth, 24) * image.nHeight)
            std::abort();
        const QImage picture = image.ToQImage();
        if (picture.width() != image.nWidth || picture.height() != image.nHeight)
            std::abort();
    }
    return 0;
}
