/*
 * Starts the meeting program for an offer and places the call once it is accepted. The caller owns
 * the object through held: StartForOffer fills it, and CallAccepted uses and then empties it.
 */
#include "control/launchers/netmeetingcaller.h"

#include "platform/shell.h"

void ComInitialize()
{
}

void ComUninitialize()
{
}

CNetMeetingCaller::CNetMeetingCaller()
{
    ComInitialize();
}

CNetMeetingCaller::~CNetMeetingCaller()
{
    m_bManager = FALSE;
    ComUninitialize();
}

BOOL CNetMeetingCaller::Start(const std::string& programPath)
{
    // Whether the program started is not looked at; the manager alone decides the result.
    StartProgram(programPath, CStringArray());
    return CreateManager();
}

BOOL CNetMeetingCaller::CreateManager()
{
    // No class object of the manager is registered anywhere here.
    m_bManager = FALSE;
    return FALSE;
}

BOOL CNetMeetingCaller::PlaceCall(const std::string& address)
{
    if (!m_bManager || address.empty())
        return FALSE;
    return TRUE;
}

BOOL CNetMeetingCaller::StartForOffer(std::unique_ptr<CNetMeetingCaller>& held, const std::string& programPath)
{
    // The old object is destroyed before the new one is made, so its ComUninitialize does not run
    // after the new ComInitialize.
    held.reset();
    held = std::make_unique<CNetMeetingCaller>();
    if (!held->Start(programPath)) {
        held.reset();
        return FALSE;
    }
    return TRUE;
}

BOOL CNetMeetingCaller::CallAccepted(std::unique_ptr<CNetMeetingCaller>& held, const std::string& callText,
                                     const std::string& programPath)
{
    if (!held && !StartForOffer(held, programPath))
        return FALSE;
    const std::size_t comma = callText.find(',');
    // "nick,host" has its comma at 4 and gives "host"; a text without a comma is taken whole.
    // Nothing after the comma gives an empty address, which PlaceCall refuses.
    const BOOL placed = held->PlaceCall(comma == std::string::npos ? callText : callText.substr(comma + 1));
    held.reset();
    return placed;
}
