// URLs caught in the messages of a connection, in arrival order. Each entry carries a hit record
// for the text around it.
#pragma once

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "document/hitlist.h"

class CUrlEntry
{
public:
    explicit CUrlEntry(const std::string& url) { SetUrl(url); }
    virtual ~CUrlEntry() = default;

    // Stores the URL with the time it was caught.
    void SetUrl(const std::string& url)
    {
        m_strUrl = url;
        m_time = std::time(nullptr);
    }

    std::time_t m_time = 0;
    std::string m_strUrl;
    CHitRecord m_hit; // its m_strWho stays empty
};

// Owns its entries.
class CUrlList
{
public:
    CUrlEntry* AddUrl(const std::string& url);
    int GetCount() const { return static_cast<int>(m_entries.size()); }
    CUrlEntry* GetAt(int i) const { return i >= 0 && i < GetCount() ? m_entries[i].get() : nullptr; }
    // Empty for an index outside the list.
    std::string GetUrlAt(int i) const;
    // Takes the entry out of the list and hands it over; null when it is not in the list.
    std::unique_ptr<CUrlEntry> Take(const CUrlEntry* pEntry);

private:
    std::vector<std::unique_ptr<CUrlEntry>> m_entries;
};
