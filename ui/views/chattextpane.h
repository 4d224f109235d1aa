// CChatTextPane: the text control of a connection's windows. It knows its document, turns IRC
// codes into attributes and hands typing on to the input line of the view that owns it.
#pragma once

#include <QPointer>

#include "platform/wintypes.h"
#include "script/tables/scriptpopup.h"
#include "ui/text/ircattributes.h"
#include "ui/text/richvelora.h"

class CDisplayLine;
class CSetting;
class CVeloraDoc;
class QContextMenuEvent;
class QInputMethodEvent;
class QKeyEvent;
class QMouseEvent;

// What a text window needs of the view that owns it (the input view). Implemented by the
// owner and handed down with SetHost; the text windows never reach above ui/.
class CTextWindowHost
{
public:
    virtual ~CTextWindowHost() = default;
    // The input line that typed keys and input-method compositions go to; null when none.
    virtual QWidget* GetInputLine() = 0;
    // Shift+Up / Shift+Down: the current channel window moves nRows rows (negative: up).
    virtual void ScrollCurrentText(int nRows) = 0;
    // Ctrl+wheel: the connection frame nCount places away becomes the active one.
    virtual void ActivateFrameByOffset(int nCount) = 0;
    // The freeze check box of the input view.
    virtual BOOL IsFreezeChecked() const = 0;
};

class CChatTextPane : public CRichVelora
{
    Q_OBJECT
public:
    explicit CChatTextPane(QWidget* parent = nullptr);
    ~CChatTextPane() override;

    // CRichVelora::Create, and input-method events accepted (they go on to the input line).
    BOOL Create(DWORD dwStyle, const QRect& rect, QWidget* pParent, UINT nID);

    void SetDocument(CVeloraDoc* pDoc) { m_pDoc = pDoc; }
    CVeloraDoc* GetDocument() const { return m_pDoc; }
    void SetHost(CTextWindowHost* pHost) { m_pHost = pHost; }
    CTextWindowHost* GetHost() const { return m_pHost; }
    // The frame's setting through the document; null without one.
    CSetting* GetSetting() const;

    // The colour of lines of that kind from the frame's setting.
    void SetColorForKind(int nKind);
    CIrcTextAttributes& Attributes() { return m_attr; }

    // Builds the user popup from the setting's text and shows it at the screen point; a chosen
    // item goes to OnCommand.
    void ShowPopupMenu(const QPoint& screenPos);
    // A popup item's command: runs it through the document with the selection as its one
    // argument. Every id counts as handled.
    BOOL OnCommand(UINT nID);
    const CUserPopupMenu& GetPopupMenu() const { return m_popup; }

protected:
    // A line's header begins: bold for an emphasised line, in the nick colour, the window's
    // default or the text colour as the setting (which may be null) says.
    void StartHeader(const CDisplayLine& line, const CSetting* s);
    // Typing (redirected to the input line) as opposed to the control's own keys; bTab counts
    // Tab as typing.
    static bool IsTypingKey(const QKeyEvent* e, bool bTab);
    // The window keys shared by the text windows: Shift+Up/Down scroll the current window,
    // Ctrl+Up/Down step the windows, typing goes to the input line. True when handled.
    bool HandleWindowKey(QKeyEvent* e, bool bTab);
    // The views put the focus on the input line; the widget that has it, null when none (or
    // when this window went away meanwhile).
    QWidget* FocusInputLine();
    // Puts the focus on the input line (through the document's views) and sends the key there
    // again; false when there is no input line to take it.
    bool RedirectKey(QKeyEvent* e);
    // A composition begun here continues in the input line.
    void inputMethodEvent(QInputMethodEvent* e) override;
    // Shift+F10 and the menu key open the popup before the keys are taken as typing.
    bool event(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

    CVeloraDoc* m_pDoc = nullptr; // not owned; set by the owner
    CTextWindowHost* m_pHost = nullptr;
    CIrcTextAttributes m_attr;
    CUserPopupMenu m_popup;
    int m_nPopupKind = 2;
};
