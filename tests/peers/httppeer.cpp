#include "tests/peers/httppeer.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

#include "tests/testutil.h"

bool CLighttpdPeer::Start(const QString& rules)
{
    QDir().mkpath(Root());
    // Port 0 would be port 80 to it: a port is picked, and another when it was taken.
    return StartOnFreePort([&](int port, QString& program, QStringList& args) {
        QString conf = QStringLiteral("server.document-root = \"%1\"\n"
                                      "server.bind = \"127.0.0.1\"\n"
                                      "server.port = %2\n"
                                      "server.errorlog = \"%3\"\n"
                                      "server.modules += (\"mod_redirect\", \"mod_auth\", \"mod_authn_file\")\n"
                                      "mimetype.assign = (\".txt\" => \"text/plain\", \"\" => \"application/octet-stream\")\n")
                           .arg(Root(), QString::number(port), FilePath(QStringLiteral("error.log")));
        // Joined after arg() has run, so a "%1" of a redirect pattern in the rules stays as
        // written. Working on a copy keeps "%PORT%" in rules for the next try, which runs this
        // lambda with another port.
        conf += QString(rules).replace(QStringLiteral("%PORT%"), QString::number(port));
        if (!WriteFile(QStringLiteral("lighttpd.conf"), conf.toUtf8()))
            return false;
        program = QStringLiteral("/usr/sbin/lighttpd");
        args = QStringList{QStringLiteral("-D"), QStringLiteral("-f"), FilePath(QStringLiteral("lighttpd.conf"))};
        return true;
    });
}

bool CLighttpdPeer::WriteDoc(const QString& name, const QByteArray& content)
{
    return QDir().mkpath(Root()) && WriteFile(QStringLiteral("www/") + name, content);
}

CTricklePeer::~CTricklePeer()
{
    if (!m_process)
        return;
    m_process->kill();
    m_process->waitForFinished(5000);
}

bool CTricklePeer::Start(int bytes, double every, long long total)
{
    m_process = std::make_unique<QProcess>();
    // The script's errors go to the test's own stderr, so the pipe read below carries only its
    // stdout.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList args{QStringLiteral(VELORA_SOURCE_DIR "/tests/peers/tricklepeer.py"), QString::number(bytes),
                     QString::number(every)};
    if (total >= 0)
        args << QString::number(total);
    m_process->start(QStringLiteral("/usr/bin/python3"), args);
    if (!m_process->waitForStarted(5000))
        return false;
    QByteArray out;
    PumpUntil([&] {
        out += m_process->readAllStandardOutput();
        return out.contains('\n') || m_process->state() == QProcess::NotRunning;
    }, 10000);
    // A line such as {"port": 40123} gives 40123; a line without such a number gives 0, and Start
    // returns false.
    m_port = QJsonDocument::fromJson(out.left(out.indexOf('\n'))).object().value(QStringLiteral("port")).toInt();
    return m_port > 0;
}
