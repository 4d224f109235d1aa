// The modeless find dialog of the text windows, in find-only form: the text, whole word, match
// case and the direction; each "find next" and the closing are told to its owner.
#pragma once

#include <QDialog>
#include <string>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CFindReplaceDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CFindReplaceDialog(QWidget* parent = nullptr);
    ~CFindReplaceDialog() override;

    // Shows the dialog, modeless, with the search text (Shift-JIS) and the options.
    void Create(const std::string& findWhat, int bWholeWord, int bMatchCase, int bDown);

    std::string GetFindString() const;
    int MatchWholeWord() const;
    int MatchCase() const;
    int SearchDown() const;
    bool IsTerminating() const { return m_bTerminating; }

    QLineEdit* FindEdit() const { return m_pEdit; }
    QCheckBox* WholeWordBox() const { return m_pWholeWord; }
    QCheckBox* MatchCaseBox() const { return m_pMatchCase; }
    QRadioButton* UpButton() const { return m_pUp; }
    QRadioButton* DownButton() const { return m_pDown; }
    QPushButton* FindNextButton() const { return m_pFindNext; }

signals:
    // "Find next", or the dialog closing (IsTerminating()).
    void findMessage();

protected:
    void done(int r) override;

private:
    QLineEdit* m_pEdit;
    QCheckBox* m_pWholeWord;
    QCheckBox* m_pMatchCase;
    QRadioButton* m_pUp;
    QRadioButton* m_pDown;
    QPushButton* m_pFindNext;
    bool m_bTerminating = false;
};
