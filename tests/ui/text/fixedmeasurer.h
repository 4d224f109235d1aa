// A measurer on a fixed grid for the text-control tests: a one-byte character is 8 pixels wide,
// a two-byte one 16, rows are 20 pixels high and the indent is 8.
#pragma once

#include <cstdint>
#include <string>

#include "ui/text/richtextcore.h"
#include "ui/text/textmeasurer.h"

class CFixedMeasurer : public CTextMeasurer
{
public:
    int CharWidth(int, const char*, int nLen) override { return nLen == 2 ? 16 : 8; }
    int RowHeight() override { return 20; }
    int AverageCharWidth() override { return 8; }
};

// A core on that grid, with a clock, focus and clipboard the test controls.
class CGridText : public CRichTextCore
{
public:
    explicit CGridText(int cx = 402, int cy = 202)
    {
        SetMeasurer(&m_measurer);
        OnSize(cx, cy);
    }
    std::string RowText(int row) const
    {
        char buf[4096];
        const int n = GetRowText(row, buf, sizeof buf);
        return std::string(buf, n);
    }
    std::string Text() const
    {
        std::string s(OnGetTextLength() + 1, '\0');
        s.resize(OnGetText(s.data(), static_cast<int>(s.size())));
        return s;
    }
    BOOL Append(const std::string& s) { return AppendTextLength(s.data(), static_cast<int>(s.size())); }

    std::int64_t m_now = 1000;
    bool m_bFocus = true;
    bool m_bTimer = false;
    std::string m_clipboard;

protected:
    bool HasFocus() const override { return m_bFocus; }
    std::int64_t NowMs() const override { return m_now; }
    int DoubleClickMs() const override { return 500; }
    void PutOnClipboard(const std::string& text) override { m_clipboard = text; }
    void SetAutoScrollTimer(bool bOn) override { m_bTimer = bOn; }

private:
    CFixedMeasurer m_measurer;
};
