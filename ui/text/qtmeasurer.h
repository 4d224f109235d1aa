// The text control's fonts: eight style fonts made from one base font (kerning off, Japanese
// glyphs from a Japanese family), with the advance of every character measured once.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QRawFont>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "ui/text/textmeasurer.h"

class CQtTextMeasurer : public CTextMeasurer
{
public:
    // The family that shows Japanese text when the base font has no glyph for it.
    static QString JapaneseFamily();

    CQtTextMeasurer();
    ~CQtTextMeasurer() override;

    // Forgets the style fonts and every measured advance.
    void SetBaseFont(const QFont& font);
    const QFont& GetBaseFont() const { return m_base; }
    // The font of the style bits (1 bold, 2 italic, 4 underline), made on first use.
    const QFont& StyleFont(int nStyle);
    // The text of one character as the painter draws it.
    const QString& CharText(const char* pChar, int nLen);
    // The baseline below a row's top.
    int Ascent();
    // Where the glyph of a character comes from: raw font 0 (the base family) or 1 (the
    // Japanese family) of the style, or -1 when only the painter's text drawing can show it.
    struct CharGlyph
    {
        int nFont = -1;
        quint32 nGlyph = 0;
    };
    CharGlyph Glyph(int nStyle, const char* pChar, int nLen);
    const QRawFont& RawFont(int nStyle, int nFont);
    // Underline position and thickness of the style fonts.
    int UnderlinePos();
    int LineWidth();

    int CharWidth(int nStyle, const char* pChar, int nLen) override;
    int TextWidth(int nStyle, const char* pText, int nLen) override;
    int RowHeight() override;
    int AverageCharWidth() override;

private:
    using WidthPage = std::array<std::int16_t, 256>;
    using TextPage = std::array<QString, 256>;
    // nFont -2: not looked up yet.
    using GlyphPage = std::array<CharGlyph, 256>;
    struct Style
    {
        std::optional<QFont> font;
        std::optional<QFontMetrics> metrics;
        WidthPage single;
        std::array<std::unique_ptr<WidthPage>, 256> pages; // by lead byte
        std::unique_ptr<GlyphPage> singleGlyphs;
        std::array<std::unique_ptr<GlyphPage>, 256> glyphPages;
        std::array<std::optional<QRawFont>, 2> raw;
    };
    void Measure();

    QFont m_base;
    std::array<Style, 8> m_styles;
    std::array<QString, 256> m_singleText;
    std::array<std::unique_ptr<TextPage>, 256> m_textPages;
    int m_nRowHeight = 0;
    int m_nAverage = 0;
    int m_nAscent = 0;
    int m_nUnderlinePos = 0;
    int m_nLineWidth = 1;
};
