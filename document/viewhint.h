// The view-update hints: what the document and the frame tell the views of a frame. The numbers
// are fixed, since scripts and automation send hints by number.
#pragma once

#include <string>
#include <type_traits>
#include <variant>

class CChannel;
class CDisplayLine;
class CHitRecord;
class CIrcEvent;
class CMemberHint;
class CSetting;
class QFont;

inline constexpr int VH_CHANNEL_SET = 2;
inline constexpr int VH_ADD_LINE = 3;
inline constexpr int VH_CURRENT_CHANNEL = 4;
inline constexpr int VH_MEMBER_SYNC = 6;
inline constexpr int VH_REFRESH = 8;
inline constexpr int VH_WINDOW_CREATED = 10;
inline constexpr int VH_CAPTURE = 12;
inline constexpr int VH_UNCAPTURE = 13;
inline constexpr int VH_HITS_CHANGED = 18;
inline constexpr int VH_LAYOUT_APPLIED = 19;
inline constexpr int VH_RESIZE = 20;
inline constexpr int VH_LOG_FILE = 21;
inline constexpr int VH_CONNECTED = 22;
inline constexpr int VH_MEMBER = 23;
inline constexpr int VH_WINDOW_REACTIVATED = 24;
inline constexpr int VH_FREEZE_STATE = 26;
inline constexpr int VH_USER_INFO = 27;
inline constexpr int VH_WINDOW_REMOVED = 28;
inline constexpr int VH_WINDOWS_RESET = 29;
inline constexpr int VH_SAVE_COLUMNS = 30;
inline constexpr int VH_CHANNEL_COLUMNS = 32;
inline constexpr int VH_FONT = 33;
inline constexpr int VH_MEMBER_COLUMNS = 34;
inline constexpr int VH_MEMBER_STYLE = 35;
inline constexpr int VH_CHANNEL_STYLE = 36;
inline constexpr int VH_WINDOW_LAYOUT = 37;
inline constexpr int VH_GENERAL_SETTINGS = 38;
inline constexpr int VH_COLORS = 39;

// What a hint carries, by its code: the compiler holds sender and view to the same type. A code
// not listed carries nothing.
template <int Code> struct HintObject { using type = void; };
#define VELORA_HINT_OBJECT(code, T) \
    template <> struct HintObject<code> { using type = T; }
VELORA_HINT_OBJECT(VH_CHANNEL_SET, const CDisplayLine*);  // null, or a kind-15 / kind-14 line
VELORA_HINT_OBJECT(VH_ADD_LINE, const CDisplayLine*);     // the line to show
VELORA_HINT_OBJECT(VH_CURRENT_CHANNEL, CChannel*);        // the new current window
VELORA_HINT_OBJECT(VH_MEMBER_SYNC, CChannel*);            // the window whose NAMES reply was handled
VELORA_HINT_OBJECT(VH_WINDOW_CREATED, CChannel*);         // the new window
VELORA_HINT_OBJECT(VH_CAPTURE, CHitRecord*);              // the new hit
VELORA_HINT_OBJECT(VH_UNCAPTURE, CHitRecord*);            // the hit about to be deleted
VELORA_HINT_OBJECT(VH_HITS_CHANGED, int);                 // 1 new hit, 0 hits seen
VELORA_HINT_OBJECT(VH_LAYOUT_APPLIED, CSetting*);         // the frame's setting
VELORA_HINT_OBJECT(VH_LOG_FILE, std::string*);            // receives the log path
VELORA_HINT_OBJECT(VH_CONNECTED, bool);                   // up, or closed
VELORA_HINT_OBJECT(VH_MEMBER, const CMemberHint*);
VELORA_HINT_OBJECT(VH_WINDOW_REACTIVATED, CChannel*);     // the window opened again
VELORA_HINT_OBJECT(VH_USER_INFO, const CIrcEvent*);       // the event whose user information was stored
VELORA_HINT_OBJECT(VH_WINDOW_REMOVED, CChannel*);         // the window about to be deleted
VELORA_HINT_OBJECT(VH_SAVE_COLUMNS, CSetting*);
VELORA_HINT_OBJECT(VH_FONT, const QFont*);                // the frame's font (kept by the views)
VELORA_HINT_OBJECT(VH_MEMBER_STYLE, CSetting*);
VELORA_HINT_OBJECT(VH_CHANNEL_STYLE, CSetting*);
VELORA_HINT_OBJECT(VH_GENERAL_SETTINGS, CSetting*);
VELORA_HINT_OBJECT(VH_COLORS, CSetting*);
#undef VELORA_HINT_OBJECT
template <int Code> using HintObjectOf = typename HintObject<Code>::type;

// One hint: its code and what that code carries.
class CViewHint
{
public:
    template <int Code>
        requires std::is_void_v<HintObjectOf<Code>>
    static CViewHint Make()
    {
        return CViewHint(Code, std::monostate{});
    }
    template <int Code>
        requires(!std::is_void_v<HintObjectOf<Code>>)
    static CViewHint Make(HintObjectOf<Code> object)
    {
        return CViewHint(Code, Object(std::in_place_type<HintObjectOf<Code>>, object));
    }
    // A hint whose code is known only at run time (scripts, automation and $-variables send hints
    // by number): it carries the setting when its code carries one, and nothing otherwise.
    static CViewHint ForSetting(int code, CSetting* pSetting);

    int Code() const { return m_nCode; }
    // What the hint carries when its code is Code (or one of Also, for a case shared by codes
    // that carry the same type); a hint of a run-time code that carries something else gives the
    // empty value rather than a misread one.
    template <int Code, int... Also>
        requires(!std::is_void_v<HintObjectOf<Code>> && (std::is_same_v<HintObjectOf<Code>, HintObjectOf<Also>> && ...))
    HintObjectOf<Code> Get() const
    {
        using T = HintObjectOf<Code>;
        const T* object = m_nCode == Code || ((m_nCode == Also) || ...) ? std::get_if<T>(&m_object) : nullptr;
        return object ? *object : T{};
    }

private:
    using Object = std::variant<std::monostate, const CDisplayLine*, CChannel*, CHitRecord*, int, CSetting*,
                                std::string*, bool, const CMemberHint*, const CIrcEvent*, const QFont*>;
    CViewHint(int code, Object object) : m_nCode(code), m_object(object) {}

    int m_nCode;
    Object m_object;
};

// The hint that follows setting a setting's $-variable from outside (0 for a variable that
// needs none); it carries the setting (CViewHint::ForSetting).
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
    virtual void OnUpdate(const CViewHint& hint) = 0;
};
