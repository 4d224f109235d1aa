/*
 * Brings up ngircd, microsocks twice (the second time with two arguments) and danted side by side,
 * then stops ngircd alone and expects WaitForPort to fail on the port number read before the stop.
 */
#include <gtest/gtest.h>

#include "tests/peers/peers.h"
#include "tests/testutil.h"

TEST(PeerHarness, StartsAndStops)
{
    REQUIRE_PROGRAM("ngircd", "ngircd");
    REQUIRE_PROGRAM("microsocks", "microsocks");
    REQUIRE_PROGRAM("danted", "dante-server");
    CNgircdPeer irc;
    ASSERT_TRUE(irc.Start()) << irc.Error().toStdString();
    CMicrosocksPeer socks;
    ASSERT_TRUE(socks.Start()) << socks.Error().toStdString();
    CMicrosocksPeer socksAuth;
    ASSERT_TRUE(socksAuth.Start("u", "p")) << socksAuth.Error().toStdString();
    CDantePeer dante;
    ASSERT_TRUE(dante.Start()) << dante.Error().toStdString();
    const int port = irc.Port();
    irc.Stop();
    EXPECT_FALSE(WaitForPort(port, 100));
}
