/*
 * Runs one top-level window of the program, with one setting and one document. Menu entries,
 * shortcut keys and WM_COMMAND messages meet in OnCommand, which offers an id to the window
 * commands, the frame's own cases, the menu commands, the document and at last the host. The
 * constructor builds the panes; CreateDocument must follow and attaches them as views, which the
 * document then reaches through hints. The setting supplies layout and font, and OnDestroy writes
 * the layout back. A close can take two passes through closeEvent, because a connected frame waits
 * for its link to end.
 */
#include "ui/frame/veloraview.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <string_view>
#include <vector>

#include "document/channel.h"
#include "document/externalreport.h"
#include "document/veloradoc.h"
#include "irc/ircsession.h"
#include "platform/errorline.h"
#include "platform/nestedloop.h"
#include "platform/sjis.h"
#include "res/stringids.h"
#include "res/stringtable.h"
#include "res/textformat.h"
#include "settings/registry/registrykey.h"
#include "settings/registry/registrylayout.h"
#include "settings/setting.h"
#include "settings/settinglist.h"
#include "ui/dialogs/channellistdlg.h"
#include "ui/dialogs/dialogutil.h"
#include "ui/dialogs/exitconfirmdlg.h"
#include "ui/dialogs/inputboxdlg.h"
#include "ui/dialogs/modetopicdlg.h"
#include "ui/frame/framehost.h"
#include "ui/frame/framestatusbar.h"
#include "ui/frame/layoutsplitter.h"
#include "ui/frame/veloraview_windowcmds.h"
#include "ui/script/scriptdialogs.h"
#include "ui/script/scriptpopupmenu.h"
#include "ui/views/channeltext.h"
#include "ui/views/channelview.h"
#include "ui/views/chattextpane.h"
#include "ui/views/cmdedit.h"
#include "ui/views/cmdview.h"
#include "ui/views/memberview.h"
#include "ui/views/otherview.h"

