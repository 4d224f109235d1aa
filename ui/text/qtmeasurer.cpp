/*
 * Measures text and finds glyphs for the text control, one SJIS character of one or two bytes at a
 * time. The caches fill on first use: a style font comes from the base font, its metrics from that
 * font, and each advance or glyph from those, so a repeated character costs a table read. Row
 * height, ascent and the line metrics are computed together and shared by the eight styles.
 * Changing the base font empties what depends on it, while the decoded character texts stay, since
 * no font enters into them.
 */
#include "ui/text/qtmeasurer.h"

#include <QFontMetrics>
#include <QStringList>
#include <algorithm>

#include "platform/sjis.h"

QString CQtTextMeasurer::JapaneseFamily()
{
    return QStringLiteral("Noto Sans CJK JP");
}

CQtTextMeasurer::CQtTextMeasurer()
{
    SetBaseFont(QFont());
}

CQtTextMeasurer::~CQtTextMeasurer() = default;

void CQtTextMeasurer::SetBaseFont(const QFont& font)
{
    m_base = font;
    for (Style& s : m_styles) {
        s.metrics.reset();
        s.font.reset();
        // -1 stands for "not measured"; a stored width is clamped to 0 or more, so the two cannot
        // be confused.
        s.single.fill(-1);
        for (auto& page : s.pages)
            page.reset();
        s.singleGlyphs.reset();
        for (auto& page : s.glyphPages)
            page.reset();
        for (auto& raw : s.raw)
            raw.reset();
    }
    // Zero makes the next Measure run again, as a measured height is at least 1.
    m_nRowHeight = 0;
}

// The reference points into the cache and holds until the next SetBaseFont.
const QFont& CQtTextMeasurer::StyleFont(int nStyle)
{
    Style& s = m_styles[nStyle & 7];
    if (!s.font) {
        QFont f(m_base);
        QStringList families = m_base.families();
        if (families.isEmpty())
            families << m_base.family();
        if (!families.contains(JapaneseFamily()))
            families << JapaneseFamily();
        f.setFamilies(families);
        // Style bits only add: a bold base stays bold in all styles. Without bit 1, a base weight
        // below Bold becomes Normal.
        f.setWeight((nStyle & 1) || m_base.weight() >= QFont::Bold ? QFont::Bold : QFont::Normal);
        f.setItalic(m_base.italic() || (nStyle & 2));
        f.setUnderline(m_base.underline() || (nStyle & 4));
        // Kerning would make a text narrower than its characters, and the control lays text
        // out character by character.
        f.setKerning(false);
        s.font = f;
    }
    return *s.font;
}

const QString& CQtTextMeasurer::CharText(const char* pChar, int nLen)
{
    const unsigned char lead = static_cast<unsigned char>(pChar[0]);
    QString* slot;
    if (nLen == 2) {
        auto& page = m_textPages[lead];
        if (!page)
            page = std::make_unique<TextPage>();
        slot = &(*page)[static_cast<unsigned char>(pChar[1])];
    } else {
        slot = &m_singleText[lead];
    }
    // A null string marks a character not decoded yet. A null result is stored as an empty,
    // non-null string, so it is not decoded again.
    if (slot->isNull()) {
        *slot = SjisToQString(std::string_view(pChar, nLen));
        if (slot->isNull())
            *slot = QStringLiteral("");
    }
    return *slot;
}

int CQtTextMeasurer::CharWidth(int nStyle, const char* pChar, int nLen)
{
    Style& s = m_styles[nStyle & 7];
    const unsigned char lead = static_cast<unsigned char>(pChar[0]);
    std::int16_t* slot;
    if (nLen == 2) {
        auto& page = s.pages[lead];
        if (!page) {
            page = std::make_unique<WidthPage>();
            page->fill(-1);
        }
        slot = &(*page)[static_cast<unsigned char>(pChar[1])];
    } else {
        slot = &s.single[lead];
    }
    // The clamp below keeps the advance inside the 16-bit slot and off the negative mark.
    if (*slot < 0) {
        if (!s.metrics)
            s.metrics.emplace(StyleFont(nStyle));
        const QString& text = CharText(pChar, nLen);
        const int w = text.size() == 1 ? s.metrics->horizontalAdvance(text[0]) : s.metrics->horizontalAdvance(text);
        *slot = static_cast<std::int16_t>(std::clamp(w, 0, 32767));
    }
    return *slot;
}

