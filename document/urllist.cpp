/*
 * Keeps caught URLs together with the text around them, and moves that text between an entry's hit
 * record and compressed blocks shared by several entries. AddUrl now and then packs the entries
 * whose capture has ended, GetAt puts packed texts back into the record and takes them from the
 * entry looked at longest ago, and WriteHtml reads packed text through views without unpacking the
 * entry. An entry waits in m_unpacked, is held in m_shown, or is packed and in neither list. The
 * const methods change this state too, through mutable members.
 */
#include "document/urllist.h"

#include <QByteArray>
#include <algorithm>
#include <ctime>

#include "res/stringids.h"
#include "res/stringtable.h"
#include "settings/setting.h"

// Lives as long as an entry refers to it or it is the open block. Sealing replaces raw by packed
// but keeps the byte order, so offsets stored in entries stay valid.
struct CUrlContextBlock
{
    std::uint64_t nId = 0;
    std::string raw;   // while open
    QByteArray packed; // once sealed
    bool bSealed = false;
};

namespace {
// Large enough that the neighbouring entries' shared lines fall into one compression window,
// small enough that showing one entry stays quick.
constexpr std::size_t kBlockBytes = 256 * 1024;
// Entries whose texts stay unpacked after being looked at.
constexpr std::size_t kShownEntries = 64;
// Floor for the scan threshold: m_nNextScan starts at 0 and falls back to 0 when a scan leaves
// nothing pending.
constexpr std::size_t kFirstScan = 16;

// Swapping with a temporary gives the buffer up; clear() may keep the capacity, and packing would
// save nothing.
void Release(std::string& text)
{
    std::string().swap(text);
}

bool Remove(std::deque<CUrlEntry*>& list, const CUrlEntry* pEntry)
{
    const auto it = std::find(list.begin(), list.end(), pEntry);
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}
} // namespace

CUrlList::CUrlList() = default;
CUrlList::~CUrlList() = default;

CUrlEntry* CUrlList::AddUrl(const std::string& url)
{
    // The scan runs before the new entry joins, so the entry cannot be packed before the caller
    // has had a chance to fill in its hit record.
    PackFinished();
    m_entries.push_back(std::make_unique<CUrlEntry>(url));
    m_unpacked.push_back(m_entries.back().get());
    return m_entries.back().get();
}

CUrlEntry* CUrlList::GetAt(int i) const
{
    if (i < 0 || i >= GetCount())
        return nullptr;
    // A packed entry keeps its texts in the record until 64 other packed entries have been looked
    // at after it; code that holds the pointer longer may find them empty.
    CUrlEntry* pEntry = m_entries[i].get();
    if (pEntry->m_pContext)
        Show(*pEntry);
    return pEntry;
}

std::string CUrlList::GetUrlAt(int i) const
{
    return i >= 0 && i < GetCount() ? m_entries[i]->m_strUrl : std::string();
}

std::unique_ptr<CUrlEntry> CUrlList::Take(const CUrlEntry* pEntry)
{
    const auto it = std::find_if(m_entries.begin(), m_entries.end(), [pEntry](const auto& e) { return e.get() == pEntry; });
    if (!pEntry || it == m_entries.end())
        return nullptr;
    std::unique_ptr<CUrlEntry> entry = std::move(*it);
    m_entries.erase(it);
    // A shown entry is not unpacked again, because its record may have been edited since and the
    // packed bytes would overwrite that.
    if (entry->m_pContext && !entry->m_bShown)
        Unpack(*entry);
    // Both lists hold raw pointers, which would dangle once the caller destroys the entry.
    Forget(entry.get());
    entry->m_pContext.reset();
    entry->m_bShown = false;
    return entry;
}

void CUrlList::Forget(const CUrlEntry* pEntry) const
{
    if (!Remove(m_shown, pEntry))
        Remove(m_unpacked, pEntry);
}

