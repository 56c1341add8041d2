// Reads arbitrary bytes as the recent-project list "Quillon.json" and as a
// project descriptor ".k3p", then puts a project in front of the list and
// reads it back: nothing may crash, and the written list must start with
// that project.
#include <K3pDescriptor.h>
#include <RecentProjects.h>

#include "FuzzSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

namespace {

void writeFile(const QString &path, const uint8_t *data, size_t size)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    f.write(reinterpret_cast<const char *>(data), qint64(size));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzsupport::ensureApplication();
    static QTemporaryDir dir;
    static const QString list = dir.filePath(QStringLiteral("Quillon.json"));
    static const QString descriptor = dir.filePath(QStringLiteral("p.k3p"));
    const QString key = QStringLiteral("AllLocalUser");
    const QString project = QStringLiteral("/work/项目/p.k3p");

    writeFile(descriptor, data, size);
    K3pDescriptor d;
    readK3pDescriptor(descriptor, d);

    writeFile(list, data, size);
    const QStringList before = RecentProjects::load(list, key);
    if (before.size() > 1000000)
        std::abort();
    RecentProjects::save(list, key, project, false);
    const QStringList after = RecentProjects::load(list, key);
    if (after.isEmpty() || after.first() != project || after.size() > 10)
        std::abort();
    RecentProjects::save(list, key, project, true);
    if (RecentProjects::load(list, key).contains(project))
        std::abort();
    return 0;
}
