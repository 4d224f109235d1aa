// The BMP loader: the depths it expands, and every field a file can lie about.
#include <QFile>
#include <QTemporaryDir>
#include <climits>
#include <gtest/gtest.h>
#include <string>

#include "platform/sjis.h"
#include "ui/text/bmpimage.h"

namespace {

// Builds BMP files in memory, one field at a time, and checks which of them the parser expands to
// 24-bit rows and which it refuses. Bmp joins the fields of a Header, a palette and pixel bytes,
// writing each number through Le, so a test can change one field and leave the rest consistent.
// Palette and Bgr share one formula, so the colour expected from Pixel follows from a palette
// index. The last test writes real files and goes through LoadBmpFile instead.
std::string Le(std::uint32_t v, int n)
{
    std::string s;
    // Shifting keeps the byte order the same on any host: Le(54, 4) gives 36 00 00 00 in hex.
    for (int i = 0; i < n; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

struct Header
{
    std::int32_t width = 2;
    std::int32_t height = 2;
    int bits = 24;
    std::uint32_t compression = 0;
    std::uint32_t colorsUsed = 0;
    std::uint32_t infoSize = 40;
};

// A file with the header fields, palette and pixels given; offset and size as they should be.
std::string Bmp(const Header& h, const std::string& palette, const std::string& pixels)
{
    // 54 is the 14-byte file header plus the 40-byte info header. It does not follow h.infoSize,
    // so a false infoSize changes only its own field and not the layout.
    const std::uint32_t offset = 54 + static_cast<std::uint32_t>(palette.size());
    std::string s = "BM" + Le(offset + static_cast<std::uint32_t>(pixels.size()), 4) + Le(0, 4) + Le(offset, 4);
    // The casts keep the two's complement bits of negative sizes: a height of -2 is written as FE
    // FF FF FF.
    s += Le(h.infoSize, 4) + Le(static_cast<std::uint32_t>(h.width), 4) + Le(static_cast<std::uint32_t>(h.height), 4) +
         Le(1, 2) + Le(h.bits, 2) + Le(h.compression, 4) + Le(static_cast<std::uint32_t>(pixels.size()), 4) + Le(0, 4) +
         Le(0, 4) + Le(h.colorsUsed, 4) + Le(0, 4);
    return s + palette + pixels;
}

std::string Palette(int n)
{
    std::string p;
    // Entry i is blue i, green i + 1, red i + 2 and a zero fourth byte. The three differ, so
    // swapped channels would show up.
    for (int i = 0; i < n; ++i)
        p += std::string{static_cast<char>(i), static_cast<char>(i + 1), static_cast<char>(i + 2), 0};
    return p;
}

// Blue, green, red of the pixel (x, y), y counted from the top.
std::string Pixel(const CBmpImage& img, int x, int y)
{
    // Rows in img.bits run bottom-up, so the top row is the last one in memory: with nHeight 2, y
    // = 0 reads one row in and y = 1 reads at the start.
    const std::int64_t row = CBmpImage::RowBytes(img.nWidth, 24);
    const BYTE* p = img.bits.data() + row * (img.nHeight - 1 - y) + x * 3;
    return std::string(reinterpret_cast<const char*>(p), 3);
}

std::string Bgr(int i)
{
    return std::string{static_cast<char>(i), static_cast<char>(i + 1), static_cast<char>(i + 2)};
}

TEST(BmpImage, ExpandsEveryPaletteDepth)
{
    CBmpImage img;
    // 4 bits, width 5: the fifth pixel is the high nibble of the third byte of each row.
    Header h4;
    h4.width = 5;
    h4.bits = 4;
    // The first row, 12 34 5F, holds indices 1 2 3 4 5; the F is a filler nibble and the 00 pads
    // the row to four bytes. The length is given because a plain literal would end at that first
    // zero.
    ASSERT_TRUE(ParseBmpFile(Bmp(h4, Palette(16), std::string("\x12\x34\x5F\x00\x67\x89\xAE\x00", 8)), img));
    EXPECT_EQ(img.nWidth, 5);
    EXPECT_EQ(img.nHeight, 2);
    EXPECT_EQ(Pixel(img, 4, 1), Bgr(5)); // bottom row = first in the file
    EXPECT_EQ(Pixel(img, 4, 0), Bgr(10));
    EXPECT_EQ(Pixel(img, 0, 0), Bgr(6));
    EXPECT_EQ(Pixel(img, 3, 1), Bgr(4));
    EXPECT_EQ(static_cast<std::int64_t>(img.bits.size()), CBmpImage::RowBytes(5, 24) * 2);
    // 1 bit, most significant bit first.
    Header h1;
    h1.width = 9;
    h1.height = 1;
    h1.bits = 1;
    // A0 is 1010 0000 in binary, so pixels 0 and 2 use entry 1 and pixel 1 uses entry 0. Pixel 8
    // is the top bit of the next byte, 80.
    ASSERT_TRUE(ParseBmpFile(Bmp(h1, Palette(2), std::string("\xA0\x80\x00\x00", 4)), img));
    EXPECT_EQ(Pixel(img, 0, 0), Bgr(1));
    EXPECT_EQ(Pixel(img, 1, 0), Bgr(0));
    EXPECT_EQ(Pixel(img, 2, 0), Bgr(1));
    EXPECT_EQ(Pixel(img, 8, 0), Bgr(1));
    // 8 bits with a short palette named by the used-colours field.
    Header h8;
    h8.width = 3;
    h8.height = 1;
    h8.bits = 8;
    // With 0 here an 8-bit file would need the full 256 entries, and three would be refused, as in
    // the palette gap case of the next test.
    h8.colorsUsed = 3;
    ASSERT_TRUE(ParseBmpFile(Bmp(h8, Palette(3), std::string("\x02\x00\x01\x00", 4)), img));
    EXPECT_EQ(Pixel(img, 0, 0), Bgr(2));
    EXPECT_EQ(Pixel(img, 2, 0), Bgr(1));
    // 24 bits top-down: the first row in the file is the top.
    Header top;
    top.width = 1;
    top.height = -2;
    ASSERT_TRUE(ParseBmpFile(Bmp(top, "", std::string("\x01\x02\x03\x00\x04\x05\x06\x00", 8)), img));
    EXPECT_EQ(Pixel(img, 0, 0), std::string("\x01\x02\x03"));
    EXPECT_EQ(Pixel(img, 0, 1), std::string("\x04\x05\x06"));
    // The stored bytes are blue 1, green 2, red 3, while qRgb takes red first.
    EXPECT_EQ(img.ToQImage().pixel(0, 0), qRgb(3, 2, 1));
    // 16 and 32 bits are accepted and show nothing.
    for (int bits : {16, 32}) {
        // img still holds the picture parsed before, so finding it empty also shows that the old
        // pixels were dropped.
        Header h;
        h.bits = bits;
        EXPECT_TRUE(ParseBmpFile(Bmp(h, "", std::string(CBmpImage::RowBytes(2, bits) * 2, '\x55')), img)) << bits;
        EXPECT_TRUE(img.IsEmpty());
    }
}

TEST(BmpImage, RefusesWhatAFileCanLieAbout)
{
    // One pixel by two rows at 24 bits: each row is 3 bytes padded to 4, so the default 8 pixel
    // bytes fit exactly. The change is made before Bmp runs, so the offset and the size fields
    // still match the bytes.
    auto with = [&](auto change, std::string palette = "", std::string pixels = std::string(8, '\x10')) {
        Header h;
        h.width = 1;
        change(h);
        return Bmp(h, palette, pixels);
    };
    const std::string good = with([](Header&) {});
    // Byte 0 starts the type, bytes 2 to 5 hold the file size and bytes 10 to 13 the pixel offset.
    // The good file is 62 bytes long, so adding 1 to byte 2 needs no carry.
    std::string wrongType = good, wrongSize = good, lowOffset = good, hugeOffset = good;
    wrongType[0] = 'X';
    wrongSize[2] = static_cast<char>(wrongSize[2] + 1);
    lowOffset[10] = 20;
    // Read as a signed number this offset would be -16, which a check for too large a value alone
    // would let through.
    hugeOffset.replace(10, 4, Le(0xFFFFFFF0u, 4));
    // INT_MIN has no positive 32-bit counterpart, and the huge sizes overflow 32 bits once
    // multiplied into bytes, so these cases need a wider type or a check before the arithmetic.
    struct Case
    {
        const char* name;
        std::string file;
    } cases[] = {
        {"empty", ""},
        {"short header", good.substr(0, 20)},
        {"type", wrongType},
        {"size field", wrongSize},
        {"cut file", good.substr(0, good.size() - 1)},
        {"offset inside the headers", lowOffset},
        {"offset past the end", hugeOffset},
        {"info header of 108", with([](Header& h) { h.infoSize = 108; })},
        {"compressed", with([](Header& h) { h.compression = 1; })},
        {"width 0", with([](Header& h) { h.width = 0; })},
        {"negative width", with([](Header& h) { h.width = -4; })},
        {"height 0", with([](Header& h) { h.height = 0; })},
        {"height INT_MIN", with([](Header& h) { h.height = INT_MIN; })},
        {"huge height", with([](Header& h) { h.height = 0x7FFFFFFF; })},
        {"huge width", with([](Header& h) { h.width = 0x40000000; })},
        {"short pixels", with([](Header& h) {}, "", std::string(7, '\x10'))},
        {"index past the palette", with([](Header& h) { h.bits = 8; h.colorsUsed = 2; }, Palette(2), std::string("\x02\x00\x00\x00\x00\x00\x00\x00", 8))},
        {"more colours than the depth", with([](Header& h) { h.bits = 4; h.colorsUsed = 17; }, Palette(17))},
        {"palette gap of the wrong size", with([](Header& h) { h.bits = 8; }, Palette(3))},
        {"no palette at all", with([](Header& h) { h.bits = 8; })},
        {"palette past the pixel offset", with([](Header& h) { h.bits = 8; h.colorsUsed = 200; }, Palette(2))},
    };
    for (const Case& c : cases) {
        CBmpImage img;
        // Takes the image out of its initial state before the refused file arrives; it must report
        // empty afterwards.
        img.nWidth = 7;
        EXPECT_FALSE(ParseBmpFile(c.file, img)) << c.name;
        EXPECT_TRUE(img.IsEmpty()) << c.name;
    }
    CBmpImage img;
    // The unchanged file parses, so the refusals above come from the changes and not from the base
    // file.
    EXPECT_TRUE(ParseBmpFile(good, img));
}

TEST(BmpImage, LoadsFromAShiftJisPath)
{
    QTemporaryDir dir;
    // Both characters of the name take two bytes in Shift_JIS, so loading shows that the converted
    // path leads to the file QFile created.
    const QString path = dir.filePath(QString::fromUtf8("背景.bmp"));
    Header h;
    h.width = 1;
    h.height = 1;
    {
        // The block ends the QFile's life, which closes the file and writes out its buffer before
        // LoadBmpFile reads it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const std::string bytes = Bmp(h, "", std::string("\x01\x02\x03\x00", 4));
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    CBmpImage img;
    EXPECT_EQ(LoadBmpFile(QStringToSjis(path), img), BmpLoad::Loaded);
    EXPECT_EQ(img.nWidth, 1);
    EXPECT_EQ(LoadBmpFile(QStringToSjis(dir.filePath(QStringLiteral("none.bmp"))), img), BmpLoad::NotOpened);
    {
        // WriteOnly empties the old file first, leaving two bytes: it opens but is too short for
        // its headers, which is Refused and not NotOpened.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("BM", 2);
    }
    EXPECT_EQ(LoadBmpFile(QStringToSjis(path), img), BmpLoad::Refused);
}

} // namespace
