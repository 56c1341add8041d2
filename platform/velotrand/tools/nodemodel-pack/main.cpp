// nodemodel-pack: turns a model file into a node-model package.
#include "NodeModelPacker.h"

#include <QCoreApplication>
#include <QMap>
#include <QStringList>

#include <cstdio>

// Exit code 0 means the package was written, 1 that packing failed, 2 that the arguments were
// wrong. Progress and results go to stdout and errors to stderr, so a calling program can read
// them apart. Options may stand before, between or after the two paths.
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
        else if (a.startsWith(QLatin1String("--unit="))) {
            // The text after the seven characters of "--unit=" is the key: "--unit=mm" gives
            // 0.001. When the option is repeated, the last one counts.
            static const QMap<QString, double> units{{"m", 1.0}, {"dm", 0.1}, {"cm", 0.01}, {"mm", 0.001}};
            const QString u = a.mid(7);
            if (!units.contains(u)) {
                std::fprintf(stderr, "nodemodel-pack: unknown length unit %s (m, dm, cm or mm)\n", qPrintable(u));
                return 2;
            }
            options.metresPerUnit = units.value(u);
        } else if (a.startsWith(QLatin1String("--"))) {
            // Refused rather than taken as a path, so a mistyped option cannot become a file name.
            std::fprintf(stderr, "nodemodel-pack: unknown option %s\n", qPrintable(a));
            return 2;
        } else
            files << a;
    }
    // Stages for whoever runs the program: "progress <percent>" lines.
    options.progress = [](int percent) {
        std::printf("progress %d\n", percent);
        // Output into a pipe is buffered in blocks; without the flush the reader would get the
        // stages late.
        std::fflush(stdout);
    };
    if (files.size() != 2) {
        std::fprintf(stderr, "usage: nodemodel-pack [--y-up] [--no-thumbnail] [--unit=m|dm|cm|mm] <model file> <package folder>\n");
        return 2;
    }
    const auto r = velo_trand::NodeModelPacker::Pack(files[0], files[1], options);
    if (!r.ok) {
        std::fprintf(stderr, "nodemodel-pack: %s\n", r.error.toUtf8().constData());
        return 1;
    }
    std::printf("%d elements, %d mesh nodes, %lld triangles\n", r.elements, r.meshNodes, r.triangles);
    // One line per texture the model names but its folder does not hold.
    for (QString name : r.missingTextures)
        std::printf("missing texture %s\n", name.replace(QLatin1Char('\n'), QLatin1Char(' ')).toUtf8().constData());
    return 0;
}