namespace {
// The main menu as a table, in menu-bar order. A popup opens a level and its end closes it;
// the Channel and URL popups are filled at run time.
enum MenuKind : unsigned char { MI_ITEM, MI_SEPARATOR, MI_POPUP, MI_END, MI_CHANNEL, MI_URL };
// One row of the flat menu table. The kind decides which fields count: an item has an id and a
// text, a popup a text alone, a separator or an end neither.
struct MenuItem
{
    MenuKind kind;
    UINT nID;
    const char* text; // UTF-8; after a tab, the key of the frame's accelerator table
};
// Each MI_POPUP needs its own MI_END, while MI_CHANNEL and MI_URL open no level and take none. The
// menu bar and the copy in the window menu are both filled from this table, so an entry added here
// appears in both.
constexpr MenuItem kMainMenu[] = {
    {MI_POPUP, 0, "ファイル(&F)"},
    {MI_ITEM, ID_CONNECT, "接続(&N)"},
    {MI_ITEM, ID_FORCE_DISCONNECT, "強制切断(&D)"},
    {MI_SEPARATOR, 0, nullptr},
    {MI_ITEM, ID_SERVER_SELECT, "サーバを選択して接続(&S)"},
    {MI_ITEM, ID_SERVER_LIST, "複数サーバ登録(&M)..."},
    {MI_SEPARATOR, 0, nullptr},
    {MI_ITEM, ID_SAVE_LOG_AS, "ファイル名をつけてログの保存(&A)...\tCtrl+S"},
    {MI_ITEM, ID_SEND_FILE, "ファイルの送信(&F)..."},
    {MI_SEPARATOR, 0, nullptr},
    {MI_ITEM, ID_FILE_ASSOCIATE, "ファイルの関連付けを行う(&F)..."},
    {MI_SEPARATOR, 0, nullptr},
    {MI_ITEM, ID_FILE_CLOSE, "閉じる(&C)\tAlt+F4"},
    {MI_ITEM, ID_APP_EXIT, "アプリケーションの終了(&X)"},
    {MI_END, 0, nullptr},

    {MI_POPUP, 0, "編集(&E)"},
    {MI_ITEM, ID_EDIT_COPY, "コピー(&C)\tCtrl+C"},
    {MI_ITEM, ID_EDIT_CUT, "切り取り(&T)\tCtrl+X"},
    {MI_ITEM, ID_EDIT_PASTE, "貼り付け(&P)\tCtrl+V"},
    {MI_SEPARATOR, 0, nullptr},
    {MI_ITEM, ID_EDIT_FIND, "検索(&F)...\tCtrl+Alt+S"},
    {MI_END, 0, nullptr},

    {MI_POPUP, 0, "IRC(&I)"},
    {MI_ITEM, ID_JOIN_CHANNEL, "チャンネルに入る(&J)...\tCtrl+J"},
    {MI_ITEM, ID_PART_CHANNEL, "チャンネルから抜ける(&P)...\tCtrl+P"},
    {MI_ITEM, ID_TALK_PRIVATE, "1対1で話す(&T)..."},
    {MI_ITEM, ID_CHANGE_NICK, "ニックネームを変更する(&N)...\tCtrl+N"},
    {MI_ITEM, ID_CHANNEL_LIST, "チャンネルリストを表示する(&L)"},
    {MI_ITEM, ID_WHOIS, "身元を調べる(&F)...\tCtrl+F"},
    {MI_SEPARATOR, 0, nullptr},
    {MI_ITEM, ID_SET_AWAY, "Awayメッセージを登録する(&A)..."},
    {MI_ITEM, ID_CLEAR_AWAY, "Awayメッセージを消す(&D)"},
    {MI_SEPARATOR, 0, nullptr},
    {MI_POPUP, 0, "CTCP(&C)"},
    {MI_ITEM, ID_CTCP_VERSION, "VERSIONメッセージ(&V)"},
    {MI_ITEM, ID_CTCP_PING, "PINGメッセージ(&P)"},
    {MI_ITEM, ID_CTCP_USERINFO, "USERINFOメッセージ(&U)"},
    {MI_ITEM, ID_CTCP_CLIENTINFO, "CLIENTINFOメッセージ(&C)"},
    {MI_ITEM, ID_CTCP_TIME, "TIMEメッセージ(&T)"},
    {MI_ITEM, ID_CTCP_OTHER, "...メッセージ(&G)"},
    {MI_END, 0, nullptr},
    {MI_SEPARATOR, 0, nullptr},
    {MI_ITEM, ID_IGNORE_NICK, "...を無視する(&I)"},
    {MI_ITEM, ID_IGNORE_LIST, "無視リストの編集(&I)..."},
    {MI_SEPARATOR, 0, nullptr},
    {MI_ITEM, ID_QUIT_IRC, "IRCを終了する(&Q)...\tCtrl+Q"},
    {MI_END, 0, nullptr},

    // Its first item is the log switch (ID_TOGGLE_CHANNEL_LOG); the rest follow the current window's kind.
    {MI_CHANNEL, 0, "チャンネル(&C)"},

    // The auto-open switch (ID_AUTO_OPEN_URL), a separator, the detail item, then the last URLs.
    {MI_URL, 0, "URL(&U)"},

    {MI_POPUP, 0, "表示(&V)"},
    {MI_ITEM, ID_VIEW_STATUS_BAR, "ステータスバー(&S)"},
    {MI_ITEM, ID_SHOW_MENU, "メニューを消す(&M)"},
    {MI_SEPARATOR, 0, nullptr},
    {MI_POPUP, 0, "ユーザウインドウ(&U)"},
    {MI_ITEM, ID_MEMBER_VIEW_LIST, "一覧表示(&L)"},
    {MI_ITEM, ID_MEMBER_VIEW_DETAIL, "詳細表示(&D)"},
    {MI_SEPARATOR, 0, nullptr},
    {MI_ITEM, ID_MEMBER_VIEW_ICONS, "アイコン表示(&I)"},
    {MI_SEPARATOR, 0, nullptr},
    {MI_ITEM, ID_MEMBER_SORT_FIRST, "ニックネーム順(&N)"},
    {MI_ITEM, ID_MEMBER_SORT_FIRST + 1, "実名順(&R)"},
    {MI_ITEM, ID_MEMBER_SORT_FIRST + 2, "アイコンパス順(&P)"},
    {MI_ITEM, ID_MEMBER_SORT_FIRST + 3, "ユーザーID順(&U)"},
    {MI_ITEM, ID_MEMBER_SORT_FIRST + 4, "ホスト名順(&H)"},
    {MI_ITEM, ID_MEMBER_SORT_LAST, "サーバー順(&S)"},
    {MI_END, 0, nullptr},
    {MI_POPUP, 0, "チャンネルウインドウ(&C)"},
    {MI_ITEM, ID_CHANNEL_VIEW_LIST, "一覧表示(&L)"},
    {MI_ITEM, ID_CHANNEL_VIEW_DETAIL, "詳細表示(&D)"},
    {MI_SEPARATOR, 0, nullptr},
    {MI_ITEM, ID_CHANNEL_VIEW_ICONS, "アイコン表示(&I)"},
    {MI_SEPARATOR, 0, nullptr},
    {MI_ITEM, ID_CHANNEL_SORT_FIRST, "チャンネル名順(&N)"},
    {MI_ITEM, ID_CHANNEL_SORT_FIRST + 1, "ユーザー数順(&U)"},
    {MI_ITEM, ID_CHANNEL_SORT_FIRST + 2, "トピック順(&T)"},
    {MI_ITEM, ID_CHANNEL_SORT_FIRST + 3, "モード順(&M)"},
    {MI_ITEM, ID_CHANNEL_SORT_FIRST + 4, "アイコンパス順(&P)"},
    {MI_ITEM, ID_CHANNEL_SORT_LAST, "チャンネル番号順(&C)"},
    {MI_END, 0, nullptr},
    {MI_POPUP, 0, "境界の移動(&B)"},
    {MI_ITEM, ID_MOVE_SPLITTER_MAIN_SUB, "&1 メインウインドウとサブウインドウ"},
    {MI_ITEM, ID_MOVE_SPLITTER_USER_CHANNEL, "&2 ユーザウインドウとチャンネルウインドウ"},
    {MI_ITEM, ID_MOVE_SPLITTER_MAIN_USER, "&3 メインウインドウとユーザーウインドウ"},
    {MI_END, 0, nullptr},
    {MI_SEPARATOR, 0, nullptr},
    {MI_ITEM, ID_SHOW_KEYWORD_HITS, "名前を呼ばれたか確認(&Y)...\tCtrl+Y"},
    {MI_ITEM, ID_TIDY_CHANNEL_BUFFERS, "チャンネルバッファを整理する(&G)"},
    {MI_END, 0, nullptr},

    {MI_POPUP, 0, "設定(&S)"},
    {MI_ITEM, ID_GENERAL_SETTINGS, "一般(&G)..."},
    {MI_ITEM, ID_IRC_SETTINGS, "IRC(&I)..."},
    {MI_ITEM, ID_DISPLAY_SETTINGS, "画面スタイル(&D)..."},
    {MI_ITEM, ID_CHOOSE_FONT, "フォント設定(&F)..."},
    {MI_ITEM, ID_POPUP_SETTINGS, "右クリックメニュー(&R)..."},
    {MI_ITEM, ID_EVENT_SWITCH_SETTINGS, "イベントスイッチ(&E)..."},
    {MI_SEPARATOR, 0, nullptr},
    {MI_ITEM, ID_KEYWORD_SETTINGS, "キーワード設定(&K)..."},
    {MI_ITEM, ID_CHANNEL_ALIAS_SETTINGS, "チャンネルエイリアス設定(&A)..."},
    {MI_ITEM, ID_CHANNEL_NUMBER_SETTINGS, "チャンネル番号予約(&N)..."},
    {MI_SEPARATOR, 0, nullptr},
    {MI_ITEM, ID_ADVANCED_SETTINGS, "高度な設定(&V)..."},
    {MI_END, 0, nullptr},

    {MI_POPUP, 0, "スクリプト(&R)"},
    {MI_ITEM, ID_SCRIPT_SETTINGS, "スクリプト設定(&C)..."},
    {MI_ITEM, ID_SCRIPT_DETAIL_SETTINGS, "スクリプト詳細設定(&H)..."},
    {MI_ITEM, ID_INSTALL_SCRIPT, "スクリプトインストール(&S)..."},
    {MI_END, 0, nullptr},

    {MI_POPUP, 0, "ヘルプ(&H)"},
    {MI_ITEM, ID_OPEN_HOME_PAGE, "Veloraについて(&C)..."},
    {MI_ITEM, ID_OPEN_MANUAL, "マニュアルページを開く(&M)..."},
    {MI_ITEM, ID_SEND_MAIL, "苦情要望のメールを出す(&S)..."},
    {MI_SEPARATOR, 0, nullptr},
    {MI_ITEM, ID_APP_ABOUT, "バージョン情報 (&A)..."},
    {MI_END, 0, nullptr},
};

// The frame's accelerator table: keys that reach a command without a menu item, and the keys
// the menu texts name.
struct AccelItem
{
    UINT nID;
    const char* key; // QKeySequence's portable text
};
// One id may have several keys, as copy, cut and paste do. The key after the tab in a menu text is
// just shown there; a row here is what makes it work, so the two have to be kept alike.
constexpr AccelItem kAccelerators[] = {
    {ID_NEXT_WINDOW, "Ctrl+Tab"},
    {ID_PREV_WINDOW, "Ctrl+Shift+Tab"},
    {ID_CHANNEL_FIRST + 0, "Ctrl+0"},
    {ID_CHANNEL_FIRST + 1, "Ctrl+1"},
    {ID_CHANNEL_FIRST + 2, "Ctrl+2"},
    {ID_CHANNEL_FIRST + 3, "Ctrl+3"},
    {ID_CHANNEL_FIRST + 4, "Ctrl+4"},
    {ID_CHANNEL_FIRST + 5, "Ctrl+5"},
    {ID_CHANNEL_FIRST + 6, "Ctrl+6"},
    {ID_CHANNEL_FIRST + 7, "Ctrl+7"},
    {ID_CHANNEL_FIRST + 8, "Ctrl+8"},
    {ID_CHANNEL_FIRST + 9, "Ctrl+9"},
    {ID_CHANNEL_FIRST + 10, "Ctrl+Alt+0"},
    {ID_CHANNEL_FIRST + 11, "Ctrl+Alt+1"},
    {ID_CHANNEL_FIRST + 12, "Ctrl+Alt+2"},
    {ID_CHANNEL_FIRST + 13, "Ctrl+Alt+3"},
    {ID_CHANNEL_FIRST + 14, "Ctrl+Alt+4"},
    {ID_CHANNEL_FIRST + 15, "Ctrl+Alt+5"},
    {ID_CHANNEL_FIRST + 16, "Ctrl+Alt+6"},
    {ID_CHANNEL_FIRST + 17, "Ctrl+Alt+7"},
    {ID_CHANNEL_FIRST + 18, "Ctrl+Alt+8"},
    {ID_CHANNEL_FIRST + 19, "Ctrl+Alt+9"},
    {ID_JOIN_CHANNEL, "Ctrl+J"},
    {ID_PART_CHANNEL, "Ctrl+P"},
    {ID_CHANGE_NICK, "Ctrl+N"},
    {ID_WHOIS, "Ctrl+F"},
    {ID_QUIT_IRC, "Ctrl+Q"},
    {ID_MODE_HERE, "Ctrl+Alt+M"},
    {ID_TOPIC_HERE, "Ctrl+Alt+T"},
    {ID_PART_HERE, "Ctrl+Alt+P"},
    {ID_INVITE_HERE, "Ctrl+Alt+I"},
    {ID_KICK_HERE, "Ctrl+Alt+K"},
    {ID_ACTION_HERE, "Ctrl+Alt+A"},
    {ID_DCC_IPHONE, "Ctrl+Alt+V"},
    {ID_DCC_NETMEETING, "Ctrl+Alt+N"},
    {ID_EDIT_COPY, "Ctrl+C"},
    {ID_EDIT_COPY, "Ctrl+Ins"},
    {ID_EDIT_CUT, "Ctrl+X"},
    {ID_EDIT_CUT, "Shift+Del"},
    {ID_EDIT_PASTE, "Ctrl+V"},
    {ID_EDIT_PASTE, "Shift+Ins"},
    {ID_EDIT_FIND, "Ctrl+Alt+S"},
    {ID_SAVE_LOG_AS, "Ctrl+S"},
    {ID_URL_DETAIL, "Ctrl+U"},
    {ID_SHOW_KEYWORD_HITS, "Ctrl+Y"},
    {ID_NEXT_PANE, "Ctrl+F6"},
    {ID_PREV_PANE, "Ctrl+Shift+F6"},
    {ID_CHANNEL_MENU, "Alt+Up"},
    {ID_MEMBER_POPUP, "Alt+Down"},
    {ID_REFRESH_VIEWS, "Alt+Left"},
    {ID_ACTIVATE_MEMBER_VIEW, "Alt+Right"},
    {ID_NEXT_FRAME, "Ctrl+Left"},
    {ID_PREV_FRAME, "Ctrl+Right"},
};
} // namespace

