// What the document and the frame report to other programs: the DDE server's hot-link items and
// script reports, and the automation clients' events. The external-control side implements it;
// until one is installed a document reports to CNoExternalReport.
#pragma once

#include <string>
#include <vector>

#include "platform/wintypes.h"

class CIrcMessageEvent;

// The report items the frame fills, by the number a report-event message carries with its
// kind (WM_REPORT_EVENT: the kind in wParam, the item in lParam).
enum ReportKind : int {
    REPORT_KIND_IRC = 7,    // an IRC event's fields
    REPORT_KIND_WINDOW = 8, // the frame's placement
};
enum ReportItem : int {
    REPORT_EVENT_JOIN = 10,
    REPORT_EVENT_PART = 11,
    REPORT_EVENT_NICK = 12,
    REPORT_EVENT_MOVE = 13, // window
    REPORT_EVENT_SIZE = 14, // window
    REPORT_EVENT_WHOIS = 15,
    REPORT_EVENT_WHO = 16,
    REPORT_EVENT_TOPIC = 17,
    REPORT_EVENT_QUIT = 18,
    REPORT_EVENT_MODE = 19,
    REPORT_EVENT_KICK = 20,
};
// The item's DDE name ("EVENT_JOIN" ...), or null when the kind has no such item.
inline const char* ReportItemName(int kind, int item)
{
    if (kind == REPORT_KIND_IRC) {
        switch (item) {
        case REPORT_EVENT_JOIN: return "EVENT_JOIN";
        case REPORT_EVENT_PART: return "EVENT_PART";
        case REPORT_EVENT_NICK: return "EVENT_NICK";
        case REPORT_EVENT_WHOIS: return "EVENT_WHOIS";
        case REPORT_EVENT_WHO: return "EVENT_WHO";
        case REPORT_EVENT_TOPIC: return "EVENT_TOPIC";
        case REPORT_EVENT_QUIT: return "EVENT_QUIT";
        case REPORT_EVENT_MODE: return "EVENT_MODE";
        case REPORT_EVENT_KICK: return "EVENT_KICK";
        default: return nullptr;
        }
    }
    if (kind == REPORT_KIND_WINDOW) {
        switch (item) {
        case REPORT_EVENT_MOVE: return "EVENT_MOVE";
        case REPORT_EVENT_SIZE: return "EVENT_SIZE";
        default: return nullptr;
        }
    }
    return nullptr;
}

class CExternalReport
{
public:
    virtual ~CExternalReport() = default;

    // DDE hot-link items by name ("EVENT_JOIN" ... "EVENT_KICK", "EVENT_MOVE", "EVENT_SIZE",
    // "EVENT_KEY", "MSGALL"). A caller fills an item only while a client is advised of it.
    virtual BOOL IsItemAdvised(const std::string& item) const = 0;
    // Stores the item's text and sends it to every advised client.
    virtual void SetItemData(const std::string& item, const std::string& text) = 0;
    // MSGALL: the setting, the sender (the own nick for an own message), the target and the text.
    virtual void ReportMessage(const std::string& setting, const std::string& ownNick,
                               const CIrcMessageEvent& message) = 0;
    // Runs the script reports registered for this event code and setting name.
    virtual void DispatchScriptReports(int nCode, const std::string& setting) = 0;

    // Automation events, to every client that has the event switched on; the clients' errors are
    // swallowed. Kinds 1 to 6: message, CTCP message, IRC, script, numeric message, VeloraEvent.
    // A caller may skip building an event's arguments when no client wants the kind; a report
    // that does not say is told of everything.
    virtual BOOL IsEventWanted(int nKind) const { return TRUE; }
    virtual void FireMessageEvent(const std::string& setting, const std::string& target, const std::string& nick,
                                  const std::string& address, short nType, const std::string& text) = 0;
    virtual void FireCtcpMessageEvent(const std::string& setting, const std::string& target,
                                      const std::string& nick, const std::string& address, short nType,
                                      const std::string& ctcpText) = 0;
    virtual void FireIrcEvent(const std::string& setting, int nCode, const std::string& line) = 0;
    virtual void FireNumericMessageEvent(const std::string& setting, int nNumeric, const std::string& text) = 0;
    // VeloraEvent with an array of texts ("KEYWORD", "URLBUTTON", "ACTIVECHANNEL", ...) or of
    // integers (the window events "SIZE", "MOVE", "ACTIVEWINDOW").
    virtual void FireVeloraEvent(const std::string& setting, const std::string& word, const CStringArray& values) = 0;
    virtual void FireVeloraEvent(const std::string& setting, const std::string& word, const std::vector<int>& values) = 0;
    // ScriptEvent of /comresult: the setting, a 16-bit 0, the service, the function, the value.
    virtual void FireScriptEvent(const std::string& /*setting*/, const std::string& /*service*/,
                                 const std::string& /*function*/, const std::string& /*value*/)
    {
    }
};

// Nobody listens: no item is advised and every event goes nowhere.
class CNoExternalReport : public CExternalReport
{
public:
    BOOL IsItemAdvised(const std::string&) const override { return FALSE; }
    BOOL IsEventWanted(int) const override { return FALSE; }
    void SetItemData(const std::string&, const std::string&) override {}
    void ReportMessage(const std::string&, const std::string&, const CIrcMessageEvent&) override {}
    void DispatchScriptReports(int, const std::string&) override {}
    void FireMessageEvent(const std::string&, const std::string&, const std::string&, const std::string&, short,
                          const std::string&) override {}
    void FireCtcpMessageEvent(const std::string&, const std::string&, const std::string&, const std::string&, short,
                              const std::string&) override {}
    void FireIrcEvent(const std::string&, int, const std::string&) override {}
    void FireNumericMessageEvent(const std::string&, int, const std::string&) override {}
    void FireVeloraEvent(const std::string&, const std::string&, const CStringArray&) override {}
    void FireVeloraEvent(const std::string&, const std::string&, const std::vector<int>&) override {}
};
