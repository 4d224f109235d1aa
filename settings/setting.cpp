/*
 * Builds a setting in memory, copies it and edits its auto-join list. The constructor and the
 * copying take the plain fields from the table behind SettingFields(), so this code adds what the
 * table leaves out: the column lists, and the clearing of lists that a new setting must not
 * inherit. The default texts are handed out through functions that the table calls when a setting
 * is constructed.
 */
#include "settings/setting.h"

#include <QDir>
#include <cstring>

#include "res/stringids.h"
#include "settings/settingfields.h"
#include "settings/settinglist.h"
#include "settings/strutil.h"
#include "platform/userdirs.h"
#include "platform/sjis.h"
#include "res/stringtable.h"

namespace {

// Texts of the program's own defaults, kept in UTF-8 here and handed out as Shift-JIS.
const char* const kDefaultMainPopup[] = {
    "Join ?:/join $ask(\"どのチャンネルに入りますか?\")",
    "Part",
    ".現在のチャンネル:/part $#",
    ".?:/part $ask(\"どのチャンネルから抜けますか?\")",
    "-",
    "Topic",
    ".選択範囲をTopicに:/topic $# $0",
    ".?:/topic $# $ask(\" $# の新しいTopic?\")",
    "-",
    "Whois",
    ".選択範囲:/whois $0",
    ".?:/whois $ask(\"誰を調べますか?\")",
    "Nicknameの変更:/nick $ask(\"新しいNickname?\")",
    "Away",
    ".Awayの登録:/away $ask(\"Awayメッセージは?\")",
    ".Awayを消す:/away",
    "IRC終了",
    ".さいなら～:/quit \"さいなら～\"",
    ".?:/quit $ask(\"終了メッセージ?\")",
    "-",
    "プログラム",
    ".メモ帳:/run notepad",
};

const char* const kDefaultUserPopup[] = {
    "Whois:/whois $0",
    "プライベート:/join $0",
    "-",
    "+o配る:/mode $# +oooo $0 $1 $2 $3",
    "-",
    "蹴る:/kick $# $0 $ask(\"理由?\")",
    "-",
    "CTCP",
    ".VERSION:/ctcp version $0",
    ".USERINFO:/ctcp  userinfo $0",
    ".CLIENTINFO:/ctcp clientinfo $0",
    ".PING:/ctcp  ping $0",
    ".TIME:/ctcp time $0",
    "DCC",
    ".SEND:/dcc send $0",
    ".CHAT:/join \"=$0\"",
};

// Every line gets its CR LF, the last one too.
template <std::size_t N>
std::string PopupText(const char* const (&lines)[N])
{
    std::string text;
    for (const char* line : lines) {
        text += Utf8ToSjis(line);
        text += "\r\n";
    }
    return text;
}

} // namespace

std::string DefaultBrowserPath()
{
    std::string path;
    if (GetAppPath("Netscape.exe", path))
        return path;
    if (GetAppPath("IEXPLORE.EXE", path))
        return path;
    // Returned without a look at the disk, so the result may name a missing file.
    return "C:\\Netscape\\netscape.exe";
}

// Received files go to a folder of the user's own, never the shared temporary folder where
// other users could plant or read them.
std::string GetDefaultDccFolderPath()
{
    return GetDataFolder() + "/dcc";
}

namespace {

// Splits a CR LF list, empty entries dropped.
CStringList SplitLines(const std::string& text)
{
    CStringList list;
    SplitString(text, list, "\r\n");
    return list;
}

}  // namespace

std::string DefaultUserInfoText()
{
    return LoadString(IDS_NO_USERINFO);
}

std::string DefaultMainPopupText()
{
    return PopupText(kDefaultMainPopup);
}

std::string DefaultUserPopupText()
{
    return PopupText(kDefaultUserPopup);
}

std::string DefaultChannelPopupText()
{
    return "Topic:/topic $0 $ask(\"new topic for this channel\")\r\n";
}

void SetFaceName(FaceNameChars& face, const std::string& name)
{
    const std::size_t len = SjisCutLength(name, LF_FACESIZE - 1);
    // Clearing the whole array supplies the terminator and removes the tail of a longer old name.
    std::memset(face, 0, sizeof face);
    std::memcpy(face, name.data(), len);
}

std::string GetFaceName(const FaceNameChars& face)
{
    // strnlen stops at the array's end, so a name without a terminator is not read past it.
    return std::string(face, strnlen(face, sizeof face));
}

CSetting::CSetting()
{
    ApplyFieldDefaults(SettingFields(), this);
    // The table leaves lists alone, so the columns are added here. CopyFields never resizes them,
    // so these six and five entries fix their number.
    for (int kind : {COLUMN_NICKNAME, COLUMN_REALNAME, COLUMN_ICONPATH, COLUMN_USERID, COLUMN_HOST, COLUMN_SERVER})
        UserColumns.emplace_back(kind, 1, 100);
    for (int kind : {COLUMN_CHANNELNAME, COLUMN_USERNUMBER, COLUMN_TOPIC, COLUMN_MODE, COLUMN_ICONPATH})
        ChannelColumns.emplace_back(kind, 1, 100);
}

CSetting::~CSetting() = default;

const CSetting* CSetting::FallbackSetting() const
{
    return m_pOwnerList ? m_pOwnerList->DefaultSetting : nullptr;
}

void CSetting::CopyFrom(const CSetting* source)
{
    // Set before the checks, so a null source or the setting itself also marks it as changed.
    Changed = 1;
    if (!source || source == this)
        return;
    CopyFields(SettingFields(), this, source);
    // The table marks this list as kept, so the target's old masks are dropped here.
    IgnoreMasks.clear();
}

void CSetting::CopyAsNew(const CSetting* source)
{
    if (!source)
        return;
    CopyFrom(source);
    CServerEntry::CopyFrom(source);
    // The clearing follows the copying, which would otherwise refill the lists. DefaultMask keeps
    // the copied value.
    HostChannel.clear();
    NetworkChannel.clear();
    for (std::string& slot : RegisteredChannels)
        slot.clear();
    AutoJoinChannel.clear();
    ServiceFiles.clear();
    ActiveServices.clear();
    WritableFiles.clear();
    InitGlobal = 0;
    CtcpAutoReply = 1;
}

bool CSetting::IsAutoJoinChannel(const std::string& channel) const
{
    std::string wanted = channel;
    // Both sides are resolved: with the mask *.jp and no listed alias, %abc matches an entry
    // #abc:*.jp.
    ResolveChannelAlias(wanted);
    for (std::string entry : SplitLines(AutoJoinChannel)) {
        ResolveChannelAlias(entry);
        if (!entry.empty() && IrcCompareNoCase(entry, wanted) == 0)
            return true;
    }
    return false;
}

void CSetting::ToggleAutoJoinChannel(const std::string& channel)
{
    Changed = 1;
    std::string wanted = channel;
    ResolveChannelAlias(wanted);
    CStringList entries = SplitLines(AutoJoinChannel);
    bool removed = false;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        std::string resolved = *it;
        ResolveChannelAlias(resolved);
        if (!resolved.empty() && IrcCompareNoCase(resolved, wanted) == 0) {
            entries.erase(it);
            removed = true;
            // The first match ends the loop, since erase has invalidated the iterator.
            break;
        }
    }
    // The name is stored as given, not resolved, so a stored alias follows later changes of the
    // alias lists.
    if (!removed)
        entries.push_back(channel);
    JoinStringList(entries, AutoJoinChannel, "\r\n");
}
