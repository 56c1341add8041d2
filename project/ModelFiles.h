#pragma once
// Loading and saving the table-engine model files of a project.
#include <QString>
#include <QVTModel.h>
#include <QVector>

// Loads one model file (program id hooks, 64-bit fields upgraded, mode 2).
// Throws KRVException when the file cannot be read. When given, notice
// gets what the user should be told of a file that loaded with faults
// (number fields holding texts that are no number); empty when none.
QVTModel loadTableModel(const QString &path, QString *notice = nullptr);

struct ModelFile
{
    QVTModel model;
    QString path;
};

// Writes every model to a new file beside its target, then replaces the
// targets of each folder as one unit: a journal written once every new
// file is complete decides, at the next open, whether a save cut short
// is finished (journal there) or dropped (no journal); targets are model
// files ("*.qvt"). Pending changes are
// dropped afterwards. False with the reason in error (when given); nothing
// is replaced unless every new file was written.
bool saveModelFiles(const QVector<ModelFile> &files, QString *error = nullptr);

// Brings the folder to the last complete save before its model files are
// read: finishes a save whose journal is there, removes the files of one
// that never reached its journal and temporary files of killed writes.
// Only model files ("*.qvt") are ever replaced or removed. False with the
// reason in error when a file could not be replaced.
bool recoverModelFiles(const QString &folder, QString *error = nullptr);
