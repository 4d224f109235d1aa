// The routing of an automation object over a setting list and the documents a test opened:
// index n is the n-th listed setting, a document belongs to the setting its frame names.
#pragma once

#include <string>
#include <vector>

#include "control/automation/vproxyvars.h"
#include "document/veloradoc.h"
#include "settings/setting.h"
#include "settings/settinglist.h"
#include "settings/strutil.h"

// Resolves 1-based indices against a setting list and a plain vector of documents, so proxy
// objects can be driven with no application behind them. Connection checks and setting and
// document searches go through GetServerName, where an empty name means that the index leads
// nowhere. Tests steer the outcome by changing docs and connected, and read menuUpdates
// afterwards.
class CTestRoute : public CVProxyRoute
{
public:
    explicit CTestRoute(CSettingList& list) : m_list(list) {}

    CSettingList& GetRouteSettingList() override { return m_list; }
    CSetting* FindServerSetting(long index) override
    {
        const std::string name = GetServerName(index);
        return name.empty() ? nullptr : m_list.FindByName(name);
    }
    std::string GetServerName(long index) override
    {
        // Index 1 becomes GetAt(0); zero and negative indices stop here, before the subtraction.
        const CSetting* s = index >= 1 ? m_list.GetAt(static_cast<int>(index) - 1) : nullptr;
        return s ? s->Name : std::string();
    }
    long FindServerIndex(const std::string& name) override
    {
        long i = 1;
        for (const CSetting* s : m_list)
            if (s->Name == name)
                return i;
            else
                ++i;
        // Zero fits no setting, since the count starts at 1.
        return 0;
    }
    BOOL IsConnected(long index) override { return connected && !GetServerName(index).empty(); }
    CVeloraDoc* FindDocument(long index) override
    {
        const std::string name = GetServerName(index);
        // Names differing only in case match here, unlike in FindDocumentExact.
        for (CVeloraDoc* d : docs)
            if (!name.empty() && d->GetSettings() && MbCompareNoCase(d->GetSettings()->Name, name) == 0)
                return d;
        return nullptr;
    }
    CVeloraDoc* FindDocumentExact(long index) override
    {
        const std::string name = GetServerName(index);
        for (CVeloraDoc* d : docs)
            if (!name.empty() && d->GetSettings() && d->GetSettings()->Name == name)
                return d;
        return nullptr;
    }
    void UpdateMenuBar(long index) override { menuUpdates.push_back(index); }
    // Handed out by reference, so objects on one route share a single number sequence.
    int& GetTempNameCounter() override { return counter; }

    std::vector<CVeloraDoc*> docs;
    bool connected = true;
    int counter = 0;
    std::vector<long> menuUpdates;

private:
    CSettingList& m_list;
};
