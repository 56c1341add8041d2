// Reads arbitrary bytes as a node-model package: the text up to the first
// zero byte is model.json, the rest model.bin. The package is attached and,
// when that succeeds, built into scene nodes the way the program loads it:
// nothing may crash, hang or run out of memory, and every mesh a node names
// reads or is marked damaged.
#include "FuzzSupport.h"

#include <GroupNodeAni.h>
#include <VeloTrandLoader.h>

#include <velotrand/Mesh.h>
#include <velotrand/ModelManager.h>
#include <velotrand/Node.h>

#include <vgx/CRefPtr.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstring>

namespace {

bool writeFile(const QString &path, const char *data, size_t size)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data, qint64(size)) == qint64(size);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzsupport::ensureApplication();
    static QTemporaryDir folder;
    const QString package = folder.path() + QStringLiteral("/p");
    const QString model = package + QStringLiteral("/resource/model");
    static const bool made = QDir().mkpath(model);
    if (!made)
        return 0;
    const char *begin = reinterpret_cast<const char *>(data);
    const void *zero = std::memchr(begin, 0, size);
    const size_t jsonSize = zero ? size_t(static_cast<const char *>(zero) - begin) : size;
    const size_t binStart = zero ? jsonSize + 1 : size;
    if (!writeFile(model + QStringLiteral("/model.json"), begin, jsonSize)
        || !writeFile(model + QStringLiteral("/model.bin"), begin + binStart, size - binStart))
        return 0;

    velo_trand::ModelManager manager;
    velo_trand::AttachSceneContext context;
    if (!manager.AttachModel(model.toStdString(), context))
        return 0;
    for (const std::string &id : context.GetMainSceneIds()) {
        const auto scene = manager.FindScene(id);
        if (!scene)
            continue;
        scene->ForeachUserNode([&](const std::shared_ptr<velo_trand::Node> &n) {
            if (const auto *m = dynamic_cast<const velo_trand::MeshNode *>(n.get()))
                if (const auto mesh = manager.FindMesh(m->GetMeshId())) {
                    mesh->GetPositions();
                    mesh->GetFaces();
                    mesh->GetTexCoords();
                    mesh->GetNormals();
                }
        });
    }
    // The program's own load of the same package.
    vgx::CRefPtr<GroupNodeAni> root(loadVeloTrandScene(package.toStdString()));
    return 0;
}
