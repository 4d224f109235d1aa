/*
 * Ties a text pane to one channel and passes its key, mouse, wheel, resize, show and hide events
 * on to CRichVelora. The calls name that class directly, so a handler added to CChatTextPane would
 * not run for them.
 */
#include "ui/channeltext.h"

#include <QKeyEvent>

CChannelText::CChannelText(CChannel* pChannel, QWidget* parent) : CChatTextPane(parent), m_pChannel(pChannel) {}
CChannelText::~CChannelText() = default;
void CChannelText::ApplySettings(CSetting*) {}
void CChannelText::AppendLine(const CDisplayLine&) {}
void CChannelText::CaptureContext(CHitRecord*) {}
// Only forgets the pointer; the record itself is not deleted here.
void CChannelText::RemoveCapture(CHitRecord* pRecord) { m_captures.remove(pRecord); }
void CChannelText::GetLogFileName(std::string& path) { path.clear(); }
void CChannelText::FindText(const std::string&, BOOL, BOOL, BOOL) {}
void CChannelText::ScrollRows(int n) { CRichVelora::ScrollRows(n); }
std::string CChannelText::FindUrlAt(int) const { return {}; }
// With DLGC_WANTTAB cleared, Tab is left to move the focus instead of reaching the text, while
// DLGC_WANTCHARS still asks for typed characters. The other flags of the base stay as they are.
UINT CChannelText::OnGetDlgCode() { return (CRichVelora::OnGetDlgCode() & ~DLGC_WANTTAB) | DLGC_WANTCHARS; }
void CChannelText::keyPressEvent(QKeyEvent* e) { CRichVelora::keyPressEvent(e); }
void CChannelText::wheelEvent(QWheelEvent* e) { CRichVelora::wheelEvent(e); }
void CChannelText::mouseMoveEvent(QMouseEvent* e) { CRichVelora::mouseMoveEvent(e); }
void CChannelText::mouseReleaseEvent(QMouseEvent* e) { CRichVelora::mouseReleaseEvent(e); }
void CChannelText::resizeEvent(QResizeEvent* e) { CRichVelora::resizeEvent(e); }
void CChannelText::showEvent(QShowEvent* e) { CRichVelora::showEvent(e); }
void CChannelText::hideEvent(QHideEvent* e) { CRichVelora::hideEvent(e); }
void CChannelText::UpdateScrollState() {}
void CChannelText::FormatMessage(const CDisplayLine&, std::string&) {}
bool CChannelText::FormatEvent(const CDisplayLine&, std::string&) { return false; }
void CChannelText::WriteLog(const std::string&) {}
void CChannelText::UpdateLinkCursor(QPoint) {}
void CChannelText::ScrollToEnd() {}
