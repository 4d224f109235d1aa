// URLs caught in the messages of a connection, in arrival order. Each entry carries a hit record
// for the text around it.
#pragma once

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "document/hitlist.h"

class CSetting;

// The local time in the strftime format (Shift-JIS bytes outside the conversions are kept).
std::string FormatLocalTime(const char* format, std::time_t t);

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

    // The entry's part of the HTML URL log, appended to file.
    void WriteHtml(std::string& file, const CSetting* pSetting) const;
    // The text with "&", "<", ">" and '"' written as character references, appended to out.
    static void AppendEscaped(const std::string& text, std::string& out);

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
    // The whole HTML URL log (Shift-JIS, lines ending in CR LF) dated now, appended to file.
    void WriteHtml(std::string& file, const CSetting* pSetting, std::time_t now) const;

private:
    std::vector<std::unique_ptr<CUrlEntry>> m_entries;
};
