/*
 * Shows the topic and modes of one IRC channel for editing and turns the edited values into TOPIC
 * and MODE requests. RunChannelProperties drives this: it hands the channel's state to SetChannel,
 * runs DoModal and, on IDOK, looks the channel up again and sends the differences. The values live
 * both in the controls and in the dialog's fields, with ToControls and UpdateData carrying them
 * across. SetChannel has to come before DoModal, because OnInitDialog decides from the stored
 * name, modes and operator flag what may be edited.
 */
#include "ui/dialogs/modetopicdlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "document/channel.h"
#include "document/veloradoc.h"
#include "irc/ircsession.h"
#include "platform/nestedloop.h"
#include "res/stringids.h"
#include "res/stringtable.h"
#include "res/textformat.h"
#include "settings/setting.h"
#include "settings/strutil.h"
#include "ui/dialogs/dialogutil.h"

namespace {

// The search is case-sensitive, and an empty mode string has no letters.
bool HasLetter(const std::string& modes, char c)
{
    return modes.find(c) != std::string::npos;
}

} // namespace

CModeTopicDlg::CModeTopicDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QString::fromUtf8("モード&トピック"));
    setModal(true);
    auto* box = new QVBoxLayout(this);
    m_editTopic = MakeControl<QLineEdit>(this, IDC_MODE_TOPIC);
    box->addWidget(m_editTopic);
    m_checkP = MakeControl<QCheckBox>(this, IDC_MODE_P, "+&p(プライベート)");
    m_checkS = MakeControl<QCheckBox>(this, IDC_MODE_S, "+&s(秘密)");
    m_checkI = MakeControl<QCheckBox>(this, IDC_MODE_I, "+&i(招待された人だけ入れる)");
    m_checkT = MakeControl<QCheckBox>(this, IDC_MODE_T, "+&t(チャンネルオペレータのみトピック変更可)");
    m_checkN = MakeControl<QCheckBox>(this, IDC_MODE_N, "+&n(チャンネル外からの発言禁止)");
    m_checkM = MakeControl<QCheckBox>(this, IDC_MODE_M, "+&m(発言権のある人だけ発言可能)");
    m_checkL = MakeControl<QCheckBox>(this, IDC_MODE_L, "+&l(人数制限をつける)");
    m_editLimit = MakeControl<QLineEdit>(this, IDC_MODE_LIMIT);
    m_checkK = MakeControl<QCheckBox>(this, IDC_MODE_K, "+&k(チャンネルキー)");
    m_editKey = MakeControl<QLineEdit>(this, IDC_MODE_KEY);
    m_checkA = MakeControl<QCheckBox>(this, IDC_MODE_A, "+&a(匿名チャンネル)");
    auto* grid = new QGridLayout;
    int row = 0;
    for (QCheckBox* c : {m_checkP, m_checkS, m_checkI, m_checkT, m_checkN, m_checkM})
        grid->addWidget(c, row++, 0, 1, 2);
    grid->addWidget(m_checkL, row, 0);
    grid->addWidget(m_editLimit, row++, 1);
    grid->addWidget(m_checkK, row, 0);
    grid->addWidget(m_editKey, row++, 1);
    grid->addWidget(m_checkA, row, 0, 1, 2);
    box->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    m_btnOK = MakeControl<QPushButton>(this, IDOK, "変更");
    m_btnClose = MakeControl<QPushButton>(this, IDCANCEL, "閉じる");
    buttons->addWidget(m_btnOK);
    buttons->addWidget(m_btnClose);
    box->addLayout(buttons);
    m_btnOK->setDefault(true);
    // The fields have to be filled before done() ends the dialog: RunChannelProperties reads them,
    // not the controls, once DoModal returns. Cancelling skips UpdateData, so the fields then keep
    // what SetChannel stored.
    connect(m_btnOK, &QPushButton::clicked, this, [this] {
        UpdateData();
        done(IDOK);
    });
    connect(m_btnClose, &QPushButton::clicked, this, &CModeTopicDlg::reject);
}

CModeTopicDlg::~CModeTopicDlg() = default;

