#pragma once
// The rebar code tables: captions of the stored type, classification and
// joint-type codes, the grade groups and the diameters, and the rebar text
// that quantity rows and the rebar filter share.
#include <QString>
#include <QStringList>
#include <QVector>

struct EdoBarQuantity;

// A code outside its table gives "".
QString barTypeText(int code);
QString barClassificationText(int code);
QString jointTypeText(int code);

struct RebarGradeGroup
{
    QString name;
    QStringList grades;
};
// "11G" with 16 grades, then "03G" with 4.
const QVector<RebarGradeGroup> &rebarGradeGroups();
const QStringList &rebarDiameters();

// "%g" of the diameter: 12.0 -> "12", 4.5 -> "4.5".
QString rebarDiameterText(double diameter);
// Type caption;classification caption;grade;diameter;joint-type caption.
QString rebarText(const EdoBarQuantity &bar);
