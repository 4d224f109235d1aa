#include "res/stringtable.h"

#include <QDir>
#include <QFile>
#include <mutex>
#include <unordered_map>

#include "platform/sjis.h"

// Outside any namespace: the macro declares the resource initialiser at this scope.
static void InitStringResources()
{
    Q_INIT_RESOURCE(res);
}

namespace {

// One entry per line: the id, a tab, the text with \r, \n, \t and \\ written as escapes.
std::string Unescape(const std::string& s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            const char c = s[++i];
            switch (c) {
            case 'r': out.push_back('\r'); break;
            case 'n': out.push_back('\n'); break;
            case 't': out.push_back('\t'); break;
            default: out.push_back(c); break;
            }
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

const std::unordered_map<UINT, std::string>& Table()
{
    static std::unordered_map<UINT, std::string> table;
    static std::once_flag once;
    std::call_once(once, [] {
        InitStringResources();
        // One file per area of the program; ids are unique across them.
        const QDir dir(QStringLiteral(":/res/strings"));
        for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
            QFile f(dir.filePath(name));
            if (!f.open(QIODevice::ReadOnly))
                continue;
            while (!f.atEnd()) {
                QByteArray line = f.readLine();
                while (line.endsWith('\n') || line.endsWith('\r'))
                    line.chop(1);
                if (line.isEmpty() || line.startsWith('#'))
                    continue;
                const int tab = line.indexOf('\t');
                if (tab <= 0)
                    continue;
                bool ok = false;
                const UINT id = line.left(tab).toUInt(&ok);
                if (!ok)
                    continue;
                table[id] = Utf8ToSjis(Unescape(line.mid(tab + 1).toStdString()));
            }
        }
    });
    return table;
}

} // namespace

std::string LoadString(UINT nID)
{
    const auto& t = Table();
    auto it = t.find(nID);
    return it == t.end() ? std::string() : it->second;
}

BOOL LoadString(std::string& target, UINT nID)
{
    target = LoadString(nID);
    return target.empty() ? FALSE : TRUE;
}