// The flags of the plain modes come from the letters in modes, those of l and k from whether limit
// and key hold text: modes "nt" with limit "30" and no key sets m_bN, m_bT and m_bL and leaves
// m_bK clear. pSetting may be null; it is kept as a bare pointer and has to live until
// OnInitDialog has used it.
void CModeTopicDlg::SetChannel(const std::string& channel, int bOperator, const std::string& topic,
                               const std::string& modes, const std::string& key, const std::string& limit,
                               CSetting* pSetting)
{
    m_strChannel = channel;
    m_bOperator = bOperator;
    m_strTopic = topic;
    m_strModes = modes;
    m_strKey = key;
    m_strLimit = limit;
    m_pSetting = pSetting;
    m_bI = HasLetter(modes, 'i');
    m_bM = HasLetter(modes, 'm');
    m_bN = HasLetter(modes, 'n');
    m_bP = HasLetter(modes, 'p');
    m_bS = HasLetter(modes, 's');
    m_bT = HasLetter(modes, 't');
    m_bA = HasLetter(modes, 'a');
    m_bL = !limit.empty();
    m_bK = !key.empty();
    ToControls();
}

void CModeTopicDlg::ToControls()
{
    m_editTopic->setText(DlgQ(m_strTopic));
    m_editKey->setText(DlgQ(m_strKey));
    m_editLimit->setText(DlgQ(m_strLimit));
    const std::pair<QCheckBox*, int> checks[] = {{m_checkI, m_bI}, {m_checkK, m_bK}, {m_checkL, m_bL},
                                                 {m_checkM, m_bM}, {m_checkN, m_bN}, {m_checkP, m_bP},
                                                 {m_checkS, m_bS}, {m_checkT, m_bT}, {m_checkA, m_bA}};
    for (const auto& [box, on] : checks)
        box->setChecked(on != 0);
}

void CModeTopicDlg::UpdateData()
{
    m_strTopic = DlgS(m_editTopic->text());
    m_strKey = DlgS(m_editKey->text());
    m_strLimit = DlgS(m_editLimit->text());
    m_bI = m_checkI->isChecked();
    m_bK = m_checkK->isChecked();
    m_bL = m_checkL->isChecked();
    m_bM = m_checkM->isChecked();
    m_bN = m_checkN->isChecked();
    m_bP = m_checkP->isChecked();
    m_bS = m_checkS->isChecked();
    m_bT = m_checkT->isChecked();
    m_bA = m_checkA->isChecked();
}

// An operator may edit everything, others the topic alone, and with mode t set not even that.
// Controls are disabled here but not enabled again, so one dialog object suits one channel state.
void CModeTopicDlg::OnInitDialog()
{
    std::string status = LoadString(IDS_MODE_ALL);
    const bool local = IsLocalChannelName(m_strChannel);
    // Matches BuildModeChange, which leaves the letter a out for names that are not local.
    m_checkA->setVisible(local);
    if (!m_bOperator) {
        for (QWidget* w : std::initializer_list<QWidget*>{m_checkP, m_checkS, m_checkI, m_checkT, m_checkN, m_checkM,
                                                          m_checkL, m_checkK, m_checkA, m_editLimit, m_editKey})
            w->setEnabled(false);
        status = LoadString(IDS_MODE_TOPIC_ONLY);
        if (HasLetter(m_strModes, 't')) {
            m_btnOK->setEnabled(false);
            m_editTopic->setEnabled(false);
            status = LoadString(IDS_MODE_NONE);
        }
    }
    // The conversion works on a copy, because BuildModeChange still tests m_strChannel itself.
    std::string name = m_strChannel;
    if (m_pSetting)
        m_pSetting->ToDisplayChannelName(name);
    setWindowTitle(DlgQ(FormatText("%s:%s", {name, status})));
}

int CModeTopicDlg::DoModal()
{
    OnInitDialog();
    return RunModalDialog(*this);
}

// Escape and the window's close button arrive here too; QDialog's own version would end with Qt's
// code instead of IDCANCEL.
void CModeTopicDlg::reject()
{
    done(IDCANCEL);
}

// Letters that already match are left out. With currentModes "nt" and only p and n checked, p goes
// to plus, t to minus and n to neither, giving "+p-t". The modes l and k take an argument and have
// their own builders.
std::string CModeTopicDlg::BuildModeChange(const std::string& currentModes) const
{
    std::string plus, minus;
    const std::pair<char, int> letters[] = {{'p', m_bP}, {'s', m_bS}, {'i', m_bI}, {'t', m_bT},
                                            {'n', m_bN}, {'m', m_bM}, {'a', m_bA}};
    for (const auto& [c, on] : letters) {
        if (c == 'a' && !IsLocalChannelName(m_strChannel))
            continue;
        const bool was = HasLetter(currentModes, c);
        if (on && !was)
            plus += c;
        else if (!on && was)
            minus += c;
    }
    std::string text;
    if (!plus.empty())
        text += "+" + plus;
    if (!minus.empty())
        text += "-" + minus;
    return text;
}

