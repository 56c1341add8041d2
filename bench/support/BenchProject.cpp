/*
 * Sets up a throwaway program folder from the built templates, points the global application
 * directory at it, then creates and opens a local project; a failure on the way leaves m_open
 * false.
 */
#include "BenchProject.h"

#include <FileHelpers.h>
#include <Global.h>
#include <MirelProject.h>

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

BenchProject::BenchProject(const QString &name)
{
    const QString programDir = m_dir.path() + QStringLiteral("/bin/");
    const QString templates =
        QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/Template"));
    QDir().mkpath(programDir);
    if (!GlobalUtils::copyDirectory(templates, programDir + QStringLiteral("Template"), true)) {
        std::fprintf(stderr, "no templates at %s\n", qPrintable(templates));
        return;
    }
    Singleton<Global>::instance()->appDir = programDir;
    const QString descriptor = MirelProject::createLocal(m_dir.path() + QStringLiteral("/WorkSpace"), name);
    m_open = !descriptor.isEmpty() && MirelProject::openLocal(descriptor);
    if (!m_open)
        std::fprintf(stderr, "project %s did not open\n", qPrintable(name));
}

BenchProject::~BenchProject()
{
    // Members are destroyed after this body, so the project closes while its temporary folder
    // still exists.
    if (m_open && MirelProject::instance())
        MirelProject::instance()->close();
}
