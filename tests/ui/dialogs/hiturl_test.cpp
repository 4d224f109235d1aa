// The keyword-hit and URL list dialogs on a document: what they show, what deleting removes
// from the document, and the KEYWORDBUTTON event.
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

#include "document/docframe.h"
#include "document/externalreport.h"
#include "document/veloradoc.h"
#include "platform/msgtarget.h"
#include "settings/setting.h"
#include "tests/app/apptestutil.h"
#include "tests/document/testframe.h"
#include "tests/testutil.h"
#include "ui/dialogs/dialogutil.h"
#include "ui/dialogs/keywordhitdlg.h"
#include "ui/dialogs/urllistdlg.h"
#include "ui/text/richvelora.h"

namespace {

using CDlgTestFrame = CTestFrame;

// Stands in for the external report and keeps the events in the order they were fired, so a test
// can check how many there were as well as what they held. Each Event has its own copies of the
// strings and outlives the call that brought it.
class CEventRecorder : public CNoExternalReport
{
public:
    void FireVeloraEvent(const std::string& setting, const std::string& word, const CStringArray& values) override
    {
        events.push_back({setting, word, values});
    }
    struct Event
    {
        std::string setting, word;
        CStringArray values;
    };
    std::vector<Event> events;
};

class HitUrlTest : public ::testing::Test
{
protected:
    // The frame gets its setting before OnNewDocument runs, so the document starts with a frame
    // that already has one.
    HitUrlTest()
    {
        setting.Name = "net";
        frame.setting = &setting;
        doc.OnNewDocument();
        doc.SetExternalReport(&report);
    }
    // The report is the last member and so is destroyed first; without this the document would
    // hold a dangling pointer while it is destroyed itself.
    ~HitUrlTest() override { doc.SetExternalReport(nullptr); }
    // Hands a heap record to the document and does not touch it again. The line ends split the
    // text into three paragraphs: before, the hit line, after.
    void AddHit(const std::string& where, const std::string& line)
    {
        auto* hit = new CHitRecord;
        hit->m_nCaptureLines = 0;
        hit->m_strWhere = where;
        hit->m_strWho = "nick";
        hit->m_strBefore = "before\r\n";
        hit->m_strHitLine = line + "\r\n";
        hit->m_strAfter = "after\r\n";
        doc.AddHit(hit);
    }
    static std::string Text(CRichVelora& t)
    {
        // One byte more than the text for the terminating zero; the string is then cut to the
        // length the call returns, so an empty text gives an empty string.
        std::string s(static_cast<std::size_t>(t.OnGetTextLength()) + 1, '\0');
        s.resize(static_cast<std::size_t>(t.OnGetText(s.data(), static_cast<int>(s.size()))));
        return s;
    }
    static bool Enabled(QWidget* d, int id) { return FindControl<QPushButton>(d, id)->isEnabled(); }

