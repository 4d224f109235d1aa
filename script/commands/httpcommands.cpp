// /urlget: a URL fetched into a local file on a worker, a script function called when it ends.
#include "script/interp/commandcontext.h"
#include "script/install/httpfetch.h"
#include "script/linefile.h"
#include "script/scripthost.h"
#include "script/interp/scriptnumber.h"
#include "script/interp/scripttext.h"
#include "settings/setting.h"
#include "settings/strutil.h"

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
    const CStringArray callback = SplitCallbackWords(plain, 3);
    if (callback.empty())
        return SCRIPT_ERROR;
    int flags = 0;
    // A mode too large for an int reads as the nearest end of it, which is no mode.
    switch (ReadScriptInteger(plain[2])) {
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
