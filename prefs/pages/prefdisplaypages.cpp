/*
 * Edits the display colours and style flags of a CSetting on two pages, both of which build their
 * controls in the constructor. Tables of member pointers tie each message kind or check to its
 * field, so loading and saving are loops over rows. On the colour page all message kinds share one
 * check and one colour button: OnSelchangeKind puts the chosen kind's values into them, and edits
 * go back into m_kinds. The setting itself changes only in SaveTo.
 */
#include "prefs/pages/prefdisplaypages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>
#include <cstdint>

#include "platform/sjis.h"
#include "prefs/sheet/prefcontrols.h"
#include "settings/setting.h"
#include "ui/dialogs/colorbutton.h"

namespace {

// The kinds in the order of the list, with where a setting keeps each.
struct KindPlace
{
    // Serves both as the text in the list and as the key OnSelchangeKind searches for, so it has
    // to be unique.
    const char* name;
    COLORREF CSetting::*cr;
    int CSetting::*use;
};
// The size comes from kKinds. An extra row does not compile, but a missing one would leave null
// member pointers for LoadFrom and SaveTo to follow, so the constant and the table must change
// together.
const KindPlace kKindPlaces[CPrefDisplayColor::kKinds] = {
    {"JOIN", &CSetting::crJOINColor, &CSetting::bUseJOINColor},
    {"PART", &CSetting::crPARTColor, &CSetting::bUsePARTColor},
    {"QUIT", &CSetting::crQUITColor, &CSetting::bUseQUITColor},
    {"NICK", &CSetting::crNICKColor, &CSetting::bUseNICKColor},
    {"TOPIC", &CSetting::crTOPICColor, &CSetting::bUseTOPICColor},
    {"MODE", &CSetting::crMODEColor, &CSetting::bUseMODEColor},
    {"NAMES", &CSetting::crNAMESColor, &CSetting::bUseNAMESColor},
    {"KICK", &CSetting::crKICKColor, &CSetting::bUseKICKColor},
    {"INVITE", &CSetting::crINVITEColor, &CSetting::bUseINVITEColor},
    {"NOTIFY", &CSetting::crNOTIFYColor, &CSetting::bUseNOTIFYColor},
    {"PRIVMSG", &CSetting::crPRIVMSGColor, &CSetting::bUsePRIVMSGColor},
    {"NOTICE", &CSetting::crNOTICEColor, &CSetting::bUseNOTICEColor},
};

CColorButton* MakeColorButton(QWidget* parent, int nID)
{
    auto* b = new CColorButton(parent);
    b->setObjectName(QString::number(nID));
    // Push buttons in a QDialog are auto-default, so Enter could otherwise press a focused colour
    // button instead of the dialog's own default.
    b->setAutoDefault(false);
    b->setMinimumWidth(48);
    return b;
}

// Follows the direction of the other DDX helpers: saving reads the button, loading writes it. The
// colour is a plain field, so a repaint has to be asked for after setting it.
void DDX_Color(bool bSave, CColorButton* button, COLORREF& value)
{
    if (!button)
        return;
    if (bSave) {
        value = button->m_crColor;
    } else {
        button->m_crColor = value;
        button->update();
    }
}

// The style page's checks and the fields they store.
struct StyleCheck
{
    int id;
    const char* label;
    int CSetting::*field;
};
// The row number is also the index into m_values, and the row order is the order on screen. A
// field follows the sense of its label and not of its name: IsDisplayJoin is 1 when the box that
// says Join messages are not shown is ticked.
const StyleCheck kStyleChecks[CPrefDisplayStyle::kChecks] = {
    {CPrefDisplayStyle::IDC_INPUTBELOW, "入力ウィンドウをメインウィンドウの下に表示する(&B)", &CSetting::IsCurrentOnCommand},
    {CPrefDisplayStyle::IDC_HIDEINITIALMESSAGE, "「(ここに文章を...」を表示しないようにする(&I)", &CSetting::HideInitialMessage},
    {CPrefDisplayStyle::IDC_HIDEJOIN, "Join,Part,Quit,Nickメッセージを表示しない(&J)", &CSetting::IsDisplayJoin},
    {CPrefDisplayStyle::IDC_HIDECHANNELNAME, "現在のバッファにチャンネル名を表示しない(&C)", &CSetting::HideChannelName},
    {CPrefDisplayStyle::IDC_AUTOFREEZE, "画面停止を自動にする(&F)", &CSetting::AutoFreezeMode},
    {CPrefDisplayStyle::IDC_IGNOREATTRIBUTES, "文字属性を無視する(&G)", &CSetting::IgnoreTextAttributes},
    {CPrefDisplayStyle::IDC_TOPMOST, "常に最前面に表示する(&T)", &CSetting::TopMost},
    {CPrefDisplayStyle::IDC_SYSTEMMENU, "メニューをシステムメニューに収納する(&M)", &CSetting::UseSystemMenu},
    {CPrefDisplayStyle::IDC_PASTECONFIRM, "ペースト時に確認ダイアログを表示する(&P)", &CSetting::PasteConfirm},
};

} // namespace

