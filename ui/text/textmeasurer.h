// How the text control learns the size of its text: the window's fonts in the widget, a fixed
// grid in the tests. The core never measures any other way, so wrapping, hit testing and
// drawing all agree.
#pragma once

#include <string_view>

#include "platform/sjis.h"

class CTextMeasurer
{
public:
    virtual ~CTextMeasurer() = default;

    // Advance in pixels of one character (one byte, or a lead byte and its trail) in the font of
    // the style bits (1 bold, 2 italic, 4 underline). Widths add up: a text is as wide as the
    // sum of its characters, which lets the core extend a run without measuring it again.
    virtual int CharWidth(int nStyle, const char* pChar, int nLen) = 0;
    // The width of the characters of a text (a run or a piece of one).
    virtual int TextWidth(int nStyle, const char* pText, int nLen)
    {
        int width = 0;
        for (int i = 0; i < nLen;) {
            const int len = static_cast<int>(SjisCharLen(std::string_view(pText + i, nLen - i), 0));
            width += CharWidth(nStyle, pText + i, len);
            i += len;
        }
        return width;
    }
    // The text height and the average character width of the style-7 font.
    virtual int RowHeight() = 0;
    virtual int AverageCharWidth() = 0;
};
