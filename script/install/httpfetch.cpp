/*
 * Downloads a file over http on a worker thread and reports back to the window that started it.
 * StartFetch stores a request record and a worker; the worker asks for permission if it was not
 * given beforehand, fetches, fills in the record and posts WM_HTTP_DONE. WindowProc then joins the
 * thread and passes the record to OnDone, which runs a script callback or tells a client. The
 * worker writes the results before it posts, and the window reads them after the join, so the
 * record needs no lock. Cancelling has to come before joining, because a worker may be waiting for
 * an answer.
 */
#include "script/install/httpfetch.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <algorithm>
#include <chrono>
#include <curl/curl.h>
#include <mutex>

#include "platform/sjis.h"
#include "res/stringids.h"
#include "res/stringtable.h"
#include "res/textformat.h"
#include "script/scripthost.h"
#include "script/install/scripturl.h"
#include "script/tables/scriptvartable.h"

namespace {

constexpr const char* kAgentVersion = "1.0f5";

struct CQuestionRecord
{
    std::string text;
};

bool IsHttpUrl(const std::string& url)
{
    return url.size() > 7 && std::equal(url.begin(), url.begin() + 7, "http://", [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

// One GET: the body goes to the file only when the answer is the one that counts.
struct CTransfer
{
    const std::atomic<bool>* cancel = nullptr;
    long long limit = 0;
    // Not reset between the two requests of a redirect; the first one's body is dropped, so the
    // count is still 0 when the second starts.
    long long written = 0;
    bool saveBody = false; // set once the status is known and the body is wanted
    bool tooBig = false;
    bool createFailed = false;
    QFile* file = nullptr;
    QString path;
    std::string headers;
    CURL* curl = nullptr;
    // Whether keepBody has been asked for the current response; Get clears it for each request.
    bool decided = false;
    bool wantBody = false;
    std::function<bool(long)> keepBody; // by status
};

size_t OnHeader(char* data, size_t size, size_t n, void* p)
{
    auto* t = static_cast<CTransfer*>(p);
    // The raw lines are gathered for FindLocation. curl takes any return value other than the full
    // size as an error.
    t->headers.append(data, size * n);
    return size * n;
}

// Opens the target on first need, so an existing file is emptied only once a wanted body arrives.
// Later calls find it open and do nothing.
bool OpenTarget(CTransfer& t)
{
    if (t.file->isOpen())
        return true;
    t.file->setFileName(t.path);
    if (!t.file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        t.createFailed = true;
        return false;
    }
    return true;
}

size_t OnBody(char* data, size_t size, size_t n, void* p)
{
    auto* t = static_cast<CTransfer*>(p);
    // The status line has been read before the first piece of body arrives, so the choice can be
    // made here, once for each response.
    if (!t->decided) {
        long status = 0;
        curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
        t->wantBody = t->keepBody(status);
        t->decided = true;
    }
    const size_t bytes = size * n;
    // An unwanted body is reported as consumed. Returning less would abort the transfer, and Fetch
    // would see an error instead of the status it has to act on.
    if (!t->wantBody)
        return bytes;
    // Tested before writing, so the file never grows past the limit: with a limit of 1000 and 900
    // written, a piece of 200 is dropped whole and the 0 returned ends the transfer.
    if (t->written + static_cast<long long>(bytes) > t->limit) {
        t->tooBig = true;
        return 0;
    }
    if (!OpenTarget(*t))
        return 0;
    if (t->file->write(data, static_cast<qint64>(bytes)) != static_cast<qint64>(bytes))
        return 0;
    t->written += static_cast<long long>(bytes);
    return bytes;
}

int OnProgress(void* p, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // A non-zero return makes curl stop with CURLE_ABORTED_BY_CALLBACK, which Fetch treats
    // differently from other errors.
    return static_cast<CTransfer*>(p)->cancel->load() ? 1 : 0;
}

// The result of one GET: the status and how the transfer ended. It ends by itself after
// timeoutMs, or when its rate stays under the limits' floor for their window.
CURLcode Get(CURL* curl, const std::string& url, bool reload, const CHttpLimits& limits, long timeoutMs,
             CTransfer& t, long& status)
{
    // The handle is used again for a redirect, so the options of the first request are cleared.
    // The headers must go too, or an old Location line could be found.
    curl_easy_reset(curl);
    t.curl = curl;
    t.headers.clear();
    t.decided = false;
    const std::string lines = LoadString(IDS_HTTP_HEADERS);
    std::string headers = FormatText(lines, {kAgentVersion});
    curl_slist* list = nullptr;
    std::size_t from = 0;
    // Cuts the text at each line end and skips empty lines; a last line without an ending is still
    // added before the loop stops.
    while (from < headers.size()) {
        const std::size_t end = headers.find("\r\n", from);
        const std::string line = headers.substr(from, end == std::string::npos ? std::string::npos : end - from);
        if (!line.empty())
            list = curl_slist_append(list, line.c_str());
        if (end == std::string::npos)
            break;
        from = end + 2;
    }
    if (reload)
        list = curl_slist_append(list, "Cache-Control: no-cache");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    // Redirects are left to Fetch, which checks the target and follows one at most.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http");
    // Keeps curl from using signals for timeouts, which would be unsound with several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, limits.connectTimeoutS);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, limits.minRate);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, limits.rateWindowS);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    // curl calls the progress function only when this is 0; without it a cancel would go
    // unnoticed.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    const CURLcode rc = curl_easy_perform(curl);
    // Set beforehand so that a request that got no response reports 0.
    status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // curl does not copy the header list, so it can be freed only after the transfer.
    curl_slist_free_all(list);
    return rc;
}

// The target of "Location: " in the raw headers; empty when there is none.
std::string FindLocation(const std::string& headers)
{
    std::size_t from = 0;
    while (from < headers.size()) {
        std::size_t end = headers.find("\r\n", from);
        if (end == std::string::npos)
            end = headers.size();
        const std::string line = headers.substr(from, end - from);
        // "location: " is ten characters with its space; a longer line is required so that the
        // target is not empty.
        if (line.size() > 10 && std::equal(line.begin(), line.begin() + 10, "location: ", [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == b;
            }))
            return line.substr(10);
        from = end + 2;
    }
    return std::string();
}

// A limit of $VELORA_FETCH_LIMITS by its name; the default where it is missing or not a
// positive number.
long NamedLimit(const QByteArray& given, const char* name, long fallback)
{
    // In "rate=500, window=20" the name "window" gives 20. A part that is not one name and one
    // value is passed over, but the first one with the right name decides: "rate=0,rate=5" gives
    // the default.
    for (const QByteArray& part : given.split(',')) {
        const QList<QByteArray> pair = part.trimmed().split('=');
        if (pair.size() != 2 || pair[0].trimmed() != name)
            continue;
        bool ok = false;
        const long value = pair[1].trimmed().toLong(&ok);
        return ok && value > 0 ? value : fallback;
    }
    return fallback;
}

} // namespace

CHttpLimits CurrentHttpLimits()
{
    CHttpLimits limits;
    const QByteArray given = qgetenv("VELORA_FETCH_LIMITS");
    if (given.isEmpty())
        return limits;
    limits.minRate = NamedLimit(given, "rate", limits.minRate);
    limits.rateWindowS = NamedLimit(given, "window", limits.rateWindowS);
    limits.maxTimeS = NamedLimit(given, "total", limits.maxTimeS);
    return limits;
}

// Only stores its arguments; the thread begins in Start. The record is not owned and must outlive
// the thread, since Run writes to it.
CHttpThread::CHttpThread(HWND owner, const std::string& url, const std::string& localFile, const std::string& service,
                         int flags, int allowed, CHttpRequest* record, long long limit, const CHttpLimits& limits)
    : m_hOwner(owner), m_strUrl(url), m_strLocalFile(localFile), m_strService(service), m_nFlags(flags),
      m_bAllowed(allowed), m_nLimit(limit), m_limits(limits), m_pRecord(record)
{
}

CHttpThread::~CHttpThread()
{
    // Without the cancel, Join could wait forever for a worker that is itself waiting for an
    // answer.
    Cancel();
    Join();
}

void CHttpThread::Start()
{
    static std::once_flag once;
    // Done once before a worker uses curl; otherwise curl_easy_init would do it itself, perhaps in
    // two threads at once.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    m_thread = std::thread([this] { Run(); });
}

void CHttpThread::Run()
{
    const int fileStatus = Fetch();
    // Both results must be in place before the message is posted, since the window may handle it
    // at once.
    m_pRecord->m_nHttpStatus = m_nHttpStatus;
    m_pRecord->m_nFileStatus = fileStatus;
    ::PostMessage(m_hOwner, WM_HTTP_DONE, reinterpret_cast<WPARAM>(this), reinterpret_cast<LPARAM>(m_pRecord));
}

void CHttpThread::Cancel()
{
    {
        // The flag is atomic, but it is set under the lock so that the change cannot fall between
        // the waiter's test and its sleep, where the notification would be lost.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bCancel = true;
    }
    m_answered.notify_all();
}

void CHttpThread::Join()
{
    // A thread already joined is no longer joinable, so the destructor can call this again after
    // WindowProc has.
    if (m_thread.joinable())
        m_thread.join();
}

void CHttpThread::Answer(bool yes)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Only the first answer to a question counts.
        if (m_nAnswer == -1)
            m_nAnswer = yes ? 1 : 0;
    }
    m_answered.notify_all();
}

bool CHttpThread::Ask(const std::string& text)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Cleared before the question is posted; afterwards it could wipe out an answer that had
        // already come.
        m_nAnswer = -1;
    }
    if (!::PostMessage(m_hOwner, WM_HTTP_QUESTION, reinterpret_cast<WPARAM>(this),
                       CMessageRecord(std::make_unique<CQuestionRecord>(CQuestionRecord{text}))))
        return false;
    std::unique_lock<std::mutex> lock(m_mutex);
    m_answered.wait(lock, [&] { return m_nAnswer != -1 || m_bCancel.load(); });
    // A cancel overrides a yes that arrived before the worker woke.
    return m_nAnswer == 1 && !m_bCancel.load();
}

