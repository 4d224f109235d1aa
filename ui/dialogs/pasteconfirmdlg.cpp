/*
 * Takes the clipboard's text and, when it has several lines and confirmation is on, lets the user
 * check and reshape it before it is used. The text exists in two forms: Shift-JIS with CR LF in
 * m_strText, and Unicode with LF in the edit control; ToEditText and FromEditText convert between
 * them. Both reshaping buttons read the control, run a plain string function and write the result
 * back. DoModal fills m_strText before it decides whether to ask, so the text is there on the
 * silent path too.
 */
#include "ui/dialogs/pasteconfirmdlg.h"

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

#include "platform/sjis.h"
#include "platform/wintypes.h"
#include "settings/strutil.h"
#include "ui/dialogs/dialogutil.h"

namespace {

// Lines inside end in CR LF, as the clipboard text was on the system the format comes from;
// the edit control holds LF only.
std::string ToCrLf(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            // CR LF, a lone CR and a lone LF each become one CR LF, so "a\rb\r\nc" keeps two
            // breaks. Going byte by byte is sound for Shift-JIS, whose second bytes are never CR
            // or LF.
            out += "\r\n";
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

QString ToEditText(const std::string& crlf)
{
    QString text = SjisToQString(crlf);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

std::string FromEditText(const QString& text)
{
    return ToCrLf(QStringToSjis(text));
}

} // namespace

// Expects CR LF line ends, since a line is dropped by comparing what remains with "\r\n". For "
// a\r\n \t\r\nb" the pieces are "a\r\n", "\r\n" and "b", and the result is "a\r\nb". Lines that
// were empty from the start go as well.
std::string RemoveLeadingBlanks(const std::string& text)
{
    std::string out;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t lf = text.find('\n', start);
        const std::size_t end = lf == std::string::npos ? text.size() : lf + 1;
        std::size_t first = start;
        while (first < end && (text[first] == ' ' || text[first] == '\t'))
            ++first;
        const std::string_view piece(text.data() + first, end - first);
        if (piece != "\r\n")
            out.append(piece);
        start = end;
    }
    return out;
}

std::string AddQuoteMarks(const std::string& text, const std::string& quote)
{
    CStringList lines;
    SplitString(text, lines, "\r\n");
    for (std::string& line : lines)
        line.insert(0, quote);
    std::string out;
    JoinStringList(lines, out, "\r\n");
    return out;
}

CPasteConfirmDlg::CPasteConfirmDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("ペースト"));
    auto* prompt = new QLabel(QStringLiteral("ペーストしてもよいですか?(&P)"), this);
    prompt->setBuddy(&m_edit);
    m_edit.setLineWrapMode(QPlainTextEdit::NoWrap);
    m_pQuoteButton = new QPushButton(QStringLiteral("引用記号を追加(&Q)"), this);
    auto* quoteLabel = new QLabel(QStringLiteral("引用記号(&M):"), this);
    m_pQuote = new QLineEdit(this);
    quoteLabel->setBuddy(m_pQuote);
    m_pTrimButton = new QPushButton(QStringLiteral("行頭の空白削除(&T)"), this);
    m_pOk = new QPushButton(QStringLiteral("OK"), this);
    m_pCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    m_pOk->setDefault(true);

    auto* tools = new QHBoxLayout;
    tools->addWidget(m_pQuoteButton);
    tools->addWidget(quoteLabel);
    tools->addWidget(m_pQuote);
    tools->addWidget(m_pTrimButton);
    tools->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_pOk);
    buttons->addWidget(m_pCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    // The layout makes m_edit a child of the dialog although it is a member. As a member it is
    // destroyed before the QWidget base deletes its children, so it is not deleted twice.
    layout->addWidget(&m_edit, 1);
    layout->addLayout(tools);
    layout->addLayout(buttons);
    resize(480, 300);

    connect(m_pTrimButton, &QPushButton::clicked, this, [this] { OnTrimBlanks(); });
    connect(m_pQuoteButton, &QPushButton::clicked, this, [this] { OnAddQuotes(); });
    connect(m_pOk, &QPushButton::clicked, this, [this] {
        ReadControls();
        done(IDOK);
    });
    connect(m_pCancel, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
}

CPasteConfirmDlg::~CPasteConfirmDlg() = default;

void CPasteConfirmDlg::ReadControls()
{
    m_strText = FromEditText(m_edit.toPlainText());
    m_strQuote = QStringToSjis(m_pQuote->text());
}

void CPasteConfirmDlg::ReplaceText(const std::string& text)
{
    // Inserting over a full selection keeps the undo history, which setPlainText would clear.
    QTextCursor cursor(m_edit.document());
    cursor.select(QTextCursor::Document);
    cursor.insertText(ToEditText(text));
    m_edit.setFocus(Qt::OtherFocusReason);
}

void CPasteConfirmDlg::OnTrimBlanks()
{
    // Reading first brings in what the user has typed since the text was last stored.
    ReadControls();
    ReplaceText(RemoveLeadingBlanks(m_strText));
}

void CPasteConfirmDlg::OnAddQuotes()
{
    ReadControls();
    ReplaceText(AddQuoteMarks(m_strText, m_strQuote));
}

int CPasteConfirmDlg::DoModal()
{
    m_pQuote->setText(SjisToQString(m_strQuote));
    const QClipboard* clipboard = QGuiApplication::clipboard();
    // No text on the clipboard is an empty edit, fewer than two lines: nothing to ask about.
    const QString text = clipboard ? clipboard->text() : QString();
    m_strText = ToCrLf(QStringToSjis(text));
    m_edit.setPlainText(ToEditText(m_strText));
    // A closing line break counts as a second line: "abc" passes without a question, "abc\r\n" is
    // asked about.
    if (m_edit.document()->blockCount() < 2 || !m_bConfirm)
        return IDOK;
    QTextCursor start(m_edit.document());
    m_edit.setTextCursor(start);
    m_edit.ensureCursorVisible();
    m_edit.setFocus(Qt::OtherFocusReason);
    // Escape ends a QDialog with Qt's own code, so anything but IDOK is turned into IDCANCEL.
    return RunModalDialog(*this) == IDOK ? IDOK : IDCANCEL;
}
