#include <RecentProjects.h>
#include <TempDir.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

const QString kKey = QStringLiteral("AllLocalUser");

class RecentProjectsTest : public ::testing::Test
{
protected:
    QString file() const { return m_dir.path() + QStringLiteral("/Quillon.json"); }
    void write(const QByteArray &text)
    {
        QFile f(file());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QByteArray read() const
    {
        QFile f(file());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    testsupport::TempDir m_dir;
};

TEST_F(RecentProjectsTest, MissingFileIsEmptyAndFirstSaveCreatesIt)
{
    EXPECT_TRUE(RecentProjects::load(file(), kKey).isEmpty());
    EXPECT_TRUE(RecentProjects::save(file(), kKey, QStringLiteral("/a/a.k3p"), false));
    EXPECT_EQ(RecentProjects::load(file(), kKey), QStringList{QStringLiteral("/a/a.k3p")});
}

TEST_F(RecentProjectsTest, EleventhDropsOldestAndNewestComesFirst)
{
    for (int i = 0; i < 11; ++i)
        ASSERT_TRUE(RecentProjects::save(file(), kKey, QStringLiteral("/p%1.k3p").arg(i), false));
    const QStringList list = RecentProjects::load(file(), kKey);
    ASSERT_EQ(list.size(), 10);
    EXPECT_EQ(list.first(), QStringLiteral("/p10.k3p"));
    EXPECT_EQ(list.last(), QStringLiteral("/p1.k3p"));
}

TEST_F(RecentProjectsTest, ReopeningFirstDoesNotRewriteAndOlderMovesToFront)
{
    RecentProjects::save(file(), kKey, QStringLiteral("/a.k3p"), false);
    RecentProjects::save(file(), kKey, QStringLiteral("/b.k3p"), false);
    write(read() + "\n"); // a marker the next rewrite would drop
    EXPECT_FALSE(RecentProjects::save(file(), kKey, QStringLiteral("/b.k3p"), false));
    EXPECT_TRUE(read().endsWith("\n\n"));
    EXPECT_TRUE(RecentProjects::save(file(), kKey, QStringLiteral("/a.k3p"), false));
    EXPECT_EQ(RecentProjects::load(file(), kKey), (QStringList{QStringLiteral("/a.k3p"), QStringLiteral("/b.k3p")}));
}

TEST_F(RecentProjectsTest, RemoveTakesEveryCopyAndAbsentPathWritesNothing)
{
    RecentProjects::save(file(), kKey, QStringLiteral("/a.k3p"), false);
    RecentProjects::save(file(), kKey, QStringLiteral("/b.k3p"), false);
    EXPECT_FALSE(RecentProjects::save(file(), kKey, QStringLiteral("/c.k3p"), true));
    EXPECT_TRUE(RecentProjects::save(file(), kKey, QStringLiteral("/a.k3p"), true));
    EXPECT_EQ(RecentProjects::load(file(), kKey), QStringList{QStringLiteral("/b.k3p")});
}

TEST_F(RecentProjectsTest, ComparisonsAreExactText)
{
    RecentProjects::save(file(), kKey, QStringLiteral("/W/a.k3p"), false);
    EXPECT_TRUE(RecentProjects::save(file(), kKey, QStringLiteral("/w/a.k3p"), false));
    EXPECT_TRUE(RecentProjects::save(file(), kKey, QStringLiteral("\\w\\a.k3p"), false));
    EXPECT_EQ(RecentProjects::load(file(), kKey).size(), 3);
}

TEST_F(RecentProjectsTest, BadFilesReadEmptyAndAreReplacedByAnObject)
{
    const QList<QByteArray> bad{"[1, 2]", "not json", "{\"AllLocalUser\": [{\"x\": 1}, {\"fullpath\": \"\"}]}"};
    for (const QByteArray &text : bad) {
        write(text);
        EXPECT_TRUE(RecentProjects::load(file(), kKey).isEmpty()) << text.constData();
        EXPECT_TRUE(RecentProjects::save(file(), kKey, QStringLiteral("/a.k3p"), false));
        EXPECT_TRUE(QJsonDocument::fromJson(read()).isObject());
        EXPECT_EQ(RecentProjects::load(file(), kKey), QStringList{QStringLiteral("/a.k3p")});
    }
}

TEST_F(RecentProjectsTest, OtherKeysSurviveARewrite)
{
    write("{\"Other\": {\"x\": 5}, \"AllLocalUser\": []}");
    ASSERT_TRUE(RecentProjects::save(file(), kKey, QStringLiteral("/a.k3p"), false));
    const QJsonObject top = QJsonDocument::fromJson(read()).object();
    EXPECT_EQ(top.value(QStringLiteral("Other")).toObject().value(QStringLiteral("x")).toInt(), 5);
}

} // namespace

TEST_F(RecentProjectsTest, OpenAnimationIsKeptPerProjectBesideTheList)
{
    const QString a = QStringLiteral("/a/a.k3p"), b = QStringLiteral("/b/b.k3p");
    EXPECT_EQ(RecentProjects::openAnimation(file(), a), 0u) << "no file yet";
    RecentProjects::save(file(), kKey, a, false);
    const quint64 big = 0x8000000000000123ull; // beyond a double's exact range
    EXPECT_TRUE(RecentProjects::saveOpenAnimation(file(), a, big));
    EXPECT_TRUE(RecentProjects::saveOpenAnimation(file(), b, 7));
    EXPECT_FALSE(RecentProjects::saveOpenAnimation(file(), b, 7)) << "unchanged: not rewritten";
    // The recent list and the open animations leave each other alone.
    RecentProjects::save(file(), kKey, b, false);
    EXPECT_EQ(RecentProjects::load(file(), kKey), (QStringList{b, a}));
    const struct
    {
        QString path;
        quint64 id;
    } cases[] = {{a, big}, {b, 7}, {QStringLiteral("/c.k3p"), 0}};
    for (const auto &c : cases)
        EXPECT_EQ(RecentProjects::openAnimation(file(), c.path), c.id) << qPrintable(c.path);
    EXPECT_TRUE(RecentProjects::saveOpenAnimation(file(), a, 0));
    EXPECT_EQ(RecentProjects::openAnimation(file(), a), 0u);
    EXPECT_EQ(RecentProjects::openAnimation(file(), b), 7u);
}
