/*
 * Joins a Windows-style text core to a Qt scroll area. Qt events become the core's On... calls,
 * and the core answers through the overridden hooks, which turn its changes into viewport updates,
 * pixel scrolls and scroll bar values. Until Create hands m_measurer to the core, the resize,
 * font, caret and row painting code does nothing. Updates that come too soon after a paint are
 * held until m_paintHold fires, and the pending flags tell ScrollText whether the pixels on screen
 * are current enough to be moved. The measurer that gives the wrap widths also places the glyphs,
 * so both must use the same advances.
 */
#include "ui/text/richvelora.h"

#include <QApplication>
#include <QClipboard>
#include <QGlyphRun>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QWheelEvent>

#include "platform/sjis.h"

namespace {

constexpr int kWheelNotch = 120;
constexpr int kAutoScrollMs = 100;

// The % operator takes the sign of the dividend, so -8 % 64 is -8 and is lifted here to 56. The
// result lies in 0..m-1 as long as m is positive.
int PositiveMod(std::int64_t v, int m)
{
    const std::int64_t r = v % m;
    return static_cast<int>(r < 0 ? r + m : r);
}

} // namespace

CRichVelora::CRichVelora(QWidget* parent) : QAbstractScrollArea(parent)
{
    // The bar stays visible and is only disabled when there is nothing to scroll. If it came and
    // went, the viewport width would change and the text would have to wrap anew.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The control takes the focus when the button is released, not when it is pressed.
    setFocusPolicy(Qt::TabFocus);
    // Qt no longer clears the viewport before a paint, so paintEvent has to cover the whole clip
    // itself, even when there are no rows.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setCursor(Qt::IBeamCursor);
    // actionTriggered reports slider actions and not plain setValue calls, so the values
    // SyncScrollBar writes do not come back as scroll requests.
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, &CRichVelora::OnScrollAction);
    SyncScrollBar();
}

CRichVelora::~CRichVelora()
{
    // Members are destroyed before base classes, so the core would outlive m_measurer. It has to
    // let go of the measurer while that still exists.
    SetMeasurer(nullptr);
}

// Sets the window up in a fixed order: the base font and colours are in place before SetMeasurer
// lets the core lay out text, and OnSize then supplies the size that resizeEvent ignored while
// there was no measurer. Showing comes last, also because setParent hides a widget.
BOOL CRichVelora::Create(DWORD dwStyle, const QRect& rect, QWidget* pParent, UINT nID)
{
    if (pParent && pParent != parentWidget())
        setParent(pParent);
    m_nID = nID;
    setWindowTitle(QStringLiteral("RichVelora"));
    setFrameShape((dwStyle & WS_BORDER) ? QFrame::StyledPanel : QFrame::NoFrame);
    setGeometry(rect);
    // No input-method composition inside a read-only control.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    m_nWheelRows = QApplication::wheelScrollLines();
    connect(QGuiApplication::styleHints(), &QStyleHints::wheelScrollLinesChanged, this,
            [this](int lines) { m_nWheelRows = lines; });
    m_measurer.SetBaseFont(font());
    ReadSystemColors();
    SetMeasurer(&m_measurer);
    OnSize(viewport()->width(), viewport()->height());
    if (dwStyle & WS_VISIBLE)
        show();
    return TRUE;
}

void CRichVelora::ReadSystemColors()
{
    OnSysColorChange(ColorRefFromQColor(palette().color(QPalette::Text)),
                     ColorRefFromQColor(palette().color(QPalette::Base)));
}

void CRichVelora::SetFont(const QFont* pFont)
{
    if (!pFont || !HasMeasurer())
        return;
    m_measurer.SetBaseFont(*pFont);
    OnFontChanged();
}

// Builds the style bits from the base font and asks the measurer for that styled font. Any weight
// from bold upwards counts as RUN_BOLD.
QFont CRichVelora::GetFont()
{
    const QFont& base = m_measurer.GetBaseFont();
    const int style = (base.weight() >= QFont::Bold ? RUN_BOLD : 0) | (base.italic() ? RUN_ITALIC : 0) |
                      (base.underline() ? RUN_UNDERLINE : 0);
    return m_measurer.StyleFont(style);
}

