// The report topics: hot links on IRC events, window events, keyword hits and messages, and the
// scripts other programs register to run on an event.
#include "control/myserver.h"

BOOL CReportItem::CanAdvise(UINT wFmt)
{
    m_strData.clear();
    m_bAdvised = 1;
    return IsSupportedFormat(static_cast<WORD>(wFmt));
}

BOOL CReportMsgTopic::CanAdvise(UINT wFmt, const std::string& item)
{
    return CDDETopic::CanAdvise(wFmt, item);
}

CReportScriptTopic::~CReportScriptTopic()
{
    for (CDDEItem* p : m_OwnItems)
        delete p;
}

CDDEItem* CReportScriptTopic::FindItem(const std::string& item)
{
    return CDDETopic::FindItem(item);
}

BOOL CReportScriptTopic::CanAdvise(UINT wFmt, const std::string& item)
{
    return CDDETopic::CanAdvise(wFmt, item);
}

BOOL CMyServer::AdvStart(HCONV hConv, UINT wFmt, const std::string& topic, const std::string& item)
{
    return CDDEServer::AdvStart(hConv, wFmt, topic, item);
}

BOOL CMyServer::OnDisconnect(HCONV hConv, UINT wType, const std::string& item, const std::string& topic)
{
    return CDDEServer::OnDisconnect(hConv, wType, item, topic);
}
