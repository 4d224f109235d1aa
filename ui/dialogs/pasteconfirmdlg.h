// The question before a pasted text of several lines is sent, with two ways to reshape it.
#pragma once

#include <QDialog>
#include <QPlainTextEdit>
#include <string>

class QLineEdit;
class QPushButton;

// Leading blanks and tabs off every line; lines left empty go.
std::string RemoveLeadingBlanks(const std::string& text);
// The mark before every non-empty line, the lines joined with CR LF.
std::string AddQuoteMarks(const std::string& text, const std::string& quote);

class CPasteConfirmDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CPasteConfirmDlg(QWidget* parent = nullptr);
    ~CPasteConfirmDlg() override;

    // Takes the clipboard's text; no text, a text of one line or m_bConfirm 0 ends at once with IDOK.
    // IDOK with m_strText the text to send, IDCANCEL otherwise.
    int DoModal();

    int m_bConfirm = 0;
    QPlainTextEdit m_edit;
    std::string m_strText; // Shift-JIS, lines ending in CR LF
    std::string m_strQuote = ">";

    QLineEdit* QuoteEdit() const { return m_pQuote; }
    QPushButton* QuoteButton() const { return m_pQuoteButton; }
    QPushButton* TrimButton() const { return m_pTrimButton; }
    QPushButton* OkButton() const { return m_pOk; }
    QPushButton* CancelButton() const { return m_pCancel; }

private:
    // The controls' values into the fields.
    void ReadControls();
    // The whole edit text replaced, as one step that can be undone.
    void ReplaceText(const std::string& text);
    void OnTrimBlanks();
    void OnAddQuotes();
    QLineEdit* m_pQuote;
    QPushButton* m_pQuoteButton;
    QPushButton* m_pTrimButton;
    QPushButton* m_pOk;
    QPushButton* m_pCancel;
};
