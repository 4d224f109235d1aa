/*
 * Compares a setting just read from a file with a snapshot taken before, and asks the user when
 * program paths changed or scripts were switched on. TakeGuardedValues must run before the file is
 * read, because its copies serve both as the base of the comparison and as what a refusal
 * restores.
 */
#include "prefs/dialogs/settingfileconfirm.h"

#include "platform/nestedloop.h"
#include "prefs/prefmessagesink.h"
#include "res/stringids.h"
#include "res/textformat.h"
#include "settings/setting.h"
#include "settings/strutil.h"

namespace {

// Past the end gives an empty text, which IsOn takes as off, so the list of flags may be shorter
// than the list of files.
std::string ItemAt(const CStringList& list, std::size_t i)
{
    if (i >= list.size())
        return std::string();
    auto it = list.begin();
    std::advance(it, static_cast<long>(i));
    return *it;
}

bool IsOn(const std::string& flag)
{
    return MbCompareNoCase(flag, "on") == 0;
}

// The script files that are on in the setting and were not on before.
CStringList NewlyActiveScripts(const CVelGuardedValues& before, const CSetting& read)
{
    CStringList out;
    std::size_t i = 0;
    for (const std::string& file : read.ServiceFiles) {
        // Files and flags are paired by position, so the index advances for every file, whether on
        // or off.
        if (IsOn(ItemAt(read.ActiveServices, i++))) {
            bool wasOn = false;
            std::size_t j = 0;
            // Earlier scripts are matched by name, so a mere change of order asks nothing. j++
            // stands left of the && and therefore advances for switched-off scripts too.
            for (const std::string& old : before.ServiceFiles)
                if (IsOn(ItemAt(before.ActiveServices, j++)) && MbCompareNoCase(old, file) == 0)
                    wasOn = true;
            if (!wasOn)
                out.push_back(file);
        }
    }
    return out;
}

}  // namespace

CVelGuardedValues TakeGuardedValues(const CSetting& setting)
{
    // Filled by position: the order must match the struct's fields, and the compiler would not
    // notice two swapped paths.
    return {setting.BrowserPath, setting.IPhonePath, setting.NMeetingPath, setting.ServiceFiles,
            setting.ActiveServices};
}

BOOL ConfirmSettingFileValues(const CVelGuardedValues& before, CSetting& read, QWidget* parent, CPrefMessageSink* sink)
{
    std::string lines;
    const auto add = [&lines](UINT id, const std::string& value) { lines += FormatString(id, {value}) + "\r\n"; };
    if (read.BrowserPath != before.BrowserPath)
        add(IDS_VEL_BROWSER, read.BrowserPath);
    if (read.IPhonePath != before.IPhonePath)
        add(IDS_VEL_IPHONE, read.IPhonePath);
    if (read.NMeetingPath != before.NMeetingPath)
        add(IDS_VEL_NMEETING, read.NMeetingPath);
    for (const std::string& file : NewlyActiveScripts(before, read))
        add(IDS_VEL_SCRIPT, file);
    // A script that was switched off or removed adds no line, so such changes pass without a
    // question.
    if (lines.empty())
        return TRUE;
    CLoopScope scope;
    // The watch has to begin before the box opens, since the setting may be deleted while its loop
    // runs.
    scope.Watch(kLoopSetting, read.Life());
    const int answer = PrefMessageBox(sink, parent, IDS_CONFIRM_VEL_VALUES, {lines}, MB_OKCANCEL | MB_ICONEXCLAMATION);
    // A setting deleted while the question was up is left alone.
    if (scope.IsGone())
        return FALSE;
    if (answer == IDOK)
        return TRUE;
    // Both script lists go back whole, so a refusal also undoes scripts the file had switched off.
    // Other values read from the file stay.
    read.BrowserPath = before.BrowserPath;
    read.IPhonePath = before.IPhonePath;
    read.NMeetingPath = before.NMeetingPath;
    read.ServiceFiles = before.ServiceFiles;
    read.ActiveServices = before.ActiveServices;
    return FALSE;
}
