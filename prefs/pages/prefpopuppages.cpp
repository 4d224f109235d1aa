/*
 * These pages edit the popup menu texts and double-click script lines of a setting. The base class
 * builds the controls in its constructor and moves text between them and its string members in
 * DoDataExchange. Each derived page only binds those members to its own fields of the setting.
 * SaveTo reads the members, not the edits, so an exchange with bSave true has to come before it.
 */
#include "prefs/pages/prefpopuppages.h"

#include <QEvent>
#include <algorithm>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

#include "platform/sjis.h"
#include "prefs/sheet/prefcontrols.h"
#include "settings/setting.h"
#include "settings/strutil.h"

CPrefPopupPage::CPrefPopupPage(UINT nIDTemplate, const char* caption, const char* doubleClickLabel, QWidget* parent)
    : CPrefPage(nIDTemplate, Utf8ToSjis(caption), parent), m_pszDoubleClickLabel(doubleClickLabel)
{
    CreateControls();
}

void CPrefPopupPage::CreateControls()
{
    auto* top = new QVBoxLayout(this);
    // Without a label the page has no second edit, and m_pDoubleClick stays null.
    if (m_pszDoubleClickLabel) {
        m_pDoubleClick = MakePrefEdit(this, IDC_DOUBLECLICK);
        top->addWidget(MakePrefLabel(this, m_pszDoubleClickLabel, m_pDoubleClick));
        top->addWidget(m_pDoubleClick);
    }
    m_pText = new QPlainTextEdit(this);
    m_pText->setObjectName(QString::number(IDC_TEXT));
    // Tab leaves the edit instead of typing a tab into the menu text.
    m_pText->setTabChangesFocus(true);
    m_pText->setLineWrapMode(QPlainTextEdit::NoWrap);
    if (m_pszDoubleClickLabel)
        top->addWidget(MakePrefLabel(this, "右クリック時にポップアップするメニュー設定(&M)", m_pText));
    top->addWidget(m_pText, 1);
    m_pText->installEventFilter(this);
}

// The focus events are only observed here; they still go on to the base and the edit.
bool CPrefPopupPage::eventFilter(QObject* obj, QEvent* e)
{
    if (obj == m_pText) {
        if (e->type() == QEvent::FocusOut)
            OnKillfocusText();
        else if (e->type() == QEvent::FocusIn)
            OnSetfocusText();
    }
    return CPrefPage::eventFilter(obj, e);
}

// Anchor and position keep the direction of the selection: one dragged back from 9 to 4 is stored
// as 9 and 4.
void CPrefPopupPage::OnKillfocusText()
{
    const QTextCursor c = m_pText->textCursor();
    m_nSelStart = c.anchor();
    m_nSelEnd = c.position();
}

void CPrefPopupPage::OnSetfocusText()
{
    // characterCount includes the closing paragraph mark: "abc" counts 4, so the last caret
    // position is 3, and an empty text gives 0. Clamping covers a text that became shorter
    // meanwhile.
    const int last = m_pText->document()->characterCount() - 1;
    QTextCursor c(m_pText->document());
    c.setPosition(std::clamp(m_nSelStart, 0, last));
    c.setPosition(std::clamp(m_nSelEnd, 0, last), QTextCursor::KeepAnchor);
    m_pText->setTextCursor(c);
    m_pText->ensureCursorVisible();
}

void CPrefPopupPage::DoDataExchange(bool bSave)
{
    DDX_Text(bSave, m_pText, m_strText);
    DDX_Text(bSave, m_pDoubleClick, m_strDoubleClick);
}

CPrefPopup::CPrefPopup(QWidget* parent) : CPrefPopupPage(195, "メインウィンドウ", nullptr, parent) {}

CPrefPopupsUser::CPrefPopupsUser(QWidget* parent)
    : CPrefPopupPage(196, "ユーザウィンドウ", "ダブルクリック時に実行するスクリプト(&D)", parent)
{
}

CPrefPopupsChannel::CPrefPopupsChannel(QWidget* parent)
    : CPrefPopupPage(236, "チャンネルウィンドウ", "ダブルクリック時に実行するスクリプト(D)", parent)
{
}

void CPrefPopup::LoadFrom(const CSetting* p)
{
    if (!p)
        return;
    m_strText = p->pm;
    UpdateData(FALSE);
}

void CPrefPopup::SaveTo(CSetting* p) const
{
    if (!p)
        return;
    // The lines go through a local list, so m_strText keeps its blank lines.
    CStringList lines;
    SplitString(m_strText, lines, "\r\n");
    JoinStringList(lines, p->pm, "\r\n");
}

void CPrefPopupsUser::LoadFrom(const CSetting* p)
{
    if (!p)
        return;
    m_strText = p->pmu;
    m_strDoubleClick = p->pmuodc;
    UpdateData(FALSE);
}

void CPrefPopupsUser::SaveTo(CSetting* p) const
{
    if (!p)
        return;
    // Stored as it stands, blank lines included, unlike the main window text.
    p->pmu = m_strText;
    p->pmuodc = m_strDoubleClick;
}

void CPrefPopupsChannel::LoadFrom(const CSetting* p)
{
    if (!p)
        return;
    m_strText = p->pmc;
    m_strDoubleClick = p->pmcodc;
    UpdateData(FALSE);
}

void CPrefPopupsChannel::SaveTo(CSetting* p) const
{
    if (!p)
        return;
    p->pmc = m_strText;
    p->pmcodc = m_strDoubleClick;
}
