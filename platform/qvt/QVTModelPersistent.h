#pragma once
// Model files. A model file is an SQLite 3 database holding the schema
// metadata and one data table per engine table, rows in table order.
// A JSON text form ({"qvt": 1, "databases": [...]}) is read as well.
//
// loadFromFile reads a file or a Qt resource (":/..."); on any failure it
// throws KRVException and leaves the model as it was. saveToFile writes
// "<path>.tmp" in one transaction and renames it over the old file, so a
// failed save leaves the old file intact. The two flags have no meaning
// here and are accepted for callers.
#include "QVTModel.h"

#include <QByteArray>
#include <QString>

class QVTModelPersistent
{
public:
    explicit QVTModelPersistent(const QVTModel &model) : m_model(model) {}
    void loadFromFile(const QString &path, bool flag1 = false, bool flag2 = false);
    void loadFromData(const QByteArray &bytes, const QString &nameForMessages = QString());
    void saveToFile(const QString &path, bool flag1 = true, bool flag2 = false);
    QByteArray saveToData();
    // The JSON text form (reviewable; loadFromFile/loadFromData read it).
    QByteArray saveToJson();

private:
    QVTModel m_model;
};