// --- colours ---

CPrefDisplayColor::CPrefDisplayColor(QWidget* parent) : CPrefPage(180, Utf8ToSjis("色"), parent)
{
    // The names have to be in place before CreateControls, which fills the list from m_kinds.
    // Colours and flags stay 0 until LoadFrom.
    for (int i = 0; i < kKinds; ++i)
        m_kinds[i] = {kKindPlaces[i].name, 0, 0};
    CreateControls();
}

void CPrefDisplayColor::CreateControls()
{
    auto* top = new QVBoxLayout(this);
    // Lays out one row: an optional check in column 0, the label in column 1, the button in column
    // 2. The button is returned so that DDX_Color and ApplyEnabling can use it without a lookup.
    auto colorRow = [this](QGridLayout* grid, int row, QWidget* lead, int id, const char* label) {
        CColorButton* b = MakeColorButton(this, id);
        if (lead)
            grid->addWidget(lead, row, 0);
        grid->addWidget(MakePrefLabel(this, label, b), row, 1);
        grid->addWidget(b, row, 2);
        return b;
    };

    auto* whole = new QGroupBox(QString::fromUtf8("全体"), this);
    auto* g1 = new QGridLayout(whole);
    // Created with the page as parent, but adding it to the grid moves it under the group box. It
    // is then a grandchild of the page, and lookups by id have to reach that deep.
    QCheckBox* windows = MakePrefCheck(this, IDC_USEWINDOWSCOLOR, "Windows色設定を使用(&W)");
    g1->addWidget(windows, 0, 0, 1, 3);
    m_pText = colorRow(g1, 1, nullptr, IDC_TEXTCOLOR, "文字色(&F)");
    m_pBackground = colorRow(g1, 2, nullptr, IDC_BACKCOLOR, "背景色(&B)");
    top->addWidget(whole);

    auto* parts = new QGroupBox(QString::fromUtf8("各部"), this);
    auto* g2 = new QGridLayout(parts);
    QCheckBox* time = MakePrefCheck(this, IDC_USETIMESTAMP, "時刻を表示する(&T)");
    m_pTime = colorRow(g2, 0, time, IDC_TIMECOLOR, "色(&P)");
    QCheckBox* nick = MakePrefCheck(this, IDC_USENICKCOLOR, "Nick色を指定(&N)");
    m_pNick = colorRow(g2, 1, nick, IDC_NICKCOLOR, "色(&K)");
    top->addWidget(parts);

    auto* kinds = new QGroupBox(QString::fromUtf8("メッセージ種別"), this);
    auto* g3 = new QGridLayout(kinds);
    m_pKindList = new QComboBox(this);
    m_pKindList->setObjectName(QString::number(IDC_KINDS));
    for (const Kind& k : m_kinds)
        m_pKindList->addItem(QString::fromLatin1(k.name));
    g3->addWidget(MakePrefLabel(this, "メッセージ(&M)", m_pKindList), 0, 0);
    g3->addWidget(m_pKindList, 0, 1, 1, 2);
    QCheckBox* kindUse = MakePrefCheck(this, IDC_KINDUSE, "色を指定(&U)");
    m_pKindColor = colorRow(g3, 1, kindUse, IDC_KINDCOLOR, "色(&C)");
    QCheckBox* system = MakePrefCheck(this, IDC_USEDEFAULTCOLOR, "システムメッセージ色を指定(&S)");
    m_pDefault = colorRow(g3, 2, system, IDC_DEFAULTCOLOR, "色(&D)");
    top->addWidget(kinds);
    top->addStretch(1);

    // The activated signal is sent for a user's choice only, not for setCurrentIndex, which is why
    // OnSetActive and LoadFrom call OnSelchangeKind themselves.
    connect(m_pKindList, &QComboBox::activated, this, [this] { OnSelchangeKind(); });
    // This check has its own handler because its state must also be stored in the chosen kind; the
    // checks below only affect enabling.
    connect(kindUse, &QCheckBox::clicked, this, [this] { OnClickKindUse(); });
    for (QCheckBox* c : {windows, time, nick, system})
        connect(c, &QCheckBox::clicked, this, [this] { OnClickEnable(); });
}

