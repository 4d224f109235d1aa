// The records the IRC side posts to a connection's frame with WM_IRC_EVENT. wParam is one of
// the IRCEV_* codes; lParam is the heap object the code names, posted as an owned record
// (CMessageRecord): the queue frees it after the receiver's handler unless the receiver takes
// it over. IRC records travel as CIrcEvent, so the receiver reads lParam as a CIrcEvent*.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "platform/msgtarget.h"
#include "platform/wintypes.h"

// Sits in the WM_APP range, which Windows leaves to applications, so it can't clash with a system
// message; another private message to the same window needs a different offset.
inline constexpr UINT WM_IRC_EVENT = WM_APP + 2;

// These numbers are separate from the Kind numbers in the records: IRCEV_KICK is 14, while 14 as a
// Kind is CIrcNickEvent. Read the code first, since it decides what lParam points to. Codes 26 and
// 30 share CIrcCtcpEvent, and 36 to 39 share CDccEventRecord, with no field that tells them apart,
// so keep the code where the difference matters.
enum IrcEventCode : int {
    IRCEV_TEXT = 3,              // zero-terminated text (NewEventText)
    IRCEV_NICK = 4,              // CIrcNickEvent
    IRCEV_JOIN = 5,              // CIrcJoinEvent
    IRCEV_PRIVMSG = 6,           // CIrcMessageEvent
    IRCEV_NOTICE = 7,            // CIrcMessageEvent
    IRCEV_TOPIC = 8,             // CIrcTopicEvent
    IRCEV_NAMES = 9,             // CIrcNamesEvent
    IRCEV_PART = 10,             // CIrcPartEvent
    IRCEV_QUIT = 11,             // CIrcQuitEvent
    IRCEV_MODE = 12,             // CIrcModeEvent
    IRCEV_ERROR = 13,            // CIrcErrorEvent
    IRCEV_KICK = 14,             // CIrcKickEvent
    IRCEV_DISCONNECTED = 15,     // 0
    IRCEV_DCC_OFFER = 16,        // the live CDccWnd as a plain lParam; the session owns it
    IRCEV_REGISTERED = 17,       // 0
    IRCEV_INVITE = 18,           // CIrcInviteEvent
    IRCEV_IPHONE_CALL = 19,      // text "nick,dotted address"
    IRCEV_EXECUTE = 20,          // text: a command line to run
    IRCEV_CONNECT_FAILED = 21,   // 0
    IRCEV_ACTION = 22,           // CIrcActionEvent
    IRCEV_IPHONE_OFFER = 23,     // 0
    IRCEV_ISON = 24,             // CIrcIsonEvent
    IRCEV_WHOIS_USER = 25,       // CIrcWhoisUserEvent
    IRCEV_CTCP = 26,             // CIrcCtcpEvent
    IRCEV_WHO = 27,              // CIrcWhoEvent
    IRCEV_LIST_ITEM = 28,        // CIrcStringArray (channel, users, topic)
    IRCEV_LIST_END = 29,         // 0
    IRCEV_CTCP_REPLY = 30,       // CIrcCtcpEvent
    IRCEV_NUMERIC = 31,          // CIrcNumericEvent
    IRCEV_NETMEETING_OFFER = 32, // 0
    IRCEV_NETMEETING_CALL = 33,  // text "nick,dotted address"
    IRCEV_REPLY_TEXT = 34,       // CIrcReplyTextEvent
    IRCEV_WHOIS_SERVER = 35,     // CIrcWhoisServerEvent
    IRCEV_DCC_SEND_BEGIN = 36,   // CDccEventRecord
    IRCEV_DCC_SEND_END = 37,     // CDccEventRecord
    IRCEV_DCC_RECEIVE_BEGIN = 38, // CDccEventRecord
    IRCEV_DCC_RECEIVE_END = 39,  // CDccEventRecord
};

// The record of the text codes (3, 19, 20, 33): the bytes and a terminating zero.
std::unique_ptr<char[]> NewEventText(const std::string& text);

