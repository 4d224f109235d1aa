// A hidden window that speaks DDE the raw way (initiate, acknowledge, request, data, terminate)
// to programs' services, as the browser and telephony launchers do. The initiate is answered
// while it is sent; data and the partner's terminate arrive as posted WM_DDE_DATA and
// WM_DDE_TERMINATE, wParam the partner's conversation.
#pragma once

#include <initializer_list>
#include <string>

#include "platform/ddeml.h"
#include "platform/msgtarget.h"

// One conversation of a launcher: the partner, whether our terminate went out, the item.
struct CRawDdeLink
{
    HCONV m_hServer = nullptr;
    int m_nState = 0; // 0 open, 1 terminate sent
    std::string m_strItem;
};

// What WM_DDE_DATA carries.
struct CRawDdeData
{
    bool bPresent = false;
    UINT wFmt = 0;
    std::string bytes;
    // The text up to its zero.
    std::string Text() const { return bytes.substr(0, bytes.find('\0')); }
};

class CRawDdeWnd : public CMessageTarget
{
public:
    CRawDdeWnd();
    ~CRawDdeWnd() override;

protected:
    // Asks the service for the topic; an answer arrives as OnDdeAck before this returns.
    void BroadcastInitiate(const std::string& service, const std::string& topic);
    virtual void OnDdeAck(HCONV hServer, const std::string& topic) = 0;
    BOOL PostRequest(CRawDdeLink& link);
    void PostTerminate(CRawDdeLink& link);
    // The partner ended first: our terminate answers, unless ours went out already.
    void AnswerTerminate(HCONV hSender, std::initializer_list<CRawDdeLink*> links);
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    virtual void OnDdeData(HCONV hSender, const CRawDdeData* pData) = 0;
    virtual void OnDdeTerminate(HCONV hSender) = 0;

    BOOL m_bInitiating = FALSE;

private:
    static HDDEDATA Callback(UINT wType, UINT wFmt, HCONV hConv, HSZ hsz1, HSZ hsz2, HDDEDATA hData,
                             std::uintptr_t dwData1, std::uintptr_t dwData2);
    DWORD m_dwInstance = 0;
};