    // The order matters: the document takes the frame's address and the frame points at the
    // setting, so both come before the document and are destroyed after it.
    CSetting setting;
    CDlgTestFrame frame;
    CVeloraDoc doc{&frame};
    CEventRecorder report;
};

TEST_F(HitUrlTest, HitDialogStepsDeletesAndReportsTheShownHit)
{
    AddHit("#a", "first");
    AddHit("#b", "second");
    AddHit("#c", "third");
    CKeywordHitDlg dlg;
    dlg.m_pDoc = &doc;
    // Called directly, without exec, so the test can go on working the dialog. The document has to
    // be set first, since the dialog is filled from it here.
    dlg.OnInitDialog();
    // The newest hit first, its line bold.
    EXPECT_EQ(dlg.m_nIndex, 2);
    EXPECT_EQ(Text(*dlg.m_text), "before\r\nthird\r\nafter\r\n");
    const auto& paragraphs = dlg.m_text->GetParagraphs();
    ASSERT_GE(paragraphs.size(), 3u);
    // Paragraph 0 is the text before, 1 the hit line and 2 the text after, so only 1 may be bold.
    for (int i = 0; i < 3; ++i)
        for (const RichRun& run : paragraphs[static_cast<std::size_t>(i)].runs)
            EXPECT_EQ((run.nFlags & RUN_BOLD) != 0, i == 1) << "paragraph " << i;
    EXPECT_EQ(FindControl<QLabel>(&dlg, IDC_HIT_WHERE)->text(), QStringLiteral("#c"));
    EXPECT_FALSE(Enabled(&dlg, IDC_HIT_NEWER));
    EXPECT_TRUE(Enabled(&dlg, IDC_HIT_OLDER));
    // Opening the dialog reports the hit it shows, once, and not all three.
    ASSERT_EQ(report.events.size(), 1u);
    EXPECT_EQ(report.events[0].setting, "net");
    EXPECT_EQ(report.events[0].word, "KEYWORDBUTTON");
    EXPECT_EQ(report.events[0].values, (CStringArray{"#c", "nick", "third\r\n"}));

    // The index goes from 2 to 1 to 0, where no older hit is left and the button has to go grey.
    FindControl<QPushButton>(&dlg, IDC_HIT_OLDER)->click();
    FindControl<QPushButton>(&dlg, IDC_HIT_OLDER)->click();
    EXPECT_EQ(dlg.m_nIndex, 0);
    EXPECT_FALSE(Enabled(&dlg, IDC_HIT_OLDER));
    EXPECT_TRUE(Enabled(&dlg, IDC_HIT_NEWER));
    FindControl<QPushButton>(&dlg, IDC_HIT_NEWER)->click();
    FindControl<QPushButton>(&dlg, IDC_HIT_NEWER)->click();
    EXPECT_EQ(dlg.m_nIndex, 2);

    // Deleting the newest shows the new newest; deleting the rest leaves the dialog empty.
    FindControl<QPushButton>(&dlg, IDC_HIT_DELETE)->click();
    EXPECT_EQ(doc.GetHitCount(), 2);
    // With "third" gone from index 2, the newest left is "second" at index 1, so the index has to
    // follow the shorter list.
    EXPECT_EQ(dlg.m_nIndex, 1);
    EXPECT_EQ(FindControl<QLabel>(&dlg, IDC_HIT_WHERE)->text(), QStringLiteral("#b"));
    FindControl<QPushButton>(&dlg, IDC_HIT_DELETE)->click();
    FindControl<QPushButton>(&dlg, IDC_HIT_DELETE)->click();
    EXPECT_EQ(doc.GetHitCount(), 0);
    EXPECT_EQ(Text(*dlg.m_text), "");
    EXPECT_TRUE(FindControl<QLabel>(&dlg, IDC_HIT_WHERE)->text().isEmpty());
    // With no hit left no button may act on one; only the one that closes the dialog stays
    // enabled.
    for (int id : {IDC_HIT_DELETE, IDC_HIT_JUMP, IDC_HIT_NEWER, IDC_HIT_OLDER})
        EXPECT_FALSE(Enabled(&dlg, id)) << id;
    EXPECT_TRUE(Enabled(&dlg, IDOK));
}

TEST_F(HitUrlTest, UrlListShowsNewestFirstAndDeletesTheSameEntriesBottomUp)
{
    for (const char* url : {"http://a/", "http://b/", "http://c/", "http://d/"}) {
        // The returned entry belongs to the document, and the hit data filled in here is what the
        // dialog shows as the context.
        CUrlEntry* e = doc.AddUrl(url);
        e->m_hit.m_nCaptureLines = 0;
        e->m_hit.m_strWhere = "#chan";
        e->m_hit.m_strHitLine = std::string("saw ") + url;
    }
    CUrlListDlg dlg;
    dlg.m_pDoc = &doc;
    dlg.m_pSetting = &setting;
    dlg.OnInitDialog();
    auto* list = FindControl<QListWidget>(&dlg, IDC_URL_LIST);
    ASSERT_EQ(list->count(), 4);
    // The list runs against the document's order: row r shows entry count - 1 - r, so row 0 of 4
    // is entry 3.
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("http://d/"));
    // Nothing is selected after opening, so there is nothing to delete yet.
    EXPECT_FALSE(Enabled(&dlg, IDC_URL_DELETE));

    list->setCurrentRow(0);
    EXPECT_TRUE(Enabled(&dlg, IDC_URL_DELETE));
    EXPECT_EQ(Text(*dlg.m_text), "saw http://d/");
    EXPECT_EQ(FindControl<QLabel>(&dlg, IDC_URL_CONTEXT)->text(), QStringLiteral("文脈 ( #chan )"));
    FindControl<QPushButton>(&dlg, IDC_URL_VIEW)->click();
    EXPECT_EQ(frame.openedUrls, (std::vector<std::string>{"http://d/"}));

    // Positions 0 and 2 are http://d/ and http://b/.
    list->item(2)->setSelected(true);
    FindControl<QPushButton>(&dlg, IDC_URL_DELETE)->click();
    ASSERT_EQ(doc.GetUrlCount(), 2);
    EXPECT_EQ(doc.GetUrlText(0), "http://a/");
    EXPECT_EQ(doc.GetUrlText(1), "http://c/");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("http://c/"));
    EXPECT_EQ(dlg.m_nCount, 2);
    // With the shown entry deleted, the label loses the channel name as well.
    EXPECT_EQ(FindControl<QLabel>(&dlg, IDC_URL_CONTEXT)->text(), QStringLiteral("文脈"));

    // An edit changes the entry behind the position.
    list->clearSelection();
    list->setCurrentRow(1);
    {
        // Made before the click, because the edit dialog is answered while click() is still
        // running.
        CDialogWatcher<QDialog> answer([](QDialog* d) {
            if (auto* edit = d->findChild<QLineEdit*>())
                edit->setText(QStringLiteral("http://a2/"));
            d->accept();
        });
        FindControl<QPushButton>(&dlg, IDC_URL_EDIT)->click();
    }
    EXPECT_EQ(doc.GetUrlText(0), "http://a2/");
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("http://a2/"));

    // Deleting the whole list at once must empty the document too, and leaves nothing to save.
    list->selectAll();
    FindControl<QPushButton>(&dlg, IDC_URL_DELETE)->click();
    EXPECT_EQ(doc.GetUrlCount(), 0);
    EXPECT_FALSE(Enabled(&dlg, IDC_URL_SAVE));
}

} // namespace
