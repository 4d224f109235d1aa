#include "platform/nestedloop.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QMenu>
#include <QTimer>
#include <algorithm>

// ---- the thread's scopes and loops

struct CNestedLoopState
{
    struct Loop
    {
        std::size_t scopeDepth = 0;  // scopes open when the loop started
        std::function<void()> cut;
        bool wasCut = false;
    };

    std::vector<CLoopScope*> scopes;
    std::vector<Loop*> loops;
    bool ending = false;
    bool checkQueued = false;

    static CNestedLoopState& Get()
    {
        thread_local CNestedLoopState state;
        return state;
    }

    unsigned GoneAll() const
    {
        unsigned gone = 0;
        for (const CLoopScope* scope : scopes)
            gone |= scope->Gone();
        return gone;
    }

    // Something went while loops run: cut them after the deletion is over, never inside it.
    void ObjectGone()
    {
        if (loops.empty() || checkQueued || !QCoreApplication::instance())
            return;
        checkQueued = true;
        QTimer::singleShot(0, [] { Get().Check(); });
    }

    void Check()
    {
        checkQueued = false;
        std::size_t firstGone = scopes.size();
        if (ending) {
            firstGone = 0;
        } else {
            for (std::size_t i = 0; i < scopes.size(); ++i) {
                if (scopes[i]->Gone() != 0) {
                    firstGone = i;
                    break;
                }
            }
        }
        // A loop started while that scope was open belongs to what went; the innermost first.
        const std::vector<Loop*> snapshot = loops;
        for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
            Loop* loop = *it;
            if (loop->wasCut || (!ending && loop->scopeDepth <= firstGone))
                continue;
            loop->wasCut = true;
            if (loop->cut)
                loop->cut();
        }
    }
};

namespace {

// Registers a running loop for as long as it runs.
class CRunningLoop
{
public:
    explicit CRunningLoop(std::function<void()> cut)
    {
        auto& state = CNestedLoopState::Get();
        m_loop.scopeDepth = state.scopes.size();
        m_loop.cut = std::move(cut);
        state.loops.push_back(&m_loop);
        // Something may already be gone (deleted by a loop that ended just now).
        if (state.ending || state.GoneAll() != 0) {
            state.checkQueued = false;
            state.ObjectGone();
        }
    }
    ~CRunningLoop()
    {
        auto& loops = CNestedLoopState::Get().loops;
        loops.erase(std::remove(loops.begin(), loops.end(), &m_loop), loops.end());
    }
    CRunningLoop(const CRunningLoop&) = delete;
    CRunningLoop& operator=(const CRunningLoop&) = delete;

    void MarkCut() { m_loop.wasCut = true; }
    CLoopResult Result(int code) const
    {
        CLoopResult r;
        r.code = code;
        r.gone = CNestedLoopState::Get().GoneAll();
        r.cut = m_loop.wasCut;
        return r;
    }

private:
    CNestedLoopState::Loop m_loop;
};

CLoopResult Refused(int code)
{
    CLoopResult r;
    r.code = code;
    r.gone = CNestedLoopState::Get().GoneAll();
    r.cut = true;
    return r;
}

// Takes a widget off its parent as the parent starts to go, so that the parent's deletion of
// its children skips it: a dialog or menu on the caller's stack must be deleted by the caller,
// during its loop and after it (the caller may run another loop while it still holds it).
void DetachForGood(QWidget& widget)
{
    static const char* const kDetaching = "veloraDetachOnParentDeletion";
    QObject* parent = widget.parent();
    if (!parent || widget.property(kDetaching).toBool())
        return;
    widget.setProperty(kDetaching, true);
    QObject::connect(parent, &QObject::destroyed, &widget, [&widget] {
        widget.hide();
        widget.setParent(nullptr);
        widget.setProperty(kDetaching, false);
    });
}

// The same, and the running loop learns that its owner went.
QMetaObject::Connection DetachOnParentDeletion(QWidget& widget, CRunningLoop& running, unsigned& gone)
{
    QObject* parent = widget.parent();
    if (!parent)
        return {};
    // Connected first, so it runs before the detaching one.
    QMetaObject::Connection c = QObject::connect(parent, &QObject::destroyed, &widget, [&running, &gone] {
        gone |= kLoopOwner;
        running.MarkCut();
    });
    DetachForGood(widget);
    return c;
}

} // namespace

// ---- CLifeToken, CLifeRef

CLifeToken::CLifeToken() : m_alive(std::make_shared<char>(1)) {}

CLifeToken::CLifeToken(const CLifeToken&) : m_alive(std::make_shared<char>(1)) {}

CLifeToken::~CLifeToken()
{
    m_alive.reset();
    CNestedLoopState::Get().ObjectGone();
}

