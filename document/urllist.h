// URLs caught in the messages of a connection, in arrival order. Each entry carries a hit record
// for the text around it.
#pragma once

#include <cstdint>
#include <ctime>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "document/hitlist.h"

class CSetting;
struct CUrlContextBlock;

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

    // The text with "&", "<", ">" and '"' written as character references, appended to out.
    static void AppendEscaped(std::string_view text, std::string& out);

    std::time_t m_time = 0;
    std::string m_strUrl;
    CHitRecord m_hit; // its m_strWho stays empty

private:
    friend class CUrlList;
    // The entry's part of the HTML URL log with these texts, appended to file.
    void WriteHtml(std::string& file, const CSetting* pSetting, std::string_view before, std::string_view hitLine,
                   std::string_view after) const;

    // Once captured, the three texts of m_hit live in a block shared with other entries and are
    // put back into m_hit while the entry is being looked at (m_bShown).
    std::shared_ptr<CUrlContextBlock> m_pContext;
    std::uint32_t m_nContextAt = 0;
    std::uint32_t m_nBefore = 0;
    std::uint32_t m_nHitLine = 0;
    std::uint32_t m_nAfter = 0;
    bool m_bShown = false;
};

// Owns its entries. A burst catches tens of thousands of URLs with some twenty lines each, most of
// them shared with the neighbouring entries: the captured texts are kept compressed in blocks.
class CUrlList
{
public:
    CUrlList();
    ~CUrlList();
    CUrlList(const CUrlList&) = delete;
    CUrlList& operator=(const CUrlList&) = delete;

    CUrlEntry* AddUrl(const std::string& url);
    int GetCount() const { return static_cast<int>(m_entries.size()); }
    // The entry with its hit record's texts in place; null outside the list.
    CUrlEntry* GetAt(int i) const;
    // Empty for an index outside the list.
    std::string GetUrlAt(int i) const;
    // Takes the entry out of the list and hands it over; null when it is not in the list.
    std::unique_ptr<CUrlEntry> Take(const CUrlEntry* pEntry);
    // The whole HTML URL log (Shift-JIS, lines ending in CR LF) dated now, appended to file.
    void WriteHtml(std::string& file, const CSetting* pSetting, std::time_t now) const;

private:
    struct CTexts
    {
        std::string_view before, hitLine, after;
    };
    // The entry's captured text: its before, hit line and after, one after the other.
    std::string_view PackedText(const CUrlEntry& entry) const;
    // Those three texts apart; Texts: from the hit record while they are there.
    CTexts PackedTexts(const CUrlEntry& entry) const;
    CTexts Texts(const CUrlEntry& entry) const;
    // Puts the packed texts back into the entry's hit record.
    void Unpack(CUrlEntry& entry) const;
    void Pack(CUrlEntry& entry) const;
    void PackFinished() const;
    void Show(CUrlEntry& entry) const;
    void Unshow(CUrlEntry& entry) const;
    void Forget(const CUrlEntry* pEntry) const;

    std::vector<std::unique_ptr<CUrlEntry>> m_entries;
    // Entries whose texts are still in their hit record: being captured, or never packed.
    mutable std::deque<CUrlEntry*> m_unpacked;
    mutable std::size_t m_nNextScan = 0;
    // Packed entries whose texts are back in their record, oldest first.
    mutable std::deque<CUrlEntry*> m_shown;
    mutable std::shared_ptr<CUrlContextBlock> m_pOpen; // being filled, not yet compressed
    mutable std::uint64_t m_nNextBlock = 0;
    mutable std::uint64_t m_nCachedBlock = ~std::uint64_t{0};
    mutable std::string m_cached; // the uncompressed bytes of block m_nCachedBlock
};
