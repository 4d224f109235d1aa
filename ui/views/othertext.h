// COtherText: the text of the sub window, the lines of windows other than the current one,
// shown briefly, without repeats; a double click on a line goes to that line's window.
#pragma once

#include <string>

#include "ui/views/chattextpane.h"

class CDisplayLine;

class COtherText : public CChatTextPane
{
    Q_OBJECT
public:
    explicit COtherText(QWidget* parent = nullptr);
    ~COtherText() override;

    void AppendLine(const CDisplayLine& line);
    BOOL IsFrozen() const { return m_bFrozen; }
    // The window name a double click at that offset goes to, empty when none.
    std::string FindWindowNameAt(int nOffset) const;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    void FormatShortMessage(const CDisplayLine& line);
    void FormatShortEvent(const CDisplayLine& line);
    void UpdateFreeze();

    BOOL m_bFrozen = 0;
    std::string m_strLastLine;
};
