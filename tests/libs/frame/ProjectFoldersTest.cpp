// The checks that keep project folder operations inside the workspace.
#include "ProjectFolders.h"
#include "TempDir.h"

#include <QDir>
#include <QFile>

#include <gmock/gmock.h>

namespace {

// Two tables of cases are run against ProjectFolders: which texts may serve as a single folder
// name, and which paths count as lying below a workspace. Names are judged as plain text, while
// the path cases need real folders and a link on disk.
TEST(ProjectFolders, PlainNames)
{
    const struct
    {
        const char *name;
        bool plain;
    } cases[] = {{"Tower", true}, {"项目一", true}, {"..a", true}, {"a.b", true}, {"", false}, {" ", false},
                 {".", false},    {"..", false},    {"a/b", false}, {"a\\b", false}, {"/abs", false}, {"../x", false}};
    for (const auto &c : cases)
        EXPECT_EQ(ProjectFolders::isPlainName(QString::fromUtf8(c.name)), c.plain) << c.name;
}

TEST(ProjectFolders, InsideTheWorkspaceOnly)
{
    testsupport::TempDir dir;
    const QString ws = dir.path() + QStringLiteral("/ws/");
    QDir().mkpath(ws + QStringLiteral("a"));
    QDir().mkpath(dir.path() + QStringLiteral("/ws2/a"));
    QDir().mkpath(dir.path() + QStringLiteral("/outside"));
    // The link's own path lies below the workspace but its target doesn't, so it must be resolved
    // to get false. If it weren't created, the path would look like the missing entry, which is
    // accepted; hence the assertion.
    ASSERT_TRUE(QFile::link(dir.path() + QStringLiteral("/outside"), ws + QStringLiteral("link")));

    const struct
    {
        QString path;
        QString workspace;
        bool inside;
    } cases[] = {
        {ws + "a", ws, true},
        {ws + "missing", ws, true},
        {ws + "a/deeper/still", ws, false}, // parent missing: cannot be judged
        {ws, ws, false},
        {dir.path() + "/ws", ws, false},
        {dir.path() + "/ws2/a", ws, false}, // a sibling sharing the prefix
        {ws + "../outside", ws, false},
        {ws + "link", ws, false},
        {ws + "a", QString(), false},
        {QStringLiteral("a"), QStringLiteral("ws/"), false},
        {ws + "a", dir.path() + "/no-such-workspace/", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ProjectFolders::liesInsideWorkspace(c.path, c.workspace), c.inside) << c.path.toStdString();
}

} // namespace
