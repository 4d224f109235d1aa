// The input line of a connection's input view: the hint text until the user types, the history
// on the arrow keys, and the paging keys and the wheel handed to the current text window.
#pragma once

#include <QLineEdit>

class CCmdView;
class CVeloraDoc;

class CCmdEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit CCmdEdit(CCmdView* pView, QWidget* parent = nullptr);
    ~CCmdEdit() override;

    // Shows the hint text, selected, until the first key.
    void ShowPlaceholder();
    // 1 when the hint text was showing (it is gone now), else 0.
    int ClearPlaceholder();
    // The whole line selected, shown from its start.
    void SelectAllFromStart();
    bool IsPlaceholderShown() const { return m_bPlaceholder != 0; }

    CVeloraDoc* m_pDoc = nullptr;
    int m_bPlaceholder = 1;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    void PasteThroughFrame();
    CCmdView* m_pView;
};
