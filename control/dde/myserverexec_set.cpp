// The SCRIPTEXEC_SET topic: another program changes the values of a setting, given in the
// text or read from a settings file, and the setting is stored again.
#include <string>
#include <vector>

#include "control/dde/myserver.h"
#include "control/dde/myserverexec.h"
#include "platform/profile.h"
#include "platform/userdirs.h"
#include "res/textformat.h"
#include "settings/setting.h"
#include "settings/settinglist.h"
#include "settings/strutil.h"

namespace {

using myserverexec::Contains;
using myserverexec::PathAfterEquals;

// A settings-file value is read as into a buffer of this size.
constexpr std::size_t kSetFileValueMax = 255;

// The index under which SaveAll stores the setting: temporary and unnamed-invalid ones are skipped.
int StoredIndex(const CSettingList& list, const CSetting* setting)
{
    int k = 0;
    for (const CSetting* s : list) {
        if (s == setting)
            return k;
        if (s->Temporary || (!s->Name.empty() && !IsValidSettingName(s->Name)))
            continue;
        ++k;
    }
    return -1;
}

// From a settings file an empty keyword value stands for "Default", which keeps the list.
void ApplySetValue(CSetting& s, int position, const std::string& value, bool bFromFile)
{
    if (position >= 11) {
        if (!value.empty())
            s.Keywords.push_back(value);
        return;
    }
    if (position == 10) {
        if (!value.empty() || !bFromFile)
            SplitString(value, s.Keywords, "\r\n");
        return;
    }
    if (value.empty())
        return;
    const int flag = value == "TRUE" ? 1 : 0;
    const int number = static_cast<int>(ReadLeadingNumber(value));
    switch (position) {
    case 0: s.AutoConnectOnBoot = flag; break;
    case 1: s.BrowserPath = value; break;
    case 2: s.IPhonePath = value; break;
    case 3: s.MaxBufferSize = number; break;
    case 4: s.ThresholdBufferSize = number; break;
    case 5: s.MaxHistory = number; break;
    case 6: s.AutoChannelLogSave = flag; break;
    case 7: s.ChannelLogsDir = value; break;
    case 8: s.AutoURLLogSave = flag; break;
    case 9: s.URLLogsDir = value; break;
    default: break;
    }
}

// The key of each position of a settings file; the channel-log switch has no key of its own and
// takes the URL-log one.
constexpr const char* kSetFileKeys[] = {
    "m_bAutoConnectOnBoot", "m_strBrowserPath",  "m_strIPhonePath",    "m_nMaxBufferSize",
    "m_nThresholdBufferSize", "m_nMaxHistory",  "m_bAutoURLLogSave",   "m_strChannelLogsDir",
    "m_bAutoURLLogSave",    "m_strURLLogsDir",   "m_strBeepList",
};

std::string CutValue(const std::string& value)
{
    return FormatText("%s", {value}, kSetFileValueMax);
}

}  // namespace

BOOL CMyServer::ReadSetFile(const std::string& path, std::string& text)
{
    text.clear();
    // A file that cannot be read gives every default, as the profile reader does.
    CProfileFile file;
    file.Load(ResolveProgramPath(path));
    const auto value = [&](const char* key) {
        return CutValue(file.GetValue("VELORA", key).value_or(std::string("Default")));
    };
    text = value("Server");
    for (const char* key : kSetFileKeys) {
        const std::string v = value(key);
        text += ',';
        if (v != "Default")
            text += v;
    }
    return TRUE;
}

void CMyServer::ExecSet(const std::string& text)
{
    std::string body = text;
    const bool bFromFile = body.find(',') == std::string::npos;
    if (bFromFile) {
        if (!Contains(body, "filename=") || !ReadSetFile(PathAfterEquals(body), body))
            return;
    }
    const std::size_t comma = body.find(',');
    if (comma == std::string::npos || !m_pHost)
        return;
    const std::string name = body.substr(0, comma);
    std::vector<std::string> values;
    for (std::size_t from = comma + 1;;) {
        const std::size_t next = body.find(',', from);
        values.push_back(body.substr(from, next == std::string::npos ? std::string::npos : next - from));
        if (next == std::string::npos)
            break;
        from = next + 1;
    }
    CSettingList& list = m_pHost->GetDdeSettingList();
    const std::vector<CSetting*> settings(list.begin(), list.end());
    for (CSetting* s : settings) {
        if (s->Name != name)
            continue;
        for (std::size_t i = 0; i < values.size(); ++i)
            ApplySetValue(*s, static_cast<int>(i), values[i], bFromFile);
        s->Changed = 1;
        // Stored where the whole list would store it, so no other setting's slot is overwritten.
        const int index = StoredIndex(list, s);
        if (index >= 0)
            s->SaveToRegistry(index);
    }
}
