// Shared by the start-up, frame and dialog tests: an application whose settings the test
// puts in place, and a watcher that answers dialogs as a user would.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/nestedloop.h"
#include "settings/setting.h"
#include "settings/settinglist.h"
#include "app/veloraapp.h"
#include "tests/testutil.h"

class CTestApp : public CVeloraApp
{
public:
    // A setting that start-up finds in the list; complete ones can connect, to a listener that
    // takes the link and never answers, and ends it on QUIT as a server does (so that a closing
    // frame goes when the link ends, not when its close timer runs out).
    CSetting* AddSetting(const std::string& name, bool autoConnect, bool complete = true)
    {
        auto* s = new CSetting;
        s->Name = name;
        s->AutoConnectOnBoot = autoConnect ? 1 : 0;
        s->HostName = complete ? "127.0.0.1" : "";
        s->Port = m_server.serverPort();
        s->Nick = "tester";
        s->RealName = "Test User";
        // Unpaced: a QUIT waits behind the paced registration longer than the close timer.
        s->EventSwitch.bCONNECTUseFloodProtection = 0;
        m_pending.push_back(s);
        return s;
    }

    // A complete setting joining the running list, not marked changed.
    CSetting* AddLiveSetting(const std::string& name)
    {
        auto* s = new CSetting;
        s->Name = name;
        s->HostName = "127.0.0.1";
        s->Port = m_server.serverPort();
        s->Nick = "tester";
        if (!m_settingList.Add(s)) {
            delete s;
            return nullptr;
        }
        s->Changed = 0;
        return s;
    }
    // As the setting list's Delete does it: the frames go to the default setting first.
    void DeleteSetting(CSetting* s)
    {
        ReplaceSettingInFrames(s);
        m_settingList.Delete(s);
    }
    std::vector<std::string> SettingNames() const
    {
        std::vector<std::string> names;
        for (const CSetting* s : m_settingList)
            names.push_back(s->Name);
        return names;
    }

    int m_nLastFrameClosed = 0;
    CTestApp()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* link = m_server.nextPendingConnection()) {
                QObject::connect(link, &QTcpSocket::readyRead, link, [link] {
                    while (link->canReadLine())
                        if (link->readLine().trimmed().toLower().startsWith("quit"))
                            link->disconnectFromHost();
                });
                QObject::connect(link, &QTcpSocket::disconnected, link, &QObject::deleteLater);
            }
        });
        QObject::connect(this, &CVeloraApp::lastFrameClosed, [this] { ++m_nLastFrameClosed; });
    }
    ~CTestApp() override
    {
        for (CSetting* s : m_pending)
            delete s;
    }

protected:
    void LoadSettings() override
    {
        CVeloraApp::LoadSettings();
        for (CSetting* s : m_pending)
            if (!m_settingList.Add(s))
                delete s;
        m_pending.clear();
    }

private:
    QTcpServer m_server;
    std::vector<CSetting*> m_pending;
};

// Ends every nested loop once a case runs past its bound, so that a dialog nobody ended fails the
// test instead of hanging it. Armed again at the start of each case.
class CLoopWatchdog
{
public:
    CLoopWatchdog()
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_bFired = true;
            NestedLoop::EndAll();
        });
    }
    ~CLoopWatchdog() { NestedLoop::ResetEnding(); }
    void Arm(int ms = 20000) { m_timer.start(ms); }
    bool Fired() const { return m_bFired; }

private:
    QTimer m_timer;
    bool m_bFired = false;
};

// Clicks the button of a dialog whose text is the given one (after dropping "&").
inline bool ClickButton(QWidget* dialog, const QString& text)
{
    for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) {
        QString t = b->text();
        t.remove(QLatin1Char('&'));
        if (t == text) {
            b->click();
            return true;
        }
    }
    return false;
}

// Hands every widget of type W that is shown as a window to act (from the next turn of the
// event loop, as a click would come) and counts them.
template <class W>
class CDialogWatcher : public QObject
{
public:
    explicit CDialogWatcher(std::function<void(W*)> act) : m_act(std::move(act)) { qApp->installEventFilter(this); }
    ~CDialogWatcher() override { qApp->removeEventFilter(this); }
    int Count() const { return m_nSeen; }

protected:
    bool eventFilter(QObject* obj, QEvent* e) override
    {
        if (e->type() == QEvent::Show) {
            auto* d = qobject_cast<W*>(obj);
            if (d && d->isWindow()) {
                ++m_nSeen;
                QPointer<W> guard(d);
                QTimer::singleShot(0, this, [this, guard] {
                    if (guard && guard->isVisible())
                        m_act(guard.data());
                });
            }
        }
        return false;
    }

private:
    std::function<void(W*)> m_act;
    int m_nSeen = 0;
};
