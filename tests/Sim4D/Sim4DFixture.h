#pragma once
// A new project made from the built template, with the element tables the
// integration data would bring (specialty, element_type,
// floor_element_type), in the Asia/Shanghai time zone.
#include "ModalAnswers.h"
#include "ProjectFixture.h"

#include <QDate>
#include <QStringList>
#include <QVTModel.h>
#include <functional>

class Sim4DFixture : public ProjectFixture
{
protected:
    void SetUp() override;

    QVTTable table(const QString &name);
    QVTModel model();
    // Adds the element tables to the open project's main model.
    void addElementTables();
    QVTRecord addSpecialty(quint64 id, const QString &name);
    // A top-level type when parentId is 0.
    QVTRecord addElementType(quint64 id, quint64 specialtyId, const QString &name, qint64 code, quint64 parentId = 0);
    void addFloorElementType(qint64 code);
    int count(const QString &tableName, const QString &filter = QString());
    QString ids(const QString &tableName, const QString &filter);
};