// Receives messages on the frame's behalf and passes them to the frame's WindowProc. The frame
// owns the target, so the plain pointer back to it needs no check.
class CVeloraView::CFrameTarget : public CMessageTarget
{
public:
    explicit CFrameTarget(CVeloraView* frame) : m_pFrame(frame) {}

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        return m_pFrame->WindowProc(msg, wParam, lParam);
    }

private:
    CVeloraView* m_pFrame;
};

// The host must have the setting ready beforehand, since it is asked for here. The status bar has
// to exist before LoadBarState sets its visibility, and the panes are built without a document.
CVeloraView::CVeloraView(CFrameHost* pHost, QWidget* parent)
    : QMainWindow(parent), m_pHost(pHost), m_pTarget(std::make_unique<CFrameTarget>(this))
{
    // An accepted close deletes the frame, so a frame must be made with new and not be used after
    // it has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    if (m_pHost) {
        m_pSetting = m_pHost->GetNextFrameSetting();
        m_pHost->SetCurrentFrame(this);
    }
    m_clock = [] { return std::time(nullptr); };
    BuildMainMenu(menuBar());
    m_pStatusBar = new CFrameStatusBar(this);
    setStatusBar(m_pStatusBar);
    LoadBarState();
    m_pStatusBar->SetUpdateHandler([this] {
        OnUpdateClockPane();
        OnUpdateAwayPane();
    });
    connect(m_pStatusBar, &CFrameStatusBar::contextMenuAt, this, [this](const QPoint& at) { OpenSystemMenu(at); });
    OnCreateClient();
    InstallWindowCommands();
    m_pStatusBar->Refresh();
    UpdateCaption();
}

CVeloraView::~CVeloraView()
{
    // The channel-list dialog is a window of its own; one inside its command line goes once that
    // returned.
    if (CChannelListDlg* dlg = m_pChannelListDlg) {
        dlg->hide();
        if (dlg->IsRunningCommand())
            dlg->deleteLater();
        else
            delete dlg;
    }
    // After a normal close this does nothing, because OnDestroy has run already; it counts when
    // the frame is deleted without one. It stands before the panes and the document are let go
    // because it saves the layout and the URL log through them.
    OnDestroy();
    // The panes leave the document before it goes.
    if (m_pCmdView)
        m_pCmdView->SetDocument(nullptr);
    if (m_pOtherView)
        m_pOtherView->SetDocument(nullptr);
    if (m_pMemberView)
        m_pMemberView->SetDocument(nullptr);
    if (m_pChannelView)
        m_pChannelView->SetDocument(nullptr);
    // The document goes before the frame leaves the list, so nothing finds a half-gone frame.
    m_pDoc.reset();
    if (m_pHost)
        m_pHost->RemoveFrame(this);
}

// Builds an outer splitter of two columns with a two-row splitter in each: the command view above
// the other view on the left, the members above the channels on the right.
void CVeloraView::OnCreateClient()
{
    // Without a setting, a default-constructed one supplies the pane sizes; the frame's own
    // rectangle is then left alone.
    const CSetting defaults;
    const CSetting* s = m_pSetting ? m_pSetting : &defaults;
    m_pOuterSplitter = new CLayoutSplitterWnd(1, 2, this);
    m_pOuterSplitter->SetColumnInfo(0, s->CmdViewX, 0);
    m_pOuterSplitter->SetColumnInfo(1, s->MemberViewX, 0);
    // The inner splitters are made without a parent, because SetPane puts them into the outer one,
    // which takes them over.
    m_pLeftSplitter = new CLayoutSplitterWnd(2, 1);
    m_pRightSplitter = new CLayoutSplitterWnd(2, 1);
    m_pOuterSplitter->SetPane(0, 0, m_pLeftSplitter);
    m_pOuterSplitter->SetPane(0, 1, m_pRightSplitter);

    m_pOtherView = new COtherView;
    m_pCmdView = new CCmdView;
    m_pLeftSplitter->SetRowInfo(0, s->CmdViewY, 0);
    m_pLeftSplitter->SetRowInfo(1, s->OtherViewY, 0);
    m_pLeftSplitter->SetPane(1, 0, m_pOtherView);
    m_pLeftSplitter->SetPane(0, 0, m_pCmdView);

    m_pChannelView = new CChannelView;
    m_pMemberView = new CMemberView;
    m_pRightSplitter->SetRowInfo(0, s->MemberViewY, 0);
    m_pRightSplitter->SetRowInfo(1, s->ChannelViewY, 0);
    m_pRightSplitter->SetPane(1, 0, m_pChannelView);
    m_pRightSplitter->SetPane(0, 0, m_pMemberView);
    setCentralWidget(m_pOuterSplitter);

    // The normal rectangle; the frame stays hidden until it is shown.
    if (m_pSetting)
        setGeometry(m_pSetting->Left, m_pSetting->Top, std::max(m_pSetting->Width, 1), std::max(m_pSetting->Height, 1));
}

// Needs the panes, which it uses without a check. The document becomes the frame's own only after
// OnNewDocument succeeded; on failure it is destroyed at the return and m_pDoc stays unchanged.
BOOL CVeloraView::CreateDocument()
{
    auto doc = std::make_unique<CVeloraDoc>(this);
    if (!doc->OnNewDocument())
        return FALSE;
    m_pDoc = std::move(doc);
    // Its title was made before the frame held it.
    UpdateCaption();
    m_pCmdView->SetDocument(m_pDoc.get());
    m_pOtherView->SetDocument(m_pDoc.get());
    m_pMemberView->SetDocument(m_pDoc.get());
    m_pChannelView->SetDocument(m_pDoc.get());
    // The console may exist already: its page is made now.
    if (CChannel* pConsole = m_pDoc->GetChannels().PeekConsole()) {
        m_pCmdView->OnUpdate(CViewHint::Make<VH_WINDOW_CREATED>(pConsole));
        if (m_pDoc->GetCurrentChannel())
            m_pCmdView->OnUpdate(CViewHint::Make<VH_CURRENT_CHANNEL>(m_pDoc->GetCurrentChannel()));
    }
    return TRUE;
}

// Changes just the pointer and the caption. Layout and font follow when ApplyLayout and ApplyFont
// are called. Null is allowed and leaves the bare program title.
void CVeloraView::SetSetting(CSetting* pSetting)
{
    m_pSetting = pSetting;
    UpdateCaption();
}

// The result is empty both without a setting and for an unnamed one, so it cannot tell the two
// apart.
std::string CVeloraView::SettingName() const
{
    return m_pSetting ? m_pSetting->Name : std::string();
}

// A caller sets the scope up before a modal loop and asks IsGone afterwards, before it touches a
// member again: events handled in the loop can destroy the frame, its document or, when one is
// passed, the setting.
void CVeloraView::WatchFrame(CLoopScope& scope, const CSetting* pSetting) const
{
    scope.Watch(kLoopFrame, this).Watch(kLoopDocument, m_pDoc.get());
    if (pSetting)
        scope.Watch(kLoopSetting, pSetting->Life());
}

// A null setting, a missing host and a missing list all give false.
bool CVeloraView::IsSettingInList(const CSetting* pSetting) const
{
    const CSettingList* list = GetSettingList();
    return pSetting && list && list->Contains(pSetting);
}

void CVeloraView::LoadBarState()
{
    CRegistryKey key;
    DWORD visible = 1;
    // When the key cannot be opened, the starting value of 1 stands and the bar is shown.
    if (key.Open(HKEY_CURRENT_USER, BarStateKeyPath(), KEY_QUERY_VALUE) == ERROR_SUCCESS)
        key.QueryDword("Visible", visible, 1);
    if (m_pStatusBar)
        m_pStatusBar->setVisible(visible != 0);
}

