// The logical font description a setting keeps for its text windows.
#pragma once

#include <cstdint>

#include "platform/wintypes.h"

// Declares a font record with the member names of the Win32 LOGFONT structure, each member
// starting at zero.
inline constexpr int LF_FACESIZE = 32;

struct LOGFONT
{
    std::int32_t lfHeight = 0;
    std::int32_t lfWidth = 0;
    std::int32_t lfEscapement = 0;
    std::int32_t lfOrientation = 0;
    std::int32_t lfWeight = 0;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 0;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    // Room for 31 bytes of name and the terminating zero.
    char lfFaceName[LF_FACESIZE] = {};
};

inline constexpr BYTE SHIFTJIS_CHARSET = 128;
