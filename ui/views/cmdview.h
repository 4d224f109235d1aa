// The input view: the top-left pane of a connection frame. It holds the channel selector, the
// button row, the input line and one text window per open window of the document, of which the
// current one is shown; it turns a typed line into a command, a script hook call or a message.
#pragma once

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QWidget>
#include <list>
#include <string>

#include "document/viewhint.h"
#include "platform/wintypes.h"
#include "res/commandids.h"
#include "ui/views/channeltext.h"
#include "ui/views/cmdedit.h"

class CChannel;
class CHitRecord;
class CSetting;
class CVeloraDoc;
class CVeloraView;
class QFont;

// The drop of a file: the receiver is asked, then the file ($0) goes by DCC.

// The up-down control left of the selector: its steps go to the document.
class CChannelSpin : public QAbstractSpinBox
{
    Q_OBJECT
public:
    explicit CChannelSpin(QWidget* parent = nullptr);
    void stepBy(int steps) override;
    CVeloraDoc* m_pDoc = nullptr;

protected:
    StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }
};

class CCmdView : public QWidget, public CDocView, public CTextWindowHost
{
    Q_OBJECT
public:
    explicit CCmdView(QWidget* parent = nullptr);
    ~CCmdView() override;

    // Registers with the document as a view (null: leaves it).
    void SetDocument(CVeloraDoc* pDoc);
    CVeloraDoc* GetDocument() const { return m_pDoc; }
    void OnUpdate(const CViewHint& hint) override;

    // A line was entered.
    void OnOK();
    void OnHistoryPrev();
    void OnHistoryNext();
    void AddHistory(const std::string& text);
    void ShowHistoryItem(int index);
    const std::list<std::string>& GetHistory() const { return m_history; }

    void OnUrlButton();
    void OnSelChangeChannel();
    void OnFreeze();
    void OnCheckCalled();
    // The browser's current page address, put in place of the input line's selection.
    void OnInsertUrl(const std::string& url);
    void OnChannelMenu();
    // The DCC chat option commands (ID_DCC_*): whether enabled and checked now, and choosing one.
    bool IsDccOptionEnabled(UINT nID) const;
    bool IsDccOptionChecked(UINT nID) const;
    void OnDccOption(UINT nID);
    // A file dropped on the view (local path): offered for sending while connected.
    void DropFile(const QString& localPath);

    CChannelText* FindChannelWindow(const std::string& name) const;
    CChannelText* FindChannelWindowByChannel(const CChannel* pChannel) const;
    void RemoveChannelWindow(CChannel* pChannel);
    void SetFont(const QFont* pFont);
    void ApplyBufferLimits(CSetting* pSetting);
    void ApplyColorSettings(CSetting* pSetting);
    void UpdateCheckButton(int bHits);
    void SetBackgroundImageAll(const std::string& path);

    CChannelText* GetCurrentWindow() const { return m_pCurrent; }
    CRichVelora* GetCurrentTextWindow() const;
    // The text window of the channel, null when it has none.
    CChannelText* GetTextWindow(const CChannel* pChannel) const { return FindChannelWindowByChannel(pChannel); }
    const std::list<CChannelText*>& GetTextWindows() const { return m_windows; }
    CCmdEdit* GetInputEdit() const { return m_pEdit; }
    QComboBox* ChannelSelector() const { return m_pChannelCombo; }
    QCheckBox* FreezeCheck() const { return m_pFreeze; }
    QPushButton* UrlButton() const { return m_pUrlButton; }
    QPushButton* CheckButton() const { return m_pCheckButton; }
    CChannelSpin* ChannelSpin() const { return m_pSpin; }
    QStackedWidget* TextStack() const { return m_pStack; }
    // "CHECK" with hits, "CHECKX" without: the bitmap set the button shows.
    const std::string& GetCheckBitmapSet() const { return m_strCheckBitmaps; }
    BOOL IsAcceptingFiles() const { return m_bAcceptFiles; }
    int IsSystemColors() const { return m_bSystemColors; }

    // What the text windows ask of their owner.
    QWidget* GetInputLine() override { return m_pEdit; }
    void ScrollCurrentText(int nRows) override;
    void ActivateFrameByOffset(int nCount) override;
    BOOL IsFreezeChecked() const override { return m_nFreeze != 0; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    void OnSize(int cx, int cy);
    void RebuildChannelSelector();
    void SetCurrentWindow(CChannel* pChannel);
    void CreateChannelWindow(CChannel* pChannel);
    void PassDccOptions(CChannelText* pWindow);
    void Refresh();
    CVeloraView* GetFrame() const;
    CSetting* GetFrameSetting() const;

    CVeloraDoc* m_pDoc = nullptr;
    QPushButton* m_pUrlButton;
    QCheckBox* m_pFreeze;
    QComboBox* m_pChannelCombo;
    CChannelSpin* m_pSpin;
    int m_nFreeze = 0;
    CChannelText* m_pCurrent = nullptr;
    CCmdEdit* m_pEdit;
    QStackedWidget* m_pStack;
    std::list<CChannelText*> m_windows;
    QPushButton* m_pCheckButton;
    std::string m_strCheckBitmaps = "CHECKX";
    int m_bButtonsLoaded = 0;
    int m_nHistoryCursor = -1;
    std::list<std::string> m_history;
    std::string m_strSavedLine;
    COLORREF m_crInputBack = 0xFFFFFF;
    COLORREF m_crInputText = 0;
    int m_bSystemColors = 1;
    const QFont* m_pFont = nullptr;
    BOOL m_bAcceptFiles = 0;
};

// The frame setting of the window's frame, null when it has none.
CSetting* GetFrameSetting(QWidget* pWindow);