// The base record: the sender (nick and user@host as received) and the record kind.
class CIrcEvent
{
public:
    CIrcEvent() = default;
    CIrcEvent(const std::string& nick, const std::string& userHost, int kind)
        : m_strNick(nick), m_strUserHost(userHost), m_nKind(kind) {}
    // A copy of another record's common fields; null gives empty texts and kind 0.
    explicit CIrcEvent(const CIrcEvent* other)
    {
        // Assigning through the base type takes only the three fields here. Copying a message
        // record this way gives a plain CIrcEvent with kind 8 but no message text, so the kind
        // alone doesn't prove that a cast to the derived class will work.
        if (other)
            *this = *other;
    }
    // Declaring the copies leaves the class without implicit moves, so std::move on a record still
    // copies its strings.
    CIrcEvent(const CIrcEvent&) = default;
    CIrcEvent& operator=(const CIrcEvent&) = default;
    // Virtual because records are held and destroyed through a CIrcEvent pointer; it also makes
    // the type polymorphic, which the dynamic_cast in SetText needs.
    virtual ~CIrcEvent();

    // The getters return references into the record. They die with it when the queue frees it
    // after the handler, so copy what must last longer.
    const std::string& GetNick() const { return m_strNick; }
    const std::string& GetUserHost() const { return m_strUserHost; }
    int GetKind() const { return m_nKind; }
    // The separator is added even when a part is empty: bob and joe@host give "bob!joe@host",
    // while a CIrcNickEvent, whose base nick is empty, gives "!joe@host".
    std::string GetFullAddress() const { return m_strNick + "!" + m_strUserHost; }
    // The 9 has to match CIrcActionEvent::Kind, declared further down. Testing the kind and not
    // the class also answers true for a CIrcMessageEvent copied from an action.
    bool IsAction() const { return m_nKind == 9; }
    // Rewrites the text of a message, action, CTCP or reply-text record; others ignore it.
    void SetText(const std::string& text);

protected:
    std::string m_strNick;
    std::string m_strUserHost;
    int m_nKind = 0;
};

// Built from numeric 303. The reply is kept as one string, so splitting it is left to the
// receiver; base nick and address stay empty.
class CIrcIsonEvent : public CIrcEvent
{
public:
    static constexpr int Kind = 1;
    explicit CIrcIsonEvent(const std::string& replyText) : CIrcEvent("", "", Kind), m_strReplyText(replyText) {}
    ~CIrcIsonEvent() override;
    const std::string& GetReplyText() const { return m_strReplyText; }

private:
    std::string m_strReplyText;
};

// The base nick is the one who kicked; the one removed is in m_strKickedNick. Mixing them up still
// compiles, as all the arguments are strings.
class CIrcKickEvent : public CIrcEvent
{
public:
    static constexpr int Kind = 2;
    CIrcKickEvent(const std::string& nick, const std::string& userHost, const std::string& kickedNick,
                  const std::string& channel, const std::string& rawChannel, const std::string& comment)
        : CIrcEvent(nick, userHost, Kind), m_strKickedNick(kickedNick), m_strChannel(channel),
          m_strRawChannel(rawChannel), m_strComment(comment) {}
    ~CIrcKickEvent() override;
    const std::string& GetKickedNick() const { return m_strKickedNick; }
    const std::string& GetChannel() const { return m_strChannel; }
    const std::string& GetRawChannel() const { return m_strRawChannel; }
    const std::string& GetComment() const { return m_strComment; }

private:
    std::string m_strKickedNick;
    std::string m_strChannel;
    std::string m_strRawChannel;
    std::string m_strComment;
};

