// What the text-window tests share: a frame for the document, a log clock the test sets, and an
// owner that keeps one CChannelText per window of the document as the input view does, with a
// plain line edit as its input line.
#pragma once

#include <QApplication>
#include <QLineEdit>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "document/channel.h"
#include "document/docframe.h"
#include "document/hitlist.h"
#include "document/veloradoc.h"
#include "platform/msgtarget.h"
#include "settings/setting.h"
#include "tests/document/testframe.h"
#include "tests/testutil.h"
#include "ui/views/channellog.h"
#include "ui/views/channeltext.h"

using CTextTestFrame = CTestFrame;

// Time stands still here until a test assigns ticks or now, so stamps and waits come out the same
// on each run.
class CTestLogClock : public CLogClock
{
public:
    std::uint64_t TickCount() const override { return ticks; }
    std::time_t Now() const override { return now; }
    std::uint64_t ticks = 1000;
    std::time_t now = 0;
};

// The local time of a date, for stamps and file names.
inline std::time_t LocalTime(int year, int month, int day, int hour, int minute)
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    // -1 lets mktime work out whether summer time applies on that date; a fixed 0 could put a
    // summer date an hour off.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

// Plays two parts: as a view it turns the document's hints into calls on the text windows, and as
// their host it answers their questions and records their requests for the test to read.
class CTestTextOwner : public QWidget, public CDocView, public CTextWindowHost
{
public:
    CTestTextOwner(CVeloraDoc* pDoc, const CLogClock* pClock) : m_pDoc(pDoc), m_pClock(pClock)
    {
        resize(420, 260);
        // The input line is both a member and a child. Members are destroyed before the QWidget
        // base, so it has left its parent by the time that base deletes its children.
        input.setParent(this);
        input.setGeometry(0, 230, 420, 30);
        m_pDoc->AddView(this);
    }
    ~CTestTextOwner() override
    {
        // Leaves the document first, so no hint can reach the windows while they are being
        // destroyed.
        m_pDoc->RemoveView(this);
        windows.clear();
    }

    // Gives nullptr for a channel without a window; VH_ADD_LINE relies on this to pass over such
    // lines.
    CChannelText* Window(const CChannel* pChannel)
    {
        auto it = windows.find(pChannel);
        return it == windows.end() ? nullptr : it->second.get();
    }

    void OnUpdate(const CViewHint& hint) override
    {
        switch (hint.Code()) {
        case VH_WINDOW_CREATED: {
            auto* pChannel = hint.Get<VH_WINDOW_CREATED>();
            auto text = std::make_unique<CChannelText>(pChannel, this);
            text->Create(WS_CHILD | WS_VISIBLE | WS_BORDER, QRect(0, 0, 420, 220), this, 1);
            const QFont font(QStringLiteral("DejaVu Sans"), 10);
            text->SetFont(&font);
            text->SetDocument(m_pDoc);
            text->SetHost(this);
            text->GetLog().SetClock(m_pClock);
            text->ApplySettings(m_pDoc->GetSettings());
            text->show();
            // The map owns the text from here on. A second creation for the same channel would
            // replace the entry and destroy the earlier text.
            windows[pChannel] = std::move(text);
            break;
        }
        case VH_ADD_LINE: {
            auto* line = hint.Get<VH_ADD_LINE>();
            if (CChannelText* text = Window(line->GetChannel()))
                text->AppendLine(*line);
            break;
        }
        case VH_CAPTURE: {
            auto* pRecord = hint.Get<VH_CAPTURE>();
            // Matches by name, not by pointer, so each window bearing the recorded name takes the
            // capture.
            for (auto& [pChannel, text] : windows)
                if (pChannel->IsName(pRecord->m_strWhere))
                    text->CaptureContext(pRecord);
            break;
        }
        case VH_UNCAPTURE:
            // Every window: the one the record names may have been renamed since.
            for (auto& [pChannel, text] : windows)
                text->RemoveCapture(hint.Get<VH_UNCAPTURE>());
            break;
        case VH_REFRESH:
            input.setFocus();
            break;
        case VH_FREEZE_STATE:
            ++freezeNotes;
            break;
        case VH_WINDOW_REMOVED:
            // Destroys the text window. The channel pointer serves only as a key here, and an
            // unknown one changes nothing.
            windows.erase(hint.Get<VH_WINDOW_REMOVED>());
            break;
        default:
            break;
        }
    }

    QWidget* GetInputLine() override { return &input; }
    // The host requests are noted in order instead of carried out, so a test can check both their
    // number and their arguments.
    void ScrollCurrentText(int nRows) override { scrolled.push_back(nRows); }
    void ActivateFrameByOffset(int nCount) override { frameSteps.push_back(nCount); }
    BOOL IsFreezeChecked() const override { return freezeChecked; }

    QLineEdit input;
    std::map<const CChannel*, std::unique_ptr<CChannelText>> windows;
    std::vector<int> scrolled;
    std::vector<int> frameSteps;
    BOOL freezeChecked = FALSE;
    int freezeNotes = 0;

private:
    CVeloraDoc* m_pDoc;
    const CLogClock* m_pClock;
};
