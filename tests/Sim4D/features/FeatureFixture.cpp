/*
 * Seeds the project with one simulation and two viewports, and gives the tests helpers that append
 * rows, count log entries and query JSON. SetUp fills the three record members, whose ids the
 * tests then pass to addAnimation or to the writer. Both add helpers write straight into the
 * tables, so rows can be prepared without FeatureAnimationWriter. jq hands text to the external jq
 * program, so JSON checks don't rest on the parser being tested.
 */
#include "FeatureFixture.h"

#include <KRVCommon.h>
#include <MessageBoxes.h>
#include <ProcessRunner.h>
#include <QVTFilterText.h>

#include <QTemporaryFile>

#include <gtest/gtest.h>

void FeatureFixture::SetUp()
{
    // The base set-up comes first because the lines below already call table().
    Sim4DFixture::SetUp();
    setMessageBoxesUnattended(true);
    QVTTable simulations = table(QStringLiteral("simulation"));
    m_simulation = simulations.newRecord();
    m_simulation.setAsString(QStringLiteral("name"), QStringLiteral("方案"));
    m_simulation.setAsInteger(QStringLiteral("play_span"), 120);
    m_simulation.setAsFloat(QStringLiteral("start_date"), dateToInt(QDate(2024, 1, 1)));
    m_simulation.setAsFloat(QStringLiteral("end_date"), dateToInt(QDate(2024, 12, 31)));
    m_simulation.setAsInteger(QStringLiteral("order_no"), 1);
    simulations.append(m_simulation);
    QVTTable viewers = table(QStringLiteral("simulate_viewer"));
    // Iterating over pointers fills the members themselves rather than copies; they become 视口1
    // with order 1 and 视口2 with order 2.
    for (QVTRecord *viewer : {&m_viewer1, &m_viewer2}) {
        *viewer = viewers.newRecord();
        viewer->setAsUInt64(QStringLiteral("simulation_id"), m_simulation.id64());
        viewer->setAsString(QStringLiteral("name"), viewer == &m_viewer1 ? QStringLiteral("视口1") : QStringLiteral("视口2"));
        viewer->setAsInteger(QStringLiteral("order_no"), viewer == &m_viewer1 ? 1 : 2);
        viewers.append(*viewer);
    }
}

QVTRecord FeatureFixture::addTask(const QString &name, const QString &start, const QString &end, int ganttRow)
{
    QVTTable tasks = table(QStringLiteral("schedule"));
    QVTRecord task = tasks.newRecord();
    task.setAsString(QStringLiteral("name"), name);
    task.setAsInteger(QStringLiteral("schedule_type"), 0);
    task.setAsInteger(QStringLiteral("gantt_row"), ganttRow);
    task.setAsString(QStringLiteral("start_date_plan"), start);
    task.setAsString(QStringLiteral("end_date_plan"), end);
    tasks.append(task);
    return task;
}

QVTRecord FeatureFixture::addAnimation(quint64 viewerId, const QString &name, int featureType, const QString &start,
                                       const QString &end, const QString &keyFrame, quint64 parent)
{
    QVTTable rows = table(QStringLiteral("feature_animation"));
    QVTRecord r = rows.newRecord();
    r.setAsUInt64(QStringLiteral("simulate_viewer_id"), viewerId);
    r.setAsString(QStringLiteral("name"), name);
    // Type 0 leaves the field unset, which is how tests make a grouping row.
    if (featureType > 0)
        r.setAsInteger(QStringLiteral("feature_type"), featureType);
    r.setAsString(QStringLiteral("start_date"), start);
    r.setAsString(QStringLiteral("end_date"), end);
    r.setAsString(QStringLiteral("key_frame"), keyFrame);
    // Numbered over the whole table, not per viewport.
    r.setAsInteger(QStringLiteral("order_no"), rows.recordCount() + 1);
    if (parent)
        r.setAsUInt64(QStringLiteral("parent_id"), parent);
    rows.append(r);
    return r;
}

int FeatureFixture::changeLogRows(quint64 recordId)
{
    // Counts entries of whatever action; tests that need additions alone filter on action
    // themselves.
    return count(QStringLiteral("change_log"),
                 QStringLiteral("(name = 'feature_animation') and (record_id = %1)").arg(QVTFilterText::number(recordId)));
}

QString FeatureFixture::jq(const QString &text, const QString &filter)
{
    QTemporaryFile file;
    EXPECT_TRUE(file.open());
    file.write(text.toUtf8());
    // jq opens the file by name in another process, so buffered bytes must reach the disk first.
    file.flush();
    QByteArray out;
    // With -c the result is one line, and trimming drops its newline, so tests can compare it with
    // a plain literal.
    const ProcessRunner::Result r =
        ProcessRunner::run(QStringLiteral("jq"), {QStringLiteral("-c"), filter, file.fileName()}, QString(), &out);
    EXPECT_TRUE(r.ok()) << r.errorOutput.toStdString();
    return QString::fromUtf8(out).trimmed();
}
