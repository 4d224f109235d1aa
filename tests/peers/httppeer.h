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
