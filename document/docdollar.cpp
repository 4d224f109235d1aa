// What the $-variables and $-functions read of the document and of its frame.
#include <algorithm>

#include "document/veloradoc.h"
#include "script/scriptfile.h"
#include "settings/setting.h"

namespace {
// The Windows show command that restores a window in the background.
constexpr int kShowNoActivate = 4;
} // namespace

void CVeloraDoc::GetScriptWindows(std::vector<CScriptWindowInfo>& windows)
{
    windows.clear();
    for (int i = 0; i < m_channels.GetCount(); ++i) {
        const CChannel* c = m_channels.GetAt(i);
        if (!c)
            continue;
        CScriptWindowInfo w;
        w.name = c->GetName();
        w.number = c->GetNumber();
        w.active = c->IsActive() != FALSE;
        if (c->IsChannelName())
            w.members = c->GetMemberList();
        windows.push_back(std::move(w));
    }
}

void CVeloraDoc::GetScriptLists(CStringList& services, CStringList& files, CStringList& states)
{
    services = m_scriptServices;
    files = m_scriptFiles;
    states = m_scriptStates;
}

bool CVeloraDoc::IsFrameIconic() { return m_pFrame && m_pFrame->IsIconic(); }

bool CVeloraDoc::IsFrameActive() { return m_pFrame && m_pFrame->IsFrameActive(); }

bool CVeloraDoc::GetInputText(std::string& text)
{
    text.clear();
    return m_pFrame && m_pFrame->GetScriptInputText(text);
}

bool CVeloraDoc::GetMainSelection(std::string& text)
{
    text.clear();
    return m_pFrame && m_pFrame->GetScriptSelection(true, text);
}

bool CVeloraDoc::GetSelectedNames(bool channels, CStringList& names)
{
    names.clear();
    return m_pFrame && m_pFrame->GetScriptSelectedNames(channels, names);
}

bool CVeloraDoc::GetSubSelection(std::string& text)
{
    text.clear();
    return m_pFrame && m_pFrame->GetScriptSelection(false, text);
}

void CVeloraDoc::GetCurrentLogFile(std::string& text)
{
    text.clear();
    const CSetting* s = GetSettings();
    if (!m_pFrame || !m_pCurrentChannel || !s)
        return;
    const int logged = m_pCurrentChannel->IsConsole() ? s->AutoConsoleLogSave : s->AutoChannelLogSave;
    if (logged)
        m_pFrame->GetScriptLogFile(text);
}

std::string CVeloraDoc::GetDdeServiceName() { return m_pFrame ? m_pFrame->GetDdeServiceName() : std::string(); }

const CSettingList* CVeloraDoc::GetSettingList() { return m_pFrame ? m_pFrame->GetSettingList() : nullptr; }

bool CVeloraDoc::AskText(const std::string& prompt, const std::string& initial, bool imeOff, std::string& text)
{
    return m_pFrame && m_pFrame->AskScriptText(prompt, initial, imeOff, text);
}

std::string CVeloraDoc::ScriptFileDlg(const std::string& title)
{
    return m_pFrame ? m_pFrame->AskScriptFile(title) : CScriptHost::ScriptFileDlg(title);
}

std::string CVeloraDoc::ScriptDirDlg() { return m_pFrame ? m_pFrame->AskScriptFolder() : CScriptHost::ScriptDirDlg(); }

std::string CVeloraDoc::ScriptMsgBox(const std::string& text, int type)
{
    return m_pFrame ? m_pFrame->AskScriptMessage(text, type) : CScriptHost::ScriptMsgBox(text, type);
}
// What the window, sound and setting commands of scripts do through the frame.

bool CVeloraDoc::SetInputText(const std::string& text) { return m_pFrame && m_pFrame->SetInputText(text); }

void CVeloraDoc::IconifyFrame()
{
    if (m_pFrame && !m_pFrame->IsIconic())
        m_pFrame->Iconify();
}

void CVeloraDoc::RestoreFrame()
{
    if (m_pFrame && m_pFrame->IsIconic())
        m_pFrame->ShowWindow(kShowNoActivate);
}

void CVeloraDoc::ActivateFrame()
{
    if (!m_pFrame)
        return;
    m_pFrame->BringToFront();
    m_pFrame->SetFrameFocus();
    RefreshAllViews();
}

void CVeloraDoc::StartFlashingAlways()
{
    if (m_pFrame)
        m_pFrame->StartFlashingAlways();
}

void CVeloraDoc::StopFlashing()
{
    if (m_pFrame)
        m_pFrame->StopFlashing();
}

void CVeloraDoc::SetBackgroundPicture(int where, const std::string& channel, const std::string& file)
{
    if (!m_pFrame)
        return;
    if (where == SCRIPT_BACK_ALL || where == SCRIPT_BACK_CHANNELS)
        m_pFrame->ApplyToAllChannelWindows(file);
    if (where == SCRIPT_BACK_ALL || where == SCRIPT_BACK_SUB)
        m_pFrame->SetSubWindowBackground(file);
    if (where == SCRIPT_BACK_CHANNEL)
        m_pFrame->SetChannelWindowBackground(channel, file);
}

int CVeloraDoc::SetUserIcon(const std::string& nick, const std::string& file)
{
    return m_pFrame ? m_pFrame->SetUserIcon(nick, file) : 0;
}

int CVeloraDoc::SetChannelIcon(const std::string& channel, const std::string& file)
{
    return m_pFrame ? m_pFrame->SetChannelIcon(channel, file) : 0;
}

int CVeloraDoc::ResetUserIcon(const std::string& nick) { return m_pFrame ? m_pFrame->ResetUserIcon(nick) : 0; }

int CVeloraDoc::ResetChannelIcon(const std::string& channel)
{
    return m_pFrame ? m_pFrame->ResetChannelIcon(channel) : 0;
}

void CVeloraDoc::PlaySoundFile(const std::string& file)
{
    if (m_pFrame && !file.empty())
        m_pFrame->PlaySoundFile(file);
}

void CVeloraDoc::SendSettingHint(int hint) { UpdateAllViews(CViewHint::ForSetting(hint, GetSettings())); }

bool CVeloraDoc::UpdateMenuVisibility()
{
    if (!m_pFrame)
        return false;
    m_pFrame->UpdateMenuVisibility();
    return true;
}

bool CVeloraDoc::SetUseDccResume(int on) { return m_pFrame && m_pFrame->SetUseDccResume(on); }