// A file that cannot be opened leaves the old picture in place, while one that opens but is
// refused removes it; both return FALSE. m_bFixedImage changes only when a new picture is taken.
BOOL CRichVelora::SetBackgroundImage(const char* pszPath, BOOL bFixed)
{
    BOOL ok = TRUE;
    if (!pszPath) {
        m_image = QImage();
    } else {
        CBmpImage bmp;
        const BmpLoad result = LoadBmpFile(pszPath, bmp);
        if (result == BmpLoad::NotOpened) {
            ok = FALSE;
        } else if (result == BmpLoad::Refused) {
            m_image = QImage();
            ok = FALSE;
        } else {
            m_image = bmp.ToQImage();
            m_bFixedImage = bFixed ? TRUE : FALSE;
        }
    }
    // Painting tests m_tile and scrolling tests m_image, so the pixmap is rebuilt on every path to
    // keep the two in step.
    m_tile = m_image.isNull() ? QPixmap() : QPixmap::fromImage(m_image);
    InvalidateAll();
    return ok;
}

UINT CRichVelora::VirtualKeyOf(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_PageUp:
        return VK_PRIOR;
    case Qt::Key_PageDown:
        return VK_NEXT;
    case Qt::Key_End:
        return VK_END;
    case Qt::Key_Home:
        return VK_HOME;
    case Qt::Key_Left:
        return VK_LEFT;
    case Qt::Key_Up:
        return VK_UP;
    case Qt::Key_Right:
        return VK_RIGHT;
    case Qt::Key_Down:
        return VK_DOWN;
    case Qt::Key_Insert:
        return VK_INSERT;
    default:
        // Letters and digits have the same codes.
        if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
            return static_cast<UINT>(qtKey);
        return 0;
    }
}

// ---------------------------------------------------------------------------------------------
// Events

bool CRichVelora::event(QEvent* e)
{
    // QWidget::event would use Tab to move the focus before keyPressEvent saw it, so the key is
    // taken out here when the dialog code asks for it. Tab with Ctrl or Alt still goes the normal
    // way.
    if (e->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(e);
        if ((ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab) &&
            !(ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
            (OnGetDlgCode() & (DLGC_WANTTAB | DLGC_WANTALLKEYS))) {
            keyPressEvent(ke);
            return true;
        }
    }
    return QAbstractScrollArea::event(e);
}

void CRichVelora::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    // Qt may resize the widget before Create has run; Create reports the size itself once the
    // measurer is set.
    if (HasMeasurer())
        OnSize(viewport()->width(), viewport()->height());
}

void CRichVelora::keyPressEvent(QKeyEvent* e)
{
    const UINT vk = VirtualKeyOf(e->key());
    const BOOL ctrl = (e->modifiers() & Qt::ControlModifier) ? TRUE : FALSE;
    const BOOL shift = (e->modifiers() & Qt::ShiftModifier) ? TRUE : FALSE;
    if (vk == 0) {
        // The call goes to QWidget because QAbstractScrollArea would act on navigation keys and
        // move the bar itself. QWidget leaves the event unaccepted, so the parent gets a chance at
        // it.
        QWidget::keyPressEvent(e);
        return;
    }
    OnKeyDown(vk, 1, ctrl, shift);
    SyncScrollBarNow();
    // VK_PRIOR to VK_DOWN is an unbroken range: both page keys, End, Home and the four arrows.
    // Insert, A and C count as handled only with Ctrl. Other letters and digits have reached the
    // core too, but remain unaccepted and travel on to the parent.
    const bool handled = (vk >= VK_PRIOR && vk <= VK_DOWN) || (ctrl && (vk == VK_INSERT || vk == 'A' || vk == 'C'));
    if (handled)
        e->accept();
    else
        QWidget::keyPressEvent(e);
}

void CRichVelora::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(e);
        return;
    }
    OnLButtonDown(e->position().toPoint(), (e->modifiers() & Qt::ShiftModifier) ? TRUE : FALSE);
    SyncScrollBarNow();
    e->accept();
}

void CRichVelora::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseReleaseEvent(e);
        return;
    }
    OnLButtonUp();
    e->accept();
}

void CRichVelora::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseDoubleClickEvent(e);
        return;
    }
    OnLButtonDblClk(e->position().toPoint());
    e->accept();
}

void CRichVelora::mouseMoveEvent(QMouseEvent* e)
{
    if (e->buttons() & Qt::LeftButton) {
        OnMouseMove(e->position().toPoint());
        SyncScrollBarNow();
    }
    e->accept();
}

