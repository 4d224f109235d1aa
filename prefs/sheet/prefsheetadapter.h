// A sheet of ours as the frame's settings commands drive it. It ends cancelled when the setting
// it was loaded from is deleted while it runs, so nothing is stored into what is gone.
#pragma once

#include <string>
#include <utility>

#include "platform/nestedloop.h"
#include "settings/setting.h"
#include "ui/frame/prefsheets.h"

template <class Sheet>
class CPrefSheetAdapter : public CPrefSheet
{
public:
    template <class... Args>
    explicit CPrefSheetAdapter(Args&&... args) : m_sheet(std::forward<Args>(args)...)
    {
    }

    void LoadFrom(const CSetting& setting) override
    {
        m_sheet.LoadFrom(&setting);
        m_loaded = CLifeRef(setting.Life());
    }
    int DoModal(const std::string& title) override
    {
        if (!title.empty())
            m_sheet.SetTitle(title);
        CLoopScope scope;
        scope.Watch(kLoopSetting, m_loaded);
        const int result = m_sheet.DoModal();
        return scope.IsGone() ? IDCANCEL : result;
    }
    void StoreInto(CSetting& setting) const override { m_sheet.SaveTo(&setting); }

    Sheet& GetSheet() { return m_sheet; }

protected:
    mutable Sheet m_sheet;

private:
    CLifeRef m_loaded;
};