int CHttpThread::Fetch()
{
    const QString local = SjisPathToQString(m_strLocalFile);
    // A missing file needs a yes to be created, and an existing one needs the overwrite flag as
    // well as a yes. Without the flag an existing file is refused with no question asked.
    if (!m_bAllowed) {
        if (!QFileInfo::exists(local)) {
            if (!Ask(FormatText(LoadString(IDS_HTTP_NEW_FILE), {m_strService, m_strLocalFile})))
                return HTTP_FILE_NONE;
        } else if ((m_nFlags & 0xF0) == HTTP_FLAG_OVERWRITE) {
            if (!Ask(FormatText(LoadString(IDS_HTTP_OVERWRITE), {m_strService, m_strLocalFile})))
                return HTTP_FILE_NONE;
        } else {
            return HTTP_FILE_NONE;
        }
    }
    if (m_bCancel.load() || !IsHttpUrl(m_strUrl))
        return HTTP_FILE_FAILED;
    CURL* curl = curl_easy_init();
    if (!curl)
        return HTTP_FILE_FAILED;
    QFile file;
    CTransfer t;
    t.cancel = &m_bCancel;
    t.limit = m_nLimit;
    t.file = &file;
    t.path = local;
    long status = 0;
    // The whole fetch, a redirect included, has the one time limit.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(m_limits.maxTimeS);
    const auto remainingMs = [&deadline] {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // At least 1, because curl reads a timeout of 0 as no limit: if 20 ms too many have
        // passed, the -20 left becomes 1 and the request ends almost at once.
        return std::max<long>(1, static_cast<long>(left.count()));
    };
    // For these statuses the file is neither created nor emptied. Other bodies are saved whatever
    // the status, that of a 404 included.
    t.keepBody = [](long s) { return s != 401 && s != 301 && s != 302 && s != 303; };
    CURLcode rc = Get(curl, m_strUrl, (m_nFlags & 0x0F) == HTTP_FLAG_RELOAD, m_limits, remainingMs(), t, status);
    m_nHttpStatus = static_cast<int>(status);
    int result = HTTP_FILE_FETCHED;
    if (rc == CURLE_OK && (status == 301 || status == 302 || status == 303)) {
        // One redirect, to an absolute http URL that answers 200.
        const std::string target = FindLocation(t.headers);
        if (target.empty() || !IsHttpUrl(target)) {
            result = HTTP_FILE_FAILED;
        } else {
            t.keepBody = [](long s) { return s == 200; };
            rc = Get(curl, target, false, m_limits, remainingMs(), t, status);
            m_nHttpStatus = static_cast<int>(status);
            if (rc == CURLE_OK && status != 200)
                result = HTTP_FILE_FAILED;
        }
    } else if (rc == CURLE_OK && status == 401) {
        result = HTTP_FILE_FAILED;
    }
    // A failed open also makes curl report a write error, so createFailed has to be tested before
    // rc. The last case is a response without a body: OnBody never opened the file, so an empty
    // one is created here.
    if (result == HTTP_FILE_FETCHED) {
        if (t.createFailed) {
            result = HTTP_FILE_FETCHED; // nothing written
        } else if (rc == CURLE_ABORTED_BY_CALLBACK) {
            result = HTTP_FILE_FETCHED; // what came so far stays
        } else if (rc != CURLE_OK || t.tooBig) {
            result = HTTP_FILE_FAILED;
        } else if (!file.isOpen() && !OpenTarget(t)) {
            result = HTTP_FILE_FETCHED;
        }
    }
    // Closed before returning, so that the contents are written out by the time Run posts the
    // result.
    file.close();
    curl_easy_cleanup(curl);
    return result;
}

