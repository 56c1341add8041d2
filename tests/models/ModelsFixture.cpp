/*
 * Gives model tests an open project and, on request, a library model in it. A model is a .3ds file
 * with one box, an optional key-frame text beside it and a row in the max3d_file table, tied
 * together by one id.
 */
#include "ModelsFixture.h"

#include "Chunk3ds.h"

#include <MirelEdoManager.h>
#include <MirelProject.h>

#include <Global.h>
#include <QDir>
#include <QFile>

void ModelsFixture::SetUp()
{
    ProjectFixture::SetUp();
    createAndOpen();
}

void ModelsFixture::TearDown()
{
    ProjectFixture::TearDown();
}

QString ModelsFixture::modelFolder(quint64 id) const
{
    return QStringLiteral("%1max3d_file/%2/").arg(Singleton<Global>::instance()->projectAppDir).arg(id);
}

quint64 ModelsFixture::addLibraryModel(const QString &name, const std::vector<animtext::Action> &actions, float sx,
                                       float sy, float sz)
{
    // The counter outlives a single test, so ids run on through the process (9001, 9002, ...).
    // Tests must use the returned id.
    static quint64 next = 9001;
    const quint64 id = next++;
    const QString folder = modelFolder(id);
    QDir().mkpath(folder);
    auto write = [](const QString &path, const QByteArray &bytes) {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
    };
    write(folder + QStringLiteral("%1.3ds").arg(id),
          testsupport::file3ds({testsupport::material3ds("M", Qt::gray), testsupport::box3ds("Box", "M", 0, 0, 0, sx, sy, sz)}));
    if (!actions.empty())
        write(folder + QStringLiteral("%1.3ds.Animation").arg(id), animtext::fileText(actions));
    QVTTable files = project()->table(QStringLiteral("max3d_file"));
    QVTRecord r = files.newRecord();
    r.setID64(id);
    r.setAsUInt64(QStringLiteral("unique_id"), id);
    r.setAsString(QStringLiteral("name"), name);
    r.setAsString(QStringLiteral("file_name"), name + QStringLiteral(".3ds"));
    // Taken before the append: with 4 rows in the table the new one gets 5.
    r.setAsInteger(QStringLiteral("order_no"), files.recordCount() + 1);
    files.append(r);
    return id;
}
