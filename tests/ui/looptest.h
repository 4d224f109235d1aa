// What the nested-loop tests share: frames of their own to lose, and a bound on a dialog or menu
// that should end by itself.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <string>

#include "settings/setting.h"
#include "tests/app/apptestutil.h"
#include "ui/frame/framehost.h"
#include "ui/frame/veloraview.h"

// A setting complete enough to connect to 127.0.0.1 at the port as the nick.
inline CSetting* NewLinkSetting(const std::string& name, int port, const std::string& nick)
{
    auto* s = new CSetting;
    s->Name = name;
    s->HostName = "127.0.0.1";
    s->Port = port;
    s->Nick = nick;
    s->RealName = "Loop Test";
    s->EventSwitch.bCONNECTUseFloodProtection = 0;
    s->EventSwitch.bCONNECTAutoReconnect = 0;
    return s;
}

// A frame of its own for the setting, which joins the application's list; null when either
// fails (the setting is freed when the list does not take it).
inline CVeloraView* OpenFrameFor(CTestApp& app, CSetting* s)
{
    if (!app.m_settingList.Add(s)) {
        delete s;
        return nullptr;
    }
    return static_cast<CFrameHost&>(app).OpenConnectionFrame(s);
}

// A loop that is not cut when what it works on goes would wait for a person: after the bound
// the open modal dialog is rejected and the open popups closed, so the test ends and says so.
class CLoopBound
{
public:
    explicit CLoopBound(int ms = 10000)
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_bHit = true;
            while (QWidget* popup = QApplication::activePopupWidget())
                popup->close();
            if (auto* open = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                open->reject();
        });
        m_timer.start(ms);
    }
    // Whether the bound had to end the loop.
    bool Hit() const { return m_bHit; }

private:
    QTimer m_timer;
    bool m_bHit = false;
};