CHttpOwnerWnd::~CHttpOwnerWnd()
{
    Shutdown();
}

int CHttpOwnerWnd::StartFetch(std::unique_ptr<CHttpRequest> record, int flags, int allowed, long long limit)
{
    if (!ContainsUrl(record->m_strUrl))
        return 0;
    auto worker = std::make_unique<CHttpThread>(GetSafeHwnd(), record->m_strUrl, record->m_strLocalFile,
                                                record->m_strService, flags, allowed, record.get(), limit,
                                                CurrentHttpLimits());
    // Taken before the move below empties worker. The record pointer given to the worker stays
    // valid likewise, since moving a unique_ptr does not move its object.
    CHttpThread* w = worker.get();
    m_records.push_back(std::move(record));
    m_workers.push_back(std::move(worker));
    // Started only when both lists hold their entries, because WindowProc looks the worker and its
    // record up there.
    w->Start();
    return 1;
}

void CHttpOwnerWnd::Shutdown()
{
    // All are cancelled before any is joined, so the workers wind down together and not one after
    // another.
    for (auto& w : m_workers)
        w->Cancel();
    for (auto& w : m_workers)
        w->Join();
    m_workers.clear();
    // A worker can post until it has ended, so this follows the joins; it comes before the records
    // go because a done message points to one.
    RemovePostedMessages();
    m_records.clear();
}

