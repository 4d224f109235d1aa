// CRichVelora: the program's own read-only, append-only text control. The core (store, wrap,
// selection, scrolling) is CRichTextCore; this widget paints it, feeds it keys, mouse, wheel
// and scroll bar, copies to the clipboard and shows a background picture.
#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>

#include "platform/wintypes.h"
#include "ui/text/bmpimage.h"
#include "ui/text/qtmeasurer.h"
#include "ui/text/richtextcore.h"

// Window styles the control looks at.
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_BORDER = 0x00800000;

// Dialog codes.
inline constexpr UINT DLGC_WANTARROWS = 0x0001;
inline constexpr UINT DLGC_WANTTAB = 0x0002;
inline constexpr UINT DLGC_WANTALLKEYS = 0x0004;
inline constexpr UINT DLGC_WANTCHARS = 0x0080;

inline COLORREF ColorRefFromQColor(const QColor& c)
{
    return RGB(static_cast<BYTE>(c.red()), static_cast<BYTE>(c.green()), static_cast<BYTE>(c.blue()));
}
inline QColor QColorFromColorRef(COLORREF cr)
{
    return QColor(cr & 0xFF, (cr >> 8) & 0xFF, (cr >> 16) & 0xFF);
}

class CRichVelora : public QAbstractScrollArea, public CRichTextCore
{
    Q_OBJECT
public:
    explicit CRichVelora(QWidget* parent = nullptr);
    ~CRichVelora() override;

    // Makes the window: style bits WS_VISIBLE and WS_BORDER, geometry in the parent.
    BOOL Create(DWORD dwStyle, const QRect& rect, QWidget* pParent, UINT nID);
    UINT GetDlgCtrlID() const { return m_nID; }

    // The set-font and get-font messages. A null font, or a control without window, is ignored.
    void SetFont(const QFont* pFont);
    QFont GetFont();

    // Loads a BMP file as the background (null: removes it). bFixed keeps the picture in place
    // while the text scrolls.
    BOOL SetBackgroundImage(const char* pszPath, BOOL bFixed);
    bool HasBackgroundImage() const { return !m_image.isNull(); }

    virtual UINT OnGetDlgCode() { return DLGC_WANTARROWS | DLGC_WANTALLKEYS; }
    // The virtual key of a Qt key (0 when the control has none for it).
    static UINT VirtualKeyOf(int qtKey);

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void timerEvent(QTimerEvent* e) override;
    void changeEvent(QEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;

    // The core's hooks.
    void InvalidateText(const QRect& rcText, bool bErase) override;
    void InvalidateAll() override;
    void ScrollText(int dy) override;
    void ScrollBarChanged() override;
    void CaretChanged() override;
    bool HasFocus() const override;
    void SetAutoScrollTimer(bool bOn) override;
    void TakeFocus() override;
    void PutOnClipboard(const std::string& text) override;
    int DoubleClickMs() const override;

private:
    void OnScrollAction(int action);
    void SyncScrollBar();
    void SyncScrollBarNow();
    void ReadSystemColors();
    void DrawRow(QPainter& p, int nRow, bool bInverted);
    void TileImage(QPainter& p, const QRect& rcClient);
    QRect CaretRect() const;
    // True when a paint came less than kPaintIntervalMs ago: the update waits for m_paintHold.
    bool HoldPaint();

    CQtTextMeasurer m_measurer;
    UINT m_nID = 0;
    QImage m_image;
    QPixmap m_tile;
    BOOL m_bFixedImage = FALSE;
    QBasicTimer m_autoScroll;
    QList<quint32> m_glyphs;
    QList<QPointF> m_positions;
    QRect m_rcCaret;
    bool m_bUpdatePending = false;
    bool m_bFullUpdatePending = false;
    // A burst of appended lines is painted at most once per interval, not once per pass of
    // the event loop; what comes meanwhile waits in the held region.
    static constexpr int kPaintIntervalMs = 15;
    QElapsedTimer m_lastPaint;
    QBasicTimer m_paintHold;
    QRegion m_heldRegion;
    bool m_bHeldAll = false;
    bool m_bBarHeld = false; // the bar's updates wait for m_paintHold too
    bool m_bBarSyncPending = false;
    int m_nWheelRest = 0;
    struct BarState
    {
        int max = -1, page = -1, pos = -1;
        bool enabled = true;
    } m_bar;
};
