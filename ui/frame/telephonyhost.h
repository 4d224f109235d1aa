// What a frame asks of the telephony launchers, which live above it (external control): the
// application keeps one Internet Phone client and at most one conferencing caller for all frames.
#pragma once

#include <string>

#include "platform/msgtarget.h"
#include "platform/wintypes.h"

// The Internet Phone client's answer to a frame (sent): wParam 200, lParam the text of the peer
// the program talks to, empty while it is idle.
inline constexpr UINT WM_IPHONE_NOTIFY = WM_APP + 3;

class CTelephonyHost
{
public:
    virtual ~CTelephonyHost() = default;
    // The Internet Phone client is made at the first request, owned by the asking frame, with
    // the program path; a request that finds no program answering starts it.
    // callText: the peer's nick, a comma and its dotted IPv4 address.
    virtual void CallInternetPhone(HWND hOwner, const std::string& programPath, const std::string& callText) = 0;
    // Asks the program whom it talks to; the answer goes to hOwner as WM_IPHONE_NOTIFY.
    virtual void AskInternetPhonePeer(HWND hOwner, const std::string& programPath) = 0;
    // An existing client starts this program from now on.
    virtual void SetInternetPhonePath(const std::string& path) = 0;
    // A new conferencing caller, started for an offer; FALSE, and no caller, when it did not start.
    virtual BOOL StartConferenceForOffer(const std::string& programPath) = 0;
    // An accepted call "nick,address": placed with the caller (one is started when there is none),
    // which then goes; FALSE when no caller started.
    virtual BOOL PlaceConferenceCall(const std::string& callText, const std::string& programPath) = 0;
};