void CVeloraView::SaveBarState()
{
    if (!m_pStatusBar)
        return;
    CRegistryKey key;
    // isVisibleTo tells whether the bar would show if the frame did. isVisible would not do:
    // closeEvent hides the frame before OnDestroy calls this, and the bar would be stored as
    // switched off after every close.
    if (key.Open(HKEY_CURRENT_USER, BarStateKeyPath(), KEY_SET_VALUE | KEY_QUERY_VALUE) == ERROR_SUCCESS)
        key.SetDword("Visible", m_pStatusBar->isVisibleTo(this) ? 1 : 0);
}

// Builds the whole title afresh, so callers change their state first and then call this. A setting
// named "home" and the document title "#chan" give "#chan - home", or "*** #chan - home ***" while
// the caption is inverted. A setting with an empty name appears as "Default".
void CVeloraView::UpdateCaption()
{
    QString title = QStringLiteral("VELORA");
    if (m_pSetting)
        title = m_pSetting->Name.empty() ? QStringLiteral("Default") : SjisToQString(m_pSetting->Name);
    // The document's title first, as a document frame shows it: "#chan [+nt] topic - setting".
    if (m_pDoc && !m_pDoc->GetTitle().empty())
        title = SjisToQString(m_pDoc->GetTitle()) + QStringLiteral(" - ") + title;
    // The inverted caption of a flashing frame.
    if (m_bCaptionInverted)
        title = QStringLiteral("*** ") + title + QStringLiteral(" ***");
    setWindowTitle(title);
}

void CVeloraView::OnDocumentTitleChanged()
{
    UpdateCaption();
}

void CVeloraView::ApplyFont()
{
    m_bHasFont = 0;
    if (!m_pSetting)
        return;
    m_font = FontFromLogFont(m_pSetting->Font);
    m_bHasFont = 1;
    if (m_pDoc) {
        // The views get the address of a member, so it stays good after the hint has gone round.
        // The resize hint comes second and finds views that have already been told of the new
        // font.
        m_pDoc->UpdateAllViews<VH_FONT>(&m_font);
        m_pDoc->UpdateAllViews<VH_RESIZE>();
    }
}

// Brings the setting's placement to the screen and turns on the tracking by which resizeEvent
// writes later sizes back. Without a setting, only the always-on-top flag and the menus are
// brought up to date.
void CVeloraView::ApplyLayout()
{
    ApplyTopMost();
    UpdateMenuVisibility();
    if (!m_pSetting)
        return;
    if (m_pDoc)
        m_pDoc->UpdateAllViews<VH_LAYOUT_APPLIED>(m_pSetting);
    // A stored size of zero or less falls back to 400, so that the frame still opens as a usable
    // window.
    const int width = m_pSetting->Width > 0 ? m_pSetting->Width : 400;
    const int height = m_pSetting->Height > 0 ? m_pSetting->Height : 400;
    if (!isMaximized() && !isMinimized())
        setGeometry(m_pSetting->Left, m_pSetting->Top, width, height);
    // A stored SW_HIDE is replaced by a normal show; otherwise the frame would open with nothing
    // on the screen.
    ShowWindow(m_pSetting->ShowCmd == SW_HIDE ? SW_SHOWNORMAL : m_pSetting->ShowCmd);
    m_pRightSplitter->SetRowInfo(0, m_pSetting->MemberViewY, 0);
    m_pRightSplitter->SetRowInfo(1, m_pSetting->ChannelViewY, 0);
    m_pLeftSplitter->SetRowInfo(0, m_pSetting->CmdViewY, 0);
    m_pLeftSplitter->SetRowInfo(1, m_pSetting->OtherViewY, 0);
    m_pOuterSplitter->SetColumnInfo(0, m_pSetting->CmdViewX, 0);
    m_pOuterSplitter->SetColumnInfo(1, m_pSetting->MemberViewX, 0);
    // The outer splitter is laid out before the two inside it, because it determines the room they
    // have.
    m_pOuterSplitter->RecalcLayout();
    m_pLeftSplitter->RecalcLayout();
    m_pRightSplitter->RecalcLayout();
    int cur = 0, min = 0;
    // Once the splitter has been on screen, this makes the height the lower left pane really got
    // its kept one, so a height cut down to fit does not spring back at the next resize.
    m_pLeftSplitter->GetRowInfo(1, cur, min);
    m_pLeftSplitter->SetRowInfo(1, cur, min);
    // Set at the end, so that on the first run the sizes the frame passes through while it is
    // being placed do not overwrite the stored ones.
    m_bGeometryTracking = 1;
    m_pSetting->PlacementApplied = 1;
}

CWindowPlacement CVeloraView::GetWindowPlacement() const
{
    CWindowPlacement wp;
    wp.showCmd = isMinimized() ? SW_SHOWMINIMIZED : isMaximized() ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    QRect r = geometry();
    // A minimized or maximized frame reports its normal rectangle, so that saving in that state
    // does not store the full screen as its size. Should Qt have no valid one, the current
    // rectangle serves.
    if ((isMinimized() || isMaximized()) && normalGeometry().isValid())
        r = normalGeometry();
    wp.left = r.left();
    wp.top = r.top();
    // The far edges are computed as left plus width because QRect::right() is one less. With left
    // 10 and width 400 this gives 410, and SaveLayout gets back 410 - 10 = 400.
    wp.right = r.left() + r.width();
    wp.bottom = r.top() + r.height();
    return wp;
}

// Writes into the default setting as well as the frame's own, and just once when they are the
// same. The placement is written only with both a document and a setting, while the pane sizes go
// to whatever targets there are.
void CVeloraView::SaveLayout()
{
    CSetting* pDefault = m_pHost ? m_pHost->GetDefaultSetting() : nullptr;
    const CWindowPlacement wp = GetWindowPlacement();
    std::vector<CSetting*> targets;
    if (pDefault)
        targets.push_back(pDefault);
    if (m_pSetting && m_pSetting != pDefault)
        targets.push_back(m_pSetting);
    if (m_pDoc && m_pSetting) {
        for (CSetting* s : targets) {
            s->ShowCmd = wp.showCmd;
            s->Left = wp.left;
            s->Top = wp.top;
            s->Width = wp.right - wp.left;
            s->Height = wp.bottom - wp.top;
        }
        m_pSetting->Changed = 1;
    }
    // The default setting also takes over the font; there is nothing to copy when the frame
    // already uses the default.
    if (m_pSetting && pDefault && m_pSetting != pDefault)
        pDefault->Font = m_pSetting->Font;
    // A splitter that was never on screen answers with its ideal sizes, so saving a frame that
    // stayed hidden does not replace the stored layout with zeros.
    int cur = 0, min = 0;
    for (CSetting* s : targets) {
        m_pOuterSplitter->GetColumnInfo(1, cur, min);
        s->MemberViewX = cur;
        m_pOuterSplitter->GetColumnInfo(0, cur, min);
        s->CmdViewX = cur;
        m_pRightSplitter->GetRowInfo(0, cur, min);
        s->MemberViewY = cur;
        m_pRightSplitter->GetRowInfo(1, cur, min);
        s->ChannelViewY = cur;
        m_pLeftSplitter->GetRowInfo(0, cur, min);
        s->CmdViewY = cur;
        m_pLeftSplitter->GetRowInfo(1, cur, min);
        s->OtherViewY = cur;
    }
    if (pDefault)
        pDefault->Changed = 1;
    if (m_pDoc) {
        if (m_pSetting)
            m_pDoc->UpdateAllViews<VH_SAVE_COLUMNS>(m_pSetting);
        if (pDefault)
            m_pDoc->UpdateAllViews<VH_SAVE_COLUMNS>(pDefault);
    }
}

