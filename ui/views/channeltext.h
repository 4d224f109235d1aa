// CChannelText: the text window of one channel, private talk, DCC chat or the console. It
// formats the display lines, marks and opens URLs, collects the context of keyword hits,
// follows the freeze state, hands typing to the input line and writes the daily log.
#pragma once

#include <list>
#include <string>

#include "ui/views/channellog.h"
#include "ui/views/chattextpane.h"

class CChannel;
class CDisplayLine;
class CHitRecord;

class CChannelText : public CChatTextPane
{
    Q_OBJECT
public:
    explicit CChannelText(CChannel* pChannel, QWidget* parent = nullptr);
    ~CChannelText() override;

    CChannel* GetChannel() const { return m_pChannel; }
    void ApplySettings(CSetting* pSetting);
    // Shows (or hides, by the setting) and logs one line.
    void AppendLine(const CDisplayLine& line);

    // Keyword-hit context. The owner ends a capture in every window (the record's window may
    // have been renamed meanwhile); a record not in the list is ignored.
    void CaptureContext(CHitRecord* pRecord);
    void RemoveCapture(CHitRecord* pRecord);
    const std::list<CHitRecord*>& GetCaptureList() const { return m_captures; }

    // Today's log path (Shift-JIS); the window's log folder is created.
    void GetLogFileName(std::string& path);
    void FindText(const std::string& pattern, BOOL bDown, BOOL bMatchCase, BOOL bWholeWord);
    void ScrollRows(int n);

    BOOL IsFrozen() const { return m_bFrozen; }
    void SetFrozen(BOOL bFrozen) { m_bFrozen = bFrozen; }
    BOOL IsLinkCursor() const { return m_bLink; }
    CChannelLog& GetLog() { return m_log; }

    // The URL around a byte offset of the text, empty when there is none.
    std::string FindUrlAt(int nOffset) const;

    UINT OnGetDlgCode() override;

    // Options of a DCC chat window, handed to the session by the input view.
    int m_bLfOnly = 1;
    int m_bInputSjis = 0;
    int m_bOutputSjis = 0;
    int m_bLogSave = 0;

protected:
    bool viewportEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void UpdateScrollState();
    void FormatMessage(const CDisplayLine& line, std::string& log);
    bool FormatEvent(const CDisplayLine& line, std::string& log);
    void WriteLog(const std::string& line);
    void UpdateLinkCursor(QPoint ptClient);
    void AppendMarked(std::string_view text);
    void OpenLink(const std::string& url);
    void ScrollToEnd();

    CChannel* m_pChannel; // not owned
    BOOL m_bFrozen = 0;
    std::list<CHitRecord*> m_captures; // not owned
    BOOL m_bShown = 0;
    BOOL m_bLink = 0;
    // Where the pointer was last seen over the viewport, in its coordinates.
    BOOL m_bPointerIn = 0;
    QPoint m_ptPointer;
    CChannelLog m_log;
};