CLifeRef::CLifeRef(const CLifeToken& token) : m_kind(Kind::Token), m_token(token.m_alive) {}

CLifeRef::CLifeRef(const QObject* object)
{
    if (!object)
        return;
    m_kind = Kind::Object;
    m_object = object;
}

bool CLifeRef::IsAlive() const
{
    switch (m_kind) {
    case Kind::None:
        return true;
    case Kind::Token:
        return !m_token.expired();
    case Kind::Object:
        return !m_object.isNull();
    }
    return true;
}

// ---- CLoopScope

CLoopScope::CLoopScope()
{
    CNestedLoopState::Get().scopes.push_back(this);
}

CLoopScope::~CLoopScope()
{
    for (const auto& c : m_connections)
        QObject::disconnect(c);
    auto& scopes = CNestedLoopState::Get().scopes;
    const auto it = std::find(scopes.rbegin(), scopes.rend(), this);
    if (it != scopes.rend())
        scopes.erase(std::next(it).base());
}

CLoopScope& CLoopScope::Watch(unsigned kind, const CLifeRef& ref)
{
    if (ref.IsEmpty())
        return *this;
    m_entries.push_back({kind, ref});
    if (ref.m_kind == CLifeRef::Kind::Object && ref.m_object)
        m_connections.push_back(QObject::connect(ref.m_object.data(), &QObject::destroyed,
                                                 [] { CNestedLoopState::Get().ObjectGone(); }));
    return *this;
}

unsigned CLoopScope::Gone() const
{
    unsigned gone = 0;
    for (const Entry& e : m_entries)
        if (!e.ref.IsAlive())
            gone |= e.kind;
    return gone;
}

// ---- the loops

namespace NestedLoop
{

CLoopResult ExecDialog(QDialog& dialog)
{
    if (CNestedLoopState::Get().ending)
        return Refused(QDialog::Rejected);
    QPointer<QDialog> guard(&dialog);
    unsigned ownerGone = 0;
    CRunningLoop running([guard] {
        if (guard)
            guard->done(QDialog::Rejected);
    });
    const QMetaObject::Connection detach = DetachOnParentDeletion(dialog, running, ownerGone);
    // Qualified: a dialog class may route its own exec() through here.
    int code = dialog.QDialog::exec();
    QObject::disconnect(detach);
    CLoopResult r = running.Result(code);
    r.gone |= ownerGone;
    if (r.cut)
        r.code = QDialog::Rejected;
    return r;
}

CLoopResult ExecMenu(QMenu& menu, const QPoint& pos, QAction*& chosen)
{
    chosen = nullptr;
    if (CNestedLoopState::Get().ending)
        return Refused(0);
    QPointer<QMenu> guard(&menu);
    unsigned ownerGone = 0;
    CRunningLoop running([guard] {
        if (guard)
            guard->close();
    });
    const QMetaObject::Connection detach = DetachOnParentDeletion(menu, running, ownerGone);
    QPointer<QAction> action = menu.QMenu::exec(pos);
    QObject::disconnect(detach);
    CLoopResult r = running.Result(0);
    r.gone |= ownerGone;
    if (!r.cut)
        chosen = action.data();
    return r;
}

CLoopResult Run(QEventLoop& loop)
{
    if (CNestedLoopState::Get().ending)
        return Refused(0);
    QPointer<QEventLoop> guard(&loop);
    CRunningLoop running([guard] {
        if (guard)
            guard->exit(0);
    });
    const int code = loop.exec();
    return running.Result(code);
}

CLoopResult WaitFor(int ms, const std::function<bool()>& done)
{
    if (done && done()) {
        CLoopResult r = Refused(1);
        r.cut = false;
        return r;
    }
    if (CNestedLoopState::Get().ending || !QCoreApplication::instance())
        return Refused(0);
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&loop] { loop.exit(0); });
    deadline.start(std::max(ms, 0));
    QMetaObject::Connection check;
    if (done) {
        // Checked whenever the loop has served what was there and is about to sleep.
        if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance())
            check = QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, &loop, [&loop, &done] {
                if (done())
                    loop.exit(1);
            });
    }
    CLoopResult r = Run(loop);
    QObject::disconnect(check);
    if (r.cut)
        r.code = 0;
    return r;
}

int Depth()
{
    return static_cast<int>(CNestedLoopState::Get().loops.size());
}

void EndAll()
{
    auto& state = CNestedLoopState::Get();
    state.ending = true;
    state.checkQueued = false;
    state.Check();
}

bool IsEnding()
{
    return CNestedLoopState::Get().ending;
}

void ResetEnding()
{
    CNestedLoopState::Get().ending = false;
}

} // namespace NestedLoop
