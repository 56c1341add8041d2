#include "ModelFiles.h"

#include <IdProcessor.h>

#include <KRVException.h>
#include <QFile>
#include <QFileInfo>
#include <QVTEngine.h>
#include <QVTModelPersistent.h>

#include <cstdio>

namespace {

const QString kNewSuffix = QStringLiteral(".saving");

} // namespace

QVTModel loadTableModel(const QString &path)
{
    QVTModel model = qvtEngine(QString()).createModel(true, EVLEngine());
    QVTModelPersistent(model).loadFromFile(path, false, false);
    Int64Processor::instance()->upgradeInt64Fields(model);
    model.setMode(2);
    return model;
}

bool saveModelFiles(const QVector<ModelFile> &files, QString *error)
{
    auto fail = [&](const QString &why) {
        for (const ModelFile &f : files)
            QFile::remove(f.path + kNewSuffix);
        if (error)
            *error = why;
        return false;
    };
    try {
        for (const ModelFile &f : files) {
            if (QFileInfo(f.path).isDir())
                return fail(QStringLiteral("\"%1\" is a folder").arg(f.path));
            QVTModelPersistent(f.model).saveToFile(f.path + kNewSuffix, true, false);
        }
    } catch (const KRVException &e) {
        return fail(e.message());
    } catch (const std::exception &e) {
        return fail(QString::fromLocal8Bit(e.what()));
    }
    for (const ModelFile &f : files) {
        const QByteArray from = QFile::encodeName(f.path + kNewSuffix);
        const QByteArray to = QFile::encodeName(f.path);
        if (std::rename(from.constData(), to.constData()) != 0)
            return fail(QStringLiteral("Cannot replace \"%1\"").arg(f.path));
    }
    for (const ModelFile &f : files) {
        QVTModel model = f.model;
        model.fetchCommand();
    }
    return true;
}
