/*
 * Moves a page's values between its members and its controls, and holds the conversions for that.
 * The first activation runs OnInitDialog and then fills the controls; leaving the page reads them
 * back through UpdateData. Both directions go through DoDataExchange, which derived pages
 * override, usually with the DDX functions. Texts are Shift-JIS in the members and Unicode in the
 * controls.
 */
#include "prefs/sheet/prefpage.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <climits>
#include <cstdio>

#include "platform/sjis.h"
#include "prefs/sheet/propertysheet.h"

CPrefPage::CPrefPage(UINT nIDTemplate, const std::string& caption, QWidget* parent)
    : QWidget(parent), m_nIDTemplate(nIDTemplate), m_strCaption(caption)
{
    setObjectName(QString::number(nIDTemplate));
}

CPrefPage::~CPrefPage()
{
    // Pages are often members of their sheet and go before it.
    if (m_pSheet)
        m_pSheet->RemovePage(this);
}

void CPrefPage::LoadFrom(const CSetting*)
{
}

void CPrefPage::SaveTo(CSetting*) const
{
}

BOOL CPrefPage::UpdateData(BOOL bSaveAndValidate)
{
    // A change signal of a control being filled would read the half-filled page back (the user
    // page lost its mail address to its name's signal).
    if (!m_bInitialized || m_bExchanging)
        return TRUE;
    // Signals sent during the exchange may call UpdateData again; the flag turns those calls into
    // no-ops.
    m_bExchanging = true;
    DoDataExchange(bSaveAndValidate != FALSE);
    m_bExchanging = false;
    return TRUE;
}

void CPrefPage::EnsureInitialized()
{
    if (m_bInitialized)
        return;
    // m_bInitialized is still false here, so an UpdateData caused by building the controls does
    // nothing and cannot overwrite loaded members with empty controls.
    OnInitDialog();
    m_bInitialized = true;
    m_bExchanging = true;
    DoDataExchange(false);
    m_bExchanging = false;
}

BOOL CPrefPage::OnSetActive()
{
    EnsureInitialized();
    return TRUE;
}

BOOL CPrefPage::OnKillActive()
{
    // UpdateData returns TRUE on every path, so a page that wants to refuse being left must
    // override this.
    return UpdateData(TRUE);
}

int CPrefPage::MessageBox(UINT nID, std::initializer_list<std::string_view> args, UINT type)
{
    return PrefMessageBox(m_pMessages, this, nID, args, type);
}

void DDX_Text(bool bSave, QLineEdit* edit, std::string& value)
{
    if (!edit)
        return;
    if (bSave)
        value = QStringToSjis(edit->text());
    else
        edit->setText(SjisToQString(value));
}

void DDX_Text(bool bSave, QPlainTextEdit* edit, std::string& value)
{
    if (!edit)
        return;
    if (bSave) {
        QString text = edit->toPlainText();
        // Existing CR LF pairs are reduced first; otherwise the next step would turn them into CR
        // CR LF.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(QChar('\n'), QStringLiteral("\r\n"));
        value = QStringToSjis(text);
    } else {
        QString text = SjisToQString(value);
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        edit->setPlainText(text);
    }
}

void DDX_Text(bool bSave, QComboBox* combo, std::string& value)
{
    if (!combo)
        return;
    if (bSave)
        value = QStringToSjis(combo->currentText());
    else if (combo->isEditable())
        combo->setEditText(SjisToQString(value));
    else
        combo->setCurrentIndex(combo->findText(SjisToQString(value)));
}

void DDX_Check(bool bSave, QAbstractButton* check, int& value)
{
    if (!check)
        return;
    // Only 1 shows as checked; any other value shows unchecked.
    if (bSave)
        value = check->isChecked() ? 1 : 0;
    else
        check->setChecked(value == 1);
}

void DDX_Radio(bool bSave, std::initializer_list<QAbstractButton*> buttons, int& value)
{
    if (bSave) {
        // Stays -1 when no button is checked. Null buttons still count, so the index matches the
        // place in the list.
        value = -1;
        int i = 0;
        for (QAbstractButton* b : buttons) {
            if (b && b->isChecked()) {
                value = i;
                break;
            }
            ++i;
        }
        return;
    }
    // Auto-exclusive buttons refuse to uncheck the last one; "none" must show too.
    int i = 0;
    for (QAbstractButton* b : buttons) {
        if (b) {
            // Each button gets its own setting back, as it need not have been auto-exclusive.
            const bool exclusive = b->autoExclusive();
            b->setAutoExclusive(false);
            b->setChecked(i == value);
            b->setAutoExclusive(exclusive);
        }
        ++i;
    }
}

std::string TrimBlanks(const std::string& text)
{
    const char* blanks = " \t\r\n\v\f";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    // A non-blank exists from here on. "  a b " has first 2 and last 4, so three characters, "a
    // b", are kept.
    const std::size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

int ParseDecimal(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Checked after each digit, so the long long cannot overflow however long the text is.
        // "99999999999" gives INT_MAX, and "-2147483648" leaves here with INT_MIN, its exact
        // value. Reading stops at the first non-digit: " -12x" gives -12.
        if (value > INT_MAX)
            return negative ? INT_MIN : INT_MAX;
    }
    return static_cast<int>(negative ? -value : value);
}

std::string FormatDecimal(int value)
{
    // The longest int, "-2147483648", needs 12 bytes with its end mark.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", value);
    return buf;
}
