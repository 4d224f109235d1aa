// A one-line edit that takes a dropped file's path and can keep the input method closed while
// it has the focus.
#pragma once

#include <QLineEdit>

class CDropEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit CDropEdit(QWidget* parent = nullptr);
    ~CDropEdit() override;

    // Close the input method while the control has the focus.
    int m_bImeOff = 1;
    // The open state found when the focus came.
    int m_nImeOpen = 0;

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    bool m_bImeHeld = false;
};

// The local path of the first file in a drop, empty when the drop holds none.
QString FirstDroppedFile(const class QMimeData* pData);
