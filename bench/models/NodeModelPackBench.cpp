// Packs an OBJ model of 100,000 elements (boxes named with spaces, as
// exported building models are) into a node-model package and compares
// the time and the peak memory with assimp reading the same file with the
// same steps alone. Each run is a child process of its own, so that its
// peak resident memory is its own. Prints both ratios (goals: time at most
// 1.3, peak memory at most 2).
#include <BenchTiming.h>
#include <NodeModelPacker.h>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kElements = 100000;
constexpr int kRow = 400;

bool writeModel(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    QByteArray chunk;
    long base = 0;
    static const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (int i = 0; i < kElements; ++i) {
        const double x = (i % kRow) * 1000.0, y = (i / kRow) * 1000.0;
        chunk += "o " + QByteArray::number(i + 1) + "-框架柱 KZ1 " + QByteArray::number(i / 4000 + 1) + "F " +
                 QByteArray::number(i % kRow) + '\n';
        for (int k = 0; k < 8; ++k)
            chunk += "v " + QByteArray::number(k & 1 ? x + 400 : x) + ' ' + QByteArray::number(k & 2 ? y + 400 : y) +
                     ' ' + QByteArray::number(k & 4 ? 3000 : 0) + '\n';
        for (const auto &q : quads)
            chunk += "f " + QByteArray::number(qlonglong(base + q[0] + 1)) + ' ' +
                     QByteArray::number(qlonglong(base + q[1] + 1)) + ' ' +
                     QByteArray::number(qlonglong(base + q[2] + 1)) + ' ' +
                     QByteArray::number(qlonglong(base + q[3] + 1)) + '\n';
        base += 8;
        if (chunk.size() > (1 << 20)) {
            if (f.write(chunk) != chunk.size()) return false;
            chunk.clear();
        }
    }
    return f.write(chunk) == chunk.size() && f.flush();
}

struct Run {
    bool ok = false;
    double seconds = 0;
    long peakKb = 0;
};

// Runs body in a child process: its wall time and peak resident memory.
Run inChild(const std::function<bool()> &body)
{
    QElapsedTimer t;
    t.start();
    const pid_t pid = fork();
    if (pid == 0) _exit(body() ? 0 : 1);
    Run r;
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return r;
    r.seconds = double(t.nsecsElapsed()) / 1e9;
    r.peakKb = usage.ru_maxrss;
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString model = dir.filePath(QStringLiteral("elements.obj"));
    if (!dir.isValid() || !writeModel(model)) {
        std::fprintf(stderr, "cannot write the model\n");
        return 1;
    }
    std::printf("model: %d elements, %.1f MB of OBJ text\n", kElements, double(QFile(model).size()) / 1e6);

    // The reader alone, with the steps the packer asks of it.
    auto read = [&model] {
        Assimp::Importer importer;
        importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);
        importer.SetPropertyBool(AI_CONFIG_PP_FD_REMOVE, true);
        const aiScene *scene = importer.ReadFile(
            QFile::encodeName(model).toStdString(),
            aiProcess_Triangulate | aiProcess_SortByPType | aiProcess_GenNormals | aiProcess_JoinIdenticalVertices |
                aiProcess_FindDegenerates | aiProcess_ValidateDataStructure);
        return scene && scene->mNumMeshes > 0;
    };
    auto pack = [&] {
        const auto r = velo_trand::NodeModelPacker::Pack(model, dir.filePath(QStringLiteral("pkg")));
        if (!r.ok) std::fprintf(stderr, "pack: %s\n", qPrintable(r.error));
        return r.ok && r.elements == kElements;
    };

    // One run each: the reader takes seconds, far above the noise.
    const Run reader = inChild(read);
    const Run packer = inChild(pack);
    if (!reader.ok || !packer.ok) {
        std::fprintf(stderr, "a run failed\n");
        return 1;
    }
    const double timeRatio = packer.seconds / reader.seconds;
    const double memoryRatio = double(packer.peakKb) / double(reader.peakKb);
    std::printf("reader alone: %.2f s, peak %.1f MB\n", reader.seconds, double(reader.peakKb) / 1024);
    std::printf("packing:      %.2f s, peak %.1f MB\n", packer.seconds, double(packer.peakKb) / 1024);
    std::printf("time ratio packing / reader:        %.2f (goal <= 1.3: %s)\n", timeRatio, benchtiming::verdict(timeRatio <= 1.3));
    std::printf("peak memory ratio packing / reader: %.2f (goal <= 2: %s)\n", memoryRatio, benchtiming::verdict(memoryRatio <= 2));
    return timeRatio <= 1.3 && memoryRatio <= 2.0 ? 0 : 3;
}
