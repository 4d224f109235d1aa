/*
 * Loads a BMP file in two steps: LoadBmpFile limits the size and reads the bytes, and ParseBmpFile
 * checks the headers against the real length before it touches palette or pixels. Depths of 1, 4,
 * 8 and 24 bits all end as the same bottom-up 24-bit rows, which ToQImage flips for drawing. The
 * output picture is emptied first and filled only at the very end, so a refused file never leaves
 * half a picture.
 */
#include "ui/text/bmpimage.h"

#include <QFile>
#include <climits>

#include "platform/sjis.h"

namespace {

constexpr std::size_t kFileHeader = 14;
constexpr std::size_t kInfoHeader = 40;
constexpr std::size_t kHeaders = kFileHeader + kInfoHeader;
// Far beyond any sensible background tile, and small enough that expanding a file never takes
// an unbounded amount of memory.
constexpr std::int64_t kMaxDimension = 32767;
// Needed beside the side limit: 32767 by 32767 pixels pass that one but would take 98304 bytes a
// row, about 3.2 GB in all.
constexpr std::int64_t kMaxPixelBytes = 256ll << 20;

// Puts the bytes together lowest first, so neither alignment nor the machine's byte order matters.
// The caller must have checked that at + 4 lies within the data.
std::uint32_t U32(std::string_view s, std::size_t at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(s.data() + at);
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

std::uint16_t U16(std::string_view s, std::size_t at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(s.data() + at);
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

} // namespace

std::int64_t CBmpImage::RowBytes(std::int64_t nWidth, int nBitCount)
{
    // Rounds the bits up to whole 32-bit units. Three pixels of 24 bits are 72 bits; (72 + 31) /
    // 32 is 3, so the row takes 12 bytes, 9 of them pixels.
    return (nWidth * nBitCount + 31) / 32 * 4;
}

QImage CBmpImage::ToQImage() const
{
    if (IsEmpty())
        return QImage();
    QImage image(nWidth, nHeight, QImage::Format_RGB32);
    const std::int64_t rowBytes = RowBytes(nWidth, 24);
    for (int y = 0; y < nHeight; ++y) {
        // Row 0 of the QImage is the top, which is the last row stored in bits.
        const BYTE* src = bits.data() + rowBytes * (nHeight - 1 - y);
        auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < nWidth; ++x, src += 3)
            dst[x] = qRgb(src[2], src[1], src[0]);
    }
    return image;
}

BOOL ParseBmpFile(std::string_view file, CBmpImage& image)
{
    image = CBmpImage();
    if (file.size() < kFileHeader || U16(file, 0) != 0x4D42)
        return FALSE;
    // The order matters: the header's size field is read only once its 4 bytes are known to be
    // there. Past this line all 54 header bytes exist, which covers the fixed offsets read below.
    if (file.size() < kFileHeader + 4 || U32(file, kFileHeader) != kInfoHeader || file.size() < kHeaders)
        return FALSE;
    const std::uint32_t fileSize = U32(file, 2);
    const std::uint32_t pixelOffset = U32(file, 10);
    const std::int32_t width = static_cast<std::int32_t>(U32(file, 18));
    const std::int32_t height = static_cast<std::int32_t>(U32(file, 22));
    const int bitCount = U16(file, 28);
    const std::uint32_t compression = U32(file, 30);
    std::uint32_t colorsUsed = U32(file, 46);
    if (compression != 0)
        return FALSE;
    if (file.size() != fileSize || fileSize < pixelOffset || pixelOffset < kHeaders)
        return FALSE;
    // height is negative for top-down rows; INT_MIN has no positive twin.
    if (width <= 0 || height == 0 || height == INT_MIN)
        return FALSE;
    const std::int64_t rows = height < 0 ? -std::int64_t(height) : height;
    if (width > kMaxDimension || rows > kMaxDimension)
        return FALSE;

    std::uint32_t entries = 0;
    if (bitCount == 1) {
        entries = 2;
    } else if (bitCount == 4 || bitCount == 8) {
        const std::uint32_t full = 1u << bitCount;
        if (colorsUsed == 0) {
            // With no colour count given, the space between headers and pixels decides. At 8 bits
            // a gap of 1024 bytes means 256 entries, and at 4 bits 64 bytes mean 16. A gap of 0
            // leaves no entries, so the first pixel is then refused; other gaps are refused here.
            const std::uint32_t gap = pixelOffset - kHeaders;
            if (gap == full * 4)
                colorsUsed = full;
            else if (gap != 0)
                return FALSE;
        }
        if (colorsUsed > full)
            return FALSE;
        entries = colorsUsed;
    } else if (bitCount != 24) {
        return TRUE; // a depth the control does not show
    }
    if (kHeaders + std::uint64_t(entries) * 4 > pixelOffset)
        return FALSE;
    const std::string_view palette = file.substr(kHeaders, std::size_t(entries) * 4);
    const std::string_view pixels = file.substr(pixelOffset);
    const std::int64_t srcRow = CBmpImage::RowBytes(width, bitCount);
    // Ensures that every source row lies within the file, so the loop below needs no bounds test
    // on its input.
    if (srcRow * rows > std::int64_t(pixels.size()))
        return FALSE;
    const std::int64_t dstRow = CBmpImage::RowBytes(width, 24);
    if (dstRow * rows > kMaxPixelBytes)
        return FALSE;

    std::vector<BYTE> bits(static_cast<std::size_t>(dstRow * rows), 0);
    const auto* src = reinterpret_cast<const unsigned char*>(pixels.data());
    const auto* pal = reinterpret_cast<const unsigned char*>(palette.data());
    for (std::int64_t y = 0; y < rows; ++y) {
        const unsigned char* in = src + y * srcRow;
        // Top-down files are turned over here: with a height of -2, source row 0 goes to output
        // row 1.
        BYTE* out = bits.data() + (height < 0 ? rows - 1 - y : y) * dstRow;
        for (std::int64_t x = 0; x < width; ++x, out += 3) {
            if (bitCount == 24) {
                out[0] = in[x * 3];
                out[1] = in[x * 3 + 1];
                out[2] = in[x * 3 + 2];
                continue;
            }
            unsigned index;
            // The leftmost pixel sits in the highest bits. At 1 bit, x = 10 reads byte 1 shifted
            // right by 5; at 4 bits, an even x takes the upper half of the byte.
            if (bitCount == 1)
                index = (in[x >> 3] >> (7 - (x & 7))) & 1;
            else if (bitCount == 4)
                index = (x & 1) ? (in[x >> 1] & 0x0F) : (in[x >> 1] >> 4);
            else
                index = in[x];
            // One index beyond the palette refuses the whole picture; the rows decoded so far are
            // in a local buffer and go with it.
            if (index >= entries)
                return FALSE;
            out[0] = pal[index * 4];
            out[1] = pal[index * 4 + 1];
            out[2] = pal[index * 4 + 2];
        }
    }
    image.nWidth = width;
    image.nHeight = static_cast<int>(rows);
    image.bits = std::move(bits);
    return TRUE;
}

BmpLoad LoadBmpFile(const std::string& sjisPath, CBmpImage& image)
{
    image = CBmpImage();
    QFile f(SjisPathToQString(sjisPath));
    if (!f.open(QIODevice::ReadOnly))
        return BmpLoad::NotOpened;
    // The header's size must equal the file's; a file larger than any picture the loader
    // takes is refused before it is read.
    const qint64 size = f.size();
    // The extra 1 MiB above the pixel limit leaves room for headers, palette and any gap before
    // the pixels.
    if (size < 0 || size > kMaxPixelBytes + (1 << 20))
        return BmpLoad::Refused;
    const QByteArray bytes = f.readAll();
    // A short read, or a file that changed since its size was taken, is refused.
    if (bytes.size() != size)
        return BmpLoad::Refused;
    return ParseBmpFile(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), image)
               ? BmpLoad::Loaded
               : BmpLoad::Refused;
}
