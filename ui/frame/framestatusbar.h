// The frame's status bar: the message pane, the kana, caps and num lock indicators, the away
// pane and the clock pane.
#pragma once

#include <QStatusBar>
#include <ctime>
#include <functional>
#include <string>

class QLabel;

inline constexpr unsigned ID_INDICATOR_CLOCK = 59143;
inline constexpr unsigned ID_INDICATOR_AWAY = 59144;

// "%H:%M" of the local time, then the time since the start in hours and minutes.
std::string FormatClockPane(const std::tm& local, long long elapsedSeconds);

class CFrameStatusBar : public QStatusBar
{
    Q_OBJECT
public:
    explicit CFrameStatusBar(QWidget* parent = nullptr);

    // The panes' texts are asked for on every tick and whenever the frame refreshes them.
    void SetUpdateHandler(std::function<void()> handler) { m_update = std::move(handler); }
    void SetPaneText(unsigned nID, const QString& text);
    QString GetPaneText(unsigned nID) const;
    int PaneCount() const { return 6; }
    void Refresh();

signals:
    // A right click: where the frame's window menu opens.
    void contextMenuAt(const QPoint& globalPos);

protected:
    void contextMenuEvent(QContextMenuEvent* e) override;
    void timerEvent(QTimerEvent* e) override;

private:
    QLabel* m_pKana;
    QLabel* m_pCaps;
    QLabel* m_pNum;
    QLabel* m_pAway;
    QLabel* m_pClock;
    std::function<void()> m_update;
    int m_nTimer = 0;
};