void CRichVelora::wheelEvent(QWheelEvent* e)
{
    const int delta = e->angleDelta().y();
    if (delta == 0) {
        e->ignore();
        return;
    }
    // One step per notch message; finer wheels gather their parts into a notch first.
    m_nWheelRest += delta;
    if (m_nWheelRest >= kWheelNotch || m_nWheelRest <= -kWheelNotch) {
        // The whole sum is passed and counting restarts at zero: three events of 50 give one call
        // with 150. The sign is kept, so turning back first uses up what was gathered the other
        // way.
        OnMouseWheel(m_nWheelRest);
        m_nWheelRest = 0;
        SyncScrollBarNow();
    }
    e->accept();
}

void CRichVelora::focusInEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusInEvent(e);
    ShowCaret();
}

void CRichVelora::focusOutEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusOutEvent(e);
    // hasFocus() is already false when this event arrives, so CaretRect is empty and CaretChanged
    // just repaints the place where the caret was.
    CaretChanged();
}

void CRichVelora::timerEvent(QTimerEvent* e)
{
    if (e->timerId() == m_autoScroll.timerId()) {
        OnTimer(1);
        SyncScrollBarNow();
    } else if (e->timerId() == m_paintHold.timerId()) {
        // Releases what HoldPaint kept back. The timer stops first and the held state is cleared
        // here, but the pending flags stay set until the resulting paintEvent, which resets them
        // because nothing is held any more. Until then ScrollText must not move pixels.
        m_paintHold.stop();
        if (m_bHeldAll)
            viewport()->update();
        else if (!m_heldRegion.isEmpty())
            viewport()->update(m_heldRegion);
        m_heldRegion = QRegion();
        m_bHeldAll = false;
        if (m_bBarHeld) {
            // Turning updates back on also makes Qt repaint the bar, so it changes together with
            // the text.
            verticalScrollBar()->setUpdatesEnabled(true);
            m_bBarHeld = false;
        }
    } else
        QAbstractScrollArea::timerEvent(e);
}

void CRichVelora::changeEvent(QEvent* e)
{
    QAbstractScrollArea::changeEvent(e);
    if (e->type() == QEvent::PaletteChange)
        ReadSystemColors();
}

void CRichVelora::scrollContentsBy(int, int)
{
    // The core scrolls the rows itself and keeps the bar in step.
}

void CRichVelora::OnScrollAction(int action)
{
    QScrollBar* bar = verticalScrollBar();
    if (m_bBarSyncPending) {
        // The bar the user moved must be the one the control last set.
        const int wanted = bar->sliderPosition();
        // SyncScrollBar moves the slider to the core's position, which would lose the user's; that
        // is why it is saved before and put back after.
        SyncScrollBar();
        bar->setSliderPosition(wanted);
    }
    int code;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        code = SB_LINEDOWN;
        break;
    case QAbstractSlider::SliderSingleStepSub:
        code = SB_LINEUP;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        code = SB_PAGEDOWN;
        break;
    case QAbstractSlider::SliderPageStepSub:
        code = SB_PAGEUP;
        break;
    case QAbstractSlider::SliderToMinimum:
        code = SB_TOP;
        break;
    case QAbstractSlider::SliderToMaximum:
        code = SB_BOTTOM;
        break;
    case QAbstractSlider::SliderMove:
        code = SB_THUMBTRACK;
        break;
    default:
        return;
    }
    OnVScroll(code, bar->sliderPosition());
    SyncScrollBar();
    // Qt emits actionTriggered before it takes over the slider position as the value. Setting the
    // position now makes Qt adopt the row the core really scrolled to, not the one the slider
    // asked for.
    bar->setSliderPosition(GetBarPos());
}

// ---------------------------------------------------------------------------------------------
// The core's hooks

bool CRichVelora::HoldPaint()
{
    // Decides whether an update must wait and starts the timer for the first one that does. With a
    // paint 6 ms ago the timer runs for the remaining 9 ms; later updates join the running wait
    // without extending it. Before the first paint nothing is held.
    if (m_paintHold.isActive())
        return true;
    if (!m_lastPaint.isValid())
        return false;
    const qint64 since = m_lastPaint.elapsed();
    if (since >= kPaintIntervalMs)
        return false;
    m_paintHold.start(static_cast<int>(kPaintIntervalMs - since), Qt::PreciseTimer, this);
    return true;
}

