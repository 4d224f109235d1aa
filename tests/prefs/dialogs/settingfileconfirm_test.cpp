// A setting file's program paths and switched-on scripts wait for the user's word.
#include <gtest/gtest.h>

#include "prefs/dialogs/settingfileconfirm.h"
#include "res/stringids.h"
#include "settings/setting.h"
#include "tests/prefs/prefstestutil.h"

namespace {

// Checks the question asked when a setting file brings in program paths or switched-on scripts. A
// table test takes a snapshot with TakeGuardedValues, lets the case change the setting as a file
// would, and hands both to ConfirmSettingFileValues with a sink that records the box and gives the
// case's answer. The setting is then compared with a copy made after the change, or with the
// snapshot where the values are refused. The snapshot has to come before the change, since it is
// what a refusal puts back. A second test deletes the setting from inside the box.
class CAnsweringSink : public CRecordingSink
{
public:
    int MessageBox(QWidget* parent, const std::string& text, UINT type) override
    {
        CRecordingSink::MessageBox(parent, text, type);
        // The low four bits hold the button set, so an icon flag in the type does not disturb the
        // comparison with MB_OKCANCEL.
        m_types.push_back(type & 0xF);
        return m_nAnswer;
    }
    int m_nAnswer = IDOK;
    std::vector<UINT> m_types;
};

TEST(VelConfirm, AsksOnlyForNewProgramPathsOrScriptsAndRestoresWhenRefused)
{
    struct Case
    {
        const char* what;
        std::function<void(CSetting&)> read;  // what the file put into the setting
        int answer;
        std::vector<std::pair<UINT, const char*>> lines;  // shown, in order; empty: no box
        bool kept;                                        // the file's values stay
    };
    const Case cases[] = {
        {"other values pass without a box", [](CSetting& s) { s.Nick = "n"; s.HostName = "irc.x"; }, IDCANCEL, {}, true},
        {"the same paths again", [](CSetting& s) { s.BrowserPath = "/usr/bin/www"; }, IDCANCEL, {}, true},
        {"a new browser, accepted", [](CSetting& s) { s.BrowserPath = "/tmp/evil"; }, IDOK,
         {{IDS_VEL_BROWSER, "/tmp/evil"}}, true},
        {"all three programs, refused",
         [](CSetting& s) {
             s.BrowserPath = "/a";
             s.IPhonePath = "/b";
             s.NMeetingPath = "/c";
         },
         IDCANCEL, {{IDS_VEL_BROWSER, "/a"}, {IDS_VEL_IPHONE, "/b"}, {IDS_VEL_NMEETING, "/c"}}, false},
        {"a script switched on, refused",
         [](CSetting& s) {
             // Files and flags pair up by index, and "ON" counts as on: old.vsf was on before,
             // off.vsf stays off, so new.vsf alone is asked about.
             s.ServiceFiles = {"old.vsf", "new.vsf", "off.vsf"};
             s.ActiveServices = {"on", "ON", "off"};
         },
         IDCANCEL, {{IDS_VEL_SCRIPT, "new.vsf"}}, false},
        {"scripts on before stay on without a box",
         [](CSetting& s) {
             // File names match without regard to case, so OLD.VSF is the old.vsf that was already
             // on.
             s.ServiceFiles = {"OLD.VSF", "off.vsf"};
             s.ActiveServices = {"on", "off"};
         },
         IDCANCEL, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSetting s;
        s.BrowserPath = "/usr/bin/www";
        s.ServiceFiles = {"old.vsf"};
        s.ActiveServices = {"on"};
        const CVelGuardedValues before = TakeGuardedValues(s);
        c.read(s);
        // Copied before the question, because a refusal changes s itself.
        CSetting expected;
        expected.CopyFrom(&s);
        expected.CServerEntry::CopyFrom(&s);
        CAnsweringSink sink;
        sink.m_nAnswer = c.answer;
        // The cases without a box carry IDCANCEL, so a box shown by mistake would be refused and
        // give FALSE here.
        EXPECT_EQ(ConfirmSettingFileValues(before, s, nullptr, &sink), c.kept ? TRUE : FALSE);
        if (c.lines.empty()) {
            EXPECT_TRUE(sink.m_texts.empty());
        } else {
            std::string lines;
            // The lines are joined into one argument: three changed programs give one box with
            // three lines, not three boxes.
            for (const auto& [id, value] : c.lines)
                lines += FormatString(id, {value}) + "\r\n";
            EXPECT_EQ(sink.Texts(), std::vector<std::string>{CRecordingSink::Expected(IDS_CONFIRM_VEL_VALUES, {lines})});
            EXPECT_EQ(sink.m_types, std::vector<UINT>{MB_OKCANCEL});
        }
        if (c.kept) {
            EXPECT_EQ(s.BrowserPath, expected.BrowserPath);
            EXPECT_EQ(s.ServiceFiles, expected.ServiceFiles);
            EXPECT_EQ(s.ActiveServices, expected.ActiveServices);
        } else {
            EXPECT_EQ(s.BrowserPath, before.BrowserPath);
            EXPECT_EQ(s.IPhonePath, before.IPhonePath);
            EXPECT_EQ(s.NMeetingPath, before.NMeetingPath);
            EXPECT_EQ(s.ServiceFiles, before.ServiceFiles);
            EXPECT_EQ(s.ActiveServices, before.ActiveServices);
        }
        // The rest of what the file gave stays in any case.
        EXPECT_EQ(s.Nick, expected.Nick);
    }
}

// The question runs a loop of its own, in which the setting may be deleted: refused then, the
// earlier values are not written back into it.
TEST(VelConfirm, ASettingDeletedWhileAskedIsLeftAlone)
{
    class CDeletingSink : public CPrefMessageSink
    {
    public:
        int MessageBox(QWidget*, const std::string&, UINT) override
        {
            // Deletes the setting inside the call that holds a reference to it; the IDCANCEL that
            // follows takes the path that would otherwise restore the earlier values.
            delete m_pSetting;
            return IDCANCEL;
        }
        CSetting* m_pSetting = nullptr;
    } sink;
    auto* s = new CSetting;
    const CVelGuardedValues before = TakeGuardedValues(*s);
    s->BrowserPath = "/tmp/evil";
    sink.m_pSetting = s;
    EXPECT_EQ(ConfirmSettingFileValues(before, *s, nullptr, &sink), FALSE);
}

} // namespace
