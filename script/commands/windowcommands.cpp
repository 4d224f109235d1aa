// The commands that act on the connection's window and on the desktop: console and window
// lines, the input line, the frame's state and flashing, background pictures, user and channel
// icons, sounds, and starting programs or opening documents. Programs get an argument vector,
// never a shell: text a peer sent stays data.
#include "platform/shell.h"
#include "platform/sjis.h"
#include "platform/userdirs.h"
#include "script/interp/commandcontext.h"
#include "script/linefile.h"
#include "script/scripthost.h"
#include "script/interp/scripttext.h"
#include "settings/setting.h"
#include "settings/strutil.h"
#include "settings/wildcard.h"

namespace {

// Starts at the given index: "a", "b", "c" from 1 gives "b c". An index at or past the end gives
// empty text.
std::string JoinWithBlanks(const CStringArray& list, std::size_t from)
{
    std::string s;
    for (std::size_t i = from; i < list.size(); ++i) {
        if (i > from)
            s += ' ';
        s += list[i];
    }
    return s;
}

// Steps by whole characters, because a Shift-JIS second byte can equal the backslash: 0x95 0x5C is
// one character, not a separator.
bool HasSeparator(const std::string& name)
{
    for (std::size_t i = 0; i < name.size(); i += SjisCharLen(name, i))
        if (name[i] == '/' || name[i] == '\\')
            return true;
    return false;
}

} // namespace

// Works in place, and leaves the name as it was when there is no document or setting.
void CCommandContext::ResolveChannelAlias(std::string& name)
{
    if (const CSetting* setting = m_pDocument ? m_pDocument->GetSettings() : nullptr)
        setting->ResolveChannelAlias(name);
}

int CCommandContext::CmdEcho(CStringArray& list)
{
    CRawTokens raw;
    CTokenValues values;
    // The rest of the line is read as tokens instead of through CollectArguments, so there is no
    // argument count to check. The values are joined with nothing added between them.
    m_args.ReadRest(raw, values);
    std::string text;
    for (const std::string& v : values)
        text += v;
    const std::size_t first = text.find_first_not_of(" \t");
    // Leading blanks are dropped. Text made up of blanks alone is erased completely, and an empty
    // line is still shown.
    text.erase(0, first == std::string::npos ? text.size() : first);
    if (m_pDocument)
        m_pDocument->AddConsoleLine(text + "\r\n");
    return SCRIPT_OK;
}

int CCommandContext::CmdAppendChan(CStringArray& list)
{
    // The status from collecting is kept and returned at the end, so showing the text does not
    // hide what CollectArguments reported. CmdAppend does the same.
    const int status = CollectArguments(list);
    if (list.size() != 2)
        return SCRIPT_ERROR;
    if (m_pDocument)
        m_pDocument->EchoToTarget(list[0], list[1] + "\r\n");
    return status;
}

int CCommandContext::CmdAppend(CStringArray& list)
{
    const int status = CollectArguments(list);
    if (list.size() != 1)
        return SCRIPT_ERROR;
    if (m_pDocument)
        m_pDocument->SetInputText(list[0]);
    return status;
}

int CCommandContext::CmdMinimize(CStringArray& list)
{
    CollectArguments(list);
    if (!list.empty())
        return SCRIPT_ERROR;
    // A frame that is already an icon is left alone, so repeating the command changes nothing;
    // CmdRestore tests the opposite state.
    if (m_pDocument && m_pDocument->HasMainFrame() && !m_pDocument->IsFrameIconic())
        m_pDocument->IconifyFrame();
    return SCRIPT_OK;
}

int CCommandContext::CmdRestore(CStringArray& list)
{
    CollectArguments(list);
    if (!list.empty())
        return SCRIPT_ERROR;
    if (m_pDocument && m_pDocument->HasMainFrame() && m_pDocument->IsFrameIconic())
        m_pDocument->RestoreFrame();
    return SCRIPT_OK;
}

int CCommandContext::CmdActivate(CStringArray& list)
{
    CollectArguments(list);
    if (!list.empty())
        return SCRIPT_ERROR;
    if (m_pDocument && m_pDocument->HasMainFrame())
        m_pDocument->ActivateFrame();
    return SCRIPT_OK;
}

int CCommandContext::CmdStartFlash(CStringArray& list)
{
    // Arguments are not read here or in CmdStopFlash, so extra ones are ignored, unlike in the
    // frame commands above.
    if (m_pDocument && m_pDocument->HasMainFrame())
        m_pDocument->StartFlashingAlways();
    return SCRIPT_OK;
}

int CCommandContext::CmdStopFlash(CStringArray& list)
{
    if (m_pDocument && m_pDocument->HasMainFrame())
        m_pDocument->StopFlashing();
    return SCRIPT_OK;
}

