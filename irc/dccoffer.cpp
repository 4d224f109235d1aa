/*
 * Takes the DCC calls of its callers and starts nothing for them: the offers return FALSE, the
 * searches and StartDccSend return null, and the remaining calls return without effect, so callers
 * have to treat these results as normal. EndAll, which the destructor also runs, empties m_list.
 * GetDefaultDccFolder stands apart from the list and shares no state with it: it picks a folder,
 * creates it and returns its path as Shift-JIS.
 */
#include "irc/dccoffer.h"

#include <QStandardPaths>
#include <QDir>

#include "platform/sjis.h"

CDccList::CDccList(CDccHost* pHost) : m_pHost(pHost) {}
CDccList::~CDccList() { EndAll(); }

void CDccList::OnDccRequest(const std::string&, const std::string&, const std::string&, const std::string&) {}
BOOL CDccList::OfferDccSend(const std::string&, const std::string&, int, std::uint64_t, DWORD) { return FALSE; }
BOOL CDccList::OfferDccChat(const std::string&, int, DWORD) { return FALSE; }
BOOL CDccList::SendDccResume(const std::string&, const std::string&, int, std::uint64_t) { return FALSE; }
BOOL CDccList::SendDccAccept(const std::string&, const std::string&, const std::string&, const std::string&) { return FALSE; }
void CDccList::OfferIPhone(const std::string&, int) {}
void CDccList::OfferNetMeeting(const std::string&, int) {}
CDccWnd* CDccList::StartDccSend(const std::string&, const std::string&) { return nullptr; }
CDccWnd* CDccList::FindDccByName(const std::string&) const { return nullptr; }
CDccWnd* CDccList::FindDccByAddress(int, int) const { return nullptr; }
void CDccList::DeleteDcc(CDccWnd*) {}
void CDccList::RemoveDccChat(const std::string&) {}
void CDccList::EndAll() { m_list.clear(); }
void CDccList::StartDccChat(const std::string&) {}
BOOL CDccList::NewDccChat(const std::string&) { return FALSE; }
void CDccList::SendDccChatMessage(const std::string&, const std::string&) {}
void CDccList::CloseDcc(const std::string&) {}
void CDccList::SetDccChatOptions(const std::string&, BOOL, BOOL, BOOL) {}
void CDccList::PostDccChatMessage(const std::string&, const std::string&) {}
void CDccList::PostDccChatClosed(const std::string&) {}
void CDccList::PostDccChatJoin(const std::string&) {}

std::string GetDefaultDccFolder()
{
    // A variable that is unset and one that is set but empty read the same here; both fall back to
    // the user's data folder.
    QString base = qEnvironmentVariable("VELORA_HOME");
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/velora");
    const QString dir = base + QStringLiteral("/dcc");
    // mkpath creates missing parents too and accepts a folder that already exists, so repeated
    // calls are fine.
    QDir().mkpath(dir);
    return LocalPathToSjis(dir.toStdString());
}
