// The document of one connection frame: what one connection knows.
#pragma once

#include <QObject>
#include <string>

#include "document/docframe.h"
#include "platform/wintypes.h"

class CIrcSession;
class CSetting;

inline constexpr int DOCSTATE_DISCONNECTED = 0;
inline constexpr int DOCSTATE_CONNECTING = 1;
inline constexpr int DOCSTATE_CONNECTED = 2;
inline constexpr int DOCSTATE_RECONNECT_WAIT = 3;

// View-update hints the application and the frame send.
inline constexpr int VH_REFRESH = 8;
inline constexpr int VH_RESIZE = 20;
inline constexpr int VH_FONT = 33; // with the frame's QFont

class CVeloraDoc : public QObject
{
    Q_OBJECT
public:
    explicit CVeloraDoc(CDocFrame* pFrame);
    ~CVeloraDoc() override;

    BOOL OnNewDocument();

    CDocFrame* GetMainFrame() const { return m_pFrame; }
    CSetting* GetSettings() const;
    int GetConnectionState() const { return m_nState; }
    void SetConnectionState(int nState);
    // The session arrives with the IRC networking; until then every opened document can connect.
    BOOL HasSession() const { return TRUE; }

    // Asked before the frame closes: TRUE lets it close.
    BOOL SaveModified();

    // Sends a view-update hint to the document's views.
    void UpdateAllViews(int nHint, void* pObject = nullptr);
    void RefreshAllViews() { UpdateAllViews(VH_REFRESH); }

    CIrcSession* m_pSession = nullptr;
    std::string m_strNick;
    // Own nick kept from the last quit, and the channels to rejoin; a frame that takes another
    // setting forgets both.
    std::string m_strQuitNick;
    CStringList m_rejoinChannels;
    int m_nState = DOCSTATE_DISCONNECTED;

signals:
    void viewUpdate(int nHint, void* pObject);

private:
    CDocFrame* m_pFrame;
};
