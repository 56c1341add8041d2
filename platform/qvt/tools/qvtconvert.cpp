// Converts model files between the JSON text form and the SQLite form:
//   qvtconvert <input> <output>
// The input form is detected; the output form follows the output name
// (".json" writes JSON, anything else SQLite).
#include "QVT.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: qvtconvert <input> <output>\n");
        return 2;
    }
    try {
        QVTModel model = qvtEngine().createModel(false, EVLEngine());
        QVTModelPersistent file(model);
        file.loadFromFile(args.at(1));
        if (args.at(2).endsWith(QLatin1String(".json"), Qt::CaseInsensitive)) {
            QSaveFile out(args.at(2));
            if (!out.open(QIODevice::WriteOnly) || out.write(file.saveToJson()) < 0 || !out.commit()) {
                std::fprintf(stderr, "qvtconvert: cannot write %s\n", qPrintable(args.at(2)));
                return 1;
            }
        } else {
            file.saveToFile(args.at(2));
        }
    } catch (const KRVException &e) {
        std::fprintf(stderr, "qvtconvert: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
