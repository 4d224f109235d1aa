#include "document/urllist.h"

#include <algorithm>

CUrlEntry* CUrlList::AddUrl(const std::string& url)
{
    m_entries.push_back(std::make_unique<CUrlEntry>(url));
    return m_entries.back().get();
}

std::string CUrlList::GetUrlAt(int i) const
{
    const CUrlEntry* pEntry = GetAt(i);
    return pEntry ? pEntry->m_strUrl : std::string();
}

std::unique_ptr<CUrlEntry> CUrlList::Take(const CUrlEntry* pEntry)
{
    const auto it = std::find_if(m_entries.begin(), m_entries.end(), [pEntry](const auto& e) { return e.get() == pEntry; });
    if (!pEntry || it == m_entries.end())
        return nullptr;
    std::unique_ptr<CUrlEntry> entry = std::move(*it);
    m_entries.erase(it);
    return entry;
}
