// The conferencing program does not exist here: every start fails and nothing is called.
#include <gtest/gtest.h>

#include "control/launchers/netmeetingcaller.h"

namespace {

TEST(NetMeetingCaller, StartFailsAndTheCallerGoes)
{
    std::unique_ptr<CNetMeetingCaller> held = std::make_unique<CNetMeetingCaller>();
    EXPECT_FALSE(CNetMeetingCaller::StartForOffer(held, "/nonexistent/conf"));
    EXPECT_EQ(held, nullptr);
    EXPECT_FALSE(CNetMeetingCaller::CallAccepted(held, "nick,192.0.2.1", "/nonexistent/conf"));
    EXPECT_EQ(held, nullptr);
    CNetMeetingCaller caller;
    EXPECT_FALSE(caller.PlaceCall("192.0.2.1"));
}

} // namespace