void CRichVelora::InvalidateText(const QRect& rcText, bool)
{
    if (m_bFullUpdatePending)
        return;
    // The core gives rectangles relative to the text area; the margins turn them into viewport
    // coordinates.
    const QRect rc = rcText.translated(GetLeftMargin(), GetTopMargin());
    if (HoldPaint())
        m_heldRegion += rc;
    else
        viewport()->update(rc);
    m_bUpdatePending = true;
}

void CRichVelora::InvalidateAll()
{
    if (m_bFullUpdatePending)
        return;
    if (HoldPaint()) {
        m_bHeldAll = true;
        // The full repaint covers any single rectangles gathered so far.
        m_heldRegion = QRegion();
    } else {
        viewport()->update();
    }
    // Both flags are set even when the update is held, so further invalidations return early and
    // scrolling falls back to a full repaint.
    m_bUpdatePending = m_bFullUpdatePending = true;
}

void CRichVelora::ScrollText(int dy)
{
    // Moving pixels pays only when nothing else waits to be painted: scrolls that follow
    // appended text come many to a paint.
    if ((!m_image.isNull() && m_bFixedImage) || m_bUpdatePending) {
        // A fixed picture must not travel with the text, and pixels that still wait for a repaint
        // would be moved to the wrong place.
        InvalidateAll();
        return;
    }
    const int top = GetTopMargin();
    viewport()->scroll(0, dy, QRect(0, top, viewport()->width(), viewport()->height() - top));
    // The scroll carried the drawn caret along with the text, so its image now sits dy away from
    // m_rcCaret and has to be painted over there.
    if (!m_rcCaret.isNull())
        viewport()->update(m_rcCaret.translated(0, dy));
    // The top margin lies outside the scrolled rectangle, but a moving picture shifts there as
    // well.
    if (!m_image.isNull())
        viewport()->update(QRect(0, 0, viewport()->width(), top));
    m_bUpdatePending = true;
}

void CRichVelora::ScrollBarChanged()
{
    // The bar follows once per pass of the event loop: appending sets it for every line.
    if (!m_bBarSyncPending) {
        m_bBarSyncPending = true;
        // A direct sync may run before this queued one. The queued call still comes, and does no
        // harm: it sets only values that differ.
        QMetaObject::invokeMethod(this, &CRichVelora::SyncScrollBar, Qt::QueuedConnection);
    }
    // The caret rectangle depends on the top row, so scrolling moves it even when the caret stays
    // at the same character.
    CaretChanged();
}

void CRichVelora::SyncScrollBarNow()
{
    // What the user does moves the bar at once.
    if (m_bBarSyncPending)
        SyncScrollBar();
}

void CRichVelora::SyncScrollBar()
{
    m_bBarSyncPending = false;
    QScrollBar* bar = verticalScrollBar();
    // While the text waits to be painted the bar takes its values at once and is painted with it.
    if (m_paintHold.isActive() && !m_bBarHeld && bar->updatesEnabled()) {
        bar->setUpdatesEnabled(false);
        m_bBarHeld = true;
    }
    const int page = GetBarPage();
    // GetBarMax is the last position inclusive and the page is part of that range, whereas a Qt
    // maximum is the highest value the slider can reach. A maximum of 99 with a page of 20 gives
    // 80.
    const int max = std::max(0, GetBarMax() - page + 1);
    if (m_bar.max != max) {
        bar->setRange(0, max);
        m_bar.max = max;
    }
    if (m_bar.page != page) {
        bar->setPageStep(page);
        m_bar.page = page;
    }
    // The range has to be set before the value, because a slider clamps its value to the current
    // range.
    if (bar->value() != GetBarPos())
        bar->setValue(GetBarPos());
    const bool enabled = max > 0;
    if (m_bar.enabled != enabled) {
        bar->setEnabled(enabled);
        m_bar.enabled = enabled;
    }
}

// Gives the caret in viewport coordinates, or a null rectangle when none is to be shown. Row and
// column are clamped, so a caret position beyond the present rows or the row's length cannot index
// outside them.
QRect CRichVelora::CaretRect() const
{
    if (!HasMeasurer() || GetRowCount() == 0 || !IsCaretShown() || !hasFocus())
        return QRect();
    const int row = std::clamp(GetCaret().y(), 0, GetRowCount() - 1);
    const RichRow& r = GetRows()[row];
    const int x = XInRow(row, r.nStart + std::clamp(GetCaret().x(), 0, r.nLength));
    return QRect(GetLeftMargin() + x, GetTopMargin() + (row - GetTopRow()) * GetRowHeight(), 2, r.nHeight);
}