void CVeloraView::ApplyTopMost()
{
    const bool top = m_pSetting && m_pSetting->TopMost;
    // Leaving early when the flag already fits spares the frame a needless re-creation of its
    // window.
    if (top == windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        return;
    // Changing the flag re-creates the native window: keep it where and as it was.
    const bool visible = isVisible();
    const QRect r = geometry();
    setWindowFlag(Qt::WindowStaysOnTopHint, top);
    setGeometry(r);
    // Setting the flag hides the window, so a visible frame must be shown again. The attribute
    // keeps that from taking the activation, and it is taken back at once so that later shows
    // activate as usual.
    if (visible) {
        setAttribute(Qt::WA_ShowWithoutActivating);
        show();
        setAttribute(Qt::WA_ShowWithoutActivating, false);
    }
}

void CVeloraView::BuildMainMenu(QMenuBar* pBar)
{
    AddMenuItems(pBar, nullptr, true);
    AddAccelerators();
}

// The copy shares ids and handlers with the menu bar but adds no accelerators: those belong to the
// frame itself and work with either menu.
void CVeloraView::FillMainMenu(QMenu* pMenu)
{
    AddMenuItems(nullptr, pMenu, false);
}

// Walks the table with a stack of open menus. A popup met while the stack is empty goes to the top
// level, any other into the innermost open menu. Items and separators use the innermost menu
// unchecked, so the table must hold none at the top level. bMain tells whether the channel and URL
// menus are remembered as the bar's; of the copy, just the URL menu is remembered.
void CVeloraView::AddMenuItems(QWidget* pBar, QMenu* pMenu, bool bMain)
{
    // The top level goes into the menu bar, or as popups into the hidden menu's copy.
    auto addTop = [&](const QString& text) -> QMenu* {
        if (auto* bar = qobject_cast<QMenuBar*>(pBar))
            return bar->addMenu(text);
        return pMenu->addMenu(text);
    };
    std::vector<QMenu*> open;
    for (const MenuItem& item : kMainMenu) {
        const QString text = item.text ? QString::fromUtf8(item.text) : QString();
        switch (item.kind) {
        case MI_POPUP:
        case MI_CHANNEL:
        case MI_URL: {
            QMenu* popup = open.empty() ? addTop(text) : open.back()->addMenu(text);
            // The update handlers run whenever the popup opens.
            connect(popup, &QMenu::aboutToShow, this, [this, popup] { UpdateMenuItems(popup); });
            if (item.kind == MI_POPUP) {
                open.push_back(popup);
            } else if (item.kind == MI_CHANNEL) {
                popup->setObjectName(QStringLiteral("ChannelMenu"));
                if (bMain)
                    m_pChannelMenu = popup;
            } else {
                popup->setObjectName(QStringLiteral("UrlMenu"));
                (bMain ? m_pUrlMenu : m_pHiddenUrlMenu) = popup;
            }
            break;
        }
        case MI_END:
            open.pop_back();
            break;
        case MI_SEPARATOR:
            open.back()->addSeparator();
            break;
        case MI_ITEM: {
            QAction* a = open.back()->addAction(text);
            const UINT id = item.nID;
            // UpdateMenuItems learns an action's command from this id and passes over an action
            // that has none.
            a->setData(id);
            connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
            break;
        }
        }
    }
}

void CVeloraView::AddAccelerators()
{
    for (const AccelItem& item : kAccelerators) {
        auto* a = new QAction(this);
        a->setShortcut(QKeySequence(QString::fromLatin1(item.key)));
        // The key works whichever pane of this window has the focus, unless that pane claims the
        // key for itself.
        a->setShortcutContext(Qt::WindowShortcut);
        const UINT id = item.nID;
        // A key runs its command only while the command is enabled, as a menu item would.
        connect(a, &QAction::triggered, this, [this, id] {
            if (IsCommandEnabled(id))
                OnCommand(id);
        });
        addAction(a);
    }
}

// Called each time a popup is about to open, so enabled states, check marks and texts are worked
// out at that moment and nobody has to keep them current in between. Submenus and actions without
// an id, such as separators, are skipped.
void CVeloraView::UpdateMenuItems(QMenu* pMenu)
{
    for (QAction* a : pMenu->actions()) {
        if (!a->data().isValid() || a->menu())
            continue;
        const UINT id = a->data().toUInt();
        a->setEnabled(IsCommandEnabled(id));
        // The menu commands are asked first and the window commands only for an id the former do
        // not answer. A negative number from the latter means the id has no check mark, and the
        // action stays as it is.
        if (bool checked = false; IsMenuCommandChecked(id, checked)) {
            a->setCheckable(true);
            a->setChecked(checked);
        } else if (const int shown = IsWindowCommandChecked(id); shown >= 0) {
            a->setCheckable(true);
            a->setChecked(shown != 0);
        }
        if (const std::string text = GetMenuCommandText(id); !text.empty())
            a->setText(SjisToQString(text));
        // The document words the auto-join entry itself, and the text is replaced only when it has
        // supplied one.
        if (id == ID_AUTO_JOIN_HERE && m_pDoc) {
            CCommandState state;
            m_pDoc->UpdateAutoJoinUI(state);
            if (state.bHasText)
                a->setText(SjisToQString(state.strText));
        }
    }
}

// The first definite answer counts. The window commands give 0 or 1 for their own ids and a
// negative number for others, and an id that nobody claims is enabled. Both the menu items and the
// shortcut keys rely on this, so a command turned off here is out of reach from either.
bool CVeloraView::IsCommandEnabled(UINT nID) const
{
    if (const int enabled = IsWindowCommandEnabled(nID); enabled >= 0)
        return enabled != 0;
    switch (nID) {
    case ID_CONNECT:
        return OnUpdateConnect();
    case ID_FORCE_DISCONNECT:
        return OnUpdateForceDisconnect();
    case ID_FILE_NEW:
        return OnUpdateStartSession();
    case ID_DCC_LINE_FEED:
    case ID_DCC_RAW_RECEIVE:
    case ID_DCC_RAW_SEND:
        return m_pCmdView && m_pCmdView->IsDccOptionEnabled(nID);
    default:
        if (bool on = true; IsMenuCommandEnabled(nID, on))
            return on;
        if (nID == ID_AUTO_JOIN_HERE) {
            CCommandState state;
            if (m_pDoc)
                m_pDoc->UpdateAutoJoinUI(state);
            return state.bEnabled != FALSE;
        }
        return true;
    }
}

// False, for an unlisted id or without a document, lets OnCommand hand the id on to the host.
bool CVeloraView::OnDocumentCommand(UINT nID)
{
    if (!m_pDoc)
        return false;
    switch (nID) {
    case ID_NEXT_WINDOW:
        m_pDoc->NextChannel();
        return true;
    case ID_PREV_WINDOW:
        m_pDoc->PrevChannel();
        return true;
    case ID_SEND_FILE:
        m_pDoc->OnSendFile();
        return true;
    case ID_AUTO_JOIN_HERE:
        m_pDoc->ToggleAutoJoin();
        return true;
    default:
        // The channel ids form one closed range, and the document receives the id itself rather
        // than its offset in the range.
        if (nID >= ID_CHANNEL_FIRST && nID <= ID_CHANNEL_LAST) {
            m_pDoc->OnChannelCommand(nID);
            return true;
        }
        return false;
    }
}

// Switches between the menu bar and the window menu as the setting asks. m_pHiddenMenu doubles as
// the record of which of them is in use, so a call that changes nothing returns early and leaves
// the channel and URL menus as they are.
void CVeloraView::UpdateMenuVisibility()
{
    const bool hide = m_pSetting && m_pSetting->UseSystemMenu;
    if (hide) {
        if (m_pHiddenMenu)
            return;
        // Linux gives a program no system menu: a window menu of the frame's own stands for it.
        auto* system = new QMenu(this);
        system->addSeparator();
        QMenu* copy = system->addMenu(QStringLiteral("VELORA(&V)"));
        FillMainMenu(copy);
        QAction* show = system->addAction(SjisToQString(LoadString(IDS_SHOW_MENU)));
        show->setData(ID_SHOW_MENU);
        connect(show, &QAction::triggered, this, [this] { OnCommand(ID_SHOW_MENU); });
        m_pHiddenMenu = system;
        menuBar()->hide();
    } else {
        if (!m_pHiddenMenu)
            return;
        m_pHiddenMenu->hide();
        // Deletion waits for the event loop, because the command that brings the bar back can come
        // from this very menu, whose action is then still running.
        m_pHiddenMenu->deleteLater();
        m_pHiddenMenu = nullptr;
        menuBar()->show();
    }
    // The switch has just created or dropped a copy of the menus, so the channel and URL entries
    // are filled again.
    if (m_pDoc)
        BuildChannelMenu(m_pDoc->GetCurrentChannel());
    UpdateUrlMenu();
}

// Does nothing while the menu bar is in use. popup() returns at once, so the caller is not held
// until a choice is made.
void CVeloraView::OpenSystemMenu(const QPoint& globalPos)
{
    if (!m_pHiddenMenu)
        return;
    m_pHiddenMenu->popup(globalPos);
}

// Translates the Windows show commands to Qt. For the two that show without activating, the
// attribute is set just around the call, or later shows would not activate either. A value not
// listed here shows the frame normally.
void CVeloraView::ShowWindow(int nCmdShow)
{
    switch (nCmdShow) {
    case SW_HIDE:
        hide();
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
        showMinimized();
        break;
    case SW_SHOWMAXIMIZED:
        showMaximized();
        break;
    case SW_SHOWNOACTIVATE:
    case SW_SHOWNA:
        setAttribute(Qt::WA_ShowWithoutActivating);
        showNormal();
        setAttribute(Qt::WA_ShowWithoutActivating, false);
        break;
    case SW_SHOW:
        show();
        break;
    default:
        showNormal();
        break;
    }
}

void CVeloraView::BringToFront()
{
    // Above every other window without moving, sizing or activating it; an always-on-top
    // setting keeps the frame in the top band.
    if (!isVisible()) {
        setAttribute(Qt::WA_ShowWithoutActivating);
        show();
        setAttribute(Qt::WA_ShowWithoutActivating, false);
    }
    raise();
}

// m_bActive follows the activation events while isActiveWindow asks Qt at this moment; either one
// being true is enough to keep the frame from flashing.
void CVeloraView::StartFlashing()
{
    if (!m_bActive && !isActiveWindow())
        StartFlashingAlways();
}

// Flashes even an active frame. The caption changes at once instead of after the first timer
// period, and a duration of 0 keeps Qt's alert going until the window becomes active.
void CVeloraView::StartFlashingAlways()
{
    m_nFlashTimer = m_pTarget->SetTimer(TIMER_FLASH, kFlashMs);
    FlashCaption();
    QApplication::alert(this, 0);
}

void CVeloraView::StopFlashing()
{
    if (m_nFlashTimer) {
        m_pTarget->KillTimer(m_nFlashTimer);
        m_nFlashTimer = 0;
    }
    // Flashing can stop in either phase, so the caption is rebuilt only when it was left inverted.
    // A call while nothing flashes changes nothing.
    if (m_bCaptionInverted) {
        m_bCaptionInverted = 0;
        UpdateCaption();
    }
}

void CVeloraView::FlashCaption()
{
    m_bCaptionInverted = m_bCaptionInverted ? 0 : 1;
    UpdateCaption();
}

// When the bar cannot be seen, the text becomes a console line so that it is not lost. This
// includes the time the whole frame is hidden, since isVisible is false then too. With neither a
// visible bar nor a document the text is dropped.
void CVeloraView::ShowStatusMessage(const std::string& text)
{
    if (m_pStatusBar && m_pStatusBar->isVisible()) {
        m_pStatusBar->showMessage(SjisToQString(text));
        return;
    }
    if (m_pDoc)
        m_pDoc->AddConsoleLine(text + "\r\n");
}

void CVeloraView::OnUpdateClockPane()
{
    const std::time_t now = m_clock ? m_clock() : std::time(nullptr);
    // Without a host the start equals the present time, and the elapsed part reads 00:00.
    const std::time_t start = m_pHost ? m_pHost->GetStartTime() : now;
    std::tm local{};
    localtime_r(&now, &local);
    m_pStatusBar->SetPaneText(ID_INDICATOR_CLOCK,
                              SjisToQString(FormatClockPane(local, static_cast<long long>(now - start))));
}

void CVeloraView::OnUpdateAwayPane()
{
    // The order of the tests matters: the session is fetched only once the document exists and is
    // online. Offline counts as not away.
    const bool away = m_pDoc && m_pDoc->IsOnline() && m_pDoc->GetSession()->IsAway();
    m_pStatusBar->SetPaneText(ID_INDICATOR_AWAY, away ? QStringLiteral("AWAY") : QString());
}

BOOL CVeloraView::CanCloseFrame()
{
    return m_pDoc ? m_pDoc->SaveModified() : TRUE;
}

HWND CVeloraView::GetSafeHwnd() const
{
    return m_pTarget->GetSafeHwnd();
}

BOOL CVeloraView::PostMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    return m_pTarget->PostMessage(msg, wParam, lParam);
}

