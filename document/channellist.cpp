/*
 * Creates, numbers, finds and retires the windows of a connection. CreateChannel builds a window,
 * AllocateNumber picks its number from the list and the registered slots, and InsertByNumber puts
 * it in place. RemoveChannel only deactivates, so the window keeps its number and position; the
 * objects are deleted with the list unless TakeAll has handed them over. A plain Find can
 * therefore return a window that was left, which is why IsOperatorIn tests IsActive as well.
 */
#include "document/channellist.h"

#include <algorithm>

#include "irc/ircuser.h"
#include "settings/setting.h"

CChannelList::~CChannelList()
{
    for (CChannel* pChannel : m_list)
        delete pChannel;
}

void CChannelList::SetUserTable(CIrcUserTable* pUsers)
{
    if (!m_pUsers)
        m_pUsers = pUsers;
}

CChannel* CChannelList::CreateChannel(const std::string& name, const std::string& rawName, CSetting* pSetting,
                                      int bConsole)
{
    auto* pChannel = new CChannel(name, rawName, pSetting, bConsole);
    // The number is chosen while the window is still outside the list and set before the insert,
    // which places the window by it.
    pChannel->m_nNumber = AllocateNumber(name, pSetting);
    InsertByNumber(pChannel);
    return pChannel;
}

CChannel* CChannelList::GetConsole()
{
    // Without a setting no registered slots are considered, so the console gets the lowest free
    // number: 0 when it is the first window.
    if (!m_pConsole)
        m_pConsole = CreateChannel(kConsoleName, std::string(), nullptr, 1);
    return m_pConsole;
}

CChannel* CChannelList::Find(const std::string& name, const std::string& rawName, int nFlags) const
{
    CChannel* candidate = nullptr;
    for (CChannel* pChannel : m_list) {
        if ((nFlags & FIND_ACTIVE_ONLY) && !pChannel->IsActive())
            continue;
        if (rawName.empty()) {
            if (pChannel->IsName(name))
                return pChannel;
            continue;
        }
        if (!pChannel->IsRawName(rawName))
            continue;
        if (pChannel->IsName(name))
            return pChannel;
        // No return yet: a later window may match by name too. Until one does, each further
        // raw-name match replaces the one before.
        if (!(nFlags & FIND_NAME_MUST_MATCH))
            candidate = pChannel;
    }
    return candidate;
}

CChannel* CChannelList::FindByNumber(int n) const
{
    if (n < 0 || n > 19)
        return nullptr;
    for (CChannel* pChannel : m_list)
        if (pChannel->m_nNumber == n)
            return pChannel;
    return nullptr;
}

CChannel* CChannelList::GetActiveByNumber(int n) const
{
    // The first window with this number decides; if it is inactive the answer is null.
    for (CChannel* pChannel : m_list)
        if (pChannel->m_nNumber == n)
            return pChannel->IsActive() ? pChannel : nullptr;
    return nullptr;
}

CChannel* CChannelList::GetActiveAt(int i) const
{
    // The index counts active windows from 0: && skips the decrement at an inactive one.
    for (CChannel* pChannel : m_list)
        if (pChannel->IsActive() && i-- == 0)
            return pChannel;
    return nullptr;
}

int CChannelList::CountActiveChannels() const
{
    return static_cast<int>(std::count_if(m_list.begin(), m_list.end(), [](const CChannel* c) {
        return c->IsActive() && c->IsChannelName();
    }));
}

bool CChannelList::IsOperatorIn(const std::string& channel, const std::string& nick) const
{
    const CChannel* pChannel = Find(channel);
    return pChannel && pChannel->IsActive() && pChannel->IsOperator(nick);
}

bool CChannelList::Contains(const CChannel* pChannel) const
{
    // Compares addresses without following the pointer, so the member methods below can drop a
    // window that is not in this list before using it.
    return pChannel && std::find(m_list.begin(), m_list.end(), pChannel) != m_list.end();
}

void CChannelList::AddMember(CChannel* pChannel, const std::string& nick)
{
    if (!Contains(pChannel))
        return;
    pChannel->AddMember(nick);
    if (m_pUsers)
        m_pUsers->AddUserChannel(nick, pChannel);
}

