// The caught-URL list keeps finished captures packed: whatever way an entry is reached, its texts
// must be the ones the text window captured, or the ones written into it since.
#include <gtest/gtest.h>
#include <malloc.h>

#include <string>
#include <vector>

#include "document/urllist.h"

namespace {

struct Context
{
    std::string before, hitLine, after;
};

// Twenty-one lines around line n of a busy channel, overlapping the neighbouring entries, some of
// them Shift-JIS, some with the characters the log escapes.
Context ContextOf(int n)
{
    auto line = [](int k) {
        std::string text = "12:34 <m" + std::to_string(k % 50) + "> line " + std::to_string(k);
        if (k % 3 == 0)
            text += " \x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd";
        if (k % 11 == 0)
            text += " <b> & \"q\"";
        return text + "\r\n";
    };
    Context c;
    for (int k = n - 10; k < n; ++k)
        c.before += line(k);
    c.hitLine = line(n);
    for (int k = n + 1; k <= n + 10; ++k)
        c.after += line(k);
    if (n % 97 == 0)
        c.before.clear(); // a window that had shown nothing yet
    return c;
}

// As the text window leaves a finished capture.
void Capture(CUrlEntry& entry, const Context& c)
{
    entry.m_hit.m_strWhere = "#test";
    entry.m_hit.m_strBefore = c.before;
    entry.m_hit.m_strHitLine = c.hitLine;
    entry.m_hit.m_strAfter = c.after;
    entry.m_hit.m_nCaptureLines = 0;
}

void ExpectTexts(const CUrlEntry* entry, const Context& c, int n)
{
    ASSERT_NE(entry, nullptr) << n;
    EXPECT_EQ(entry->m_hit.m_strBefore, c.before) << n;
    EXPECT_EQ(entry->m_hit.m_strHitLine, c.hitLine) << n;
    EXPECT_EQ(entry->m_hit.m_strAfter, c.after) << n;
}

constexpr int kEntries = 3000; // many compressed blocks

class UrlListTest : public ::testing::Test
{
protected:
    UrlListTest()
    {
        for (int n = 0; n < kEntries; ++n)
            Capture(*list.AddUrl("http://example.org/p/" + std::to_string(n)), ContextOf(n));
        list.AddUrl("http://example.org/last"); // the scan of finished captures runs on arrival
    }
    CUrlList list;
};

TEST_F(UrlListTest, EveryEntryGivesBackItsCapturedTextInAnyOrder)
{
    for (int n = 0; n < kEntries; ++n)
        ExpectTexts(list.GetAt(n), ContextOf(n), n);
    // Back and forth across blocks, and after the entries looked at were given back.
    for (int step = 0; step < 400; ++step) {
        const int n = (step * 7919) % kEntries;
        ExpectTexts(list.GetAt(n), ContextOf(n), n);
    }
    EXPECT_EQ(list.GetUrlAt(1234), "http://example.org/p/1234");
    EXPECT_EQ(list.GetAt(kEntries)->m_hit.m_strHitLine, "");
}

TEST_F(UrlListTest, LogIsTheSameAsFromUnpackedEntries)
{
    // A list whose captures never finish keeps every text in its records.
    CUrlList unpacked;
    for (int n = 0; n < kEntries; ++n) {
        CUrlEntry* entry = unpacked.AddUrl("http://example.org/p/" + std::to_string(n));
        Capture(*entry, ContextOf(n));
        entry->m_hit.m_nCaptureLines = 1;
    }
    unpacked.AddUrl("http://example.org/last");
    // Some entries looked at, one of them changed, before the log is written.
    list.GetAt(5)->m_hit.m_strAfter = "changed\r\n";
    unpacked.GetAt(5)->m_hit.m_strAfter = "changed\r\n";
    list.GetAt(2500);
    std::string packedLog, plainLog;
    list.WriteHtml(packedLog, nullptr, 0);
    unpacked.WriteHtml(plainLog, nullptr, 0);
    EXPECT_EQ(packedLog, plainLog);
    EXPECT_NE(packedLog.find("changed\r\n</pre>"), std::string::npos);
}

TEST_F(UrlListTest, ChangedTextsOutliveBeingGivenBack)
{
    struct Change
    {
        int n;
        std::string before, hitLine, after;
    };
    const Change changes[] = {
        {10, "", "", ""},
        {11, "new before\r\n", ContextOf(11).hitLine, ContextOf(11).after},
        {2999, ContextOf(2999).before, "longer hit line than before\r\n", "x"},
    };
    for (const Change& c : changes) {
        CHitRecord& hit = list.GetAt(c.n)->m_hit;
        hit.m_strBefore = c.before;
        hit.m_strHitLine = c.hitLine;
        hit.m_strAfter = c.after;
    }
    // Looking at many others gives the changed entries back to the blocks.
    for (int n = 100; n < 400; ++n)
        list.GetAt(n);
    for (const Change& c : changes)
        ExpectTexts(list.GetAt(c.n), {c.before, c.hitLine, c.after}, c.n);
    ExpectTexts(list.GetAt(12), ContextOf(12), 12);
}

TEST_F(UrlListTest, TakenEntriesKeepTheirTexts)
{
    const CUrlEntry* entry = list.GetAt(1500);
    for (int n = 0; n < 200; ++n)
        list.GetAt(n); // the entry is given back to its block
    std::unique_ptr<CUrlEntry> taken = list.Take(entry);
    ExpectTexts(taken.get(), ContextOf(1500), 1500);
    EXPECT_EQ(list.GetCount(), kEntries);
    ExpectTexts(list.GetAt(1500), ContextOf(1501), 1501);
    EXPECT_EQ(list.Take(taken.get()), nullptr);
}

// A burst keeps tens of thousands of entries: their texts, mostly shared with the neighbours,
// must not stay at their full size.
TEST(UrlListCapture, FinishedCapturesTakeAFractionOfTheirText)
{
    const std::size_t before = mallinfo2().uordblks;
    std::size_t text = 0;
    {
        CUrlList list;
        for (int n = 0; n < kEntries; ++n) {
            const Context c = ContextOf(n * 7);
            text += c.before.size() + c.hitLine.size() + c.after.size();
            Capture(*list.AddUrl("http://example.org/p/" + std::to_string(n)), c);
        }
        list.AddUrl("http://example.org/last");
        const std::size_t used = mallinfo2().uordblks - before;
        // The entries themselves stay; the texts shrink to a small part.
        EXPECT_LT(used, kEntries * (sizeof(CUrlEntry) + 100) + text / 4) << used << " bytes for " << text;
    }
}

TEST(UrlListCapture, EntriesStillBeingCapturedAreLeftAlone)
{
    CUrlList list;
    CUrlEntry* pending = list.AddUrl("http://example.org/pending");
    pending->m_hit.m_nCaptureLines = 10;
    pending->m_hit.m_strHitLine = "hit\r\n";
    for (int n = 0; n < 500; ++n) {
        Capture(*list.AddUrl("http://example.org/p/" + std::to_string(n)), ContextOf(n));
        // The window keeps appending between arrivals.
        if (n < 10) {
            pending->m_hit.m_strAfter += "after " + std::to_string(n) + "\r\n";
            --pending->m_hit.m_nCaptureLines;
        }
    }
    for (int n = 0; n < 500; ++n)
        list.GetAt(n + 1);
    std::string after;
    for (int n = 0; n < 10; ++n)
        after += "after " + std::to_string(n) + "\r\n";
    ExpectTexts(list.GetAt(0), {"", "hit\r\n", after}, 0);
}

} // namespace
