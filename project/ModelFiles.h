#pragma once
// Loading and saving the table-engine model files of a project.
#include <QString>
#include <QVTModel.h>
#include <QVector>

// Loads one model file (program id hooks, 64-bit fields upgraded, mode 2).
// Throws KRVException when the file cannot be read.
QVTModel loadTableModel(const QString &path);

struct ModelFile
{
    QVTModel model;
    QString path;
};

// Writes every model to a new file beside its target, then renames them
// over the targets; pending changes are dropped afterwards. Nothing is
// replaced unless every new file was written. False with the reason in
// error (when given).
bool saveModelFiles(const QVector<ModelFile> &files, QString *error = nullptr);
