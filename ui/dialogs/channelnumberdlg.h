// The channels registered to the numbers 1 to 19 of a setting.
#pragma once

#include <QDialog>
#include <array>
#include <string>

class CSetting;
class QLineEdit;
class QPushButton;

inline constexpr int kChannelNumberSlots = 19;

// The ids of the controls (their object names): slot n (1 to 19) has the button
// IDC_NUMBER_BUTTON + n and the edit IDC_NUMBER_EDIT + n. The apply-all button sits between the
// two runs, so no edit has its id.
enum ChannelNumberDlgControl : int {
    IDC_NUMBER_BUTTON = 1176,
    IDC_NUMBER_APPLY_ALL = 1196,
    IDC_NUMBER_EDIT = IDC_NUMBER_APPLY_ALL,
};

class CChannelNumberDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CChannelNumberDlg(const std::string& captionSuffix, QWidget* parent = nullptr);
    ~CChannelNumberDlg() override;

    int DoModal();
    int exec() override { return DoModal(); }
    void reject() override;
    void OnInitDialog();
    void ShowSlot(int i);
    // The button of slot i (1 to 19): asks for the slot's channel.
    void OnSlotButton(int i);
    void OnApplyAll();

    QPushButton* m_btnApplyAll;
    std::array<std::string, kChannelNumberSlots> m_strSlotText;
    int m_bShowApplyAll = 1;
    CSetting* m_pSetting = nullptr;
    std::array<std::string, kChannelNumberSlots + 1> m_slots; // slot 0 is carried through
    std::string m_strCaptionSuffix;

private:
    std::array<QLineEdit*, kChannelNumberSlots> m_edits{};
};