BOOL CPrefDisplayColor::OnSetActive()
{
    // Taken before the base call, so that it tells the state the page had before this activation.
    const bool first = !IsInitialized();
    CPrefPage::OnSetActive();
    if (first) {
        // Starts on the first row, JOIN. The following call then loads that kind into the shared
        // controls.
        m_pKindList->setCurrentIndex(0);
        OnSelchangeKind();
        ApplyEnabling();
    }
    return TRUE;
}

// The kind's colour button is left out on purpose of the exchange: OnSelchangeKind fills it, and
// it writes picked colours directly into m_kinds. The shared check does take part, through
// m_bKindUse.
void CPrefDisplayColor::DoDataExchange(bool bSave)
{
    DDX_Check(bSave, FindControl<QCheckBox>(this, IDC_USEWINDOWSCOLOR), m_bUseWindowsColor);
    DDX_Check(bSave, FindControl<QCheckBox>(this, IDC_USETIMESTAMP), m_bUseTimestamp);
    DDX_Check(bSave, FindControl<QCheckBox>(this, IDC_USENICKCOLOR), m_bUseNickColor);
    DDX_Check(bSave, FindControl<QCheckBox>(this, IDC_USEDEFAULTCOLOR), m_bUseDefaultColor);
    DDX_Check(bSave, FindControl<QCheckBox>(this, IDC_KINDUSE), m_bKindUse);
    DDX_Color(bSave, m_pText, m_crText);
    DDX_Color(bSave, m_pBackground, m_crBackground);
    DDX_Color(bSave, m_pTime, m_crTime);
    DDX_Color(bSave, m_pNick, m_crNick);
    DDX_Color(bSave, m_pDefault, m_crDefault);
}

// Works from the flags in the members, so callers bring those up to date first. The null test on
// m_pText stands for all the controls, which are made together.
void CPrefDisplayColor::ApplyEnabling()
{
    if (!m_pText)
        return;
    m_pKindColor->setEnabled(m_bKindUse == 1);
    // The sense is reversed for these two: using the Windows colours switches the page's own text
    // and background colours off.
    m_pText->setEnabled(m_bUseWindowsColor != 1);
    m_pBackground->setEnabled(m_bUseWindowsColor != 1);
    m_pDefault->setEnabled(m_bUseDefaultColor == 1);
    m_pNick->setEnabled(m_bUseNickColor == 1);
    m_pTime->setEnabled(m_bUseTimestamp == 1);
}

void CPrefDisplayColor::OnSelchangeKind()
{
    // The UpdateData(FALSE) further down rewrites every exchanged control, so edits not yet read,
    // such as a newly picked text colour, would be lost without this.
    UpdateData(TRUE);
    m_nKind = -1;
    const std::string chosen = QStringToSjis(m_pKindList->currentText());
    // Matches by text and not by row: "TOPIC" gives 4. With nothing selected or no match m_nKind
    // stays -1 and the shared controls are left alone.
    for (int i = 0; i < kKinds; ++i)
        if (m_pKindList->currentIndex() >= 0 && SjisCompareNoCase(chosen, m_kinds[i].name) == 0)
            m_nKind = i;
    if (m_nKind < 0)
        return;
    // Set before the next two calls, since one enables the colour button by this flag and the
    // other shows it in the check.
    m_bKindUse = m_kinds[m_nKind].bUse;
    ApplyEnabling();
    UpdateData(FALSE);
    m_pKindColor->m_crColor = m_kinds[m_nKind].cr;
    // A picked colour goes straight into the kind's copy (same object, signed view).
    m_pKindColor->m_pValue = reinterpret_cast<std::int32_t*>(&m_kinds[m_nKind].cr);
    m_pKindColor->update();
}

