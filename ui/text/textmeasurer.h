// How the text control learns the size of its text: the window's fonts in the widget, a fixed
// grid in the tests. The core never measures any other way, so wrapping, hit testing and
// drawing all agree.
#pragma once

class CTextMeasurer
{
public:
    virtual ~CTextMeasurer() = default;

    // Advance in pixels of one character (one byte, or a lead byte and its trail) in the font of
    // the style bits (1 bold, 2 italic, 4 underline). Widths add up: a text is as wide as the
    // sum of its characters, which lets the core extend a run without measuring it again.
    virtual int CharWidth(int nStyle, const char* pChar, int nLen) = 0;
    // The text height and the average character width of the style-7 font.
    virtual int RowHeight() = 0;
    virtual int AverageCharWidth() = 0;
};
