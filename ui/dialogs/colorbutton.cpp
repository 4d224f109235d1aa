#include "ui/dialogs/colorbutton.h"

#include <QColorDialog>
#include <QPainter>
#include <QStyle>
#include <initializer_list>

#include "platform/nestedloop.h"
#include "ui/text/richvelora.h"

namespace {

const QColor kLight(255, 255, 255);
const QColor kShadow(0x80, 0x80, 0x80);
const QColor kDark(0, 0, 0);

// A pen walk from the first point through the others; as with a line drawn to a point, each
// last point is left out. Only straight horizontal and vertical steps are drawn.
void PenWalk(QPainter& p, const QColor& pen, std::initializer_list<QPoint> points)
{
    const QPoint* prev = nullptr;
    for (const QPoint& pt : points) {
        if (prev) {
            const int dx = pt.x() > prev->x() ? 1 : pt.x() < prev->x() ? -1 : 0;
            const int dy = pt.y() > prev->y() ? 1 : pt.y() < prev->y() ? -1 : 0;
            for (QPoint q = *prev; q != pt; q += QPoint(dx, dy))
                p.fillRect(q.x(), q.y(), 1, 1, pen);
        }
        prev = &pt;
    }
}

} // namespace

CColorButton::CColorButton(QWidget* parent) : QPushButton(parent)
{
    connect(this, &QPushButton::clicked, this, &CColorButton::OnClicked);
}

CColorButton::~CColorButton() = default;

void CColorButton::OnClicked()
{
    QColorDialog dlg(QColorFromColorRef(m_crColor), this);
    dlg.setOption(QColorDialog::DontUseNativeDialog);
    // The button goes with its page: a dialog cut by that is no choice.
    if (NestedLoop::ExecDialog(dlg).code != QDialog::Accepted)
        return;
    m_crColor = ColorRefFromQColor(dlg.selectedColor());
    if (m_pValue)
        *m_pValue = static_cast<std::int32_t>(m_crColor);
    update();
}

void CColorButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    int L = 0, T = 0, R = width(), B = height();
    p.fillRect(L, T, R - L, B - T, palette().button());
    QColor last;
    if (!isDown()) {
        PenWalk(p, kDark, {{L, B - 1}, {R - 1, B - 1}, {R - 1, T}});
        PenWalk(p, kShadow, {{L + 1, B - 2}, {R - 2, B - 2}, {R - 2, T + 1}});
        PenWalk(p, kLight, {{R - 2, T + 1}, {L + 1, T + 1}, {L + 1, B - 2}});
        last = kLight;
    } else {
        PenWalk(p, kShadow, {{L, B - 1}, {L, T}, {R - 1, T}});
        PenWalk(p, kLight, {{R - 1, T - 1}, {R - 1, B - 1}, {L + 1, B - 1}});
        PenWalk(p, kDark, {{L + 1, B - 2}, {L + 1, T + 1}, {R - 2, T + 1}});
        last = kDark;
        ++L, ++T, ++R, ++B;
    }
    if (isEnabled()) {
        // The outline covers the rectangle's edge pixels; the colour fills the inside.
        const QRect swatch(QPoint(L + 5, T + 4), QPoint(R - 6, B - 5));
        if (swatch.isValid()) {
            p.fillRect(swatch, last);
            p.fillRect(swatch.adjusted(1, 1, -1, -1), QColorFromColorRef(m_crColor));
        }
    }
    if (hasFocus()) {
        for (int y : {T + 2, T + 3, B - 4, B - 3})
            for (int x = L + 3; x < R - 4; x += 2)
                p.fillRect(x, y, 1, 1, kDark);
        for (int x : {L + 3, L + 4, R - 4, R - 3})
            for (int y = T + 3; y < B - 4; y += 2)
                p.fillRect(x, y, 1, 1, kDark);
    }
}
