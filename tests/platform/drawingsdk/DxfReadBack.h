#pragma once
// Independent readers of written drawings: ezdxf (entities, tables, audit)
// and LibreCAD (conversion to PDF, then a picture with pdftoppm), plus
// ezdxf's drawing add-on for a second picture.
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace dxfcheck {

struct Drawing {
    bool ok = false;
    QString error;
    QJsonObject json;
    QJsonArray entities() const { return json.value("entities").toArray(); }
    QJsonArray errors() const { return json.value("errors").toArray(); }
    // What ezdxf had to repair while loading or auditing.
    QJsonArray fixes() const { return json.value("fixes").toArray(); }
    // Model-space entities of a type ("LINE", "MTEXT", ...).
    QJsonArray ofType(const QString &type) const;
};

// The interpreter that has ezdxf; empty when none is installed.
QString ezdxfPython();
// Why a reader is missing ("" when present).
QString ezdxfMissing();
QString libreCadMissing();

// Reads the drawing with ezdxf; ok false with the reader's message when it
// fails (a test failure, not a skip).
Drawing read(const QString &dxfPath);
// LibreCAD's dxf2pdf, then pdftoppm: the PNG written, or empty with *why.
QString renderWithLibreCad(const QString &dxfPath, const QString &outStem, QString *why);
// ezdxf's drawing add-on: the PNG written, or empty with *why.
QString renderWithEzdxf(const QString &dxfPath, const QString &pngPath, QString *why);

} // namespace dxfcheck