void CChannelList::RemoveMember(CChannel* pChannel, const std::string& nick)
{
    if (!Contains(pChannel))
        return;
    pChannel->RemoveMember(nick);
    if (m_pUsers)
        m_pUsers->RemoveUserChannel(nick, pChannel);
}

bool CChannelList::RemoveChannel(CChannel* pChannel, CSetting* pSetting)
{
    if (!pChannel || pChannel->IsConsole())
        return false;
    const bool wasActive = pChannel->IsActive();
    // Must come before Deactivate, which clears the modes and key to be remembered.
    if (wasActive && pSetting)
        pSetting->ChannelDB.Remember(pChannel);
    pChannel->Deactivate(m_pUsers);
    return wasActive;
}

bool CChannelList::StepChannelName(std::string& name, int direction) const
{
    const int count = GetCount();
    int start = -1;
    for (int i = 0; i < count; ++i) {
        if (m_list[i]->IsName(name)) {
            start = i;
            break;
        }
    }
    if (start < 0)
        return false;
    // Steps 1 to count - 1 visit every other window once and never the start. Adding count keeps
    // the index from going negative: in a list of 4, one step back from 0 gives -1 % 4 = -1, then
    // 3.
    for (int step = 1; step < count; ++step) {
        const CChannel* pChannel = m_list[((start + direction * step) % count + count) % count];
        if (pChannel->IsActive()) {
            name = pChannel->GetName();
            return true;
        }
    }
    return false;
}

bool CChannelList::GetNextChannelName(std::string& name) const
{
    return StepChannelName(name, 1);
}

bool CChannelList::GetPrevChannelName(std::string& name) const
{
    return StepChannelName(name, -1);
}

int CChannelList::AllocateNumber(const std::string& name, const CSetting* pSetting) const
{
    if (pSetting) {
        const int slot = pSetting->FindRegisteredChannel(name);
        // Only slots 1 to 19 are honoured; a slot already in use falls through to the search
        // below.
        if (slot >= 1 && slot <= 19 && !IsNumberUsed(slot))
            return slot;
    }
    // With windows 0, 1 and 3 and no setting the result is 2. With a setting, registered slots are
    // passed over too, which leaves them to their own channels.
    for (int i = 0;; ++i)
        if (!IsNumberUsed(i) && !(pSetting && pSetting->IsRegisteredSlotUsed(i)))
            return i;
}

bool CChannelList::IsNumberUsed(int n) const
{
    return std::any_of(m_list.begin(), m_list.end(), [n](const CChannel* c) { return c->m_nNumber == n; });
}

void CChannelList::InsertByNumber(CChannel* pChannel)
{
    if (!pChannel)
        return;
    // Stops at the first number not below the new one: among 0, 1 and 3 a new 2 goes before 3, and
    // a window with an equal number ends up behind the newcomer.
    const auto at = std::find_if(m_list.begin(), m_list.end(),
                                 [pChannel](const CChannel* c) { return c->m_nNumber >= pChannel->m_nNumber; });
    m_list.insert(at, pChannel);
}

std::vector<CChannel*> CChannelList::TakeAll()
{
    std::vector<CChannel*> all;
    // After the swap the destructor finds nothing to delete, so the caller has to delete the
    // windows.
    all.swap(m_list);
    return all;
}

bool CChannelList::SetChannelIconIndex(const std::string& name, int index)
{
    // A negative index skips the lookup and reports no change, like an empty path in
    // SetChannelIconPath.
    CChannel* pChannel = index < 0 ? nullptr : Find(name);
    return pChannel && pChannel->SetIconIndex(index);
}

bool CChannelList::SetChannelIconPath(const std::string& name, const std::string& path)
{
    CChannel* pChannel = path.empty() ? nullptr : Find(name);
    return pChannel && pChannel->SetIconPath(path);
}

std::string CChannelList::GetChannelColumnText(const std::string& name) const
{
    const CChannel* pChannel = Find(name);
    return pChannel ? pChannel->GetColumnText() : std::string();
}

bool CChannelList::SetChannelColumnText(const std::string& name, const std::string& text)
{
    CChannel* pChannel = Find(name);
    return pChannel && pChannel->SetColumnText(text);
}