// Compares the rectangle last recorded with the present one and repaints both places, which erases
// the old caret and draws the new one.
void CRichVelora::CaretChanged()
{
    const QRect now = CaretRect();
    if (now == m_rcCaret)
        return;
    if (!m_rcCaret.isNull())
        viewport()->update(m_rcCaret);
    if (!now.isNull())
        viewport()->update(now);
    m_rcCaret = now;
}

bool CRichVelora::HasFocus() const
{
    return hasFocus();
}

void CRichVelora::SetAutoScrollTimer(bool bOn)
{
    if (bOn)
        m_autoScroll.start(kAutoScrollMs, this);
    else
        m_autoScroll.stop();
}

void CRichVelora::TakeFocus()
{
    setFocus(Qt::MouseFocusReason);
}

void CRichVelora::PutOnClipboard(const std::string& text)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(SjisToQString(text));
}

int CRichVelora::DoubleClickMs() const
{
    return QApplication::doubleClickInterval();
}

// ---------------------------------------------------------------------------------------------
// Painting

void CRichVelora::TileImage(QPainter& p, const QRect& rcClient)
{
    // Tiled from the text's left edge; vertically in step with the text (the document y of
    // the rows) unless the picture stays in place.
    const std::int64_t y = std::int64_t(rcClient.top()) - GetTopMargin() +
                           (m_bFixedImage ? 0 : std::int64_t(GetTopRow()) * GetRowHeight());
    // The phase is the point inside the tile that lands on the top left of the clip. With a left
    // margin of 8, a clip starting at 0 and a tile 64 wide, it is 56, so a tile begins exactly at
    // the text edge. The rows are multiplied in 64 bits because a long text could overflow an int.
    const QPoint phase(PositiveMod(rcClient.left() - GetLeftMargin(), m_tile.width()), PositiveMod(y, m_tile.height()));
    p.drawTiledPixmap(rcClient, m_tile, phase);
}

void CRichVelora::paintEvent(QPaintEvent* e)
{
    // What is held is still to be painted: until then pixels must not be scrolled.
    m_bUpdatePending = m_paintHold.isActive();
    // An unrelated paint can come in the middle of a hold; a held full repaint then still counts
    // as pending.
    m_bFullUpdatePending = m_bHeldAll;
    m_lastPaint.start();
    // Brings m_rcCaret up to date before it is drawn at the end of this paint.
    CaretChanged();
    QPainter p(viewport());
    const QRect clip = e->rect();
    if (!m_tile.isNull())
        TileImage(p, clip);
    else
        p.fillRect(clip, QColorFromColorRef(GetBackgroundColor()));
    if (!HasMeasurer() || GetRowCount() == 0)
        return;

    const int h = GetRowHeight();
    QRect text = clip.translated(-GetLeftMargin(), -GetTopMargin());
    text.setLeft(std::max(0, text.left()));
    text.setTop(std::max(0, text.top()));
    // A clip that lies wholly in the left or top margin leaves an invalid rectangle here, and no
    // rows are drawn.
    if (text.isValid()) {
        p.save();
        p.translate(GetLeftMargin(), GetTopMargin());
        // Only rows touched by the clip are drawn. With rows 16 high, top row 10 and a clip from
        // 40 to 79, these are rows 12 to 14.
        const int first = GetTopRow() + text.top() / h;
        const int last = std::min({GetTopRow() + text.bottom() / h, GetTopRow() + GetPage() + 1, GetRowCount() - 1});
        int selStart, selEnd;
        GetSel(selStart, selEnd);
        for (int r = first; r <= last; ++r) {
            const RichRow& row = GetRows()[r];
            const int rs = row.nStart, re = row.nStart + row.nLength;
            // True when an end of the selection falls strictly inside the row. For a row holding
            // 10 to 20, a selection from 5 to 14 is partial, while one from 10 to 20 is drawn
            // inverted in one pass.
            const bool partial = (selStart > rs && selStart < re) || (selEnd > rs && selEnd < re);
            if (!partial) {
                DrawRow(p, r, selStart < selEnd && selStart <= rs && re <= selEnd);
                continue;
            }
            // A partly selected row is drawn normally and then whole again in inverse, clipped to
            // the selected span. Both passes place the glyphs alike, so a character does not shift
            // or lose its overhang at the edge of the selection.
            DrawRow(p, r, false);
            const int x0 = XInRow(r, std::max(selStart, rs));
            const int x1 = XInRow(r, std::min(selEnd, re));
            p.save();
            p.setClipRect(QRect(x0, (r - GetTopRow()) * h, x1 - x0, h), Qt::IntersectClip);
            DrawRow(p, r, true);
            p.restore();
        }
        p.restore();
    }
    if (!m_rcCaret.isNull() && m_rcCaret.intersects(clip)) {
        // XOR with white inverts the pixels below, so the caret shows on light and dark grounds.
        // It comes last, and the ground under the clip has just been repainted, so it is not
        // inverted twice.
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.fillRect(m_rcCaret, Qt::white);
    }
}

