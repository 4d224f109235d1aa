#include "document/urllist.h"

#include <algorithm>
#include <ctime>

#include "res/stringids.h"
#include "res/stringtable.h"
#include "settings/setting.h"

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

std::string FormatLocalTime(const char* format, std::time_t t)
{
    std::tm local{};
    localtime_r(&t, &local);
    char text[256];
    const std::size_t n = std::strftime(text, sizeof text, format, &local);
    return std::string(text, n);
}

void CUrlEntry::AppendEscaped(const std::string& text, std::string& out)
{
    // Every byte that needs escaping is below 0x40, so no trail byte is ever taken for one.
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
            break;
        }
    }
}

void CUrlEntry::WriteHtml(std::string& file, const CSetting* pSetting) const
{
    // An edited URL can hold any text: the link is quoted and escaped like the rest.
    file += "<h2><a href=\"";
    AppendEscaped(m_strUrl, file);
    file += "\">";
    AppendEscaped(m_strUrl, file);
    file += "</a></h2>\r\n<h3>";
    std::string where = m_hit.m_strWhere;
    if (pSetting)
        pSetting->ToDisplayChannelName(where);
    AppendEscaped(where, file);
    file += "</h3>\r\n<pre>\r\n";
    AppendEscaped(m_hit.m_strBefore, file);
    file += "<B>";
    AppendEscaped(m_hit.m_strHitLine, file);
    file += "</B>";
    AppendEscaped(m_hit.m_strAfter, file);
    file += "</pre>\r\n";
}

void CUrlList::WriteHtml(std::string& file, const CSetting* pSetting, std::time_t now) const
{
    file += "<HTML>\r\n<HEAD><META http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">"
            "<TITLE>URLs on ";
    file += FormatLocalTime("%Y%m%d", now);
    file += "</TITLE></HEAD>\r\n<BODY>\r\n<H1>";
    // The heading's format is Shift-JIS: "%" is below every trail byte, so strftime sees only
    // its own conversions.
    file += FormatLocalTime(LoadString(IDS_URL_LOG_HEADING).c_str(), now);
    file += "</H1>\r\n";
    for (const auto& entry : m_entries)
        entry->WriteHtml(file, pSetting);
    file += "</BODY>\r\n</HTML>\r\n";
}