// An empty result means no change. Starting from "20", an unchecked box gives "-l" and a checked
// one with "30" gives "+l 30"; a checked box with an empty edit changes nothing.
std::string CModeTopicDlg::BuildLimitChange(const std::string& currentLimit) const
{
    if (!currentLimit.empty()) {
        if (!m_bL)
            return "-l";
        if (!m_strLimit.empty() && m_strLimit != currentLimit)
            return "+l " + m_strLimit;
        return std::string();
    }
    return m_bL && !m_strLimit.empty() ? "+l " + m_strLimit : std::string();
}

// The result and keyText together tell three cases apart. Starting from "abc", an unchecked box
// gives true with keyText empty (removal only), "xyz" gives true with "+k xyz", and a checked box
// with an empty or equal edit gives false.
bool CModeTopicDlg::BuildKeyChange(const std::string& currentKey, std::string& keyText) const
{
    keyText.clear();
    if (!currentKey.empty()) {
        if (!m_bK)
            return true;
        if (!m_strKey.empty() && m_strKey != currentKey) {
            keyText = "+k " + m_strKey;
            return true;
        }
        return false;
    }
    if (m_bK && !m_strKey.empty()) {
        keyText = "+k " + m_strKey;
        return true;
    }
    return false;
}

bool RunChannelProperties(CVeloraDoc& doc, const std::string& channel, QWidget* parent)
{
    const auto connected = [&doc] { return doc.GetSession() && doc.GetSession()->IsRegistered(); };
    if (!connected())
        return false;
    std::string name = channel;
    doc.ResolveChannelAlias(name);
    const CChannel* pChannel = doc.GetChannels().Find(name);
    if (!pChannel || !IsChannelNameStrict(pChannel->GetName()))
        return false;
    const bool op = pChannel->IsOperator(doc.GetOwnNick());
    CModeTopicDlg dlg(parent);
    dlg.SetChannel(pChannel->GetName(), op, pChannel->GetTopic(), pChannel->m_strModes, pChannel->m_strKey,
                   pChannel->m_strLimit, doc.GetSettings());
    // The dialog runs a loop of its own: the document (with its frame) or its session may go,
    // and the window may be left or closed meanwhile.
    CLoopScope scope;
    scope.Watch(kLoopDocument, &doc).Watch(kLoopSession, doc.GetSession());
    // IsGone has to be asked before doc is touched again. From here on the result is true even if
    // nothing is sent, since the dialog was shown.
    if (dlg.DoModal() != IDOK || scope.IsGone())
        return true;
    // The earlier pointer may belong to a channel left in the meantime, so it is looked up anew.
    // The comparisons below use the current state, so a mode that already has the wanted value is
    // not sent again.
    pChannel = doc.GetChannels().Find(name);
    if (!pChannel || !connected())
        return true;
    // The same rule by which OnInitDialog locks the topic edit, applied to the modes as they are
    // now.
    if (dlg.m_strTopic != pChannel->GetTopic() && (op || !HasLetter(pChannel->m_strModes, 't')))
        doc.SendChannelTopic(pChannel, dlg.m_strTopic);
    if (!op)
        return true;
    const std::string modes = dlg.BuildModeChange(pChannel->m_strModes);
    if (!modes.empty())
        doc.SendChannelMode(pChannel, modes);
    const std::string limit = dlg.BuildLimitChange(pChannel->m_strLimit);
    if (!limit.empty())
        doc.SendChannelMode(pChannel, limit);
    std::string keyText;
    if (dlg.BuildKeyChange(pChannel->m_strKey, keyText)) {
        // The old key goes first, because IRC servers can refuse +k on a channel that already has
        // a key. Changing "abc" to "xyz" sends "-k abc", then "+k xyz".
        if (!pChannel->m_strKey.empty())
            doc.SendChannelMode(pChannel, "-k " + pChannel->m_strKey);
        if (!keyText.empty())
            doc.SendChannelMode(pChannel, keyText);
    }
    return true;
}
