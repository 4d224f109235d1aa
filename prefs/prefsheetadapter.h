// A sheet of ours as the frame's settings commands drive it.
#pragma once

#include <string>
#include <utility>

#include "ui/prefsheets.h"

// Wraps a concrete sheet, held by value, so that callers can load, run and store it through the
// CPrefSheet interface alone.
template <class Sheet>
class CPrefSheetAdapter : public CPrefSheet
{
public:
    template <class... Args>
    explicit CPrefSheetAdapter(Args&&... args) : m_sheet(std::forward<Args>(args)...)
    {
    }

    void LoadFrom(const CSetting& setting) override { m_sheet.LoadFrom(&setting); }
    int DoModal(const std::string& title) override
    {
        // An empty title leaves the caption the sheet already has.
        if (!title.empty())
            m_sheet.SetTitle(title);
        return m_sheet.DoModal();
    }
    void StoreInto(CSetting& setting) const override { m_sheet.SaveTo(&setting); }

    Sheet& GetSheet() { return m_sheet; }

protected:
    // Mutable so that the const StoreInto can also call a SaveTo that is not const.
    mutable Sheet m_sheet;
};
