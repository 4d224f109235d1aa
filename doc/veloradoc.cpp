/*
 * Decides whether a frame may close, and passes view updates on as a Qt signal. SaveModified reads
 * the setting through the frame pointer, so without a frame there is no setting and the close goes
 * ahead unasked. Where a question is due, a modal box is run and its answer becomes TRUE (close)
 * or FALSE (stay).
 */
#include "doc/veloradoc.h"

#include <QMessageBox>
#include <QPushButton>
#include <cstdio>

#include "app/setting.h"
#include "app/veloraapp.h"
#include "platform/sjis.h"
#include "res/stringtable.h"
#include "ui/veloraview.h"

namespace {

constexpr UINT IDS_NOT_CONNECTED = 61509;
constexpr UINT IDS_CONFIRM_EXIT = 61570;
constexpr int IDC_ICONIFY = 1105;

// The exit confirmation: OK closes, the middle button minimises instead, Cancel keeps the frame.
int RunExitConfirm(QWidget* parent, const std::string& name)
{
    const std::string fmt = LoadString(IDS_CONFIRM_EXIT);
    std::string text = fmt;
    // Replaced by hand, so a % inside the name stays plain text. The byte search cannot hit half
    // of a double-byte character: Shift-JIS trail bytes start at 0x40, above '%' (0x25).
    const std::size_t at = fmt.find("%s");
    if (at != std::string::npos)
        text = fmt.substr(0, at) + name + fmt.substr(at + 2);
    QMessageBox box(QMessageBox::Question, QString::fromUtf8("終了確認"), SjisToQString(text), QMessageBox::NoButton,
                    parent);
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    QPushButton* iconify = box.addButton(QString::fromUtf8("ICON化する"), QMessageBox::ActionRole);
    box.addButton(QString::fromUtf8("キャンセル"), QMessageBox::RejectRole);
    box.setDefaultButton(ok);
    box.exec();
    // The box owns its buttons, so the pointers are compared while it still exists; an exit by
    // neither button counts as Cancel.
    if (box.clickedButton() == ok)
        return IDOK;
    if (box.clickedButton() == iconify)
        return IDC_ICONIFY;
    return IDCANCEL;
}

} // namespace

CVeloraDoc::CVeloraDoc(CVeloraView* pFrame) : m_pFrame(pFrame) {}

CVeloraDoc::~CVeloraDoc() = default;

BOOL CVeloraDoc::OnNewDocument()
{
    // The session, the script timer window and the HTTP request window are made here once
    // their subsystems exist.
    return TRUE;
}

CSetting* CVeloraDoc::GetSettings() const
{
    return m_pFrame ? m_pFrame->m_pSetting : nullptr;
}

void CVeloraDoc::SetConnectionState(int nState)
{
    if (m_nState == nState)
        return;
    m_nState = nState;
}

BOOL CVeloraDoc::SaveModified()
{
    // The keyword-hit dialog and writing back script variables join here with their subsystems.
    CSetting* pSetting = GetSettings();
    if (!pSetting || pSetting->EventSwitch.bEXITHideConfirmExitDialog || !pSetting->Connected)
        return TRUE;
    CVeloraApp* app = CVeloraApp::Instance();
    // With this flag set no box opens: the request is noted in m_bCloseAsked and the close goes
    // ahead.
    if (app && app->m_bClosingAll) {
        app->m_bCloseAsked = 1;
        return TRUE;
    }
    const std::string name = pSetting->Connected ? pSetting->Name : LoadString(IDS_NOT_CONNECTED);
    switch (RunExitConfirm(m_pFrame, name)) {
    case IDCANCEL:
        return FALSE;
    case IDC_ICONIFY:
        // Minimising takes the place of closing, so the close itself is refused.
        if (m_pFrame)
            m_pFrame->showMinimized();
        return FALSE;
    default:
        return TRUE;
    }
}

void CVeloraDoc::UpdateAllViews(int nHint, void* pObject)
{
    emit viewUpdate(nHint, pObject);
}
