/*
 * Implements a text pane that ignores the lines given to it, finds no window name at any position
 * and hands key, wheel and double-click events straight to CRichVelora.
 */
#include "ui/othertext.h"

#include <QKeyEvent>

COtherText::COtherText(QWidget* parent) : CChatTextPane(parent) {}
COtherText::~COtherText() = default;
void COtherText::AppendLine(const CDisplayLine&) {}
std::string COtherText::FindWindowNameAt(int) const { return {}; }
void COtherText::keyPressEvent(QKeyEvent* e) { CRichVelora::keyPressEvent(e); }
void COtherText::wheelEvent(QWheelEvent* e) { CRichVelora::wheelEvent(e); }
void COtherText::mouseDoubleClickEvent(QMouseEvent* e) { CRichVelora::mouseDoubleClickEvent(e); }
void COtherText::UpdateFreeze() {}
