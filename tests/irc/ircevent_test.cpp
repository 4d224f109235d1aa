/*
 * Checks the records that carry IRC events from the session to a window: the kind number each
 * reports, how they copy and take new text through their base class, and how they travel as
 * message payloads. A receiver gets a code and a bare pointer, so the code decides how the pointer
 * may be read, and the kind number then tells which record it is. The first two tests use the
 * records directly; the last posts them through the message queue, where ownership passes along
 * with the message.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "irc/ircevent.h"
#include "platform/msgtarget.h"
#include "tests/testutil.h"

TEST(IrcEventRecords, KindsAndBaseFields)
{
    struct Case { std::unique_ptr<CIrcEvent> record; int kind; };
    // The list is in order of kind, so cases[k - 1] holds kind k. The checks after the loop rely
    // on this: index 1 is the kick, 10 the DCC record and 13 the nick change. A record inserted in
    // the middle would shift them.
    std::vector<Case> cases;
    cases.push_back({std::make_unique<CIrcIsonEvent>("a b"), 1});
    cases.push_back({std::make_unique<CIrcKickEvent>("n", "u@h", "k", "#c", "#w", "bye"), 2});
    cases.push_back({std::make_unique<CIrcErrorEvent>(433, "a", "b", "m"), 3});
    cases.push_back({std::make_unique<CIrcModeEvent>("n", "u@h", "#c", "+o n", "#w"), 4});
    cases.push_back({std::make_unique<CIrcQuitEvent>("n", "u@h", "bye"), 5});
    cases.push_back({std::make_unique<CIrcNamesEvent>("#c", "#w", "@a b", 1), 6});
    cases.push_back({std::make_unique<CIrcTopicEvent>("n", "u@h", "#c", "#w", "t"), 7});
    cases.push_back({std::make_unique<CIrcMessageEvent>("n", "u@h", 0, "#c", "#w", "hi", 1), 8});
    cases.push_back({std::make_unique<CIrcActionEvent>("n", "u@h", 0, "#c", "#w", "waves", 1), 9});
    cases.push_back({std::make_unique<CIrcCtcpEvent>("n", "u@h", "VERSION", "me"), 10});
    cases.push_back({std::make_unique<CDccEventRecord>("n", "/tmp/f", "123", "u@h"), 11});
    cases.push_back({std::make_unique<CIrcJoinEvent>("n", "u@h", 1, 0, "#w", "#c"), 12});
    cases.push_back({std::make_unique<CIrcPartEvent>("n", "u@h", "#w", "#c", "bye", 0), 13});
    cases.push_back({std::make_unique<CIrcNickEvent>("u@h", "old", "new"), 14});
    cases.push_back({std::make_unique<CIrcInviteEvent>("n", "u@h", "#c", "#w"), 15});
    cases.push_back({std::make_unique<CIrcWhoisUserEvent>("n", "u@h", "Real"), 16});
    cases.push_back({std::make_unique<CIrcWhoEvent>("n", "u@h", "Real"), 17});
    cases.push_back({std::make_unique<CIrcNumericEvent>("", "", "001", "me :hi"), 18});
    cases.push_back({std::make_unique<CIrcWhoisServerEvent>("n", "irc.test"), 19});
    cases.push_back({std::make_unique<CIrcReplyTextEvent>("#w", "text", "#c"), 20});
    for (const Case& c : cases) {
        EXPECT_EQ(c.record->GetKind(), c.kind);
        // True for kind 9 alone; the ordinary message, kind 8, must say no although it takes the
        // same arguments.
        EXPECT_EQ(c.record->IsAction(), c.kind == 9);
    }
    EXPECT_EQ(cases[1].record->GetFullAddress(), "n!u@h");
    EXPECT_EQ(cases[13].record->GetNick(), ""); // a nick change names the nicks in its own fields
    EXPECT_EQ(cases[13].record->GetUserHost(), "u@h");
    // The cast is unchecked and holds because this entry has kind 11. This record takes the user
    // and host last, after file and size, unlike most others, so each field is checked by its own
    // getter.
    const auto* dcc = static_cast<const CDccEventRecord*>(cases[10].record.get());
    EXPECT_EQ(dcc->GetNick(), "n");
    EXPECT_EQ(dcc->GetUserHost(), "u@h");
    EXPECT_EQ(dcc->GetFile(), "/tmp/f");
    EXPECT_EQ(dcc->GetSizeText(), "123");
}

TEST(IrcEventRecords, CopiesAndRewrites)
{
    // The cast picks the constructor that copies from a pointer. A null source gives an empty
    // record of kind 0 instead of being read.
    const CIrcEvent empty(static_cast<const CIrcEvent*>(nullptr));
    EXPECT_EQ(empty.GetKind(), 0);
    EXPECT_TRUE(empty.GetNick().empty() && empty.GetUserHost().empty());

    CIrcQuitEvent quit("n", "u@h", "bye");
    // The base copy loses the quit message but keeps the kind and the sender, so it still tells
    // what it was made from.
    const CIrcEvent base(&quit);
    EXPECT_EQ(base.GetKind(), 5);
    EXPECT_EQ(base.GetFullAddress(), "n!u@h");

    CIrcActionEvent action("n", "u@h", 0, "#c", "#w", "waves", 1);
    // A copy of an action held as a plain message still says it is an action, so a receiver can
    // tell them apart after copying. The raw target is the second of the two names passed, "#w".
    const CIrcMessageEvent copy(&action);
    EXPECT_TRUE(copy.IsAction());
    EXPECT_EQ(copy.GetText(), "waves");
    EXPECT_EQ(copy.GetRawTarget(), "#w");
    EXPECT_EQ(copy.IsToChannel(), 1);
    const CIrcMessageEvent none(static_cast<const CIrcMessageEvent*>(nullptr));
    // With no source to copy from, the message record keeps its own kind 8, where the plain base
    // record above had 0.
    EXPECT_EQ(none.GetKind(), 8);
    EXPECT_TRUE(none.GetText().empty());

    CIrcEvent* asBase = &action;
    // The text is set through the base pointer and must reach the derived record's own field,
    // because a receiver may hold no more than a CIrcEvent pointer.
    asBase->SetText("dances");
    action.SetTarget("#alias");
    EXPECT_EQ(action.GetText(), "dances");
    EXPECT_EQ(action.GetTarget(), "#alias");
    CIrcCtcpEvent ctcp("n", "u@h", "PING 1", "me");
    static_cast<CIrcEvent&>(ctcp).SetText("PING 2");
    EXPECT_EQ(ctcp.GetText(), "PING 2");
    CIrcReplyTextEvent reply("#w", "a", "#c");
    static_cast<CIrcEvent&>(reply).SetText("b");
    EXPECT_EQ(reply.GetText(), "b");
    // A quit record doesn't take text this way: the call is allowed and leaves its message as it
    // was.
    static_cast<CIrcEvent&>(quit).SetText("ignored");
    EXPECT_EQ(quit.GetMessage(), "bye");
}

// Every code's payload reaches the receiver over the queue as the code says, and is freed by
// the queue whatever the receiver does (the sanitizer reports a leak or a mismatched delete);
// the DCC offer's session is a plain pointer that nobody frees.
TEST(IrcEventRecords, PayloadsTravelOwnedOverTheMessageQueue)
{
    class CReceiver : public CMessageTarget
    {
    public:
        std::vector<std::pair<WPARAM, std::string>> seen;

    protected:
        LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
        {
            if (msg != WM_IRC_EVENT)
                return CMessageTarget::WindowProc(msg, wParam, lParam);
            // Reads the payload as the code demands: a C string, a string array, the address of an
            // int, or an event record. A wrong pairing would read memory as the wrong type, so a
            // new code with another kind of payload needs its own branch before the last one.
            std::string what;
            if (wParam == IRCEV_TEXT || wParam == IRCEV_EXECUTE || wParam == IRCEV_IPHONE_CALL ||
                wParam == IRCEV_NETMEETING_CALL)
                what = reinterpret_cast<const char*>(lParam);
            else if (wParam == IRCEV_LIST_ITEM)
                what = reinterpret_cast<const CIrcStringArray*>(lParam)->GetAt(0);
            else if (wParam == IRCEV_DCC_OFFER)
                what = std::to_string(*reinterpret_cast<const int*>(lParam));
            else if (lParam)
                what = std::to_string(reinterpret_cast<const CIrcEvent*>(lParam)->GetKind());
            seen.emplace_back(wParam, what);
            return 0;
        }
    };
    // The number is part of what is tested: 0x8002 is WM_APP, 0x8000, plus 2.
    EXPECT_EQ(WM_IRC_EVENT, 0x8002u);
    CReceiver frame;
    int dccSession = 42; // stands for the live session the offer carries
    frame.PostMessage(WM_IRC_EVENT, IRCEV_TEXT, NewEventText("line\r\n"));
    frame.PostMessage(WM_IRC_EVENT, IRCEV_EXECUTE, NewEventText("/join #a"));
    frame.PostMessage(WM_IRC_EVENT, IRCEV_IPHONE_CALL, NewEventText("bob,1.2.3.4"));
    // An empty text is still a real payload, unlike the 0 posted with the disconnect, though both
    // are recorded as "".
    frame.PostMessage(WM_IRC_EVENT, IRCEV_NETMEETING_CALL, NewEventText(""));
    frame.PostMessage(WM_IRC_EVENT, IRCEV_LIST_ITEM, std::make_unique<CIrcStringArray>(CStringArray{"#a", "3", "t"}));
    // Turned into a pointer to the base class before posting, since the receiver casts the payload
    // to CIrcEvent. Posting moves it, so the local pointer no longer owns the record.
    std::unique_ptr<CIrcEvent> message = std::make_unique<CIrcMessageEvent>("n", "u@h", 0, "#a", "#a", "hi", 1);
    frame.PostMessage(WM_IRC_EVENT, IRCEV_PRIVMSG, std::move(message));
    frame.PostMessage(WM_IRC_EVENT, IRCEV_DCC_SEND_END,
                      std::unique_ptr<CIrcEvent>(std::make_unique<CDccEventRecord>("n", "/f", "10", "u@h")));
    // A plain address with no owner. It points into this function's stack, so the variable must
    // live until the pump below has delivered the message.
    frame.PostMessage(WM_IRC_EVENT, IRCEV_DCC_OFFER, reinterpret_cast<LPARAM>(&dccSession));
    frame.PostMessage(WM_IRC_EVENT, IRCEV_DISCONNECTED, 0);
    ASSERT_TRUE(PumpUntil([&] { return frame.seen.size() == 9; }));
    const std::vector<std::pair<WPARAM, std::string>> expected = {
        {IRCEV_TEXT, "line\r\n"}, {IRCEV_EXECUTE, "/join #a"}, {IRCEV_IPHONE_CALL, "bob,1.2.3.4"},
        {IRCEV_NETMEETING_CALL, ""}, {IRCEV_LIST_ITEM, "#a"}, {IRCEV_PRIVMSG, "8"},
        {IRCEV_DCC_SEND_END, "11"}, {IRCEV_DCC_OFFER, "42"}, {IRCEV_DISCONNECTED, ""}};
    EXPECT_EQ(frame.seen, expected);
    EXPECT_EQ(dccSession, 42);

    // The same records posted to a frame that goes before its loop runs are freed with it.
    auto gone = std::make_unique<CReceiver>();
    // One payload of each owned form, a text, an array and a record, so each way of freeing is
    // used without delivery.
    gone->PostMessage(WM_IRC_EVENT, IRCEV_TEXT, NewEventText("line\r\n"));
    gone->PostMessage(WM_IRC_EVENT, IRCEV_LIST_ITEM, std::make_unique<CIrcStringArray>(CStringArray{"#a"}));
    gone->PostMessage(WM_IRC_EVENT, IRCEV_JOIN,
                      std::unique_ptr<CIrcEvent>(std::make_unique<CIrcJoinEvent>("n", "u@h", 0, 0, "#a", "#a")));
    // Destroyed before any loop has run, so the three messages are still waiting. The loop then
    // runs once to show that nothing is delivered to the dead receiver.
    gone.reset();
    QCoreApplication::processEvents();
}