// Needs a packed entry. The view points into the open block or into m_cached, so it holds only
// until the next Pack or until another sealed block is read.
std::string_view CUrlList::PackedText(const CUrlEntry& entry) const
{
    const CUrlContextBlock& block = *entry.m_pContext;
    std::string_view bytes = block.raw;
    if (block.bSealed) {
        // One unpacked block is kept, so walking entries of the same block in order uncompresses
        // it once.
        if (m_nCachedBlock != block.nId) {
            const QByteArray raw = qUncompress(block.packed);
            m_cached.assign(raw.constData(), static_cast<std::size_t>(raw.size()));
            m_nCachedBlock = block.nId;
        }
        bytes = m_cached;
    }
    const std::size_t size = std::size_t{entry.m_nBefore} + entry.m_nHitLine + entry.m_nAfter;
    // Testing the offset first keeps the subtraction from wrapping. With 100 bytes, offset 90 and
    // size 20, 20 exceeds the remaining 10 and the result is empty; a block that fails to
    // uncompress ends here as well.
    if (entry.m_nContextAt > bytes.size() || size > bytes.size() - entry.m_nContextAt)
        return {};
    return bytes.substr(entry.m_nContextAt, size);
}

CUrlList::CTexts CUrlList::PackedTexts(const CUrlEntry& entry) const
{
    const std::string_view text = PackedText(entry);
    // Without this return, substr would throw when m_nBefore lies beyond the end of an empty view.
    if (text.empty())
        return {};
    return {text.substr(0, entry.m_nBefore), text.substr(entry.m_nBefore, entry.m_nHitLine),
            text.substr(std::size_t{entry.m_nBefore} + entry.m_nHitLine)};
}

CUrlList::CTexts CUrlList::Texts(const CUrlEntry& entry) const
{
    if (entry.m_pContext && !entry.m_bShown)
        return PackedTexts(entry);
    const CHitRecord& hit = entry.m_hit;
    return {hit.m_strBefore, hit.m_strHitLine, hit.m_strAfter};
}

void CUrlList::Unpack(CUrlEntry& entry) const
{
    const CTexts texts = PackedTexts(entry);
    CHitRecord& hit = entry.m_hit;
    hit.m_strBefore.assign(texts.before);
    hit.m_strHitLine.assign(texts.hitLine);
    hit.m_strAfter.assign(texts.after);
}

void CUrlList::Pack(CUrlEntry& entry) const
{
    CHitRecord& hit = entry.m_hit;
    const std::size_t size = hit.m_strBefore.size() + hit.m_strHitLine.size() + hit.m_strAfter.size();
    // A block may exceed kBlockBytes only when a single entry's text does: at 262000 bytes, adding
    // 200 would pass 262144, so the block is sealed and the text starts a new one.
    if (!m_pOpen || (!m_pOpen->raw.empty() && m_pOpen->raw.size() + size > kBlockBytes)) {
        if (m_pOpen) {
            const auto* data = reinterpret_cast<const uchar*>(m_pOpen->raw.data());
            m_pOpen->packed = qCompress(data, static_cast<qsizetype>(m_pOpen->raw.size()), 1);
            // qCompress leaves room for incompressible input.
            m_pOpen->packed.squeeze();
            Release(m_pOpen->raw);
            m_pOpen->bSealed = true;
        }
        m_pOpen = std::make_shared<CUrlContextBlock>();
        m_pOpen->nId = m_nNextBlock++;
    }
    entry.m_pContext = m_pOpen;
    // The offset is the size before appending, so it must be taken ahead of the three additions
    // below.
    entry.m_nContextAt = static_cast<std::uint32_t>(m_pOpen->raw.size());
    entry.m_nBefore = static_cast<std::uint32_t>(hit.m_strBefore.size());
    entry.m_nHitLine = static_cast<std::uint32_t>(hit.m_strHitLine.size());
    entry.m_nAfter = static_cast<std::uint32_t>(hit.m_strAfter.size());
    m_pOpen->raw += hit.m_strBefore;
    m_pOpen->raw += hit.m_strHitLine;
    m_pOpen->raw += hit.m_strAfter;
    Release(hit.m_strBefore);
    Release(hit.m_strHitLine);
    Release(hit.m_strAfter);
    entry.m_bShown = false;
}

