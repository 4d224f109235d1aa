// The program's dialogs, page by page: a label whose text marks a mnemonic ("(&I)") names the
// control it stands for, so that it shows the mnemonic instead of the "&".
#include <QLabel>
#include <QStackedWidget>
#include <QTextDocument>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "app/aboutdlg.h"
#include "prefs/dialogs/ignorelistdlg.h"
#include "prefs/dialogs/ircsettingdlg.h"
#include "prefs/dialogs/servergroupdlg.h"
#include "prefs/dialogs/settinglistdlg.h"
#include "prefs/pages/prefirc.h"
#include "prefs/pages/prefnotifyswitch.h"
#include "prefs/pages/prefscriptdetail.h"
#include "prefs/pages/preftree.h"
#include "prefs/sheet/prefpropsheets.h"
#include "prefs/sheet/propertysheet.h"
#include "prefs/wizard/prefwizard.h"
#include "res/stringids.h"
#include "settings/settinglist.h"
#include "tests/testutil.h"
#include "ui/dcc/dcccalldlg.h"
#include "ui/dcc/dccchatdlg.h"
#include "ui/dcc/dccoverwritedlg.h"
#include "ui/dcc/dccreceivedlg.h"
#include "ui/dcc/dccsenddlg.h"
#include "ui/dialogs/channelaliasdlg.h"
#include "ui/dialogs/channellistdlg.h"
#include "ui/dialogs/channelnumberdlg.h"
#include "ui/dialogs/exitconfirmdlg.h"
#include "ui/dialogs/finddlg.h"
#include "ui/dialogs/keyworddlg.h"
#include "ui/dialogs/keywordhitdlg.h"
#include "ui/dialogs/modetopicdlg.h"
#include "ui/dialogs/urllistdlg.h"
#include "ui/dialogs/inputboxdlg.h"
#include "ui/dialogs/pasteconfirmdlg.h"
#include "ui/script/installprogressdlg.h"
#include "ui/script/scripteditdlg.h"
#include "ui/script/scriptenabledlg.h"
#include "ui/script/servicelistdlg.h"

namespace {

// An "&" that QLabel shows as it is: one before a character (a mnemonic), or a doubled one,
// in a label without a buddy.
bool ShowsLiteralAmpersand(const QLabel& label)
{
    // With a buddy, QLabel turns the "&" into a mnemonic, and rich text has no such marks, so
    // neither case counts. For AutoText the label decides by Qt::mightBeRichText, and the same
    // test is used here.
    if (label.buddy() || label.textFormat() == Qt::RichText ||
        (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text())))
        return false;
    const QString text = label.text();
    // In "(&I)" the "&" at 1 is followed by "I", which gives true. In "R & D" a blank follows, so
    // the search goes on from two places further. An "&" at the very end has no character after it
    // and ends the loop.
    for (qsizetype i = text.indexOf(u'&'); i >= 0 && i + 1 < text.size(); i = text.indexOf(u'&', i + 2))
        if (!text[i + 1].isSpace())
            return true;
    return false;
}

// The label comes on screen with its dialog, on its page: nothing between them is hidden, except
// for stacked pages, which show in turn.
bool ShowsWith(const QWidget* label, const QWidget* dialog)
{
    // The walk stops below the dialog, whose own state does not matter. It asks isHidden and not
    // isVisible, because the test never shows the dialogs and isVisible would then be false for
    // every label. A page directly inside a QStackedWidget may be hidden, since its turn comes
    // later.
    for (const QWidget* w = label; w && w != dialog; w = w->parentWidget()) {
        if (w->isHidden() && !qobject_cast<const QStackedWidget*>(w->parentWidget()))
            return false;
    }
    return true;
}

// The name goes into the failure trace. The dialog is built only when make is called, so it exists
// just for its own turn in the loop.
struct CDialogCase
{
    const char* name;
    std::function<std::unique_ptr<QWidget>()> make;
};

template <class D, class... A>
std::function<std::unique_ptr<QWidget>()> Make(A... args)
{
    // The arguments are captured by value, but a pointer among them is copied only as a pointer,
    // so the object it names has to live until the dialog is destroyed.
    return [=] { return std::unique_ptr<QWidget>(new D(args...)); };
}

// A sheet with its pages made as they are when their tab is first shown.
template <class S>
std::function<std::unique_ptr<QWidget>()> MakeSheet()
{
    return [] {
        auto sheet = std::make_unique<S>();
        // Pages build their controls late, so without this the search would miss the labels of
        // tabs not yet shown.
        for (int i = 0; i < sheet->GetPageCount(); ++i)
            sheet->GetPage(i)->EnsureInitialized();
        return std::unique_ptr<QWidget>(std::move(sheet));
    };
}