LRESULT CVeloraView::SendMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    return m_pTarget->SendMessage(msg, wParam, lParam);
}

// Takes what the message target passes on. The result is the answer to the message; those with
// nothing to answer, and unknown ones, give 0.
LRESULT CVeloraView::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_COMMAND:
        // The command id is the low word of wParam; the high word is ignored.
        return OnCommand(LOWORD(wParam));
    case WM_TIMER:
        OnTimer(wParam);
        return 0;
    case WM_CLOSE:
        close();
        return 0;
    case WM_IRC_EVENT:
        return OnIrcEvent(wParam, lParam);
    case WM_IPHONE_NOTIFY:
        return OnInternetPhoneNotify(wParam, lParam);
    case WM_REPORT_EVENT:
        return ReportEvent(static_cast<int>(wParam), static_cast<int>(lParam));
    case WM_ACTIVE_WINDOW_EVENT:
        return OnActiveWindowEvent(wParam, lParam);
    case WM_INSERT_URL:
        return OnBrowserAddress(wParam, lParam);
    default:
        return 0;
    }
}

// TRUE means the id was dealt with, which includes a connect, disconnect or start command that is
// not enabled now: it is swallowed instead of going on to the later handlers. The enabled tests
// are repeated here because a command can also arrive as a message, with no menu item to grey it
// out.
BOOL CVeloraView::OnCommand(UINT nID)
{
    if (OnWindowCommand(nID))
        return TRUE;
    switch (nID) {
    case ID_CONNECT:
        if (OnUpdateConnect())
            OnConnect();
        return TRUE;
    case ID_FORCE_DISCONNECT:
        if (OnUpdateForceDisconnect())
            OnForceDisconnect();
        return TRUE;
    case ID_FILE_NEW:
        if (OnUpdateStartSession())
            OnStartSession();
        return TRUE;
    // The input view's own commands.
    case ID_DCC_LINE_FEED:
    case ID_DCC_RAW_RECEIVE:
    case ID_DCC_RAW_SEND:
        if (m_pCmdView)
            m_pCmdView->OnDccOption(nID);
        return TRUE;
    default:
        if (OnMenuCommand(nID) || OnDocumentCommand(nID))
            return TRUE;
        // The rest go to the application's map.
        return m_pHost ? m_pHost->OnCommand(nID) : FALSE;
    }
}

// The first pass asks, hides the frame, stores the channels and, when connected, sends the quit
// message and refuses the event while a timer runs. The next close finds m_bClosing set and goes
// straight to the teardown below. A frame without a connection does both parts in one pass.
void CVeloraView::closeEvent(QCloseEvent* e)
{
    if (!m_bClosing) {
        // A refused close leaves m_bClosing at 0, so the next attempt asks again. Nothing is asked
        // when the host has the answer already.
        if (!(m_pHost && m_pHost->IsCloseConfirmed()) && !CanCloseFrame()) {
            e->ignore();
            return;
        }
        m_bClosing = 1;
        hide();
        // The open channels are remembered for the next time.
        if (m_pSetting && m_pDoc) {
            for (const CChannel* pChannel : m_pDoc->GetChannels())
                if (pChannel && !pChannel->IsConsole() && pChannel->IsActive())
                    m_pSetting->ChannelDB.Remember(pChannel);
            m_pSetting->SaveChannelDB();
        }
        if (m_pSetting && m_pSetting->Connected && m_pDoc) {
            m_pDoc->SendQuit(m_pSetting->DefaultQuitMessage);
            m_pDoc->UpdateAllViews<VH_SAVE_COLUMNS>(m_pSetting);
            // If no timer can be had, the close goes on at once; waiting without a limit could
            // leave a hidden frame behind.
            m_nCloseTimer = m_pTarget->SetTimer(TIMER_CLOSE, m_nCloseWaitMs);
            // The frame goes when the server ends the link or the timer runs out.
            if (m_nCloseTimer) {
                e->ignore();
                return;
            }
        }
    }
    // The frame is deleted later, from the event loop, so its timers are stopped now, before one
    // of them can act on a closed frame.
    StopWatchdogTimer();
    StopReconnectTimer();
    StopFlashing();
    if (m_nCloseTimer) {
        m_pTarget->KillTimer(m_nCloseTimer);
        m_nCloseTimer = 0;
    }
    if (m_pHost)
        m_pHost->OnFrameClosing(this);
    OnDestroy();
    e->accept();
    // Qt leaves a frame that was never on screen alive after its close; it goes all the same.
    deleteLater();
}

