// The pages of the detail sheet: the SOCKS proxy, the Shift-JIS switch and the address and port
// that DCC offers announce behind NAT.
#pragma once

#include "prefs/sheet/prefpage.h"

// Control ids are distinct only within a page: IDC_PORT is 1129 here and 1196 on CPrefNat, so
// lookups have to start from the right page.
class CPrefSocks : public CPrefPage
{
    Q_OBJECT
public:
    // Each control's objectName.
    enum ControlId : int {
        IDC_USESOCKS = 1127,
        IDC_SERVER = 1128,
        IDC_PORT = 1129,
        IDC_SOCKS4 = 1188,
        IDC_SOCKS5 = 1243,
    };

    explicit CPrefSocks(QWidget* parent = nullptr);
    void LoadFrom(const CSetting* pSetting) override;
    void SaveTo(CSetting* pSetting) const override;
    void OnUseSocks();

    // Only the value 1 enables the fields below the check.
    int m_bUseSocks = 0;
    int m_nVersion = -1;  // 0 SOCKS 4, 1 SOCKS 5
    std::string m_strServer;
    // Text in the setting too. 1080 is the usual SOCKS port and stands until LoadFrom replaces it.
    std::string m_strPort = "1080";

protected:
    void OnInitDialog() override;
    void DoDataExchange(bool bSave) override;

private:
    void EnableControls();
};

class CPrefSJIS : public CPrefPage
{
    Q_OBJECT
public:
    enum ControlId : int { IDC_SJIS = 1162 };

    explicit CPrefSJIS(QWidget* parent = nullptr);
    void LoadFrom(const CSetting* pSetting) override;
    void SaveTo(CSetting* pSetting) const override;

    int m_bSJIS = 0;

protected:
    void OnInitDialog() override;
    void DoDataExchange(bool bSave) override;
};

class CPrefNat : public CPrefPage
{
    Q_OBJECT
public:
    enum ControlId : int { IDC_USENAT = 1194, IDC_ADDRESS = 1195, IDC_PORT = 1196 };

    explicit CPrefNat(QWidget* parent = nullptr);
    void LoadFrom(const CSetting* pSetting) override;
    void SaveTo(CSetting* pSetting) const override;
    // Refuses with FALSE while the address does not parse or a given port is below 1024.
    BOOL OnKillActive() override;
    void OnUseNat();

    int m_bUseNat = 0;
    // Dotted form of the setting's host-order number; SaveTo parses it back.
    std::string m_strAddress;
    // Empty when the setting holds port 0.
    std::string m_strPort;

protected:
    void OnInitDialog() override;
    void DoDataExchange(bool bSave) override;

private:
    void EnableControls();
};