// For server errors the code is the numeric itself, and arguments the reply doesn't have stay
// empty: 433 with "bob" and "in use" gives code 433, arg1 "bob", an empty arg2 and the message "in
// use".
class CIrcErrorEvent : public CIrcEvent
{
public:
    static constexpr int Kind = 3;
    // The code of a DCC chat message sent while no chat with that nick is connected.
    static constexpr int DccChatNotConnected = 1001;
    CIrcErrorEvent(int code, const std::string& arg1, const std::string& arg2, const std::string& message)
        : CIrcEvent("", "", Kind), m_nCode(code), m_strArg1(arg1), m_strArg2(arg2), m_strMessage(message) {}
    ~CIrcErrorEvent() override;
    int GetCode() const { return m_nCode; }
    const std::string& GetArg1() const { return m_strArg1; }
    const std::string& GetArg2() const { return m_strArg2; }
    const std::string& GetMessage() const { return m_strMessage; }

private:
    int m_nCode;
    std::string m_strArg1;
    std::string m_strArg2;
    std::string m_strMessage;
};

// Used for channel and user modes alike. Numeric 324 leaves the sender empty and joins the
// parameters with blanks, so "+kl", "key" and "20" become "+kl key 20"; numeric 221 puts the own
// nick in both sender and target and leaves the raw target empty.
class CIrcModeEvent : public CIrcEvent
{
public:
    static constexpr int Kind = 4;
    CIrcModeEvent(const std::string& nick, const std::string& userHost, const std::string& target,
                  const std::string& modeText, const std::string& rawTarget)
        : CIrcEvent(nick, userHost, Kind), m_strTarget(target), m_strModeText(modeText), m_strRawTarget(rawTarget) {}
    ~CIrcModeEvent() override;
    const std::string& GetTarget() const { return m_strTarget; }
    const std::string& GetModeText() const { return m_strModeText; }
    const std::string& GetRawTarget() const { return m_strRawTarget; }

private:
    std::string m_strTarget;
    std::string m_strModeText;
    // The target before ConvertReceived, as numeric 324 passes it; m_strTarget holds the converted
    // form.
    std::string m_strRawTarget;
};

class CIrcQuitEvent : public CIrcEvent
{
public:
    static constexpr int Kind = 5;
    CIrcQuitEvent(const std::string& nick, const std::string& userHost, const std::string& message)
        : CIrcEvent(nick, userHost, Kind), m_strMessage(message) {}
    ~CIrcQuitEvent() override;
    const std::string& GetMessage() const { return m_strMessage; }

private:
    std::string m_strMessage;
};

// Holds one 353 reply, not a whole channel: a long list arrives as several records, the first with
// the new-list flag set. The flag tells the receiver whether to start its list over or to add to
// it.
class CIrcNamesEvent : public CIrcEvent
{
public:
    static constexpr int Kind = 6;
    CIrcNamesEvent(const std::string& channel, const std::string& rawChannel, const std::string& names, int newList)
        : CIrcEvent("", "", Kind), m_strChannel(channel), m_strRawChannel(rawChannel), m_strNames(names),
          m_nNewList(newList) {}
    ~CIrcNamesEvent() override;
    const std::string& GetChannel() const { return m_strChannel; }
    const std::string& GetRawChannel() const { return m_strRawChannel; }
    const std::string& GetNames() const { return m_strNames; }
    // 1 for the first reply of a channel's answer, 0 for its continuations.
    int IsNewList() const { return m_nNewList; }

private:
    std::string m_strChannel;
    std::string m_strRawChannel;
    std::string m_strNames;
    int m_nNewList;
};

// The sender is empty when the record comes from numeric 332, which reports the current topic
// without saying who set it.
class CIrcTopicEvent : public CIrcEvent
{
public:
    static constexpr int Kind = 7;
    CIrcTopicEvent(const std::string& nick, const std::string& userHost, const std::string& channel,
                   const std::string& rawChannel, const std::string& topic)
        : CIrcEvent(nick, userHost, Kind), m_strChannel(channel), m_strRawChannel(rawChannel), m_strTopic(topic) {}
    ~CIrcTopicEvent() override;
    const std::string& GetChannel() const { return m_strChannel; }
    const std::string& GetRawChannel() const { return m_strRawChannel; }
    const std::string& GetTopic() const { return m_strTopic; }

private:
    std::string m_strChannel;
    std::string m_strRawChannel;
    std::string m_strTopic;
};