LRESULT CHttpOwnerWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // For other messages this is no real pointer, so it is only compared with the list and used
    // after a match.
    auto* worker = reinterpret_cast<CHttpThread*>(wParam);
    const auto it = std::find_if(m_workers.begin(), m_workers.end(), [&](const auto& w) { return w.get() == worker; });
    if (msg == WM_HTTP_QUESTION) {
        if (it == m_workers.end())
            return 0;
        const CMessageRecord question = TakePostedRecord(lParam);
        // With nobody to ask, the answer is no; leaving it open would keep the worker waiting.
        if (!m_pQuestions || !question) {
            worker->Answer(false);
            return 0;
        }
        // The reply may come after this window is gone, in which case the QPointer is null. The
        // worker is searched for again for the same reason: it may have left the list meanwhile.
        QPointer<CHttpOwnerWnd> self(this);
        m_pQuestions->AskYesNo(question.Get<CQuestionRecord>()->text, [self, worker](bool yes) {
            if (!self)
                return;
            for (const auto& w : self->m_workers)
                if (w.get() == worker)
                    w->Answer(yes);
        });
        return 0;
    }
    if (msg == WM_HTTP_DONE) {
        if (it == m_workers.end())
            return 0;
        // Worker and record leave their lists before OnDone runs, because the callback may start
        // another fetch and so change both lists.
        std::unique_ptr<CHttpThread> done = std::move(*it);
        m_workers.erase(it);
        done->Join();
        // Read while the worker still exists; the next line destroys it.
        CHttpRequest* record = done->GetRecord();
        done.reset();
        const auto r = std::find_if(m_records.begin(), m_records.end(), [&](const auto& p) { return p.get() == record; });
        if (r == m_records.end())
            return 0;
        std::unique_ptr<CHttpRequest> owned = std::move(*r);
        m_records.erase(r);
        OnDone(*owned);
        return 0;
    }
    return CMessageTarget::WindowProc(msg, wParam, lParam);
}

int CHttpRequestWnd::StartGetUrl(const std::string& url, const std::string& localFile, const std::string& callback,
                                 const CStringArray& args, const std::string& service, int flags, int allowed)
{
    auto record = std::make_unique<CHttpRequest>();
    record->m_strUrl = url;
    record->m_strLocalFile = localFile;
    record->m_strCallback = callback;
    record->m_strService = service;
    record->m_args = args;
    return StartFetch(std::move(record), flags, allowed, kScriptFetchLimit);
}

void CHttpRequestWnd::OnDone(CHttpRequest& record)
{
    if (!m_pDocument)
        return;
    // The variables are set before the command runs so that the callback can read the results of
    // this fetch.
    CScriptVarTable& vars = m_pDocument->GetVarTable();
    vars.SetVariable("$geturl", std::string(), record.m_strUrl);
    vars.SetVariable("$geturlfilepath", std::string(), record.m_strLocalFile);
    vars.SetVariable("$httpstatus", std::string(), std::to_string(record.m_nHttpStatus));
    vars.SetVariable("$httpfilestatus", std::string(), std::to_string(record.m_nFileStatus));
    // Runs under the service that asked for the fetch, with the arguments saved when it started.
    m_pDocument->ExecuteCommandEx("/" + record.m_strCallback, record.m_args, record.m_strService);
}

int CHttpFetchWnd::Fetch(const std::string& service, const std::string& url, const std::string& localFile, int flags,
                         int allowed)
{
    // Callback and arguments stay empty, as the result goes to m_pClient and not to a script
    // command.
    auto record = std::make_unique<CHttpRequest>();
    record->m_strUrl = url;
    record->m_strLocalFile = localFile;
    record->m_strService = service;
    return StartFetch(std::move(record), flags, allowed, kInstallFetchLimit);
}

void CHttpFetchWnd::OnDone(CHttpRequest& record)
{
    if (m_pClient)
        m_pClient->OnDone(record);
}
