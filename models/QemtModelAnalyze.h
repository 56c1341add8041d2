#pragma once
#include <QString>

#include <memory>

class GroupNodeAni;
class IQemtAnalyser;

// The process-wide holder of the QEMT analyser, which unpacks a package
// "<name>.qemt" into the folder "<name>" beside it.
class QemtModelAnalyze
{
public:
    static QemtModelAnalyze *instance();
    // For tests: a holder with the given analyser (null: none).
    explicit QemtModelAnalyze(std::unique_ptr<IQemtAnalyser> analyser);
    ~QemtModelAnalyze();

    IQemtAnalyser *analyser() const { return m_analyser.get(); }
    // True when the package lists the property "TVR" (exactly); false
    // without an analyser or when the package cannot be unpacked.
    bool checkPackage(const QString &packagePath);

    // The package's folder: the path without its ".qemt".
    static QString packageFolder(const QString &packagePath);

private:
    std::unique_ptr<IQemtAnalyser> m_analyser;
};

// The package's elements as one VisualNodeAni per geometry-index row under
// a new root (unreferenced); null when the package cannot be unpacked or
// has no model number. Rows whose geometry gives nothing, or whose range
// lies outside the geometry file, are skipped.
GroupNodeAni *loadQemtScene(QemtModelAnalyze *holder, const QString &packagePath);
// The last model file the package produced, copied to
// "<package folder>/../<name>_<new id>.qbp"; empty when there is none.
QString convertQemtToQbp(QemtModelAnalyze *holder, const QString &packagePath);
// A file longer than 12 bytes that starts with "XMSBMESH" and the 32-bit
// version 2.
bool checkMeshFile(const QString &path);
