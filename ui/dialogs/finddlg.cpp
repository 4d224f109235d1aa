/*
 * Collects search options and reports to its owner through one signal, findMessage, without
 * searching itself. Create fills the controls and shows the window; the getters then read the live
 * controls. The same signal marks the closing, with IsTerminating() true, so a handler has to tell
 * the two apart. The dialog deletes itself after closing, so it must be made with new and not be
 * used afterwards.
 */
#include "ui/dialogs/finddlg.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/sjis.h"

CFindReplaceDialog::CFindReplaceDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("検索"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    auto* label = new QLabel(QStringLiteral("検索する文字列(&N):"), this);
    m_pEdit = new QLineEdit(this);
    label->setBuddy(m_pEdit);
    m_pWholeWord = new QCheckBox(QStringLiteral("単語単位で探す(&W)"), this);
    m_pMatchCase = new QCheckBox(QStringLiteral("大文字と小文字を区別する(&C)"), this);
    auto* direction = new QGroupBox(QStringLiteral("検索する方向"), this);
    // Both radio buttons have the group box as parent, which makes Qt keep them exclusive. Neither
    // is checked until Create chooses one.
    m_pUp = new QRadioButton(QStringLiteral("上へ(&U)"), direction);
    m_pDown = new QRadioButton(QStringLiteral("下へ(&D)"), direction);
    auto* dirLayout = new QHBoxLayout(direction);
    dirLayout->addWidget(m_pUp);
    dirLayout->addWidget(m_pDown);
    m_pFindNext = new QPushButton(QStringLiteral("次を検索(&F)"), this);
    auto* cancel = new QPushButton(QStringLiteral("キャンセル"), this);
    m_pFindNext->setDefault(true);

    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(m_pEdit, 1);
    auto* options = new QHBoxLayout;
    auto* checks = new QVBoxLayout;
    checks->addWidget(m_pWholeWord);
    checks->addWidget(m_pMatchCase);
    options->addLayout(checks);
    options->addWidget(direction);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_pFindNext);
    buttons->addWidget(cancel);
    buttons->addStretch();
    auto* left = new QVBoxLayout;
    left->addLayout(row);
    left->addLayout(options);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);

    // Nothing to find in an empty text.
    connect(m_pEdit, &QLineEdit::textChanged, this, [this](const QString& t) { m_pFindNext->setEnabled(!t.isEmpty()); });
    // The text is tested again here, so an empty search is not sent even if the button was left
    // enabled.
    connect(m_pFindNext, &QPushButton::clicked, this, [this] {
        if (!m_pEdit->text().isEmpty())
            emit findMessage();
    });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
}

CFindReplaceDialog::~CFindReplaceDialog() = default;

void CFindReplaceDialog::Create(const std::string& findWhat, int bWholeWord, int bMatchCase, int bDown)
{
    m_pEdit->setText(SjisToQString(findWhat));
    m_pEdit->selectAll();
    // Set by hand because textChanged stays silent when the text does not change: an empty
    // findWhat in a new dialog would leave the button enabled.
    m_pFindNext->setEnabled(!m_pEdit->text().isEmpty());
    m_pWholeWord->setChecked(bWholeWord != 0);
    m_pMatchCase->setChecked(bMatchCase != 0);
    (bDown ? m_pDown : m_pUp)->setChecked(true);
    show();
    raise();
    activateWindow();
    m_pEdit->setFocus(Qt::OtherFocusReason);
}

std::string CFindReplaceDialog::GetFindString() const
{
    return QStringToSjis(m_pEdit->text());
}

int CFindReplaceDialog::MatchWholeWord() const
{
    return m_pWholeWord->isChecked() ? 1 : 0;
}

int CFindReplaceDialog::MatchCase() const
{
    return m_pMatchCase->isChecked() ? 1 : 0;
}

int CFindReplaceDialog::SearchDown() const
{
    return m_pDown->isChecked() ? 1 : 0;
}

void CFindReplaceDialog::done(int r)
{
    // The owner hears of the closing once, then forgets the dialog.
    if (!m_bTerminating) {
        // Set before the signal, so the handler sees IsTerminating() true and a close made from
        // within it sends no second signal. The base call comes last, while the handler can still
        // read the controls.
        m_bTerminating = true;
        emit findMessage();
    }
    QDialog::done(r);
}