// The base of the action record too. Code that takes a CIrcMessageEvent therefore gets actions as
// well and must ask IsAction to tell them apart.
class CIrcMessageEvent : public CIrcEvent
{
public:
    static constexpr int Kind = 8;
    CIrcMessageEvent(const std::string& nick, const std::string& userHost, int notice, const std::string& target,
                     const std::string& rawTarget, const std::string& text, int toChannel)
        : CIrcMessageEvent(Kind, nick, userHost, notice, target, rawTarget, text, toChannel) {}
    // A copy of another message record (its kind included); null gives an empty PRIVMSG record.
    explicit CIrcMessageEvent(const CIrcMessageEvent* other);
    ~CIrcMessageEvent() override;
    int IsNotice() const { return m_nNotice; }
    const std::string& GetTarget() const { return m_strTarget; }
    const std::string& GetRawTarget() const { return m_strRawTarget; }
    const std::string& GetText() const { return m_strText; }
    int IsToChannel() const { return m_nToChannel; }
    // Replaces m_strTarget only; m_strRawTarget keeps its value, so the two can differ afterwards.
    void SetTarget(const std::string& target) { m_strTarget = target; }
    void SetMessageText(const std::string& text) { m_strText = text; }

protected:
    // The extra leading kind lets CIrcActionEvent reuse this field setup under its own number;
    // being protected, it keeps outside code from making a message with an unrelated kind.
    CIrcMessageEvent(int kind, const std::string& nick, const std::string& userHost, int notice,
                     const std::string& target, const std::string& rawTarget, const std::string& text, int toChannel)
        : CIrcEvent(nick, userHost, kind), m_nNotice(notice), m_strTarget(target), m_strRawTarget(rawTarget),
          m_strText(text), m_nToChannel(toChannel) {}

private:
    // The zero here and on m_nToChannel matters for the pointer constructor, which sets up only
    // the base: given null, it leaves these as they are.
    int m_nNotice = 0;
    std::string m_strTarget;
    std::string m_strRawTarget;
    std::string m_strText;
    int m_nToChannel = 0;
};

// A CTCP ACTION: the fields of a message, kind 9.
class CIrcActionEvent : public CIrcMessageEvent
{
public:
    // Hides the inherited Kind, so the constructor below passes 9 and not 8. IsAction tests the
    // same number as a literal; change both together.
    static constexpr int Kind = 9;
    CIrcActionEvent(const std::string& nick, const std::string& userHost, int notice, const std::string& target,
                    const std::string& rawTarget, const std::string& text, int toChannel)
        : CIrcMessageEvent(Kind, nick, userHost, notice, target, rawTarget, text, toChannel) {}
    ~CIrcActionEvent() override;
};

// Serves for requests and replies alike. The body isn't split: a PING between two 0x01 bytes
// arrives here as "PING 12", and taking the command word off is left to the receiver.
class CIrcCtcpEvent : public CIrcEvent
{
public:
    static constexpr int Kind = 10;
    // text: the CTCP body between the first and the last 0x01.
    CIrcCtcpEvent(const std::string& nick, const std::string& userHost, const std::string& text,
                  const std::string& target)
        : CIrcEvent(nick, userHost, Kind), m_strText(text), m_strTarget(target) {}
    ~CIrcCtcpEvent() override;
    const std::string& GetText() const { return m_strText; }
    const std::string& GetTarget() const { return m_strTarget; }
    void SetCtcpText(const std::string& text) { m_strText = text; }

private:
    std::string m_strText;
    std::string m_strTarget;
};

// The nick is the first constructor argument and the address the last, not side by side; all four
// are strings, so a swap still compiles.
class CDccEventRecord : public CIrcEvent
{
public:
    static constexpr int Kind = 11;
    CDccEventRecord(const std::string& nick, const std::string& file, const std::string& sizeText,
                    const std::string& userHost)
        : CIrcEvent(nick, userHost, Kind), m_strFile(file), m_strSizeText(sizeText) {}
    ~CDccEventRecord() override;
    const std::string& GetFile() const { return m_strFile; }
    const std::string& GetSizeText() const { return m_strSizeText; }

private:
    std::string m_strFile;
    // Kept as text, so a receiver that needs a number must parse it.
    std::string m_strSizeText;
};