// The width is the plain sum of the character advances. A lead byte with nothing after it counts
// as a single byte.
int CQtTextMeasurer::TextWidth(int nStyle, const char* pText, int nLen)
{
    // CharWidth's tables read in line: this runs for every appended run.
    Style& s = m_styles[nStyle & 7];
    int width = 0;
    for (int i = 0; i < nLen;) {
        const unsigned char c = static_cast<unsigned char>(pText[i]);
        int w;
        if (IsLeadByte(c) && i + 1 < nLen) {
            const WidthPage* page = s.pages[c].get();
            // A missing page or an unmeasured slot falls through to CharWidth, which creates and
            // fills it.
            w = page ? (*page)[static_cast<unsigned char>(pText[i + 1])] : -1;
            if (w < 0)
                w = CharWidth(nStyle, pText + i, 2);
            i += 2;
        } else {
            w = s.single[c];
            if (w < 0)
                w = CharWidth(nStyle, pText + i, 1);
            ++i;
        }
        width += w;
    }
    return width;
}

void CQtTextMeasurer::Measure()
{
    if (m_nRowHeight > 0)
        return;
    // The metrics of the style-7 font, and of its Japanese fallback, which may stand taller.
    const QFont& f = StyleFont(7);
    const QFontMetrics fm(f);
    QFont japanese(f);
    japanese.setFamilies({JapaneseFamily()});
    const QFontMetrics jm(japanese);
    m_nAscent = std::max(fm.ascent(), jm.ascent());
    m_nUnderlinePos = fm.underlinePos();
    m_nLineWidth = std::max(1, fm.lineWidth());
    // The larger ascent and the larger descent may come from different fonts: ascents 12 and 14
    // with descents 4 and 3 give 14 + 4 = 18.
    m_nRowHeight = std::max(1, m_nAscent + std::max(fm.descent(), jm.descent()));
    m_nAverage = std::max(1, fm.averageCharWidth());
}

int CQtTextMeasurer::RowHeight()
{
    Measure();
    return m_nRowHeight;
}

int CQtTextMeasurer::AverageCharWidth()
{
    Measure();
    return m_nAverage;
}

int CQtTextMeasurer::Ascent()
{
    Measure();
    return m_nAscent;
}

int CQtTextMeasurer::UnderlinePos()
{
    Measure();
    return m_nUnderlinePos;
}

int CQtTextMeasurer::LineWidth()
{
    Measure();
    return m_nLineWidth;
}

const QRawFont& CQtTextMeasurer::RawFont(int nStyle, int nFont)
{
    Style& s = m_styles[nStyle & 7];
    std::optional<QRawFont>& raw = s.raw[nFont & 1];
    if (!raw) {
        // Underlines are drawn over the measured width, not by the glyphs.
        QFont f(StyleFont(nStyle));
        f.setUnderline(false);
        if (nFont & 1)
            f.setFamilies({JapaneseFamily()});
        else
            f.setFamilies({f.families().value(0, f.family())});
        raw = QRawFont::fromFont(f);
    }
    return *raw;
}

CQtTextMeasurer::CharGlyph CQtTextMeasurer::Glyph(int nStyle, const char* pChar, int nLen)
{
    Style& s = m_styles[nStyle & 7];
    const unsigned char lead = static_cast<unsigned char>(pChar[0]);
    std::unique_ptr<GlyphPage>& page = nLen == 2 ? s.glyphPages[lead] : s.singleGlyphs;
    if (!page) {
        page = std::make_unique<GlyphPage>();
        page->fill(CharGlyph{-2, 0});
    }
    // CharText and RawFont fill other caches, so this reference survives the calls below.
    CharGlyph& g = (*page)[nLen == 2 ? static_cast<unsigned char>(pChar[1]) : lead];
    if (g.nFont == -2) {
        // Set before the search, so a character that neither font can give is not searched for
        // again.
        g.nFont = -1;
        const QString& text = CharText(pChar, nLen);
        // One character, one glyph of the base family or of the Japanese one: as the font's
        // own fallback would choose. Anything else is left to the painter.
        if (text.size() == 1 && text[0].category() != QChar::Other_Control) {
            for (int font = 0; font < 2; ++font) {
                const QRawFont& raw = RawFont(nStyle, font);
                // The first font that supports the character decides. The break below also ends
                // the search when that font yields glyph 0 (the missing glyph) or several glyphs;
                // nFont then stays -1.
                if (!raw.isValid() || !raw.supportsCharacter(text[0]))
                    continue;
                const QList<quint32> glyphs = raw.glyphIndexesForString(text);
                if (glyphs.size() == 1 && glyphs[0] != 0) {
                    g.nFont = font;
                    g.nGlyph = glyphs[0];
                }
                break;
            }
        }
    }
    return g;
}
