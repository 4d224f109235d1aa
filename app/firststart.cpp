#include <QPointer>

#include "app/veloraapp.h"
#include "prefs/newsettingwizard.h"
#include "settings/setting.h"
#include "ui/veloraview.h"

void CVeloraApp::RunFirstStartWizard()
{
    // Another way in (the list, DDE, automation) may have made a setting meanwhile.
    if (!m_settingList.IsEmpty() || !m_pMainWnd)
        return;
    BOOL bConnectNow = FALSE;
    QPointer<CVeloraView> frame = m_pMainWnd;
    CSetting* pSetting = RunNewSettingWizard(m_settingList, bConnectNow);
    if (pSetting) {
        // No list dialog is open to save it on closing: a finished wizard is kept at once.
        m_settingList.SaveAll();
        if (bConnectNow) {
            ConnectWithSetting(pSetting);
            return;
        }
    }
    // Cancelled, or not connecting yet: the setting list, as after any start without a connection.
    if (frame && frame == m_pMainWnd)
        m_pMainWnd->PostMessage(WM_COMMAND, ID_SERVER_LIST, 0);
}
