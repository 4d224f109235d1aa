// The popup-menu edits of the running service, /setenv with its whole table seen through the
// $-variables afterwards, the keyword list, the registered channels, and the masking of typed
// passwords.
#include <gtest/gtest.h>

#include "settings/settinglist.h"
#include "tests/script/recordinghost.h"

namespace {

// Puts a real setting list behind the host and logs the hints in one sequence, so that a test can
// check their order as well as their number. The list stays owned by the host; GetSettingList only
// lends a pointer to it.
class CSettingHost : public CRecordingHost
{
public:
    void SendSettingHint(int hint) override { hints.push_back(hint); }
    // The call is logged even when it fails. Its answer follows hasFrame, which is how a test
    // makes "/setenv usesystemmenu" end with 257.
    bool UpdateMenuVisibility() override
    {
        hints.push_back(-1);
        return hasFrame;
    }
    // Keeps the switch in the list that GetSettingList lends out, so a later read through that
    // list finds the value just set.
    bool SetUseDccResume(int on) override
    {
        list.UseDCCRESUME = on;
        return true;
    }
    const CSettingList* GetSettingList() override { return &list; }
    std::vector<int> hints; // -1: the menu bar
    CSettingList list;
};

class ServiceCommandTest : public ::testing::Test
{
protected:
    // Gives the text of the menu that "svc" has in one table. A service without a menu reads as
    // empty text, just like a menu without lines.
    std::string Menu(int kind = SCRIPT_POPUP_MAIN)
    {
        std::string text;
        if (const CScriptPopupMenu* m = host.popups[kind].FindPopup("svc"))
            m->GetText(text);
        return text;
    }
    // The value is pasted into the line as it is, so a caller has to quote one that contains
    // spaces. A status of 256 does not prove that the value was stored; that takes a look at the
    // variable.
    void SetEnv(const std::string& name, const std::string& value, int status = 256)
    {
        EXPECT_EQ(host.Run("/setenv " + name + " " + value), status) << name << " " << value;
    }
    CSettingHost host;
};

TEST_F(ServiceCommandTest, MenuEditsChangeTheRunningServicesMenu)
{
    // Line numbers count from 1, and 0 empties the whole menu with /removeatmenu. /insertmenu puts
    // its line after the numbered one, so 1 places x between a and b. A number past the end or an
    // unknown menu letter changes nothing and still answers 256, while a missing or malformed
    // argument answers 257.
    const struct {
        const char* line;
        int status;
        const char* menu; // the main menu afterwards, from "a:/a" "b:/b" "c:/c"
    } cases[] = {
        {"/addheadmenu m  x:/x ", 256, "x:/x\r\na:/a\r\nb:/b\r\nc:/c\r\n"},
        {"/addtailmenu M x:/x", 256, "a:/a\r\nb:/b\r\nc:/c\r\nx:/x\r\n"},
        {"/addtailmenu m", 257, "a:/a\r\nb:/b\r\nc:/c\r\n"},
        {"/removeheadmenu m", 256, "b:/b\r\nc:/c\r\n"},
        {"/removetailmenu m", 256, "a:/a\r\nb:/b\r\n"},
        {"/removeatmenu m 2", 256, "a:/a\r\nc:/c\r\n"},
        {"/removeatmenu m 0", 256, ""},
        {"/removeatmenu m 4", 256, "a:/a\r\nb:/b\r\nc:/c\r\n"},
        {"/removeatmenu m x", 257, "a:/a\r\nb:/b\r\nc:/c\r\n"},
        {"/removeatmenu q x", 257, "a:/a\r\nb:/b\r\nc:/c\r\n"}, // the number is checked first
        {"/removeatmenu q 1", 256, "a:/a\r\nb:/b\r\nc:/c\r\n"},
        {"/insertmenu m 1 x:/x", 256, "a:/a\r\nx:/x\r\nb:/b\r\nc:/c\r\n"},
        {"/insertmenu m -1 x:/x", 257, "a:/a\r\nb:/b\r\nc:/c\r\n"},
        {"/setatmenu m 3 x:/x", 256, "a:/a\r\nb:/b\r\nx:/x\r\n"},
        {"/setatmenu m 5 x:/x", 256, "a:/a\r\nb:/b\r\nc:/c\r\n"},
        {"/setatmenu m 1", 257, "a:/a\r\nb:/b\r\nc:/c\r\n"},
        {"/addheadmenu u x:/x", 256, "a:/a\r\nb:/b\r\nc:/c\r\n"}, // another table
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The edits persist in the host, so all tables are refilled before each row; otherwise a
        // row would start from the menu its predecessor left.
        for (CScriptPopupTable& t : host.popups) {
            t.RemoveAll();
            t.AddPopup("svc", "a:/a\r\nb:/b\r\nc:/c");
        }
        EXPECT_EQ(host.Run(c.line, "svc"), c.status);
        EXPECT_EQ(Menu(), c.menu);
    }
    // This reads what the "u" row did and relies on that row being the last: one added after it
    // would refill the tables and lose the inserted line.
    EXPECT_EQ(Menu(SCRIPT_POPUP_USER), "x:/x\r\na:/a\r\nb:/b\r\nc:/c\r\n");
    // A service without a menu, and a typed line of no service: nothing changes.
    EXPECT_EQ(host.Run("/addtailmenu m x:/x", "other"), 256);
    // Run without a service name, as a typed line is, the command has no menu to edit and still
    // answers 256.
    EXPECT_EQ(host.Run("/addtailmenu m x:/x"), 256);
    EXPECT_EQ(Menu(), "a:/a\r\nb:/b\r\nc:/c\r\n");
    // An empty menu takes the inserted line whatever its number.
    host.popups[SCRIPT_POPUP_CHANNEL].FindPopup("svc")->RemoveAll();
    EXPECT_EQ(host.Run("/insertmenu c 7 y:/y", "svc"), 256);
    EXPECT_EQ(Menu(SCRIPT_POPUP_CHANNEL), "y:/y\r\n");
}

TEST_F(ServiceCommandTest, EverySetEnvNameIsSeenThroughItsVariable)
{
    const char* switches[] = {
        "autoconnectonboot", "rotateservers",    "autoopenurl",     "ignoreownurl",      "notopenprivurl",
        "pasteconfirm",      "autochannellog",   "autourllog",      "autoconsolelog",    "beepon",
        "usewavefile",       "raiseon",          "deiconify",       "flashwindow",       "beepignorecase",
        "timestamp",         "usenickname",      "usesyscr",        "busewindowscr",     "usejoincr",
        "usepartcr",         "usequitcr",        "usenickcr",       "usetopiccr",        "usenamescr",
        "usemodecr",         "usekickcr",        "useinvitecr",     "usenoticecr",       "useprivcr",
        "notdisplay",        "inputwindow",      "hidechanname",    "hideinitmsg",       "autofreeze",
        "ignoretextattributes", "autousersort",  "topmost",         "memberlistmode",    "channellistmode",
        "usemembericon",     "usechannelicon",   "usesystemmenu",   "joinshowuserhost",  "privbeep",
        "privbeepusewave",   "inviteautojoin",   "modehidekeyword", "autoreconnect",     "floodprotection",
        "hideconfirmexit",   "hidekeyconfirm",   "dontremovebufonclose", "useautonickselect", "nickselectschema",
        "usenotify",         "usesocks",         "usesjis",         "usenat",            "usedccresume",
        "usedccautoignore",
    };
    for (const char* name : switches) {
        // Whatever the switch held before, one of the two writes must change it, so a name that is
        // accepted but stored nowhere cannot pass.
        for (const char* value : {"1", "0"}) {
            // Three of them answer 1 where the others answer 256.
            const bool one = std::string(name) == "busewindowscr";
            SetEnv(name, value, one ? 1 : 256);
            EXPECT_EQ(host.Expand(std::string("$") + name), value) << name;
        }
    }
    const char* colours[] = {"timecr",  "nicknamecr", "systemcr", "crtext",   "crback", "joincr",
                             "partcr",  "quitcr",     "nickcr",   "topiccr",  "namescr", "modecr",
                             "kickcr",  "invitecr",   "notifycr", "noticecr", "privcr"};
    for (const char* name : colours) {
        const bool one = std::string(name) == "crtext" || std::string(name) == "crback";
        // Colours are read as hexadecimal with or without 0x and in either letter case, and shown
        // as six lower-case digits: 0x12AB34 reads back as 12ab34, and ff is padded to 0000ff.
        SetEnv(name, "0x12AB34", one ? 1 : 256);
        EXPECT_EQ(host.Expand(std::string("$") + name), "12ab34") << name;
        SetEnv(name, "ff", one ? 1 : 256);
        EXPECT_EQ(host.Expand(std::string("$") + name), "0000ff") << name;
    }
    // The variable has its own column because it can differ from the name: the two wave paths are
    // read back with an additional "l" in front. The rows run in order on one host, so a repeated
    // name such as maxhistory or socksversion overwrites the row before.
    const struct {
        const char* name;
        const char* value;
        const char* variable;
        const char* shown;
    } values[] = {
        {"servername", "irc.example.org", "$servername", "irc.example.org"},
        {"initnick", "nn", "$initnick", "nn"},
        {"realname", "\"Real Name\"", "$realname", "Real Name"},
        {"emailaddr", "a@b", "$emailaddr", "a@b"},
        {"userinfo", "info", "$userinfo", "info"},
        {"quitmessage", "bye", "$quitmessage", "bye"},
        {"wavefilepath", "/no/such.wav", "$lwavefilepath", "/no/such.wav"},
        {"privbeepwavefile", "/no/priv.wav", "$lprivbeepwavefile", "/no/priv.wav"},
        {"socksserver", "proxy", "$socksserver", "proxy"},
        {"socksport", "10x8", "$socksport", "10x8"}, // text, unchecked
        {"port", "6668", "$port", "6668"},
        {"maxbuffer", "123456", "$maxbuffer", "123456"},
        {"thresholdbuf", "2345", "$thresholdbuf", "2345"},
        {"maxhistory", "''", "$maxhistory", "0"}, // an empty number is 0
        {"maxhistory", "77", "$maxhistory", "77"},
        {"natport", "8000", "$natport", "8000"},
        {"browsername", "2", "$browsername", "2"},
        {"browsenewwindow", "1", "$browsenewwindow", "1"},
        {"autochannel", "\"#a  #b\"", "$autochannel", "#a #b"},
        {"notifyfreq", "60", "$notifyfreq", "60"},
        {"socksversion", "5", "$socksversion", "5"},
        {"socksversion", "4", "$socksversion", "4"},
        {"natip", "10.1.2.3", "$natip", "10.1.2.3"},
        {"channelaliasdef", "*.jp", "$channelaliasdef", "*.jp"},
        {"PORT", "6669", "$port", "6669"}, // names ignore case
    };
    for (const auto& v : values) {
        SetEnv(v.name, v.value);
        EXPECT_EQ(host.Expand(v.variable), v.shown) << v.name;
    }
    // The password is looked up in the settings themselves, not through a variable.
    SetEnv("password", "secret");
    EXPECT_EQ(host.setting.Password, "secret");
    EXPECT_EQ(host.setting.AutoJoinChannel, "#a\r\n#b");
    EXPECT_EQ(host.setting.NotifyList.nFrequency, 60000);
    EXPECT_EQ(host.setting.NatIP, 0x0A010203u);
}

TEST_F(ServiceCommandTest, SetEnvRefusesValuesThatDoNotFitAndSendsItsHints)
{
    // These accepted values are what the refused ones below must leave untouched. Writing them may
    // log hints and calls of its own, so both logs are cleared afterwards.
    SetEnv("port", "6667");
    SetEnv("timecr", "ff");
    SetEnv("browsername", "1");
    SetEnv("socksversion", "5");
    SetEnv("natip", "1.2.3.4");
    SetEnv("beepon", "1");
    host.hints.clear();
    host.calls.clear();
    // A colour is refused with seven digits, with a bare 0x and with a letter beyond f; a port is
    // refused with trailing letters or a minus sign. The unknown name in the last row has no
    // variable of its own, so $beepon is read in its place.
    const struct {
        const char* name;
        const char* value;
        const char* variable;
        const char* shown;
    } refused[] = {
        {"port", "6667x", "$port", "6667"},
        {"port", "-1", "$port", "6667"},
        {"timecr", "1000000", "$timecr", "0000ff"},
        {"timecr", "0x", "$timecr", "0000ff"},
        {"timecr", "fg", "$timecr", "0000ff"},
        {"crtext", "zz", "$crtext", "000000"},
        {"browsername", "3", "$browsername", "1"},
        {"socksversion", "6", "$socksversion", "5"},
        {"natip", "1.2.3.4.5", "$natip", "1.2.3.4"},
        {"natip", "x.1", "$natip", "1.2.3.4"},
        {"beepon", "yes", "$beepon", "1"},
        {"nosuchname", "1", "$beepon", "1"},
    };
    // The crtext row needs a known colour to keep, and none was written above, so the field is set
    // directly.
    host.setting.TextColor = 0;
    for (const auto& r : refused) {
        // A refused value still answers 256, so the variable alone shows the refusal. With crtext
        // the status differs as well: 1 when the colour is taken, 256 when it is not.
        SetEnv(r.name, r.value);
        EXPECT_EQ(host.Expand(r.variable), r.shown) << r.name << " " << r.value;
    }
    EXPECT_TRUE(host.hints.empty());
    // The number of arguments is another matter than their value: one too few or one too many
    // answers 257.
    EXPECT_EQ(host.Run("/setenv port"), 257);
    EXPECT_EQ(host.Run("/setenv port 1 2"), 257);

    SetEnv("crback", "ffffff", 1);
    SetEnv("topmost", "1");
    SetEnv("memberlistmode", "1");
    SetEnv("usechannelicon", "1");
    SetEnv("usesystemmenu", "1");
    // Each of the five writes above sends exactly one hint, in the order they were made; the last
    // one is the menu bar's -1.
    EXPECT_EQ(host.hints, (std::vector<int>{39, 37, 35, 36, -1}));
    SetEnv("usenotify", "1");
    SetEnv("notifyfreq", "90");
    // Both the switch and the frequency restart the notify check. The log was cleared before the
    // refused values, so this also shows that nothing since then made another call.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"restartnotify |", "restartnotify |"}));
    // Without a frame the menu bar cannot be updated, and that failure becomes the status of the
    // command.
    host.hasFrame = false;
    SetEnv("usesystemmenu", "0", 257);
}

TEST_F(ServiceCommandTest, ChannelAliasDefaultKeepsTheAutoJoinListInDisplayForm)
{
    host.setting.DefaultMask = "*.jp";
    host.setting.AutoJoinChannel = "%a\r\n#b";
    SetEnv("channelaliasdef", "*.fi");
    // %a stood for #a:*.jp; under the new mask that has no short form any more.
    EXPECT_EQ(host.setting.AutoJoinChannel, "#a:*.jp\r\n#b");
    // The opposite direction: the mask of this long name equals the new default, so the name is
    // shortened to %c.
    host.setting.AutoJoinChannel = "#c:*.jp";
    SetEnv("channelaliasdef", "*.jp");
    EXPECT_EQ(host.setting.AutoJoinChannel, "%c");
}

TEST_F(ServiceCommandTest, KeywordsAndRegisteredChannels)
{
    host.setting.Keywords = {"old"};
    // The blanks around the keyword are dropped before it is stored.
    EXPECT_EQ(host.Run("/addkey  new "), 256);
    EXPECT_EQ(host.Run("/addkey two words"), 256); // ignored
    EXPECT_EQ(host.Run("/addkey old"), 256);         // duplicates go in too
    EXPECT_EQ(host.setting.Keywords, (CStringList{"old", "new", "old"}));
    EXPECT_EQ(host.Run("/delkey OLD"), 256); // case is respected
    // Just the first of two equal entries goes: old, new, old becomes new, old.
    EXPECT_EQ(host.Run("/delkey old"), 256);
    EXPECT_EQ(host.setting.Keywords, (CStringList{"new", "old"}));

    host.setting.DefaultMask = "*.jp";
    // The short name is stored in its long form, completed with the default mask.
    EXPECT_EQ(host.Run("/setchanregister 3 %a"), 256);
    EXPECT_EQ(host.setting.RegisteredChannels[3], "#a:*.jp");
    // #A and #a count as the same channel, and a channel holds one number at a time, so slot 3 is
    // emptied. The new spelling is the one that is kept.
    EXPECT_EQ(host.Run("/setchanregister 5 #A:*.jp"), 256); // moves it
    EXPECT_TRUE(host.setting.RegisteredChannels[3].empty());
    EXPECT_EQ(host.setting.RegisteredChannels[5], "#A:*.jp");
    EXPECT_EQ(host.Run("/setchanregister 5"), 257);
    // With "c" the slot is found by channel name: %a is completed to #a:*.jp and matches the
    // stored #A:*.jp without regard to case. With "n", in either case, it is given by number.
    EXPECT_EQ(host.Run("/resetchanregister c %a"), 256);
    EXPECT_TRUE(host.setting.RegisteredChannels[5].empty());
    host.setting.RegisteredChannels[7] = "#z";
    EXPECT_EQ(host.Run("/resetchanregister N 7"), 256);
    EXPECT_TRUE(host.setting.RegisteredChannels[7].empty());
    EXPECT_EQ(host.Run("/resetchanregister x 7"), 257);
    EXPECT_EQ(host.Run("/resetchanregister c"), 257);
}

TEST(TypedLineMask, PasswordsAreMaskedAndEverythingElseStays)
{
    // For /server everything from the sixth argument on is replaced, a quoted text counting as one
    // argument, so "secret more" becomes a single mask. The mask has eight stars whatever the
    // length of the password, and the text before it keeps its blanks and letter case. Command and
    // setting names must match as a whole, which is why "/servers" and "passwords" stay.
    const struct {
        const char* line;
        const char* kept;
    } cases[] = {
        {"/server irc.example 6667 me user real secret", "/server irc.example 6667 me user real ********"},
        {"/SERVER irc.example 6667 me user \"Real Name\" secret more", "/SERVER irc.example 6667 me user \"Real Name\" ********"},
        {"/server irc.example 6667 me user real", "/server irc.example 6667 me user real"},
        {"/setenv password hunter2", "/setenv password ********"},
        {"  /SetEnv  PASSWORD  \"two words\"", "  /SetEnv  PASSWORD  ********"},
        {"/setenv passwords x", "/setenv passwords x"},
        {"/setenv port 6667", "/setenv port 6667"},
        {"/servers a b c d e f", "/servers a b c d e f"},
        {"server a b c d e f", "server a b c d e f"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MaskSecretArguments(c.line), c.kept) << c.line;
}

} // namespace