// The raw channel comes before the converted one here, the reverse of CIrcKickEvent and
// CIrcTopicEvent; both are strings, so the compiler won't catch a swap.
class CIrcJoinEvent : public CIrcEvent
{
public:
    static constexpr int Kind = 12;
    CIrcJoinEvent(const std::string& nick, const std::string& userHost, int voice, int op,
                  const std::string& rawChannel, const std::string& channel)
        : CIrcEvent(nick, userHost, Kind), m_nVoice(voice), m_nOperator(op), m_strRawChannel(rawChannel),
          m_strChannel(channel) {}
    ~CIrcJoinEvent() override;
    int IsVoice() const { return m_nVoice; }
    int IsOperator() const { return m_nOperator; }
    const std::string& GetRawChannel() const { return m_strRawChannel; }
    const std::string& GetChannel() const { return m_strChannel; }

private:
    int m_nVoice;
    int m_nOperator;
    std::string m_strRawChannel;
    std::string m_strChannel;
};

// Serves for leaving a channel and for the end of a DCC chat; m_nLocal tells them apart. The raw
// channel goes first, as in CIrcJoinEvent.
class CIrcPartEvent : public CIrcEvent
{
public:
    static constexpr int Kind = 13;
    CIrcPartEvent(const std::string& nick, const std::string& userHost, const std::string& rawChannel,
                  const std::string& channel, const std::string& comment, int local)
        : CIrcEvent(nick, userHost, Kind), m_strRawChannel(rawChannel), m_strChannel(channel),
          m_strComment(comment), m_nLocal(local) {}
    ~CIrcPartEvent() override;
    const std::string& GetRawChannel() const { return m_strRawChannel; }
    const std::string& GetChannel() const { return m_strChannel; }
    const std::string& GetComment() const { return m_strComment; }
    // 1 when a DCC chat ended.
    int IsLocal() const { return m_nLocal; }

private:
    std::string m_strRawChannel;
    std::string m_strChannel;
    std::string m_strComment;
    int m_nLocal;
};

// The nick that changed is in m_strOldNick, so GetNick is no help here. Numeric 1 also posts this
// record, with address and old nick empty, to announce the nick the server registered.
class CIrcNickEvent : public CIrcEvent
{
public:
    static constexpr int Kind = 14;
    // The base nick stays empty; the sender's address is kept.
    CIrcNickEvent(const std::string& userHost, const std::string& oldNick, const std::string& newNick)
        : CIrcEvent("", userHost, Kind), m_strOldNick(oldNick), m_strNewNick(newNick) {}
    ~CIrcNickEvent() override;
    const std::string& GetOldNick() const { return m_strOldNick; }
    const std::string& GetNewNick() const { return m_strNewNick; }

private:
    std::string m_strOldNick;
    std::string m_strNewNick;
};

// The channel comes before its raw form here, the reverse of CIrcJoinEvent and CIrcPartEvent.
class CIrcInviteEvent : public CIrcEvent
{
public:
    static constexpr int Kind = 15;
    CIrcInviteEvent(const std::string& nick, const std::string& userHost, const std::string& channel,
                    const std::string& rawChannel)
        : CIrcEvent(nick, userHost, Kind), m_strChannel(channel), m_strRawChannel(rawChannel) {}
    ~CIrcInviteEvent() override;
    const std::string& GetChannel() const { return m_strChannel; }
    const std::string& GetRawChannel() const { return m_strRawChannel; }

private:
    std::string m_strChannel;
    std::string m_strRawChannel;
};

