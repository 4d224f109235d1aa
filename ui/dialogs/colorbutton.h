// A push button that shows a colour swatch and lets the user pick another colour.
#pragma once

#include <QPushButton>
#include <cstdint>

#include "platform/wintypes.h"

class CColorButton : public QPushButton
{
    Q_OBJECT
public:
    explicit CColorButton(QWidget* parent = nullptr);
    ~CColorButton() override;

    // The shown colour, 0x00BBGGRR; the owner reads and writes it directly (then update()).
    COLORREF m_crColor = 0xFFFFFF;
    // When set, receives every colour the user picks, at once.
    std::int32_t* m_pValue = nullptr;

    // The colour dialog, preselected with the current colour.
    void OnClicked();

protected:
    void paintEvent(QPaintEvent* e) override;
};