void CPrefDisplayColor::OnClickKindUse()
{
    if (m_nKind < 0)
        return;
    UpdateData(TRUE);
    ApplyEnabling();
    // Stored at once, because the next change of kind overwrites m_bKindUse. Ticking the box while
    // PART is chosen sets m_kinds[1].bUse to 1.
    m_kinds[m_nKind].bUse = m_bKindUse;
}

void CPrefDisplayColor::OnClickEnable()
{
    UpdateData(TRUE);
    ApplyEnabling();
}

void CPrefDisplayColor::LoadFrom(const CSetting* p)
{
    if (!p)
        return;
    m_bUseWindowsColor = p->UseWindowsColor;
    m_crText = p->TextColor;
    m_crBackground = p->BackgroundColor;
    m_bUseTimestamp = p->UseTimestamp;
    m_crTime = p->crTime;
    m_bUseNickColor = p->UseNickColor;
    m_crNick = p->crNick;
    m_bUseDefaultColor = p->UseDefaultColor;
    m_crDefault = p->crDefault;
    for (int i = 0; i < kKinds; ++i) {
        m_kinds[i].cr = p->*kKindPlaces[i].cr;
        m_kinds[i].bUse = p->*kKindPlaces[i].use;
    }
    if (m_nKind >= 0)
        m_bKindUse = m_kinds[m_nKind].bUse;
    // Before the first activation only the members are filled, and OnSetActive brings up the
    // selected kind later.
    if (IsInitialized()) {
        // Must come before OnSelchangeKind, which begins by reading the controls back; in the
        // other order the old control contents would overwrite the values just loaded.
        UpdateData(FALSE);
        OnSelchangeKind();
        // Still needed after OnSelchangeKind, which returns before its own enabling step when no
        // kind is matched.
        ApplyEnabling();
    }
}

// The kinds are current in m_kinds at any time, but the five general colours and their flags are
// only as fresh as the last UpdateData(TRUE).
void CPrefDisplayColor::SaveTo(CSetting* p) const
{
    if (!p)
        return;
    p->UseWindowsColor = m_bUseWindowsColor;
    p->TextColor = m_crText;
    p->BackgroundColor = m_crBackground;
    p->UseTimestamp = m_bUseTimestamp;
    p->crTime = m_crTime;
    p->UseNickColor = m_bUseNickColor;
    p->crNick = m_crNick;
    p->UseDefaultColor = m_bUseDefaultColor;
    p->crDefault = m_crDefault;
    for (int i = 0; i < kKinds; ++i) {
        p->*kKindPlaces[i].cr = m_kinds[i].cr;
        p->*kKindPlaces[i].use = m_kinds[i].bUse;
    }
}

// --- style ---

CPrefDisplayStyle::CPrefDisplayStyle(QWidget* parent) : CPrefPage(181, Utf8ToSjis("スタイル"), parent)
{
    CreateControls();
}

void CPrefDisplayStyle::CreateControls()
{
    auto* top = new QVBoxLayout(this);
    for (const StyleCheck& c : kStyleChecks)
        top->addWidget(MakePrefCheck(this, c.id, c.label));
    top->addStretch(1);
}

void CPrefDisplayStyle::DoDataExchange(bool bSave)
{
    // One index runs through both the table and m_values; LoadFrom and SaveTo depend on the same
    // pairing.
    for (int i = 0; i < kChecks; ++i)
        DDX_Check(bSave, FindControl<QCheckBox>(this, kStyleChecks[i].id), m_values[i]);
}

void CPrefDisplayStyle::LoadFrom(const CSetting* p)
{
    if (!p)
        return;
    for (int i = 0; i < kChecks; ++i)
        m_values[i] = p->*kStyleChecks[i].field;
    UpdateData(FALSE);
}

void CPrefDisplayStyle::SaveTo(CSetting* p) const
{
    if (!p)
        return;
    for (int i = 0; i < kChecks; ++i)
        p->*kStyleChecks[i].field = m_values[i];
}
