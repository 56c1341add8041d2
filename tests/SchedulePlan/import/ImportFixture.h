#pragma once
// A project with the bridge library in its program folder, a stand-in
// plan server, and helpers to read the construction schedule back.
#include "Sim4DFixture.h"

#include <INetworkPlanServer.h>

#include <QMap>
#include <QStringList>
#include <memory>

// Serves the JSON texts it is given and records what it is told.
struct PlanServerState
{
    QString jobs;
    QString holidays;
    long openResult = 0;
    bool throwOnJobs = false;
    bool throwEngineError = false;
    QStringList opened;
    QMap<int, QPair<quint32, quint32>> realDates;
    int afterImportCalls = 0;
    int commits = 0;
};

// Copies the built bridge library into a program folder.
void installProjectBridge(const QString &programFolder);
// A plan of the sample building's ten storeys: structure and masonry per
// storey, storeys one after the other, topped out at the end, with a
// hand-over task after the building when asked, progress reported at
// the given date ("now" of the plan) when one is given.
QByteArray floorsPlan(bool withHandover, const QByteArray &now = QByteArray());
// Runs tj3 on the plan in a folder of its own; the written XML file.
QString runTj3(const QByteArray &tjp, const QString &folder);

class ImportFixture : public Sim4DFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Registers the stand-in server class.
    std::shared_ptr<PlanServerState> registerServer();
    // Copies the built bridge into the program folder.
    void installBridge();
    QVTRecord task(const QString &name, const QVariantMap &more = {});
    // name=value of the construction schedule's rows in table order.
    QStringList column(const QString &field, const QString &table = QStringLiteral("schedule"),
                       const QString &filter = QStringLiteral("schedule_type=0"));
    QVTRecord byName(const QString &name);
    QString write(const QString &name, const QByteArray &content);
    void setStoredFileName(const QString &name);
    QString storedFileName();
};
