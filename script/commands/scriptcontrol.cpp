// The commands that steer the interpreter itself (error display, halt, random seed, the timer
// unit, /save) and the script timer commands.
#include "platform/sjis.h"
#include "res/stringids.h"
#include "res/textformat.h"
#include "script/interp/commandcontext.h"
#include "script/scripthost.h"
#include "script/interp/scriptnumber.h"
#include "script/tables/scriptrandom.h"
#include "script/tables/scripttimer.h"
#include "script/interp/scripttext.h"

namespace {

// Empty text is refused as well as signs and blanks, so "" and "-1" both fail and "007" passes.
// Callers test this before ReadScriptInteger.
bool IsAllDigits(const std::string& text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// The timer runs its command word as script text again: only a word that reads back as
// itself may be one, so a value (text from the server, say) cannot become a command line of
// its own or a form expanded a second time.
bool IsPlainCommandWord(const std::string& word)
{
    if (word.empty())
        return false;
    // Steps by whole characters, because the second byte of a two-byte Shift-JIS character can
    // have the same value as '@': the pair 0x83 0x40 must not count as one.
    for (std::size_t i = 0; i < word.size(); i += SjisCharLen(word, i))
        if (SjisCharLen(word, i) == 1 && std::string_view(" \t\r\n\"$%@&").find(word[i]) != std::string_view::npos)
            return false;
    return true;
}

} // namespace

int CCommandContext::CmdErrorMsg(CStringArray& list)
{
    CollectArguments(list);
    if (list.size() != 1)
        return SCRIPT_ERROR;
    int on;
    if (EqualNoCase(list[0], "on"))
        on = 1;
    else if (EqualNoCase(list[0], "off"))
        on = 0;
    else
        return SCRIPT_ERROR;
    // The argument is checked first, so a bad word is an error even without a document; a good one
    // then has nothing to act on and still reports success.
    if (m_pDocument)
        m_pDocument->SetScriptErrorSwitch(on);
    return SCRIPT_OK;
}

int CCommandContext::CmdHalt(CStringArray& list)
{
    // Outside a function there is nothing to stop. This returns before the arguments are read, so
    // a stray one is not reported here.
    if (!m_pFunction)
        return SCRIPT_OK;
    CollectArguments(list);
    return list.empty() ? SCRIPT_HALT : SCRIPT_ERROR;
}

int CCommandContext::CmdSrand(CStringArray& list)
{
    CollectArguments(list);
    // The digit test keeps a negative number from reaching the cast to unsigned below.
    if (list.size() != 1 || !IsAllDigits(list[0]))
        return SCRIPT_ERROR;
    if (m_pDocument)
        m_pDocument->GetRandom().Seed(static_cast<unsigned int>(ReadScriptInteger(list[0])));
    return SCRIPT_OK;
}

int CCommandContext::CmdSetTimeSpan(CStringArray& list)
{
    CollectArguments(list);
    if (list.size() > 2)
        return SCRIPT_ERROR;
    // No argument sets the default unit again, one sets the unit for the running service, and two
    // set it for the service named second.
    int unit = kDefaultTimeUnit;
    if (!list.empty()) {
        if (!IsAllDigits(list[0]))
            return SCRIPT_ERROR;
        unit = ReadScriptInteger(list[0]);
        // "0" passes the digit test, so zero has to be refused separately.
        if (unit < 1)
            return SCRIPT_ERROR;
    }
    CScriptTimerWnd* timers = m_pDocument ? m_pDocument->GetScriptTimerWnd() : nullptr;
    if (timers)
        timers->SetTimeUnit(list.size() == 2 ? list[1] : m_strServiceName, unit);
    return SCRIPT_OK;
}

int CCommandContext::CmdSave(CStringArray& list)
{
    return SCRIPT_OK;
}

int CCommandContext::CmdTimerOffAll(CStringArray& list)
{
    // No service name is passed, unlike the "off" forms of CmdTimer, which stop one numbered timer
    // of one service.
    if (CScriptTimerWnd* timers = m_pDocument ? m_pDocument->GetScriptTimerWnd() : nullptr)
        timers->RemoveAllTimers();
    return SCRIPT_OK;
}

int CCommandContext::CmdTimer(CStringArray& list)
{
    // The arguments go into an array of their own because list[0] is still needed: it holds the
    // command word, which carries the timer number.
    CStringArray args;
    CollectArguments(args);
    const std::string word = list.empty() ? std::string() : list[0];
    // The first six characters are skipped, so "/timer12" gives "12" and a bare "/timer" gives
    // empty text, read below as number 0.
    const std::string numberText = word.size() > 6 ? word.substr(6) : std::string();
    if (word.size() > 6 && !IsAllDigits(numberText))
        return SCRIPT_ERROR;
    const int number = numberText.empty() ? 0 : ReadScriptInteger(numberText);
    CScriptTimerWnd* timers = m_pDocument ? m_pDocument->GetScriptTimerWnd() : nullptr;

    // The line of one timer, or that it does not run.
    auto showTimer = [&](const std::string& service) {
        // The lambda uses timers without a test, so each caller checks the pointer first. The
        // index is read only after FindTimer has reported a hit.
        int index;
        if (timers->FindTimer(number, index, service))
            m_pDocument->AddConsoleLine(timers->FormatTimerLine(index, numberText));
        else
            m_pDocument->AddConsoleLine(FormatString(IDS_TIMER_NOT_RUNNING, {numberText}));
    };

    // The argument count picks the form: none shows timers, one or two stop or show a timer, and
    // three or more fall through to the start of a timer below.
    switch (args.size()) {
    case 0:
        if (!timers)
            return SCRIPT_OK;
        // The text is tested, not the number: "/timer0" shows timer 0 while "/timer" lists them,
        // though both have number 0.
        if (numberText.empty()) {
            CStringList lines;
            timers->ListTimers(lines);
            if (lines.empty())
                m_pDocument->AddConsoleLine(FormatString(IDS_TIMER_NONE, {}));
            for (const std::string& line : lines)
                m_pDocument->AddConsoleLine(line);
        } else {
            showTimer(m_strServiceName);
        }
        return SCRIPT_OK;
    case 1:
        if (!EqualNoCase(args[0], "off"))
            return SCRIPT_ERROR;
        if (timers)
            timers->KillTimerByNumber(number, m_strServiceName);
        return SCRIPT_OK;
    case 2:
        if (EqualNoCase(args[0], "off")) {
            if (timers)
                timers->KillTimerByNumber(number, args[1]);
            return SCRIPT_OK;
        }
        if (EqualNoCase(args[0], "in")) {
            if (timers)
                showTimer(args[1]);
            return SCRIPT_OK;
        }
        return SCRIPT_ERROR;
    default:
        break;
    }

    std::size_t pos = 0;
    bool atTime = false;
    int hour = 0, minute = 0;
    // A colon in the first argument marks a time of day and moves the other fields along by one.
    // "21:30 1 0 /echo hi" gives hour 21, minute 30, runs 1, interval 0 and the tokens "/echo" and
    // "hi".
    if (args[0].find(':') != std::string::npos) {
        const std::size_t colon = args[0].find(':');
        const std::string h = args[0].substr(0, colon), m = args[0].substr(colon + 1);
        // Exactly one colon with text on both sides is accepted; "21:", ":30" and "1:2:3" are
        // errors.
        if (h.empty() || m.empty() || m.find(':') != std::string::npos)
            return SCRIPT_ERROR;
        hour = ReadScriptInteger(h);
        minute = ReadScriptInteger(m);
        atTime = true;
        pos = 1;
    }
    // Runs, interval and at least one command token must remain, so the time form needs four
    // arguments. This also guarantees that tokens[0] exists below.
    if (args.size() < pos + 3)
        return SCRIPT_ERROR;
    const int runs = ReadScriptInteger(args[pos]);
    const int interval = ReadScriptInteger(args[pos + 1]);
    const CStringArray tokens(args.begin() + static_cast<std::ptrdiff_t>(pos + 2), args.end());
    if (!IsPlainCommandWord(tokens[0]))
        return SCRIPT_ERROR;
    std::string commandText;
    // Each token is followed by a blank, the last one too: "/echo" and "hi" become "/echo hi ".
    // The timer gets both this text and the separate tokens.
    for (const std::string& token : tokens)
        commandText += token + " ";
    // A start that cannot happen is an error, whereas showing or stopping without a timer window
    // reports success.
    if (!timers)
        return SCRIPT_ERROR;
    const BOOL started = atTime
        ? timers->SetTimeOfDayTimer(number, runs, interval, commandText, tokens, hour, minute, m_strServiceName)
        : timers->SetIntervalTimer(number, runs, interval, commandText, tokens, m_strServiceName);
    return started ? SCRIPT_OK : SCRIPT_ERROR;
}
