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
//
// A text in a number or date field is read as the engine reads text there,
// in either form of file: surrounding blanks are dropped, a blank text is
// an empty cell, and a text that holds no number (or date) loads as 0
// (empty for a date) without failing the load. textInNumbers() counts the
// cells of the last load that held such a text and names the first few.
#include "QVTModel.h"

#include <QByteArray>
#include <QString>
#include <QVector>

// One text cell of a number field that reads as no number.
struct QVTTextInNumber {
    QString table;
    QString field;
    bool hasId = false; // the row's record id; otherwise only its position
    quint64 id = 0;
    int position = 0;   // from 0, in table order
    QString text;
};

struct QVTTextInNumbers {
    static constexpr int kExamples = 5;
    int count = 0;
    QVector<QVTTextInNumber> examples; // the first kExamples, in file order
};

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
    // What the last successful load of this object found; empty before one.
    const QVTTextInNumbers &textInNumbers() const { return m_textInNumbers; }

private:
    QVTModel m_model;
    QVTTextInNumbers m_textInNumbers;
};
