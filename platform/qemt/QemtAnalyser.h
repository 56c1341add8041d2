#pragma once
// The QEMT analyser: unpacks a model package into a folder and tells what
// the package holds.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>

// What one unpacked package holds.
class IQemtResult
{
public:
    virtual ~IQemtResult() = default;
    // False when the package names no model number (or a negative one).
    virtual bool modelNumber(qint64 &number) const = 0;
    // Element id and name, in the package's order (ids may repeat).
    virtual QList<QPair<qint64, QString>> elementNames() const = 0;
    // Property texts, in the package's order.
    virtual QStringList properties() const = 0;
    // Full paths of the model files the package produced, in order.
    virtual QStringList producedFiles() const = 0;
};

class IQemtAnalyser
{
public:
    virtual ~IQemtAnalyser() = default;
    // Unpacks the package into the folder (which exists); null on failure.
    virtual std::unique_ptr<IQemtResult> unpack(const QString &packagePath, const QString &folder) = 0;
};

// The analyser of this system's package format (see README.md).
std::unique_ptr<IQemtAnalyser> createQemtAnalyser();
