// lighttpd on 127.0.0.1 serving files of a folder of its own, with redirect and basic-auth
// rules given as configuration text.
#pragma once

#include "tests/peers/peers.h"

class CLighttpdPeer : public CPeerProcess
{
public:
    // rules: configuration lines appended as they are; "%PORT%" in them becomes the port.
    // Files go under Root().
    bool Start(const QString& rules = QString());
    QString Root() const { return FilePath(QStringLiteral("www")); }
    QString Url(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(Port()).arg(path); }
    bool WriteDoc(const QString& name, const QByteArray& content);
};

#define REQUIRE_LIGHTTPD() REQUIRE_PROGRAM("/usr/sbin/lighttpd", "lighttpd")

// A Python server (tests/peers/tricklepeer.py) that answers 200 and then sends its body slowly:
// bytes every `every` seconds, total bytes in all (-1: never ending).
class CTricklePeer
{
public:
    CTricklePeer() = default;
    ~CTricklePeer();
    CTricklePeer(const CTricklePeer&) = delete;
    CTricklePeer& operator=(const CTricklePeer&) = delete;

    // False when it did not report its port in time.
    bool Start(int bytes, double every, long long total = -1);
    QString Url(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path); }

private:
    std::unique_ptr<QProcess> m_process;
    int m_port = 0;
};

// The fetch limits, shortened for a test through the setting every fetch reads at its start
// ("rate=BYTES,window=SECONDS,total=SECONDS").
class ScopedFetchLimits
{
public:
    explicit ScopedFetchLimits(const char* limits) : m_old(qgetenv("VELORA_FETCH_LIMITS"))
    {
        qputenv("VELORA_FETCH_LIMITS", limits);
    }
    ~ScopedFetchLimits() { qputenv("VELORA_FETCH_LIMITS", m_old); }
    ScopedFetchLimits(const ScopedFetchLimits&) = delete;
    ScopedFetchLimits& operator=(const ScopedFetchLimits&) = delete;

private:
    QByteArray m_old;
};
