// Background pictures of the text control: uncompressed BMP files with a 40-byte information
// header, turned into 24-bit rows. The path comes from settings and scripts, so every field a
// file can lie about is checked before it is used.
#pragma once

#include <QImage>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/wintypes.h"

struct CBmpImage
{
    int nWidth = 0;
    int nHeight = 0;
    // Bottom-up rows of blue, green and red bytes, each row padded to a multiple of 4 bytes.
    std::vector<BYTE> bits;

    bool IsEmpty() const { return bits.empty(); }
    // Bytes of one row of nWidth pixels of nBitCount bits, padded to a multiple of 4.
    static std::int64_t RowBytes(std::int64_t nWidth, int nBitCount);
    // The picture the right way up, for drawing.
    QImage ToQImage() const;
};

// TRUE with a picture, or TRUE with an empty one for a depth that shows nothing (16 and 32
// bits); FALSE for a file that is refused.
BOOL ParseBmpFile(std::string_view file, CBmpImage& image);

enum class BmpLoad
{
    NotOpened,
    Refused,
    Loaded,
};
BmpLoad LoadBmpFile(const std::string& sjisPath, CBmpImage& image);
