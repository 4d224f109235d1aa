// /urlget: a URL fetched into a local file on a worker, a script function called when it ends.
#include "script/commandcontext.h"
#include "script/httpfetch.h"
#include "script/linefile.h"
#include "script/scripthost.h"
#include "settings/setting.h"
#include "settings/strutil.h"

namespace {

bool IsInteger(const std::string& s)
{
    std::size_t i = (!s.empty() && (s[0] == '-' || s[0] == '+')) ? 1 : 0;
    if (i >= s.size())
        return false;
    for (; i < s.size(); ++i)
        if (s[i] < '0' || s[i] > '9')
            return false;
    return true;
}

// The callback's words: a quoted callback part is one text of blank-separated words.
CStringArray CallbackWords(const CStringArray& args, std::size_t from)
{
    CStringArray words;
    for (std::size_t i = from; i < args.size(); ++i) {
        std::string a = args[i];
        if (a.size() >= 2 && a.front() == '"' && a.back() == '"') {
            a = a.substr(1, a.size() - 2);
            std::size_t p = 0;
            while (p < a.size()) {
                const std::size_t b = a.find(' ', p);
                if (b != p)
                    words.push_back(a.substr(p, b == std::string::npos ? std::string::npos : b - p));
                if (b == std::string::npos)
                    break;
                p = b + 1;
            }
        } else if (!a.empty() && a != " ") {
            words.push_back(a);
        }
    }
    return words;
}

} // namespace

int CCommandContext::CmdUrlGet(CStringArray&)
{
    CStringArray args;
    CollectArguments(args);
    CStringArray plain;
    for (const std::string& a : args)
        if (!a.empty() && a != " ")
            plain.push_back(a);
    if (plain.size() < 4 || !IsInteger(plain[2]))
        return SCRIPT_ERROR;
    const CStringArray callback = CallbackWords(plain, 3);
    if (callback.empty())
        return SCRIPT_ERROR;
    int flags = 0;
    switch (std::stoi(plain[2])) {
    case 0:
    case 1: flags = HTTP_FLAG_RELOAD; break;
    case 10: flags = HTTP_FLAG_OVERWRITE; break;
    case 11: flags = HTTP_FLAG_OVERWRITE | HTTP_FLAG_RELOAD; break;
    default: return SCRIPT_ERROR;
    }
    std::string path;
    if (!ResolveScriptFileName(plain[1], path))
        return SCRIPT_ERROR;
    CHttpRequestWnd* wnd = m_pDocument ? m_pDocument->GetHttpRequestWnd() : nullptr;
    if (!wnd)
        return SCRIPT_ERROR;
    const CSetting* setting = m_pDocument->GetSettings();
    const int allowed = setting && FindStringNoCase(path, setting->WritableFiles) >= 0 ? 1 : 0;
    std::string statement = callback[0];
    CStringArray callArgs;
    for (std::size_t i = 1; i < callback.size(); ++i) {
        statement += " \"$" + std::to_string(i - 1) + "\"";
        callArgs.push_back(callback[i]);
    }
    return wnd->StartGetUrl(plain[0], path, statement, callArgs, m_strServiceName, flags, allowed) ? SCRIPT_OK
                                                                                                  : SCRIPT_ERROR;
}
