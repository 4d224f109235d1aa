// HTTP fetches into local files: one worker thread per GET, reporting to a hidden owner on the
// UI thread; the scripts' owner runs a callback, the installer's tells its client.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/msgtarget.h"
#include "platform/wintypes.h"

class CScriptHost;

inline constexpr UINT WM_HTTP_DONE = WM_APP + 12;
// A worker's question, answered on the UI thread.
inline constexpr UINT WM_HTTP_QUESTION = WM_APP + 14;

// What a fetch did with the local file.
enum : int {
    HTTP_FILE_NONE = 0,    // nothing fetched: the user said no, or the file may not be replaced
    HTTP_FILE_FETCHED = 1, // the body was written (or the file could not be created)
    HTTP_FILE_FAILED = 2,  // a bad URL, 401, a network error, a failed redirect, too big
};

// Fetch flags: the low four bits 1 reload; 0x10 an existing file may be replaced after a question.
inline constexpr int HTTP_FLAG_RELOAD = 0x01;
inline constexpr int HTTP_FLAG_OVERWRITE = 0x10;

// Upper bounds of a download's body.
inline constexpr long long kScriptFetchLimit = 64LL << 20;
inline constexpr long long kInstallFetchLimit = 16LL << 20;

// How long a fetch may take: one whose rate stays under minRate bytes a second for rateWindowS
// seconds fails, and none runs longer than maxTimeS seconds, its redirect included. Either
// ends as a network error does (file status 2).
struct CHttpLimits
{
    long connectTimeoutS = 20;
    long minRate = 1024;
    long rateWindowS = 30;
    long maxTimeS = 600;
};
// The limits a fetch starting now runs with: these defaults, each one replaced where
// $VELORA_FETCH_LIMITS names it ("rate=BYTES,window=SECONDS,total=SECONDS"; tests shorten them).
CHttpLimits CurrentHttpLimits();

// The record of one fetch; the owner keeps it, the worker writes only the two statuses and only
// before it reports.
class CHttpRequest
{
public:
    std::string m_strUrl;
    std::string m_strLocalFile; // absolute path, Shift-JIS
    std::string m_strCallback;
    std::string m_strService;
    CStringArray m_args;
    int m_nHttpStatus = 0;
    int m_nFileStatus = HTTP_FILE_NONE;
};

// Yes/No questions of the workers, asked on the UI thread without waiting there: answer is
// called once, later or at once.
class CHttpQuestions
{
public:
    virtual ~CHttpQuestions() = default;
    virtual void AskYesNo(const std::string& text, std::function<void(bool)> answer) = 0;
};

class CHttpThread
{
public:
    CHttpThread(HWND owner, const std::string& url, const std::string& localFile, const std::string& service,
                int flags, int allowed, CHttpRequest* record, long long limit, const CHttpLimits& limits = {});
    ~CHttpThread();
    CHttpThread(const CHttpThread&) = delete;
    CHttpThread& operator=(const CHttpThread&) = delete;

    void Start();
    // Runs on the worker: the file status.
    int Fetch();
    // The transfer stops at its next progress call; a pending question is answered No.
    void Cancel();
    void Join();
    CHttpRequest* GetRecord() const { return m_pRecord; }

    // Called by the owner on the UI thread with the answer to the pending question.
    void Answer(bool yes);

private:
    void Run();
    bool Ask(const std::string& text);

    HWND m_hOwner;
    std::string m_strUrl, m_strLocalFile, m_strService;
    int m_nFlags;
    int m_bAllowed;
    long long m_nLimit;
    CHttpLimits m_limits;
    int m_nHttpStatus = 0;
    CHttpRequest* m_pRecord;
    std::atomic<bool> m_bCancel{false};
    std::mutex m_mutex;
    std::condition_variable m_answered;
    int m_nAnswer = -1; // -1 waiting, 0 no, 1 yes
    std::thread m_thread;
};

// What both owners share: the workers and their records, the questions, the shutdown.
class CHttpOwnerWnd : public CMessageTarget
{
public:
    ~CHttpOwnerWnd() override;
    void SetQuestions(CHttpQuestions* questions) { m_pQuestions = questions; }
    // Stops every worker (the running transfers abort, questions are answered No) and waits for
    // each; the records go.
    void Shutdown();
    int GetRunningCount() const { return static_cast<int>(m_workers.size()); }

protected:
    int StartFetch(std::unique_ptr<CHttpRequest> record, int flags, int allowed, long long limit);
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    // The fetch of the record has ended; the record goes after this returns.
    virtual void OnDone(CHttpRequest& record) = 0;

private:
    CHttpQuestions* m_pQuestions = nullptr;
    std::list<std::unique_ptr<CHttpThread>> m_workers;
    std::list<std::unique_ptr<CHttpRequest>> m_records;
};

// The scripts' fetches of a document.
class CHttpRequestWnd : public CHttpOwnerWnd
{
public:
    explicit CHttpRequestWnd(CScriptHost* document) : m_pDocument(document) {}
    ~CHttpRequestWnd() override { Shutdown(); }
    // 1 when a worker was started, 0 when the URL text holds no URL.
    int StartGetUrl(const std::string& url, const std::string& localFile, const std::string& callback,
                    const CStringArray& args, const std::string& service, int flags, int allowed);

protected:
    void OnDone(CHttpRequest& record) override;

private:
    CScriptHost* m_pDocument;
};

// The installer's download clients.
class CHttpFetchClient
{
public:
    virtual ~CHttpFetchClient() = default;
    virtual void OnDone(CHttpRequest& record) = 0;
};

class CHttpFetchWnd : public CHttpOwnerWnd
{
public:
    explicit CHttpFetchWnd(CHttpFetchClient* client) : m_pClient(client) {}
    ~CHttpFetchWnd() override { Shutdown(); }
    int Fetch(const std::string& service, const std::string& url, const std::string& localFile, int flags,
              int allowed);

protected:
    void OnDone(CHttpRequest& record) override;

private:
    CHttpFetchClient* m_pClient;
};
