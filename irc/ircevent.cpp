#include "irc/ircevent.h"

#include <cstring>

char* NewEventText(const std::string& text)
{
    char* p = new char[text.size() + 1];
    std::memcpy(p, text.data(), text.size());
    p[text.size()] = '\0';
    return p;
}

void DeleteEventText(LPARAM lParam)
{
    delete[] reinterpret_cast<char*>(lParam);
}

void DeleteEventParam(WPARAM code, LPARAM lParam)
{
    if (lParam == 0)
        return;
    switch (code) {
    case IRCEV_TEXT:
    case IRCEV_IPHONE_CALL:
    case IRCEV_EXECUTE:
    case IRCEV_NETMEETING_CALL:
        DeleteEventText(lParam);
        break;
    case IRCEV_DCC_OFFER:
        break; // the session's DCC list owns it
    case IRCEV_LIST_ITEM:
        delete reinterpret_cast<CIrcStringArray*>(lParam);
        break;
    case IRCEV_NICK: case IRCEV_JOIN: case IRCEV_PRIVMSG: case IRCEV_NOTICE: case IRCEV_TOPIC:
    case IRCEV_NAMES: case IRCEV_PART: case IRCEV_QUIT: case IRCEV_MODE: case IRCEV_ERROR:
    case IRCEV_KICK: case IRCEV_INVITE: case IRCEV_ACTION: case IRCEV_ISON: case IRCEV_WHOIS_USER:
    case IRCEV_CTCP: case IRCEV_WHO: case IRCEV_CTCP_REPLY: case IRCEV_NUMERIC: case IRCEV_REPLY_TEXT:
    case IRCEV_WHOIS_SERVER: case IRCEV_DCC_SEND_BEGIN: case IRCEV_DCC_SEND_END:
    case IRCEV_DCC_RECEIVE_BEGIN: case IRCEV_DCC_RECEIVE_END:
        delete reinterpret_cast<CIrcEvent*>(lParam);
        break;
    default:
        break; // a code that carries no heap object: freeing a guess would be worse than keeping it
    }
}

void CIrcEvent::SetText(const std::string& text)
{
    if (auto* m = dynamic_cast<CIrcMessageEvent*>(this))
        m->SetMessageText(text);
    else if (auto* c = dynamic_cast<CIrcCtcpEvent*>(this))
        c->SetCtcpText(text);
    else if (auto* r = dynamic_cast<CIrcReplyTextEvent*>(this))
        r->SetReplyText(text);
}

CIrcMessageEvent::CIrcMessageEvent(const CIrcMessageEvent* other) : CIrcEvent("", "", Kind)
{
    if (other)
        *this = *other;
}

CIrcEvent::~CIrcEvent() = default;
CIrcIsonEvent::~CIrcIsonEvent() = default;
CIrcKickEvent::~CIrcKickEvent() = default;
CIrcErrorEvent::~CIrcErrorEvent() = default;
CIrcModeEvent::~CIrcModeEvent() = default;
CIrcQuitEvent::~CIrcQuitEvent() = default;
CIrcNamesEvent::~CIrcNamesEvent() = default;
CIrcTopicEvent::~CIrcTopicEvent() = default;
CIrcMessageEvent::~CIrcMessageEvent() = default;
CIrcActionEvent::~CIrcActionEvent() = default;
CIrcCtcpEvent::~CIrcCtcpEvent() = default;
CDccEventRecord::~CDccEventRecord() = default;
CIrcJoinEvent::~CIrcJoinEvent() = default;
CIrcPartEvent::~CIrcPartEvent() = default;
CIrcNickEvent::~CIrcNickEvent() = default;
CIrcInviteEvent::~CIrcInviteEvent() = default;
CIrcWhoisUserEvent::~CIrcWhoisUserEvent() = default;
CIrcWhoEvent::~CIrcWhoEvent() = default;
CIrcNumericEvent::~CIrcNumericEvent() = default;
CIrcWhoisServerEvent::~CIrcWhoisServerEvent() = default;
CIrcReplyTextEvent::~CIrcReplyTextEvent() = default;
CIrcStringArray::~CIrcStringArray() = default;
