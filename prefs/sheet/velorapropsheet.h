// The preference sheet of one setting: our property sheet with the apply-to-all button, whose
// result tells the caller to store the edited groups into every setting.
#pragma once

#include <QFont>
#include <optional>

#include "prefs/sheet/propertysheet.h"
#include "ui/frame/prefsheets.h"

class QPushButton;

class CVeloraPropSheet : public CPropertySheet
{
    Q_OBJECT
public:
    explicit CVeloraPropSheet(UINT nIDCaption = 0, QWidget* parent = nullptr, UINT iSelectPage = 0);

    // 0 before DoModal: no apply-to-all button, and command IDC_APPLY_ALL does nothing.
    BOOL m_bShowApplyAll = 1;
    QPushButton* m_btnApplyAll = nullptr;

    // The font the sheet window uses, or none.
    std::optional<QFont> GetSheetFont() const;

    // The command of button IDC_APPLY_ALL.
    virtual void OnApplyAll();

protected:
    BOOL OnInitDialog() override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void PlaceApplyAll();
};
