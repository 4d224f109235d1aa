// A session under test between a stand-in frame and a stand-in server: Feed sends it bytes as
// the server would, Sent gives the lines that reached the server, the sink what the frame got.
// Records are looked at through Describe and FieldOf, which give a failure, not a crash, when
// the event is not the one expected.
#pragma once

#include <QTcpServer>
#include <QTcpSocket>
#include <QElapsedTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "irc/ircsession.h"
#include "settings/setting.h"
#include "tests/testutil.h"

// Stands as the frame: keeps every event with what it carried.
struct EventSink : CMessageTarget
{
    struct Event
    {
        int code;
        std::shared_ptr<CIrcEvent> rec; // the record of the codes that carry one
        std::string text;               // IRCEV_TEXT
        CStringArray row;               // IRCEV_LIST_ITEM
    };
    std::vector<Event> events;

    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override
    {
        if (msg != WM_IRC_EVENT)
            return 0;
        Event e{static_cast<int>(w), nullptr, {}, {}};
        auto owner = std::make_shared<CMessageRecord>(TakePostedRecord(l));
        if (w == IRCEV_TEXT)
            e.text = reinterpret_cast<const char*>(l);
        else if (w == IRCEV_LIST_ITEM)
            e.row = reinterpret_cast<const CIrcStringArray*>(l)->Strings();
        else if (*owner)
            e.rec = std::shared_ptr<CIrcEvent>(owner, owner->Get<CIrcEvent>());
        events.push_back(std::move(e));
        return 0;
    }
    // What was posted so far, delivered now.
    std::vector<Event> Take()
    {
        QCoreApplication::processEvents();
        auto out = std::move(events);
        events.clear();
        return out;
    }
    const Event* Find(int code) const
    {
        for (const auto& e : events)
            if (e.code == code)
                return &e;
        return nullptr;
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> t;
        for (const auto& e : events)
            if (e.code == IRCEV_TEXT)
                t.push_back(e.text);
        return t;
    }
    template <class T>
    T* Rec(int code) const
    {
        const Event* e = Find(code);
        return e ? dynamic_cast<T*>(e->rec.get()) : nullptr;
    }
};

// A field of the event's record as T; a text saying so when there is no such record, so that
// a comparison fails where a dereference would crash.
template <class T, class Getter>
std::string FieldOf(const EventSink::Event* e, Getter field)
{
    const T* r = e ? dynamic_cast<const T*>(e->rec.get()) : nullptr;
    return r ? std::string(std::invoke(field, *r)) : std::string("(not the record expected)");
}

// One line naming the event's code and the fields of its record, for tables of expectations.
inline std::string Describe(const EventSink::Event& e)
{
    auto i = [](int v) { return std::to_string(v); };
    const CIrcEvent* r = e.rec.get();
    if (e.code == IRCEV_TEXT)
        return "text " + e.text;
    if (!r)
        return "code " + i(e.code) + " without a record";
    const std::string who = r->GetNick() + "!" + r->GetUserHost();
    if (auto* j = dynamic_cast<const CIrcJoinEvent*>(r))
        return "join " + who + " " + j->GetChannel() + " raw " + j->GetRawChannel() + " op " + i(j->IsOperator()) +
               " voice " + i(j->IsVoice());
    if (auto* m = dynamic_cast<const CIrcModeEvent*>(r))
        return "mode " + who + " " + m->GetTarget() + " raw " + m->GetRawTarget() + " : " + m->GetModeText();
    if (auto* n = dynamic_cast<const CIrcNickEvent*>(r))
        return "nick " + n->GetOldNick() + " -> " + n->GetNewNick() + " at " + n->GetUserHost();
    if (auto* k = dynamic_cast<const CIrcKickEvent*>(r))
        return "kick " + who + " " + k->GetChannel() + " raw " + k->GetRawChannel() + " " + k->GetKickedNick() +
               " : " + k->GetComment();
    if (auto* p = dynamic_cast<const CIrcPartEvent*>(r))
        return "part " + who + " " + p->GetChannel() + " raw " + p->GetRawChannel() + " local " + i(p->IsLocal()) +
               " : " + p->GetComment();
    if (auto* t = dynamic_cast<const CIrcTopicEvent*>(r))
        return "topic " + who + " " + t->GetChannel() + " raw " + t->GetRawChannel() + " : " + t->GetTopic();
    if (auto* q = dynamic_cast<const CIrcQuitEvent*>(r))
        return "quit " + who + " : " + q->GetMessage();
    if (auto* v = dynamic_cast<const CIrcInviteEvent*>(r))
        return "invite " + who + " " + v->GetChannel() + " raw " + v->GetRawChannel();
    if (auto* m = dynamic_cast<const CIrcMessageEvent*>(r))
        return std::string(m->IsNotice() ? "notice " : "privmsg ") + who + " " + m->GetTarget() + " raw " +
               m->GetRawTarget() + " channel " + i(m->IsToChannel()) + " : " + m->GetText();
    return "code " + i(e.code) + " with a record of another kind";
}

