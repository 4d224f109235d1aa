/*
 * Builds zero-terminated text payloads, lets a caller holding only the base record change its text
 * by finding the real class at run time, and copies message records through a pointer that may be
 * null.
 */
#include "irc/ircevent.h"

#include <cstring>

std::unique_ptr<char[]> NewEventText(const std::string& text)
{
    // make_unique zero-fills the array, so the extra byte already is the terminator; an empty text
    // gives one zero byte.
    auto p = std::make_unique<char[]>(text.size() + 1);
    std::memcpy(p.get(), text.data(), text.size());
    return p;
}

void CIrcEvent::SetText(const std::string& text)
{
    // An action derives from the message class, so this branch takes it too.
    if (auto* m = dynamic_cast<CIrcMessageEvent*>(this))
        m->SetMessageText(text);
    else if (auto* c = dynamic_cast<CIrcCtcpEvent*>(this))
        c->SetCtcpText(text);
    else if (auto* r = dynamic_cast<CIrcReplyTextEvent*>(this))
        r->SetReplyText(text);
}

CIrcMessageEvent::CIrcMessageEvent(const CIrcMessageEvent* other) : CIrcEvent("", "", Kind)
{
    // The whole assignment copies the kind as well: taken from an action, IsAction stays true.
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