// Its work is done once, whether the close or the destructor gets here first. The flag is set
// before the saving starts, so a call that comes back here during it returns at once. Layout, bar
// state and URL log are saved while the panes and the document still exist.
void CVeloraView::OnDestroy()
{
    if (m_bDestroyed)
        return;
    m_bDestroyed = true;
    SaveLayout();
    SaveBarState();
    if (m_pHiddenMenu) {
        m_pHiddenMenu->deleteLater();
        m_pHiddenMenu = nullptr;
    }
    if (m_pSetting) {
        if (m_pSetting->AutoURLLogSave && m_pDoc)
            m_pDoc->SaveUrlLog(FALSE);
        // The setting can live on without this frame, so its mark of an open connection is cleared
        // here.
        m_pSetting->Connected = 0;
    }
    m_pTarget->KillAllTimers();
}

// Compares the state with the last one seen, so that a change raises one script event although
// both activation and window-state changes lead here.
void CVeloraView::CheckIconic()
{
    const bool iconic = isMinimized();
    if (iconic && !m_bIconic) {
        m_bIconic = 1;
        if (m_pDoc)
            m_pDoc->RaiseScriptEvent("ICONIC");
    } else if (!iconic && m_bIconic) {
        m_bIconic = 0;
        if (m_pDoc)
            m_pDoc->RaiseScriptEvent("NICONIC");
    }
}

void CVeloraView::changeEvent(QEvent* e)
{
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::ActivationChange) {
        // The flag is stored before anything else reacts, because StartFlashing consults it.
        // Becoming active makes this frame the host's current one and ends its flashing.
        m_bActive = isActiveWindow() ? 1 : 0;
        if (m_bActive) {
            if (m_pHost)
                m_pHost->SetCurrentFrame(this);
            StopFlashing();
            // The focus comes with the activation.
            PostMessage(WM_ACTIVE_WINDOW_EVENT, 3, 0);
        }
        CheckIconic();
    } else if (e->type() == QEvent::WindowStateChange) {
        CheckIconic();
    }
}

void CVeloraView::keyPressEvent(QKeyEvent* e)
{
    // Where the window manager leaves Alt+Space to the program, it opens the window menu.
    if (e->key() == Qt::Key_Space && e->modifiers() == Qt::AltModifier && m_pHiddenMenu) {
        OpenSystemMenu(mapToGlobal(QPoint(0, 0)));
        e->accept();
        return;
    }
    QMainWindow::keyPressEvent(e);
}

void CVeloraView::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    FireWindowEvent("SIZE");
    ReportPlacementItem(REPORT_EVENT_SIZE);
    // Sizes reach the setting only after ApplyLayout has turned the tracking on. Since
    // GetWindowPlacement supplies them, a maximized frame stores its normal size and not that of
    // the screen.
    if (m_pDoc && m_bGeometryTracking && m_pSetting) {
        const CWindowPlacement wp = GetWindowPlacement();
        m_pSetting->Width = wp.right - wp.left;
        m_pSetting->Height = wp.bottom - wp.top;
    }
}

// A move is reported but not stored here; the position goes into the setting when SaveLayout runs.
void CVeloraView::moveEvent(QMoveEvent* e)
{
    QMainWindow::moveEvent(e);
    ReportPlacementItem(REPORT_EVENT_MOVE);
    FireWindowEvent("MOVE");
}

BOOL CVeloraView::IsClosingAll() const
{
    return m_pHost && m_pHost->IsClosingAll();
}

CDccDialogHost* CVeloraView::GetDccDialogHost() const
{
    return m_pHost ? m_pHost->GetDccDialogHost() : nullptr;
}

LRESULT CVeloraView::OnBrowserAddress(WPARAM, LPARAM lParam)
{
    // The record itself is freed by the queue once this returns.
    std::string url;
    if (m_pHost && m_pCmdView && m_pHost->GetBrowserAddress(lParam, url))
        m_pCmdView->OnInsertUrl(url);
    return 0;
}

BOOL CVeloraView::TrackPopupMenu(const CUserPopupMenu& menu, int x, int y, void* owner, CPopupChoice& choice)
{
    // The owner is cast back from a void pointer without a check, so it must have been a QWidget
    // pointer before. Null puts the menu under the frame itself.
    QWidget* parent = owner ? static_cast<QWidget*>(owner) : this;
    // The menu's items run through the document: no choice once it or the frame has gone.
    CLoopScope scope;
    WatchFrame(scope, nullptr);
    const BOOL chosen = TrackUserPopupMenu(menu, x, y, parent, choice);
    return chosen && !scope.IsGone();
}

void CVeloraView::OpenUrl(const std::string& url)
{
    if (m_pHost)
        m_pHost->OpenUrl(url, m_pSetting);
}

const CSettingList* CVeloraView::GetSettingList() const
{
    return m_pHost ? m_pHost->GetSettingList() : nullptr;
}

void CVeloraView::NoteCloseAsked()
{
    if (m_pHost)
        m_pHost->NoteCloseAsked();
}

void CVeloraView::EditChannelProperties(const std::string& channel)
{
    if (m_pDoc)
        RunChannelProperties(*m_pDoc, channel, this);
}

bool CVeloraView::IsFrameActive() const
{
    return isActiveWindow();
}

// False means that there is no input line at all, which lets a script tell this from an empty
// line.
bool CVeloraView::GetScriptInputText(std::string& text)
{
    if (!m_pCmdView || !m_pCmdView->GetInputEdit())
        return false;
    GetInputText(text);
    return true;
}

// The main text needs a current window, the sub text just its view. The string is cleared first,
// so a caller does not find its old content after a false.
bool CVeloraView::GetScriptSelection(bool main, std::string& text)
{
    text.clear();
    if (main ? !(m_pCmdView && m_pCmdView->GetCurrentWindow()) : !m_pOtherView)
        return false;
    if (main)
        GetMainSelection(text);
    else
        GetSubSelection(text);
    return true;
}

// The caller's list is replaced only on success; when the view asked for is missing, it stays as
// it was.
bool CVeloraView::GetScriptSelectedNames(bool channels, CStringList& names)
{
    CStringArray selected;
    if (channels) {
        if (!m_pChannelView)
            return false;
        m_pChannelView->GetSelectedChannels(selected);
    } else {
        if (!m_pMemberView)
            return false;
        m_pMemberView->GetSelectedNicks(selected);
    }
    names.assign(selected.begin(), selected.end());
    return true;
}

// The views answer through the hint: the address of the string goes round them, and it stays empty
// when none of them writes to it.
void CVeloraView::GetScriptLogFile(std::string& text)
{
    text.clear();
    if (m_pDoc)
        m_pDoc->UpdateAllViews<VH_LOG_FILE>(&text);
}

std::string CVeloraView::GetDdeServiceName() const
{
    return m_pHost ? m_pHost->GetDdeServiceName() : std::string();
}

// The caller's string is written only after an OK with the frame and document still there; a
// cancel leaves it untouched.
bool CVeloraView::AskScriptText(const std::string& prompt, const std::string& initial, bool imeOff, std::string& text)
{
    CInputBoxDlg dlg(this);
    dlg.m_strPrompt = prompt;
    dlg.m_strText = initial;
    dlg.m_bImeOff = imeOff ? 1 : 0;
    // A frame that went meanwhile gives no answer to the script that asked.
    CLoopScope scope;
    WatchFrame(scope, nullptr);
    if (dlg.DoModal() != IDOK || scope.IsGone())
        return false;
    text = dlg.m_strText;
    return true;
}

bool CVeloraView::AskUrlLogPath(std::string& path)
{
    QFileDialog dlg(this, QString(), QString(), QStringLiteral("Log files (*.htm);;All Files (*)"));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    CLoopScope scope;
    WatchFrame(scope, nullptr);
    // The tests run from left to right: only after the dialog has ended can the scope tell whether
    // the frame went meanwhile, and the chosen files are read last.
    if (NestedLoop::ExecDialog(dlg).code != QDialog::Accepted || scope.IsGone() || dlg.selectedFiles().isEmpty())
        return false;
    const QString file = dlg.selectedFiles().front();
    if (file.isEmpty())
        return false;
    // toStdString gives UTF-8, so the path is converted before it goes out to the caller.
    path = LocalPathToSjis(file.toStdString());
    return true;
}

