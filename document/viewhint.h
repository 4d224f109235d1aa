// The view-update hints: what the document and the frame tell the views of a frame. The numbers
// are fixed, since scripts and automation send hints by number.
#pragma once

#include <cstdint>
#include <string>

class CChannel;

inline constexpr int VH_CHANNEL_SET = 2;        // null, or a kind-15 / kind-14 CDisplayLine
inline constexpr int VH_ADD_LINE = 3;           // the CDisplayLine to show
inline constexpr int VH_CURRENT_CHANNEL = 4;    // the new current CChannel
inline constexpr int VH_MEMBER_SYNC = 6;        // the CChannel whose NAMES reply was handled
inline constexpr int VH_REFRESH = 8;            // null
inline constexpr int VH_WINDOW_CREATED = 10;    // the new CChannel
inline constexpr int VH_CAPTURE = 12;           // the new CHitRecord
inline constexpr int VH_UNCAPTURE = 13;         // the CHitRecord about to be deleted
inline constexpr int VH_HITS_CHANGED = 18;      // an integer as the pointer: 1 new hit, 0 hits seen
inline constexpr int VH_LAYOUT_APPLIED = 19;    // the frame's CSetting
inline constexpr int VH_RESIZE = 20;            // null
inline constexpr int VH_LOG_FILE = 21;          // a std::string that receives the log path
inline constexpr int VH_CONNECTED = 22;         // an integer as the pointer: 1 up, 0 closed
inline constexpr int VH_MEMBER = 23;            // a CMemberHint
inline constexpr int VH_WINDOW_REACTIVATED = 24; // the CChannel opened again
inline constexpr int VH_FREEZE_STATE = 26;      // null
inline constexpr int VH_USER_INFO = 27;         // the CIrcEvent whose user information was stored
inline constexpr int VH_WINDOW_REMOVED = 28;    // the CChannel about to be deleted
inline constexpr int VH_WINDOWS_RESET = 29;     // null
inline constexpr int VH_SAVE_COLUMNS = 30;      // a CSetting
inline constexpr int VH_CHANNEL_COLUMNS = 32;   // null
inline constexpr int VH_FONT = 33;              // the frame's QFont (kept by the views)
inline constexpr int VH_MEMBER_COLUMNS = 34;    // null
inline constexpr int VH_MEMBER_STYLE = 35;      // the CSetting
inline constexpr int VH_CHANNEL_STYLE = 36;     // the CSetting
inline constexpr int VH_WINDOW_LAYOUT = 37;     // null
inline constexpr int VH_GENERAL_SETTINGS = 38;  // the CSetting
inline constexpr int VH_COLORS = 39;            // the CSetting

// An integer hint object travels as the pointer.
inline void* HintValue(long long value) { return reinterpret_cast<void*>(static_cast<std::intptr_t>(value)); }
inline long long HintValueOf(const void* object) { return static_cast<long long>(reinterpret_cast<std::intptr_t>(object)); }

// The hint that follows setting a setting's $-variable from outside (0 for a variable that
// needs none); the object is the setting.
int HintForSettingVariable(const std::string& name);

// The object of VH_MEMBER.
enum MemberHintAction : int {
    MEMBER_RENAMED = 0,   // m_strNick is now m_strNewNick
    MEMBER_JOINED = 1,
    MEMBER_LEFT = 2,      // part, kick or quit
    MEMBER_DEOPPED = 3,
    MEMBER_OPPED = 4,
    MEMBER_INFO = 5,      // what is known of the nick changed: every member list refreshes its row
};

class CMemberHint
{
public:
    CMemberHint(const std::string& nick, CChannel* channel, int action, const std::string& newNick = std::string())
        : m_strNick(nick), m_strNewNick(newNick), m_pChannel(channel), m_nAction(action) {}
    virtual ~CMemberHint() = default;

    std::string m_strNick;
    std::string m_strNewNick;
    CChannel* m_pChannel;
    int m_nAction;
};

// What a view is to the document: a receiver of hints. Called synchronously; a receiver may run
// a command line and so send hints itself, add or remove views, or change the model.
class CDocView
{
public:
    virtual ~CDocView() = default;
    virtual void OnUpdate(int nHint, void* pObject) = 0;
};