void CRichVelora::DrawRow(QPainter& p, int nRow, bool bInverted)
{
    const RichRow& row = GetRows()[nRow];
    const int h = GetRowHeight();
    const int y = (nRow - GetTopRow()) * h;
    const bool image = !m_tile.isNull();
    // Skipped over a picture, which must show through, and for the inverse pass, whose pieces fill
    // their own ground.
    if (!bInverted && !image)
        p.fillRect(QRect(0, y, GetClientWidth(), h), QColorFromColorRef(GetBackgroundColor()));
    const int baseline = y + m_measurer.Ascent();
    int x = IsContinuationRow(nRow) ? GetIndent() : 0;
    // x carries over from piece to piece, so every branch has to advance it, the tab branch
    // included.
    ForEachPiece(row, [&](int from, int len, const RichRun& run) {
        const QColor back = QColorFromColorRef(run.crBackColor);
        // Selected text takes the run's background as its colour on the complement of it: a white
        // background, 0xFFFFFF, gives white text on black.
        const QColor inverse = QColorFromColorRef(~run.crBackColor & 0xFFFFFF);
        if (run.nFlags & RUN_TAB) {
            const int next = TabStop(x, len);
            if (bInverted)
                p.fillRect(QRect(x, y, next - x, h), inverse);
            x = next;
            return;
        }
        const int style = run.nFlags & 7;
        const int runEnd = run.nOffset + run.nLength;
        const std::string_view bytes = GetBytes(from, len);
        const int width = m_measurer.TextWidth(style, bytes.data(), len);
        if (bInverted)
            p.fillRect(QRect(x, y, width, h), inverse);
        else if (!image)
            p.fillRect(QRect(x, y, width, h), back);
        p.setPen(bInverted ? back : QColorFromColorRef(run.crColor));
        // Glyph by glyph at the measured advances, so that the picture is exactly what
        // wrapping and hit testing computed.
        int cx = x;
        int font = -1;
        // Draws the gathered glyphs in one call and empties both lists. The lists are members,
        // shared by all rows, and must be empty again when a piece ends; entry i of one belongs to
        // entry i of the other.
        auto flush = [&] {
            if (m_glyphs.isEmpty())
                return;
            QGlyphRun glyphs;
            glyphs.setRawFont(m_measurer.RawFont(style, font));
            glyphs.setGlyphIndexes(m_glyphs);
            glyphs.setPositions(m_positions);
            p.drawGlyphRun(QPointF(0, 0), glyphs);
            m_glyphs.clear();
            m_positions.clear();
        };
        for (int q = 0; q < len;) {
            const int cl = CharLen(from + q, runEnd);
            const char* ch = bytes.data() + q;
            const CQtTextMeasurer::CharGlyph g = m_measurer.Glyph(style, ch, cl);
            if (g.nFont < 0) {
                // No glyph index is available for this character, so it is drawn as text. The
                // underline is taken out of the font because the whole piece gets one below.
                flush();
                p.setFont(m_measurer.StyleFont(style & ~RUN_UNDERLINE));
                p.drawText(QPoint(cx, baseline), m_measurer.CharText(ch, cl));
            } else {
                if (g.nFont != font)
                    flush();
                font = g.nFont;
                m_glyphs.append(g.nGlyph);
                m_positions.append(QPointF(cx, baseline));
            }
            cx += m_measurer.CharWidth(style, ch, cl);
            q += cl;
        }
        // The next piece may have another style and colour, so nothing may be left over for it.
        flush();
        if (style & RUN_UNDERLINE)
            p.fillRect(QRect(x, baseline + m_measurer.UnderlinePos(), width, m_measurer.LineWidth()), p.pen().color());
        x += width;
    });
}
