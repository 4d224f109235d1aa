// The header of the string ids against the string files the table is made of.
#include "res/stringids.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <map>

#include "res/stringtable.h"
#include "tests/testutil.h"

namespace {

// The header's names by id, read from its source: the constants themselves cannot be listed.
std::multimap<UINT, QString> HeaderNames()
{
    QFile f(QStringLiteral(VELORA_SOURCE_DIR "/res/stringids.h"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    std::multimap<UINT, QString> names;
    static const QRegularExpression re(QStringLiteral(R"(constexpr\s+UINT\s+(IDS_\w+)\s*=\s*(\d+);)"));
    for (auto it = re.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        names.emplace(m.captured(2).toUInt(), m.captured(1));
    }
    return names;
}

} // namespace

TEST(StringIds, EachNamedIdHasATextAndOneName)
{
    const auto names = HeaderNames();
    ASSERT_GT(names.size(), 100u);
    ASSERT_EQ(names.count(IDS_APP_TITLE), 1u);
    EXPECT_EQ(names.find(IDS_APP_TITLE)->second, QStringLiteral("IDS_APP_TITLE"));
    for (const auto& [id, name] : names) {
        EXPECT_FALSE(LoadString(id).empty()) << name.toStdString() << " " << id;
        EXPECT_EQ(names.count(id), 1u) << name.toStdString() << " " << id;
    }
}

// The table keeps the last file's text of an id, so a second line would hide the first.
TEST(StringIds, NoIdHasTwoLinesInTheStringFiles)
{
    LoadString(IDS_APP_TITLE); // registers the resource
    const QDir dir(QStringLiteral(":/res/strings"));
    const QStringList files = dir.entryList(QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty());
    std::map<UINT, QString> seen;
    for (const QString& name : files) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        while (!f.atEnd()) {
            const QByteArray line = f.readLine();
            const int tab = line.indexOf('\t');
            if (line.startsWith('#') || tab <= 0)
                continue;
            bool ok = false;
            const UINT id = line.left(tab).toUInt(&ok);
            if (!ok)
                continue;
            const auto [it, added] = seen.emplace(id, name);
            EXPECT_TRUE(added) << id << " in " << it->second.toStdString() << " and " << name.toStdString();
        }
    }
}
