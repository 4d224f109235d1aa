/*
 * Builds the permanent panes of the status bar and renews their texts once a second. The bar does
 * not work out the texts itself: the timer calls Refresh, which runs the installed handler, and
 * the handler writes back through SetPaneText. Without a handler the panes keep their last text.
 */
#include "ui/frame/framestatusbar.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QTimerEvent>


std::string FormatClockPane(const std::tm& local, long long elapsedSeconds)
{
    char clock[16];
    std::strftime(clock, sizeof clock, "%H:%M", &local);
    if (elapsedSeconds < 0)
        elapsedSeconds = 0;
    long long hours = elapsedSeconds / 3600;
    long long minutes = (elapsedSeconds / 60) % 60;
    // Three hour digits are the limit: 1000 hours or more show as 999:99, which no real time
    // gives.
    if (hours >= 1000) {
        hours = 999;
        minutes = 99;
    }
    const auto padded = [](long long v, std::size_t width) {
        std::string t = std::to_string(v);
        return t.size() < width ? std::string(width - t.size(), '0') + t : t;
    };
    // At 09:05 with 3725 seconds elapsed the text is "09:05(01:02)"; from 100 hours on, the hours
    // take three digits.
    return std::string(clock) + "(" + padded(hours, hours < 100 ? 2 : 3) + ":" + padded(minutes, 2) + ")";
}

namespace {
QLabel* MakePane(QStatusBar* bar, const QString& text)
{
    auto* label = new QLabel(text, bar);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    // The sample text sets the minimum width, so the away pane keeps its room when its text is
    // emptied.
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(text) + 8);
    bar->addPermanentWidget(label);
    return label;
}
} // namespace

CFrameStatusBar::CFrameStatusBar(QWidget* parent) : QStatusBar(parent)
{
    // The lock indicators stay blank: the desktop gives a program no lock state to read.
    m_pKana = MakePane(this, QString());
    m_pCaps = MakePane(this, QString());
    m_pNum = MakePane(this, QString());
    m_pAway = MakePane(this, QStringLiteral("AWAY"));
    m_pClock = MakePane(this, QStringLiteral("00:00(000:00)"));
    m_nTimer = startTimer(1000);
}

void CFrameStatusBar::SetPaneText(unsigned nID, const QString& text)
{
    if (nID == ID_INDICATOR_AWAY)
        m_pAway->setText(text);
    else if (nID == ID_INDICATOR_CLOCK)
        m_pClock->setText(text);
}

QString CFrameStatusBar::GetPaneText(unsigned nID) const
{
    if (nID == ID_INDICATOR_AWAY)
        return m_pAway->text();
    if (nID == ID_INDICATOR_CLOCK)
        return m_pClock->text();
    return QString();
}

void CFrameStatusBar::Refresh()
{
    if (m_update)
        m_update();
}

void CFrameStatusBar::contextMenuEvent(QContextMenuEvent* e)
{
    emit contextMenuAt(e->globalPos());
    e->accept();
}

void CFrameStatusBar::timerEvent(QTimerEvent* e)
{
    if (e->timerId() == m_nTimer)
        Refresh();
    else
        QStatusBar::timerEvent(e);
}