// A server of the test that records every line the client sends, with its arrival time.
struct CaptureServer
{
    QTcpServer server;
    QTcpSocket* peer = nullptr;
    QByteArray pending;
    std::vector<std::pair<qint64, std::string>> lines;
    QElapsedTimer clock;

    CaptureServer()
    {
        clock.start();
        server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            peer = server.nextPendingConnection();
            QObject::connect(peer, &QTcpSocket::readyRead, [this] {
                pending += peer->readAll();
                int lf;
                while ((lf = pending.indexOf('\n')) >= 0) {
                    lines.emplace_back(clock.elapsed(), pending.left(lf + 1).toStdString());
                    pending.remove(0, lf + 1);
                }
            });
        });
    }
    int Port() const { return server.serverPort(); }
    void Send(const std::string& bytes)
    {
        peer->write(bytes.data(), static_cast<qint64>(bytes.size()));
        peer->flush();
    }
    bool WaitLines(std::size_t n, int ms = 5000)
    {
        return PumpUntil([&] { return lines.size() >= n; }, ms);
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> t;
        for (const auto& l : lines)
            t.push_back(l.second);
        return t;
    }
};

class SessionHarness : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setting.EventSwitch.bCONNECTUseFloodProtection = 0;
        session = std::make_unique<CIrcSession>(&sink);
        session->SetSettings(&setting);
    }
    // Connects to the capture server and waits for the registration lines.
    void ConnectAndRegister(const std::string& nick = "me", std::size_t regLines = 2)
    {
        ASSERT_EQ(session->Connect("127.0.0.1", capture.Port(), nick, "user", "Full Name", ""), 0);
        ASSERT_TRUE(PumpUntil([&] { return capture.peer != nullptr; }));
        ASSERT_TRUE(capture.WaitLines(regLines));
        capture.lines.clear();
    }
    // Bytes from the server over the socket, in whatever cut the test gives.
    void Feed(const std::string& bytes) { capture.Send(bytes); }
    // What the server received until now: a marker line goes out after it and is waited for.
    std::vector<std::string> LinesSoFar()
    {
        const std::string marker = "privmsg marker :end\r\n";
        session->SendLine(CWireBytes(marker));
        const bool seen =
            PumpUntil([&] { return !capture.lines.empty() && capture.lines.back().second == marker; });
        std::vector<std::string> texts = capture.Texts();
        if (seen)
            texts.pop_back();
        else
            texts.push_back("(the marker line did not come)");
        return texts;
    }
    // The lines the server received since the last call.
    std::vector<std::string> Sent()
    {
        std::vector<std::string> texts = LinesSoFar();
        capture.lines.clear();
        return texts;
    }

    CSetting setting;
    EventSink sink;
    CaptureServer capture;
    std::unique_ptr<CIrcSession> session;
};
