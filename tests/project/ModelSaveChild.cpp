// Saves four model files with the given generation in every record, for
// tests that kill it during the save: "<folder> <generation> <records>".
// Prints "saving" once the models are built and "saved" after the save.
#include <ModelFiles.h>

#include <QCoreApplication>
#include <QVT.h>
#include <cstdio>

namespace {

QVTModel buildModel(int generation, int records)
{
    QVTModel model = qvtEngine().createModel(true, EVLEngine());
    model.setMode(qmDesign);
    QVTDatabase db = model.New(QStringLiteral("DB"), QString());
    model.add(db);
    QVTTable t = db.tables().New(qtkNormal);
    t.setName(QStringLiteral("rows"));
    const struct {
        int kind;
        const char *name;
        int type;
    } fields[] = {{qfkPrimaryKey, "id", qdtUInt64}, {qfkData, "generation", qdtInteger}, {qfkData, "name", qdtString}};
    for (const auto &f : fields) {
        QVTFieldSchema s = t.tableSchema().fieldSchemas().add(f.kind);
        s.setFieldName(QLatin1String(f.name));
        s.setDataType(f.type);
    }
    db.tables().add(t);
    model.setMode(qmNormal);
    for (int i = 0; i < records; ++i) {
        QVTRecord r = t.newRecord();
        r.setID64(quint64(i) + 1);
        r.setAsInteger(QStringLiteral("generation"), generation);
        r.setAsString(QStringLiteral("name"), QStringLiteral("row %1 of generation %2").arg(i).arg(generation));
        t.append(r);
    }
    return model;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return 2;
    const QString folder = args.at(1);
    const int generation = args.at(2).toInt();
    const int records = args.at(3).toInt();
    // the project's four files, half of the records in the main one
    const struct {
        const char *name;
        int share;
    } files[] = {{"MirelProjectTemplate.qvt", 4}, {"CostData.qvt", 2}, {"ConsultTemplate.qvt", 1}, {"ZyvView.qvt", 1}};
    QVector<ModelFile> models;
    for (const auto &f : files)
        models.append({buildModel(generation, records * f.share / 8), folder + QLatin1Char('/') + QLatin1String(f.name)});
    std::printf("saving\n");
    std::fflush(stdout);
    QString error;
    if (!saveModelFiles(models, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::printf("saved\n");
    std::fflush(stdout);
    return 0;
}