// Built from numeric 311. The base fields describe the user asked about, not a sender, with the
// address put together from user and host: "joe" and "host" give "joe@host".
class CIrcWhoisUserEvent : public CIrcEvent
{
public:
    static constexpr int Kind = 16;
    CIrcWhoisUserEvent(const std::string& nick, const std::string& userHost, const std::string& fullName)
        : CIrcEvent(nick, userHost, Kind), m_strFullName(fullName) {}
    ~CIrcWhoisUserEvent() override;
    const std::string& GetFullName() const { return m_strFullName; }

private:
    std::string m_strFullName;
};

// Same fields as CIrcWhoisUserEvent, but with a class and kind of its own, one record for each 352
// line. The full name comes without the hop count that precedes it in the reply.
class CIrcWhoEvent : public CIrcEvent
{
public:
    static constexpr int Kind = 17;
    CIrcWhoEvent(const std::string& nick, const std::string& userHost, const std::string& fullName)
        : CIrcEvent(nick, userHost, Kind), m_strFullName(fullName) {}
    ~CIrcWhoEvent() override;
    const std::string& GetFullName() const { return m_strFullName; }

private:
    std::string m_strFullName;
};

// The command is a string, so leading zeros as in "005" survive, and the parameters are a single
// text, not a list.
class CIrcNumericEvent : public CIrcEvent
{
public:
    static constexpr int Kind = 18;
    CIrcNumericEvent(const std::string& nick, const std::string& userHost, const std::string& command,
                     const std::string& paramText)
        : CIrcEvent(nick, userHost, Kind), m_strCommand(command), m_strParamText(paramText) {}
    ~CIrcNumericEvent() override;
    const std::string& GetCommand() const { return m_strCommand; }
    const std::string& GetParamText() const { return m_strParamText; }

private:
    std::string m_strCommand;
    std::string m_strParamText;
};

// Built from numeric 312, which names a nick and its server but no address, so GetUserHost is
// empty and GetFullAddress ends in the "!".
class CIrcWhoisServerEvent : public CIrcEvent
{
public:
    static constexpr int Kind = 19;
    CIrcWhoisServerEvent(const std::string& nick, const std::string& server)
        : CIrcEvent(nick, "", Kind), m_strServer(server) {}
    ~CIrcWhoisServerEvent() override;
    const std::string& GetServer() const { return m_strServer; }

private:
    std::string m_strServer;
};

// Carries no sender. The constructor takes the raw channel first and the other channel last, with
// the text between: three strings whose order the compiler can't check.
class CIrcReplyTextEvent : public CIrcEvent
{
public:
    static constexpr int Kind = 20;
    // rawChannel may be empty; channel is the window the text belongs to.
    CIrcReplyTextEvent(const std::string& rawChannel, const std::string& text, const std::string& channel)
        : CIrcEvent("", "", Kind), m_strRawChannel(rawChannel), m_strText(text), m_strChannel(channel) {}
    ~CIrcReplyTextEvent() override;
    const std::string& GetRawChannel() const { return m_strRawChannel; }
    const std::string& GetText() const { return m_strText; }
    const std::string& GetChannel() const { return m_strChannel; }
    void SetReplyText(const std::string& text) { m_strText = text; }

private:
    std::string m_strRawChannel;
    std::string m_strText;
    std::string m_strChannel;
};

// The row of a channel-list entry (IRCEV_LIST_ITEM): channel, users, topic.
class CIrcStringArray
{
public:
    CIrcStringArray() = default;
    explicit CIrcStringArray(CStringArray strings) : m_strings(std::move(strings)) {}
    // The class stands outside the CIrcEvent family, so lParam must not be read as a CIrcEvent for
    // IRCEV_LIST_ITEM; check the event code before a cast.
    virtual ~CIrcStringArray();
    CStringArray& Strings() { return m_strings; }
    const CStringArray& Strings() const { return m_strings; }
    std::size_t GetSize() const { return m_strings.size(); }
    // Empty for an index out of range.
    std::string GetAt(std::size_t i) const { return i < m_strings.size() ? m_strings[i] : std::string(); }

private:
    CStringArray m_strings;
};