// The setting list's Modify sheet: the IRC page and the settings tree.
class CModifySheet : public CPropertySheet
{
public:
    CModifySheet()
    {
        AddPage(&m_irc);
        AddPage(&m_others);
        // AddPage alone is not relied on to create the controls; both pages are built here so that
        // their labels can be found.
        m_irc.EnsureInitialized();
        m_others.EnsureInitialized();
    }
    // The pages are members, so they are destroyed after this body but before the base class with
    // its tab control. Blocking the signals keeps a tab change during that time from reaching a
    // sheet whose pages are going.
    ~CModifySheet() override { GetTabControl()->blockSignals(true); }

private:
    CPrefIRC m_irc;
    CPrefOthers m_others;
};

class CWizard : public CPrefWizardSheetScript
{
public:
    CWizard() : CPrefWizardSheetScript(IDS_APP_TITLE, TRUE)
    {
        // The page members come from the base class and have different types. The casts give the
        // braced list a single element type, which the range-based loop needs. Every page is built
        // at once, where a user would reach them step by step.
        for (CWizardPage* page : {static_cast<CWizardPage*>(&m_name), static_cast<CWizardPage*>(&m_user),
                                  static_cast<CWizardPage*>(&m_server), static_cast<CWizardPage*>(&m_nick),
                                  static_cast<CWizardPage*>(&m_password), static_cast<CWizardPage*>(&m_channel),
                                  static_cast<CWizardPage*>(&m_service), static_cast<CWizardPage*>(&m_finish)})
            page->EnsureInitialized();
    }
};

TEST(DialogLabels, MnemonicLabelsNameTheirControls)
{
    ScopedVeloraHome home;
    // Some cases hold a pointer to this list, so it is declared before them and outlives every
    // dialog made from them.
    CSettingList list;
    const CDialogCase cases[] = {
        // ui/
        {"DCC chat", Make<CDccChatDlg>()},
        {"DCC receive", Make<CDccReceiveDlg>()},
        {"DCC send", Make<CDccSendDlg>()},
        {"DCC overwrite", Make<COverwriteDlg>()},
        {"phone call", Make<CPhoneCallDlg>(nullptr)},
        {"conference call", Make<CNetMeetingCallDlg>(nullptr)},
        {"paste", Make<CPasteConfirmDlg>()},
        {"input box", Make<CInputBoxDlg>()},
        {"mode and topic", Make<CModeTopicDlg>()},
        {"find", Make<CFindReplaceDialog>()},
        {"channel alias", Make<CChannelAliasDlg>()},
        {"exit", Make<CExitConfirmDlg>()},
        {"URL list", Make<CUrlListDlg>()},
        {"channel number", Make<CChannelNumberDlg>(std::string())},
        {"channel list", Make<CChannelListDlg>()},
        {"keyword", Make<CKeywordDlg>(1)},
        {"keyword hit", Make<CKeywordHitDlg>()},
        {"service list", Make<CServiceListDlg>(nullptr)},
        {"script edit", Make<CScriptEditDlg>()},
        {"script install", Make<CScriptInstallDlg>()},
        {"script enable", Make<CScriptEnableDlg>()},
        {"install progress", Make<CInstallProgressDlg>(nullptr)},
        // prefs/
        {"IRC setting", Make<CIrcSettingDlg>(&list)},
        {"setting list", Make<CSettingListDlg>(&list)},
        {"server group", Make<CServerGroupDlg>()},
        {"ignore list", Make<CIgnoreListDlg>()},
        {"notify entry", Make<CNotifyEntryDlg>()},
        {"general sheet", MakeSheet<CPrefGeneralPropSheet>()},
        {"popup sheet", MakeSheet<CPrefPopupPropSheet>()},
        {"display sheet", MakeSheet<CPrefDisplayPropSheet>()},
        {"event switch sheet", MakeSheet<CPrefEventSwitchPropSheet>()},
        {"detail sheet", MakeSheet<CPrefDetailPropSheet>()},
        {"script detail sheet", MakeSheet<CPrefScriptDetailPropSheet>()},
        {"modify sheet", [] { return std::unique_ptr<QWidget>(new CModifySheet); }},
        {"new setting wizard", [] { return std::unique_ptr<QWidget>(new CWizard); }},
        // app/
        {"about", Make<CAboutDlg>()},
    };
    // Counts the labels with an "&" that were examined. Without it the test would pass even if the
    // search found no labels at all.
    int mnemonics = 0;
    for (const CDialogCase& c : cases) {
        // Adds the dialog's name to each failure in this turn, as the label's text alone may not
        // tell which dialog it came from.
        SCOPED_TRACE(c.name);
        const std::unique_ptr<QWidget> dialog = c.make();
        // findChildren searches all descendants, so labels on nested pages are included.
        for (const QLabel* label : dialog->findChildren<QLabel*>()) {
            if (!ShowsWith(label, dialog.get()) || !label->text().contains(u'&'))
                continue;
            // Counted before the check, so labels that have their buddy count too; the total shows
            // how far the walk reached, not how many failed.
            ++mnemonics;
            // An expectation, not an assertion, so one run reports every faulty label in all the
            // dialogs.
            EXPECT_FALSE(ShowsLiteralAmpersand(*label)) << label->text().toStdString();
        }
    }
    // The walk reached the labels of the pages.
    EXPECT_GT(mnemonics, 20);
}

} // namespace
