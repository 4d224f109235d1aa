// COtherView: the sub window under the input view. It shows the lines of the windows that are
// not current (and the current one's while it is frozen), and offers a dropped file for DCC.
#pragma once

#include <QWidget>

#include "document/viewhint.h"
#include "ui/views/othertext.h"

class CSetting;
class CVeloraDoc;

class COtherView : public QWidget, public CDocView
{
    Q_OBJECT
public:
    explicit COtherView(QWidget* parent = nullptr);
    ~COtherView() override;

    // Registers with the document as a view (null: leaves it).
    void SetDocument(CVeloraDoc* pDoc);
    CVeloraDoc* GetDocument() const { return m_pDoc; }
    void OnUpdate(const CViewHint& hint) override;

    // The sub window's scroll keys: the current channel window moves one row.
    void ScrollTextUp();
    void ScrollTextDown();

    COtherText& GetText() { return m_text; }
    BOOL IsAcceptingFiles() const { return m_bAcceptFiles; }
    // A file (local path) dropped on the window: offered for sending while connected.
    void DropFile(const QString& localPath);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    CTextWindowHost* FindInputView();
    void ApplyLimits(const CSetting* pSetting);

    CVeloraDoc* m_pDoc = nullptr;
    COtherText m_text;
    BOOL m_bAcceptFiles = 0;
};
