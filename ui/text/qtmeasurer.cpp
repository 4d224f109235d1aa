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
        s.font.reset();
        s.single.fill(-1);
        for (auto& page : s.pages)
            page.reset();
    }
    m_nRowHeight = 0;
}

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
    if (*slot < 0) {
        const int w = QFontMetrics(StyleFont(nStyle)).horizontalAdvance(CharText(pChar, nLen));
        *slot = static_cast<std::int16_t>(std::clamp(w, 0, 32767));
    }
    return *slot;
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
