// A frame's commands whose dialog is open while what they work on goes: the frame closed by
// another program (as the DDE disconnect topic closes it) or its setting deleted from the
// setting list. The dialog ends, what went is not touched (AddressSanitizer), nothing is
// stored, and the program goes on.
#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "document/channel.h"
#include "document/veloradoc.h"
#include "platform/nestedloop.h"
#include "settings/setting.h"
#include "settings/settinglist.h"
#include "tests/app/apptestutil.h"
#include "tests/testutil.h"
#include "tests/ui/looptest.h"
#include "ui/dialogs/channelaliasdlg.h"
#include "ui/dialogs/channelnumberdlg.h"
#include "ui/dialogs/inputboxdlg.h"
#include "ui/dialogs/keyworddlg.h"
#include "ui/dialogs/keywordhitdlg.h"
#include "ui/dialogs/pasteconfirmdlg.h"
#include "ui/dialogs/urllistdlg.h"
#include "ui/frame/framehost.h"
#include "ui/frame/prefsheets.h"
#include "ui/frame/veloraview.h"
#include "ui/frame/veloraview_windowcmds.h"
#include "ui/script/scripteditdlg.h"
#include "ui/script/servicelistdlg.h"
#include "ui/views/cmdview.h"

namespace {

constexpr char kMarker[] = "stored by the sheet";

// A sheet of the host that runs a dialog of its own over the frame and, whatever became of
// it, answers OK: the frame alone must see that what it worked on went.
class CLoopSheet : public CPrefSheet
{
public:
    explicit CLoopSheet(QWidget* parent) : m_dlg(parent) { m_dlg.setObjectName(QStringLiteral("loopsheet")); }
    void LoadFrom(const CSetting&) override {}
    int DoModal(const std::string&) override
    {
        NestedLoop::ExecDialog(m_dlg);
        return IDOK;
    }
    void StoreInto(CSetting& setting) const override { setting.DefaultQuitMessage = kMarker; }

private:
    QDialog m_dlg;
};

class CLoopSheetHost : public CPrefSheetHost
{
public:
    std::unique_ptr<CPrefSheet> CreateSheet(EPrefSheet kind, QWidget* parent) override
    {
        // The script list is the frame's own dialog.
        if (kind == EPrefSheet::ServiceList)
            return nullptr;
        return std::make_unique<CLoopSheet>(parent);
    }
    BOOL StartScriptInstall(const std::string&, CSetting*, CVeloraDoc*) override
    {
        ++installs;
        return FALSE;
    }
    void SetInternetPhonePath(const std::string&) override {}
    int installs = 0;
};

enum class EGone { Frame, Setting };

// One command, the dialog during which something goes (its class name, or the object name of
// the host's sheet), and what a person does in the dialogs before that one.
struct LoopCase
{
    const char* name;
    UINT id;
    const char* goesDuring;
    bool usesSetting; // while open: the dialog (or what runs it) works on the frame's setting
    std::function<void(QWidget*)> before;
};

// Clicks the dialog's button with the text (as a person would, from the loop).
std::function<void(QWidget*)> Click(const char* utf8)
{
    return [text = QString::fromUtf8(utf8)](QWidget* w) { ClickButton(w, text); };
}

bool Is(const QWidget* w, const char* what)
{
    return w->objectName() == QLatin1String(what) || QLatin1String(w->metaObject()->className()) == QLatin1String(what);
}

class FrameLoopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app.AddSetting("keeper", false);
        ASSERT_TRUE(app.InitInstance({QStringLiteral("-nowizard")}));
        app.SetPrefSheetHost(std::make_unique<CLoopSheetHost>());
        ASSERT_FALSE(app.m_frameList.empty());
        keeper = app.m_frameList.front();
        QGuiApplication::clipboard()->setText(QStringLiteral("first line\nsecond line"));
    }

    // A new frame on a new setting, with a current channel window holding a URL and a hit.
    CVeloraView* OpenFrame(const std::string& name)
    {
        CSetting* s = NewLinkSetting(name, 6667, "tester");
        s->PasteConfirm = 1;
        s->RegisteredChannels[5] = "#other";
        setting = s;
        CVeloraView* f = OpenFrameFor(app, s);
        if (!f)
            return nullptr;
        CVeloraDoc* doc = f->GetActiveDocument();
        CChannel* c = doc->OpenChannelWindow("#here", "#here", TRUE);
        doc->SetCurrentChannel(c);
        f->m_pCmdView->GetInputEdit()->ClearPlaceholder();
        return f;
    }

    // What another program or the setting list does while the dialog is open.
    void Go(EGone gone, CVeloraView* f, CSetting* s)
    {
        if (gone == EGone::Frame) {
            // The DDE disconnect topic: no question, then the frame's own close.
            if (CSetting* fs = f->GetFrameSetting())
                fs->EventSwitch.bEXITHideConfirmExitDialog = 1;
            f->OnFileClose();
        } else {
            app.ReplaceSettingInFrames(s);
            app.m_settingList.Delete(s);
        }
    }

    void Run(EGone gone, const LoopCase& c)
    {
        SCOPED_TRACE(c.name);
        QPointer<CVeloraView> f = OpenFrame(std::string("loop ") + c.name);
        ASSERT_TRUE(f);
        CSetting* s = setting;
        const CLifeRef settingRef(s->Life());
        bool reached = false;
        QPointer<QWidget> during;
        CDialogWatcher<QWidget> person([&](QWidget* w) {
            if (!Is(w, c.goesDuring)) {
                if (c.before)
                    c.before(w);
                return;
            }
            reached = true;
            during = w;
            // Later than the dialog's first turn, as a timer or a bus call comes.
            QTimer::singleShot(1, &app, [&] { Go(gone, f, s); });
        });
        {
            CLoopBound bound;
            f->OnCommand(c.id);
            EXPECT_FALSE(bound.Hit());
        }
        EXPECT_TRUE(reached);
        EXPECT_EQ(NestedLoop::Depth(), 0);
        EXPECT_TRUE(during.isNull() || !during->isVisible());
        if (gone == EGone::Frame) {
            EXPECT_TRUE(PumpUntil([&] { return f.isNull(); }));
            EXPECT_TRUE(settingRef.IsAlive());
            EXPECT_NE(s->DefaultQuitMessage, kMarker);
        } else {
            EXPECT_FALSE(settingRef.IsAlive());
            ASSERT_TRUE(f);
            EXPECT_EQ(f->GetFrameSetting(), app.m_settingList.DefaultSetting);
            EXPECT_NE(f->GetFrameSetting()->DefaultQuitMessage, kMarker);
            f->close();
            PumpUntil([&] { return f.isNull(); });
        }
        // The program goes on: the other frame's dialogs run and store as before.
        CDialogWatcher<CKeywordDlg> answer([](CKeywordDlg* d) { ClickButton(d, QStringLiteral("OK")); });
        keeper->OnCommand(ID_KEYWORD_SETTINGS);
        EXPECT_EQ(answer.Count(), 1);
    }

    const std::vector<LoopCase> cases = {
        {"keyword settings", ID_KEYWORD_SETTINGS, "CKeywordDlg", true, nullptr},
        {"channel alias settings", ID_CHANNEL_ALIAS_SETTINGS, "CChannelAliasDlg", true, nullptr},
        {"a new alias asked inside the alias settings", ID_CHANNEL_ALIAS_SETTINGS, "CInputBoxDlg", true,
         Click("追加(A)")},
        {"channel numbers", ID_CHANNEL_NUMBER_SETTINGS, "CChannelNumberDlg", true, nullptr},
        {"a slot asked inside the channel numbers", ID_CHANNEL_NUMBER_SETTINGS, "CInputBoxDlg", true, Click(" 1")},
        {"font", ID_CHOOSE_FONT, "QFontDialog", true, nullptr},
        {"script set file", ID_INSTALL_SCRIPT, "QFileDialog", true, nullptr},
        {"the current channel's alias", ID_SET_CHANNEL_ALIAS, "CInputBoxDlg", true, nullptr},
        {"the current channel's number", ID_RESERVE_CHANNEL_NUMBER, "CInputBoxDlg", true, nullptr},
        {"overwriting another channel's number", ID_RESERVE_CHANNEL_NUMBER, "QMessageBox", true,
         [](QWidget* w) {
             if (auto* box = qobject_cast<CInputBoxDlg*>(w)) {
                 box->m_edit.setText(QStringLiteral("5"));
                 box->OkButton()->click();
             }
         }},
        {"a sheet of the host", ID_GENERAL_SETTINGS, "loopsheet", true, nullptr},
        {"the display sheet", ID_DISPLAY_SETTINGS, "loopsheet", true, nullptr},
        {"script list", ID_SCRIPT_SETTINGS, "CServiceListDlg", true, nullptr},
        {"a new script inside the script list", ID_SCRIPT_SETTINGS, "CScriptEditDlg", true, Click("新規(N)")},
        {"URL list", ID_URL_DETAIL, "CUrlListDlg", true, nullptr},
        // These read nothing of the setting once open: only the frame's going ends them.
        {"keyword hits", ID_SHOW_KEYWORD_HITS, "CKeywordHitDlg", false, nullptr},
        {"log file", ID_SAVE_LOG_AS, "QFileDialog", false, nullptr},
        {"pasted lines", ID_EDIT_PASTE, "CPasteConfirmDlg", false, nullptr},
    };

    ScopedVeloraHome home;
    CTestApp app;
    QPointer<CVeloraView> keeper;
    CSetting* setting = nullptr;
};

TEST_F(FrameLoopTest, FrameClosedByAnotherProgramEndsTheDialogAndTheCommand)
{
    for (const LoopCase& c : cases)
        Run(EGone::Frame, c);
}

TEST_F(FrameLoopTest, SettingDeletedFromTheListEndsTheDialogAndStoresNothing)
{
    for (const LoopCase& c : cases)
        if (c.usesSetting)
            Run(EGone::Setting, c);
}

} // namespace