void CVeloraView::ShowMessage(const std::string& text)
{
    // Ending on a signal no box is shown; what failed is told all the same.
    if (NestedLoop::IsEnding())
        return WriteErrorLine(text);
    QMessageBox box(QMessageBox::NoIcon, QString(), SjisToQString(text), QMessageBox::Ok, this);
    NestedLoop::ExecDialog(box);
}
std::string CVeloraView::AskScriptFile(const std::string& title) { return ScriptFileDlg(this, title); }

std::string CVeloraView::AskScriptFolder() { return ScriptDirDlg(this); }

std::string CVeloraView::AskScriptMessage(const std::string& text, int type) { return ScriptMsgBox(this, text, type); }

void CVeloraView::CopyTextControl(void* control, int kind, BOOL all)
{
    // Only the text windows hand themselves to a popup command's line.
    if (!control || (kind != 2 && kind != 3))
        return;
    // The kind is the only evidence of the pointer's type, so callers may pass 2 or 3 only with a
    // CChatTextPane.
    auto* pane = static_cast<CChatTextPane*>(control);
    // Copy works on the selection, so copying everything first selects from 0 to the end.
    if (all)
        pane->SetSel(0, -1);
    pane->Copy();
}

// Returns at once and delivers the answer later through the function, so whatever that captures
// must live until then. Closing the box without pressing Yes counts as No. The box is a child of
// the frame and goes with it, in which case no answer comes.
void CVeloraView::AskYesNoLater(const std::string& text, std::function<void(bool)> answer)
{
    // Not modal in the event loop's sense: the frame goes on while the question waits.
    auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("VELORA"), SjisToQString(text),
                                QMessageBox::Yes | QMessageBox::No, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::finished, box, [box, answer = std::move(answer)](int) {
        answer(box->clickedButton() == box->button(QMessageBox::Yes));
    });
    box->open();
}

int CVeloraView::AskExitConfirm(const std::string& name)
{
    CExitConfirmDlg dlg(this);
    dlg.m_strName = name;
    // A frame that goes while it asks closes nothing more and iconifies nothing.
    CLoopScope scope;
    WatchFrame(scope, nullptr);
    const int result = dlg.DoModal();
    return scope.IsGone() ? IDCANCEL : result;
}

// The target is lent, not given: the frame owns it, so callers must not keep it beyond the frame's
// life.
CMessageTarget* CVeloraView::GetEventTarget()
{
    return m_pTarget.get();
}

// ---------------------------------------------------------------------------------------------
// What the script commands ask of the frame

void CVeloraView::SetFrameFocus()
{
    // The window is activated first; then the focus goes to the input line, whichever pane had it
    // before.
    activateWindow();
    if (m_pCmdView && m_pCmdView->GetInputEdit())
        m_pCmdView->GetInputEdit()->setFocus();
}

bool CVeloraView::SetInputText(const std::string& text)
{
    if (!m_pCmdView || !m_pCmdView->GetInputEdit())
        return false;
    // A text set from outside is no hint text: the next key must not take it away.
    m_pCmdView->GetInputEdit()->ClearPlaceholder();
    m_pCmdView->GetInputEdit()->setText(SjisToQString(text));
    return true;
}

void CVeloraView::ApplyToAllChannelWindows(const std::string& path)
{
    if (m_pCmdView)
        m_pCmdView->SetBackgroundImageAll(path);
}

// An empty path is passed on as a null pointer, not as an empty string.
void CVeloraView::SetSubWindowBackground(const std::string& path)
{
    if (m_pOtherView)
        m_pOtherView->GetText().SetBackgroundImage(path.empty() ? nullptr : path.c_str(), FALSE);
}

// The name as given wins over an alias: it is resolved only after the direct search failed, and a
// second search follows only if resolving changed it. Null means that neither search found a
// window.
CChannelText* CVeloraView::FindChannelWindow(const std::string& channel) const
{
    if (!m_pCmdView)
        return nullptr;
    if (CChannelText* w = m_pCmdView->FindChannelWindow(channel))
        return w;
    std::string resolved = channel;
    if (m_pSetting)
        m_pSetting->ResolveChannelAlias(resolved);
    return resolved == channel ? nullptr : m_pCmdView->FindChannelWindow(resolved);
}

bool CVeloraView::SetChannelWindowBackground(const std::string& channel, const std::string& path)
{
    CChannelText* w = FindChannelWindow(channel);
    if (!w)
        return false;
    w->SetBackgroundImage(path.empty() ? nullptr : path.c_str(), FALSE);
    return true;
}

namespace {
// Stored as the path when an icon is reset, for users and channels alike.
const char kNoIconPath[] = "-";
} // namespace

// Returns 1 on success and 0 otherwise. The icon is loaded first, so a file that yields none
// changes nothing. The member view takes the icon and gives back an index, and the document keeps
// that index together with the path.
int CVeloraView::SetUserIcon(const std::string& nick, const std::string& file)
{
    if (!m_pMemberView || !m_pDoc)
        return 0;
    const QIcon icon = LoadIconFileIfIco(file);
    if (icon.isNull())
        return 0;
    m_pDoc->SetUserIconIndex(nick, m_pMemberView->AddUserIcon(icon, file));
    if (!m_pDoc->SetUserIconPath(nick, file))
        return 0;
    // The hint needs a channel to name. When no window is current, the icon is stored and no view
    // is told.
    if (CChannel* current = m_pDoc->GetCurrentChannel()) {
        CMemberHint hint(nick, current, MEMBER_INFO);
        m_pDoc->UpdateAllViews<VH_MEMBER>(&hint);
    }
    return 1;
}

// The counterpart of SetUserIcon: index 0 and the "-" path take the place of the user's own
// values. No icon is loaded, so it works without a member view.
int CVeloraView::ResetUserIcon(const std::string& nick)
{
    if (!m_pDoc)
        return 0;
    m_pDoc->SetUserIconIndex(nick, 0);
    if (!m_pDoc->SetUserIconPath(nick, kNoIconPath))
        return 0;
    if (CChannel* current = m_pDoc->GetCurrentChannel()) {
        CMemberHint hint(nick, current, MEMBER_INFO);
        m_pDoc->UpdateAllViews<VH_MEMBER>(&hint);
    }
    return 1;
}

// Follows the same steps as SetUserIcon, with the channel view handing out the index. The document
// has to accept the path before the views hear of the change.
int CVeloraView::SetChannelIcon(const std::string& channel, const std::string& file)
{
    if (!m_pChannelView || !m_pDoc)
        return 0;
    const QIcon icon = LoadIconFileIfIco(file);
    if (icon.isNull())
        return 0;
    m_pDoc->SetChannelIconIndex(channel, m_pChannelView->AddIcon(icon, file));
    if (!m_pDoc->SetChannelIconPath(channel, file))
        return 0;
    // The line carries no text; it serves to tell the views which channel changed, looked up again
    // by name.
    CDisplayLine line(m_pDoc->GetChannels().Find(channel), 14, std::string(), 0);
    m_pDoc->UpdateAllViews<VH_CHANNEL_SET>(&line);
    return 1;
}

// Needs just the document, since index 0 and the "-" path come from no view.
int CVeloraView::ResetChannelIcon(const std::string& channel)
{
    if (!m_pDoc)
        return 0;
    m_pDoc->SetChannelIconIndex(channel, 0);
    if (!m_pDoc->SetChannelIconPath(channel, kNoIconPath))
        return 0;
    CDisplayLine line(m_pDoc->GetChannels().Find(channel), 14, std::string(), 0);
    m_pDoc->UpdateAllViews<VH_CHANNEL_SET>(&line);
    return 1;
}

// SND_ASYNC lets the call return while the sound plays, so a script is not held up. Without a sink
// nothing is played.
void CVeloraView::PlaySoundFile(const std::string& file)
{
    // A script's sound takes the place of one still playing.
    if (m_pSoundSink)
        m_pSoundSink->PlaySoundFile(file, SND_FILENAME | SND_ASYNC);
}

bool CVeloraView::SetUseDccResume(int on)
{
    // The host lends the list for reading; this one program-wide switch is what scripts change.
    CSettingList* list = m_pHost ? const_cast<CSettingList*>(m_pHost->GetSettingList()) : nullptr;
    if (!list)
        return false;
    // The number is stored as given, not reduced to 0 or 1, and the false above tells a script
    // that there was no list to change.
    list->UseDCCRESUME = on;
    return true;
}
