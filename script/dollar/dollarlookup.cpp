// Host-name look-ups of the $-functions: each runs on a thread of its own and the line waits a
// bounded time, so a name server that never answers cannot stop the user interface.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "irc/ircsession.h"
#include "script/dollar/dollarcall.h"
#include "script/scripthost.h"

namespace {

// Resolves names and addresses with the host's own resolver functions when they are set, and with
// the system's otherwise. Bounded runs the resolver on a detached thread and blocks the caller
// until the answer or the time limit; the two meet in a reference-counted State. The connection's
// own host name takes another path: the session is asked directly, and the answer is cached in the
// host's look-up settings.
bool SystemByName(const std::string& host, std::string& dotted)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (host.empty() || getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
        return false;
    char text[INET_ADDRSTRLEN] = {};
    // The cast holds because the hints ask for AF_INET. The pointer leads into the list, so the
    // text is made before freeaddrinfo.
    const auto* a = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    const bool ok = inet_ntop(AF_INET, &a->sin_addr, text, sizeof text) != nullptr;
    freeaddrinfo(found);
    if (ok)
        dotted = text;
    return ok;
}

bool SystemByAddress(const std::string& dotted, std::string& host)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    if (inet_pton(AF_INET, dotted.c_str(), &a.sin_addr) != 1)
        return false;
    char name[NI_MAXHOST] = {};
    // NI_NAMEREQD turns a missing name into a failure; without it the numeric address would come
    // back as if it were a name.
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&a), sizeof a, name, sizeof name, nullptr, 0, NI_NAMEREQD) != 0)
        return false;
    host = name;
    return true;
}

// Leaves out unchanged on failure or timeout. The resolver may still be running after the return,
// so whatever it refers to has to outlive this call.
bool Bounded(std::function<bool(const std::string&, std::string&)> resolve, const std::string& in, std::string& out,
             int waitMs)
{
    struct State
    {
        std::mutex lock;
        std::condition_variable done;
        bool finished = false;
        bool ok = false;
        std::string answer;
    };
    auto state = std::make_shared<State>();
    // The thread keeps its own copies: a late answer lands in the shared state and goes.
    std::thread([state, resolve = std::move(resolve), in] {
        // Resolved before the lock is taken: wait_for must get the mutex back to return, so
        // holding it here would defeat the time limit.
        std::string answer;
        const bool ok = resolve(in, answer);
        std::lock_guard<std::mutex> g(state->lock);
        state->ok = ok;
        state->answer = std::move(answer);
        state->finished = true;
        state->done.notify_all();
    }).detach();
    std::unique_lock<std::mutex> g(state->lock);
    // The predicate covers an answer that came before the wait began, as well as spurious
    // wake-ups.
    if (!state->done.wait_for(g, std::chrono::milliseconds(waitMs), [&] { return state->finished; }) || !state->ok)
        return false;
    out = state->answer;
    return true;
}

} // namespace

bool DollarHostByName(CScriptHost& host, const std::string& name, std::string& dotted)
{
    const CScriptHostLookUp& l = host.GetHostLookUp();
    return Bounded(l.byName ? l.byName : SystemByName, name, dotted, l.waitMs);
}

bool DollarHostByAddress(CScriptHost& host, const std::string& dotted, std::string& name)
{
    in_addr a{};
    // Malformed text is turned away before a thread is started; the parsed address itself is not
    // used.
    if (inet_pton(AF_INET, dotted.c_str(), &a) != 1)
        return false;
    const CScriptHostLookUp& l = host.GetHostLookUp();
    return Bounded(l.byAddress ? l.byAddress : SystemByAddress, dotted, name, l.waitMs);
}

std::string DollarOwnHostName(CScriptHost& host)
{
    CIrcSession* session = host.GetSession();
    CScriptHostLookUp& l = host.GetHostLookUp();
    if (!session || !session->IsConnected())
        return {};
    // Both session and address must match, since one session object can report a different local
    // address later.
    if (l.cachedSession == session && l.cachedAddress == session->GetLocalAddress())
        return l.cachedHost;
    std::string name;
    session->GetLocalHostName(name);
    // An empty name is cached as well, so it is not asked for again until the session or address
    // changes.
    l.cachedSession = session;
    l.cachedAddress = session->GetLocalAddress();
    l.cachedHost = name;
    return name;
}
