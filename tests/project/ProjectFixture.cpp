/*
 * Builds a throwaway program folder and work space under one temporary directory and points the
 * process-wide Global and BehaviorLog objects at it, so a test changes a copy of the template
 * models. createAndOpen relies on SetUp having run, and TearDown takes the shared settings back
 * once the project is closed.
 */
#include "ProjectFixture.h"

#include <MirelProject.h>
#include <TestPaths.h>

#include <BehaviorLog.h>
#include <FileHelpers.h>
#include <Global.h>
#include <QDir>
#include <QFile>

QVTRecord appendRow(QVTTable table, const QVariantMap &values)
{
    QVTRecord r = table.newRecord();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        r.setAsVariant(it.key(), it.value());
    // The record is filled before it is appended, so the table receives it with its values set.
    table.append(r);
    return r;
}

void ProjectFixture::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    ASSERT_TRUE(QDir().mkpath(programFolder()));
    ASSERT_TRUE(GlobalUtils::copyDirectory(testsupport::programDir() + QStringLiteral("/Template"),
                                           programFolder() + QStringLiteral("Template"), true));
    Global *g = Singleton<Global>::instance();
    g->appDir = programFolder();
    g->userID = QStringLiteral("user-1");
    g->projectId = 0;
    g->projectName.clear();
    g->projectAppDir.clear();
    g->projectDir.clear();
    BehaviorLog::instance()->setFolder(m_dir.path() + QStringLiteral("/behavior"));
}

void ProjectFixture::TearDown()
{
    // m_dir goes away with the fixture, after TearDown, so the project is closed while its files
    // still exist.
    MirelProject::instance()->close();
    Singleton<Global>::instance()->appDir.clear();
    BehaviorLog::instance()->setFolder(QString());
}

QString ProjectFixture::createAndOpen(const QString &name)
{
    const QString descriptor = MirelProject::createLocal(workSpace(), name);
    EXPECT_FALSE(descriptor.isEmpty()) << MirelProject::lastError().toStdString();
    // Closing first makes the test work on what openLocal loads from the descriptor.
    MirelProject::instance()->close();
    EXPECT_TRUE(MirelProject::openLocal(descriptor)) << MirelProject::lastError().toStdString();
    return descriptor;
}

MirelProject *ProjectFixture::project()
{
    return MirelProject::instance();
}

QByteArray ProjectFixture::readFile(const QString &path) const
{
    QFile file(path);
    // A file that can't be opened gives the same empty array as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
