// nodemodel-pack: turns a model file into a node-model package.
#include "NodeModelPacker.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    velo_trand::NodeModelPacker::Options options;
    QStringList files;
    for (const QString &a : app.arguments().mid(1)) {
        if (a == QLatin1String("--y-up"))
            options.yUp = true;
        else if (a == QLatin1String("--no-thumbnail"))
            options.thumbnail = false;
        else if (a.startsWith(QLatin1String("--"))) {
            std::fprintf(stderr, "nodemodel-pack: unknown option %s\n", qPrintable(a));
            return 2;
        } else
            files << a;
    }
    // Stages for whoever runs the program: "progress <percent>" lines.
    options.progress = [](int percent) {
        std::printf("progress %d\n", percent);
        std::fflush(stdout);
    };
    if (files.size() != 2) {
        std::fprintf(stderr, "usage: nodemodel-pack [--y-up] [--no-thumbnail] <model file> <package folder>\n");
        return 2;
    }
    const auto r = velo_trand::NodeModelPacker::Pack(files[0], files[1], options);
    if (!r.ok) {
        std::fprintf(stderr, "nodemodel-pack: %s\n", r.error.toUtf8().constData());
        return 1;
    }
    std::printf("%d elements, %d mesh nodes, %lld triangles\n", r.elements, r.meshNodes, r.triangles);
    return 0;
}