// /setback [m|s] [channel] file and /resetback [m|s] [channel]: the same forms, /setback with
// the file after them.
int CCommandContext::SetBackground(CStringArray& list, bool set)
{
    CollectArguments(list);
    if (!m_pDocument || !m_pDocument->HasMainFrame())
        return SCRIPT_ERROR;
    std::string file;
    if (set) {
        if (list.empty())
            return SCRIPT_ERROR;
        // The file is the last argument. Taking it off leaves the form /resetback has: "m #chan
        // a.bmp" becomes "m #chan", and one parser below serves both commands.
        file = list.back();
        list.pop_back();
    }
    // A file name that does not resolve ends the command with success, before the target words are
    // checked. Without the set flag the file stays empty and is passed on that way.
    if (set && !ResolveScriptFileName(file, file))
        return SCRIPT_OK;
    // No word means everything, "m" alone all channel windows, "m" with a name that one channel,
    // and "s" alone the sub window. "s" followed by a name is an error.
    int where = SCRIPT_BACK_ALL;
    std::string channel;
    if (list.size() == 1 || list.size() == 2) {
        if (EqualNoCase(list[0], "m"))
            where = list.size() == 2 ? SCRIPT_BACK_CHANNEL : SCRIPT_BACK_CHANNELS;
        else if (EqualNoCase(list[0], "s") && list.size() == 1)
            where = SCRIPT_BACK_SUB;
        else
            return SCRIPT_ERROR;
        if (where == SCRIPT_BACK_CHANNEL) {
            channel = list[1];
            ResolveChannelAlias(channel);
        }
    } else if (!list.empty()) {
        return SCRIPT_ERROR;
    }
    m_pDocument->SetBackgroundPicture(where, channel, file);
    return SCRIPT_OK;
}

int CCommandContext::CmdSetBack(CStringArray& list)
{
    return SetBackground(list, true);
}

int CCommandContext::CmdResetBack(CStringArray& list)
{
    return SetBackground(list, false);
}

int CCommandContext::CmdSetUserIcon(CStringArray& list)
{
    CollectArguments(list);
    // The extension is tested on the name as typed, before it is resolved, and a mismatch is an
    // error. A name that passes but does not resolve below sets no icon and still succeeds.
    if (list.size() != 2 || !WildcardMatch(list[1], "*.ico") || !m_pDocument || !m_pDocument->HasMainFrame())
        return SCRIPT_ERROR;
    std::string file;
    if (ResolveScriptFileName(list[1], file))
        m_pDocument->SetUserIcon(list[0], file);
    return SCRIPT_OK;
}

int CCommandContext::CmdSetChannelIcon(CStringArray& list)
{
    CollectArguments(list);
    if (list.size() != 2 || !WildcardMatch(list[1], "*.ico") || !m_pDocument || !m_pDocument->HasMainFrame())
        return SCRIPT_ERROR;
    // The alias is resolved before the icon is set, so the document receives the full channel
    // name.
    ResolveChannelAlias(list[0]);
    std::string file;
    if (ResolveScriptFileName(list[1], file))
        m_pDocument->SetChannelIcon(list[0], file);
    return SCRIPT_OK;
}

int CCommandContext::CmdResetUserIcon(CStringArray& list)
{
    CollectArguments(list);
    if (list.size() != 1 || !m_pDocument || !m_pDocument->HasMainFrame())
        return SCRIPT_ERROR;
    m_pDocument->ResetUserIcon(list[0]);
    return SCRIPT_OK;
}

int CCommandContext::CmdResetChannelIcon(CStringArray& list)
{
    CollectArguments(list);
    if (list.size() != 1 || !m_pDocument || !m_pDocument->HasMainFrame())
        return SCRIPT_ERROR;
    // Taken as written: the frame looks the window up itself.
    m_pDocument->ResetChannelIcon(list[0]);
    return SCRIPT_OK;
}

int CCommandContext::CmdPlaySound(CStringArray& list)
{
    CollectArguments(list);
    if (list.size() != 1)
        return SCRIPT_ERROR;
    std::string file;
    // The tests run in order, so an empty name never reaches the resolver and nothing is played
    // unless the name resolves.
    if (m_pDocument && !list[0].empty() && ResolveScriptFileName(list[0], file))
        m_pDocument->PlaySoundFile(file);
    return SCRIPT_OK;
}

int CCommandContext::CmdRun(CStringArray& list)
{
    CollectArguments(list);
    if (!m_pDocument || list.empty() || list[0].empty())
        return SCRIPT_OK;
    // The arguments are one command line, as the program would have read it; it is cut into
    // the vector by the same rules, and no shell ever sees it.
    // A bare name is looked up on the search path; a path follows the file-name rule.
    std::string program = list[0];
    // The name is replaced by its resolved path in place. A path that does not resolve ends the
    // command without starting anything, and still reports success.
    if (HasSeparator(program) && !ResolveScriptFileName(program, program))
        return SCRIPT_OK;
    CStringArray arguments;
    // Joining and cutting again means that a blank inside one value separates arguments: the
    // single value "x y" reaches the program as "x" and "y" unless it carries quotes of its own.
    SplitWindowsCommandLine(JoinWithBlanks(list, 1), arguments);
    StartProgram(program, arguments);
    return SCRIPT_OK;
}

int CCommandContext::CmdShellExec(CStringArray& list)
{
    CollectArguments(list);
    if (!m_pDocument || !m_pDocument->HasMainFrame())
        return SCRIPT_OK;
    // All arguments are joined, so a file name with single blanks works without quotes: "my" and
    // "file.txt" become "my file.txt".
    std::string target = JoinWithBlanks(list, 0);
    // The URL test comes first, so an address is opened as written and is not taken for a file
    // name. Anything else must resolve as a file or nothing is opened.
    if (HasUrlScheme(target) || ResolveScriptFileName(target, target))
        ShellExecuteOpen(target);
    return SCRIPT_OK;
}