void CUrlList::PackFinished() const
{
    // Entries that no window captures stay unfinished: the scans grow apart so that such entries
    // cost nothing per caught URL.
    if (m_unpacked.size() < std::max(m_nNextScan, kFirstScan))
        return;
    std::deque<CUrlEntry*> pending;
    for (CUrlEntry* pEntry : m_unpacked) {
        if (pEntry->m_hit.m_nCaptureLines == 0)
            Pack(*pEntry);
        else
            pending.push_back(pEntry);
    }
    m_unpacked.swap(pending);
    // With 10 entries still pending the next scan waits for 20; with 3 it waits for 16, the floor.
    m_nNextScan = 2 * m_unpacked.size();
}

void CUrlList::Show(CUrlEntry& entry) const
{
    if (entry.m_bShown) {
        // The entry looked at last is the one given back last.
        Remove(m_shown, &entry);
        m_shown.push_back(&entry);
        return;
    }
    Unpack(entry);
    entry.m_bShown = true;
    m_shown.push_back(&entry);
    if (m_shown.size() > kShownEntries) {
        CUrlEntry* pOldest = m_shown.front();
        m_shown.pop_front();
        Unshow(*pOldest);
    }
}

void CUrlList::Unshow(CUrlEntry& entry) const
{
    CHitRecord& hit = entry.m_hit;
    entry.m_bShown = false;
    if (hit.m_nCaptureLines != 0) {
        // Captured again: its texts are its own once more.
        entry.m_pContext.reset();
        m_unpacked.push_back(&entry);
        return;
    }
    const CTexts packed = PackedTexts(entry);
    // Unchanged texts are still in the block and can simply be dropped; edited ones are packed
    // again at a new place.
    if (packed.before != hit.m_strBefore || packed.hitLine != hit.m_strHitLine || packed.after != hit.m_strAfter) {
        Pack(entry);
        return;
    }
    Release(hit.m_strBefore);
    Release(hit.m_strHitLine);
    Release(hit.m_strAfter);
}

// Gives an empty string when the result does not fit the 256 bytes with its terminator, since
// strftime then returns 0.
std::string FormatLocalTime(const char* format, std::time_t t)
{
    std::tm local{};
    localtime_r(&t, &local);
    char text[256];
    const std::size_t n = std::strftime(text, sizeof text, format, &local);
    return std::string(text, n);
}

void CUrlEntry::AppendEscaped(std::string_view text, std::string& out)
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

void CUrlEntry::WriteHtml(std::string& file, const CSetting* pSetting, std::string_view before,
                          std::string_view hitLine, std::string_view after) const
{
    // An edited URL can hold any text: the link is quoted and escaped like the rest.
    file += "<h2><a href=\"";
    AppendEscaped(m_strUrl, file);
    file += "\">";
    AppendEscaped(m_strUrl, file);
    file += "</a></h2>\r\n<h3>";
    // A copy, because the display name is written in place and the record must keep its own.
    std::string where = m_hit.m_strWhere;
    if (pSetting)
        pSetting->ToDisplayChannelName(where);
    AppendEscaped(where, file);
    file += "</h3>\r\n<pre>\r\n";
    AppendEscaped(before, file);
    file += "<B>";
    AppendEscaped(hitLine, file);
    file += "</B>";
    AppendEscaped(after, file);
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
    for (const auto& entry : m_entries) {
        // These views may point into m_cached, which the next entry can replace, so they are used
        // up within this pass.
        const CTexts texts = Texts(*entry);
        entry->WriteHtml(file, pSetting, texts.before, texts.hitLine, texts.after);
    }
    file += "</BODY>\r\n</HTML>\r\n";
}
