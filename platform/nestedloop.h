// Nested event loops: modal dialogs, message boxes, popup menus and the waits of the DDE and
// HTTP clients. Events, timers and bus calls are served inside such a loop, so any frame,
// document, session, setting or script that the code up the stack points at may be deleted
// before the loop returns. Every nested loop of the program runs through this file
// (tools/check-nested-loops finds one that does not), and tells its caller what is gone.
#pragma once

#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QDialog;
class QEventLoop;
class QMenu;
class QObject;
class QPoint;

// The mark of an object that is not a QObject (a setting, a script service ...): whoever keeps
// a pointer to it across a nested loop keeps a CLifeRef made from its token instead.
class CLifeToken
{
public:
    CLifeToken();
    // A copy is an object of its own, with a life of its own.
    CLifeToken(const CLifeToken&);
    CLifeToken& operator=(const CLifeToken&) noexcept { return *this; }
    ~CLifeToken();

private:
    friend class CLifeRef;
    std::shared_ptr<char> m_alive;
};

// Whether an object is still there: made from its token, or from the object for a QObject.
class CLifeRef
{
public:
    CLifeRef() = default;
    CLifeRef(const CLifeToken& token);
    CLifeRef(const QObject* object);

    // True while the object lives; an empty ref names nothing and is always "alive".
    bool IsAlive() const;
    bool IsEmpty() const { return m_kind == Kind::None; }

private:
    friend class CLoopScope;
    enum class Kind { None, Token, Object };
    Kind m_kind = Kind::None;
    std::weak_ptr<char> m_token;
    QPointer<const QObject> m_object;
};

// The kinds of object a caller watches; CLoopScope::Gone() and CLoopResult::gone are masks of them.
enum : unsigned {
    kLoopFrame = 1u << 0,
    kLoopDocument = 1u << 1,
    kLoopSession = 1u << 2,
    kLoopSetting = 1u << 3,
    kLoopScript = 1u << 4,
    kLoopOwner = 1u << 5,  // the widget or object the loop was started for
};

// What the code that opens it relies on across the nested loops run while it is open. Scopes
// stack per thread; a nested loop started inside a scope ends (a dialog as if cancelled, a
// wait as if timed out) as soon as one of the scope's objects goes, and afterwards the scope
// says which kinds went. Always a local.
class CLoopScope
{
public:
    CLoopScope();
    ~CLoopScope();
    CLoopScope(const CLoopScope&) = delete;
    CLoopScope& operator=(const CLoopScope&) = delete;

    // An empty ref or a null object is ignored.
    CLoopScope& Watch(unsigned kind, const CLifeRef& ref);
    CLoopScope& Watch(unsigned kind, const QObject* object) { return Watch(kind, CLifeRef(object)); }

    // The kinds whose watched object is gone; 0 while all are there.
    unsigned Gone() const;
    bool IsGone() const { return Gone() != 0; }

private:
    friend struct CNestedLoopState;
    struct Entry
    {
        unsigned kind;
        CLifeRef ref;
    };
    std::vector<Entry> m_entries;
    std::vector<QMetaObject::Connection> m_connections;
};

// The end of a nested loop: the loop's own result (a dialog's code, 0 for a wait) and the kinds
// of the open scopes' objects that are gone now. cut: the loop was ended before its own end
// because something went or the program is ending.
struct CLoopResult
{
    int code = 0;
    unsigned gone = 0;
    bool cut = false;

    bool Survived() const { return gone == 0 && !cut; }
};

namespace NestedLoop
{
// A modal dialog (a QMessageBox is one). When its parent is deleted meanwhile the dialog is
// taken off it first (so the parent does not delete a dialog that lives on the caller's
// stack) and ends as rejected; so does a dialog started when the program is ending, which is
// never shown.
CLoopResult ExecDialog(QDialog& dialog);
// A popup menu at a point; chosen is the action picked, null when none was or the menu was cut.
CLoopResult ExecMenu(QMenu& menu, const QPoint& pos, QAction*& chosen);
// Runs the loop until it is quit, or cut as above.
CLoopResult Run(QEventLoop& loop);
// Serves events until done() answers true (checked after each batch of events; a null done
// waits the whole time) or ms milliseconds have passed; code 1 when done() ended it.
CLoopResult WaitFor(int ms, const std::function<bool()>& done = {});

// How many nested loops run now on this thread.
int Depth();
// Cuts every running loop and refuses new ones: the program is ending (a signal).
void EndAll();
bool IsEnding();
// For tests: accept new loops again.
void ResetEnding();
}
