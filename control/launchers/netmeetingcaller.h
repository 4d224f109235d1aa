// The conferencing launcher: starts the program and places calls through its manager object.
// That program does not exist on this platform, so the manager is never there and every start
// fails the way a missing manager does.
#pragma once

#include <memory>
#include <string>

#include "platform/wintypes.h"

void ComInitialize();
void ComUninitialize();

class CNetMeetingCaller
{
public:
    CNetMeetingCaller();
    ~CNetMeetingCaller();
    CNetMeetingCaller(const CNetMeetingCaller&) = delete;
    CNetMeetingCaller& operator=(const CNetMeetingCaller&) = delete;

    // Starts the program (a failing start is ignored), then makes the manager; TRUE with one.
    BOOL Start(const std::string& programPath);
    BOOL PlaceCall(const std::string& address);
    BOOL HasManager() const { return m_bManager; }

    // An offer: the caller held so far goes first, then a new one is made and started; it stays
    // only when it started.
    static BOOL StartForOffer(std::unique_ptr<CNetMeetingCaller>& held, const std::string& programPath);
    // An accepted call "nick,address": a caller is made and started when none is held, the call
    // is placed to the text after the first comma (the whole text without one), and the caller goes.
    static BOOL CallAccepted(std::unique_ptr<CNetMeetingCaller>& held, const std::string& callText,
                             const std::string& programPath);

private:
    BOOL CreateManager();
    BOOL m_bManager = FALSE;
};
