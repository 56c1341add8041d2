/*
 * Builds the project data the tests open: a model held in memory, and a folder with that model
 * saved next to a small SQLite database. A test chooses the project id and workspace, builds the
 * model, then has both files written.
 */
#include "ProjectFixture.h"

#include <QDir>
#include <QFile>
#include <XSqlDatabase.h>

#include <gtest/gtest.h>

namespace kernovatest {

QVTModel buildProjectModel(quint64 projectId, const QString &workspaceId)
{
    QVTModel model = qvtEngine().createModel(true, EVLEngine());
    // Tables and fields are defined in design mode; the switch to normal mode below comes before
    // the first record is added.
    model.setMode(qmDesign);
    QVTDatabase db = model.New("DB");
    model.add(db);

    QVTTable project = db.tables().New(qtkNormal);
    project.setName("project");
    addField(project, qfkPrimaryKey, "id", qdtUInt64);
    addField(project, qfkData, "workspace_id", qdtString);
    db.tables().add(project);

    QVTTable types = db.tables().New(qtkNormal);
    types.setName("element_type");
    addField(types, qfkPrimaryKey, "id", qdtUInt64);
    addField(types, qfkData, "node_type", qdtInteger);
    addField(types, qfkData, "element_type_id", qdtInteger);
    addField(types, qfkData, "name", qdtString);
    db.tables().add(types);

    QVTTable specialty = db.tables().New(qtkNormal);
    specialty.setName("specialty");
    addField(specialty, qfkPrimaryKey, "id", qdtUInt64);
    addField(specialty, qfkData, "name", qdtString);
    db.tables().add(specialty);

    QVTTable segment = db.tables().New(qtkNormal);
    segment.setName("segment");
    addField(segment, qfkPrimaryKey, "id", qdtInteger).extProperties().add("DataType", "Int64");
    addField(segment, qfkData, "length", qdtInteger).extProperties().add("DataType", "Int64");
    addField(segment, qfkData, "count", qdtInteger).extProperties().add("DataType", "int64");
    db.tables().add(segment);
    model.setMode(qmNormal);

    // An id of 0 leaves the "project" table empty, which gives tests a copy that does not know its
    // project.
    if (projectId) {
        QVTRecord r = project.newRecord();
        r.setID64(projectId);
        r.setAsString("workspace_id", workspaceId);
        project.append(r);
    }
    const struct
    {
        int node, typeId;
        const char *name;
    } rows[] = {{1, 10, "楼层"}, {2, 11, "柱"}, {2, 12, "梁"}, {2, 11, "框架柱"}};
    quint64 id = 100;
    for (const auto &row : rows) {
        QVTRecord r = types.newRecord();
        r.setID64(++id);
        r.setAsInteger("node_type", row.node);
        r.setAsInteger("element_type_id", row.typeId);
        r.setAsString("name", QString::fromUtf8(row.name));
        types.append(r);
    }
    QVTRecord s = specialty.newRecord();
    // Above 2^53, so the id would be changed by any detour through a double.
    s.setID64(9000000000000000001ULL);
    s.setAsString("name", QString::fromUtf8("结构"));
    specialty.append(s);
    model.fetchCommand();
    return model;
}

void writeProjectFiles(const QString &folder, const QVTModel &model)
{
    QDir().mkpath(folder);
    QVTModelPersistent(model).saveToFile(folder + "/PXMProjectTemplate.QVT", true, false);
    const QString db = folder + "/PXMProjectTemplate.db";
    // Creates an empty file, which SQLite accepts as a new database.
    QFile(db).open(QIODevice::WriteOnly);
    XSQLite::XSqlDatabase sqlite;
    // ASSERT leaves only this function, so the caller carries on without the table.
    ASSERT_TRUE(sqlite.Open(db.toStdString(), true));
    sqlite.Execute("CREATE TABLE edo (id INTEGER PRIMARY KEY, floor_id INTEGER)");
    sqlite.Execute("INSERT INTO edo VALUES (1, 7), (2, 8)");
}

} // namespace kernovatest
