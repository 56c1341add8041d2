#pragma once
// A new project opened in a temporary folder for the sync benchmarks, with
// the user context the loopback services expect.
#include <Global.h>
#include <MirelProject.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>

inline bool openBenchProject(const QTemporaryDir &dir)
{
    Global *g = Singleton<Global>::instance();
    g->appDir = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/");
    const QString descriptor = MirelProject::createLocal(dir.path(), QStringLiteral("bench"));
    if (descriptor.isEmpty() || !MirelProject::openLocal(descriptor)) {
        std::fprintf(stderr, "cannot open a project: %s\n", qPrintable(MirelProject::lastError()));
        return false;
    }
    g->token = QStringLiteral("Bearer bench");
    g->tenantID = QStringLiteral("7");
    g->orgId = 7;
    return true;
}
