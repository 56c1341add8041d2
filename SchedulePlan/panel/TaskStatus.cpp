/*
 * Builds a dialog that groups schedule rows by status with one query and shows the result twice,
 * as pie slices and as grid rows. Both sides read the same scratch table, which sits in the
 * dialog's own model and not in the project's. The constructor does the work in a fixed order:
 * widgets, scratch table, grid view, then count() to fill the table and fillPie() to draw from it.
 * Without a loaded project the table stays empty and the pie gets no slices.
 */
#include "TaskStatus.h"

#include "ScratchTables.h"
#include "SchedulePanelResources.h"

#include <Chart.h>
#include <ChartPieSeries.h>
#include <ContextMenuTableView.h>
#include <MirelProject.h>

#include <QFrame>
#include <QGridLayout>
#include <QSplitter>
#include <QVTRecord.h>
#include <QVTTypes.h>

namespace Sim4DModule {

TaskStatus::TaskStatus(QWidget *parent) : QDialog(parent)
{
    initSchedulePanelResources();
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("TaskStatus"));
    resize(800, 600);
    gridLayout = new QGridLayout(this);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(6);
    gridLayout->setContentsMargins(11, 11, 11, 11);
    splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("splitter"));
    splitter->setChildrenCollapsible(false);
    m_chart = new Qtitan::Chart(splitter);
    m_chart->setObjectName(QStringLiteral("m_chart"));
    QFont chartFont(QStringLiteral("宋体"));
    chartFont.setPointSize(11);
    m_chart->setFont(chartFont);
    splitter->addWidget(m_chart);
    m_tvData = new ContextMenuTableView(splitter);
    m_tvData->setObjectName(QStringLiteral("m_tvData"));
    m_tvData->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_tvData->setFrameShape(QFrame::NoFrame);
    m_tvData->setLineWidth(0);
    splitter->addWidget(m_tvData);
    gridLayout->addWidget(splitter, 0, 0);
    setWindowTitle(tr("任务状态统计"));

    // The field names must match the column aliases in countStatement() and the names fillPie()
    // reads. Although it is called schedule_status_dict_id, that field is a string, because the
    // query puts the status name in it.
    m_model = createScratchModel();
    m_table = addScratchTable(m_model, QStringLiteral("TaskStatus"),
                              {{qfkPrimaryKey, QStringLiteral("id"), qdtInteger},
                               {qfkData, QStringLiteral("schedule_status_dict_id"), qdtString},
                               {qfkData, QStringLiteral("color"), qdtInteger},
                               {qfkData, QStringLiteral("number"), qdtInteger}});
    m_model.setMode(2);

    setWindowFlags(Qt::Window | Qt::WindowCloseButtonHint);
    QFont f = font();
    f.setFamily(QStringLiteral("宋体"));
    f.setPointSize(11);
    setFont(f);

    auto *title = new Qtitan::ChartTitle;
    title->setFont(font());
    m_chart->appendTitle(title);
    m_chart->legend()->setVisible(true);

    m_tvData->initGridStyle(QStringLiteral(":/Res/KQZ/Sim4D/TaskStatus.KQZ"));
    m_tvData->setViews({m_table.createView()});
    // width() is 800 after the resize above, so the chart is given 600 and the grid 200.
    splitter->setSizes({width() * 3 / 4, width() / 4});

    count();
    fillPie();
}

TaskStatus::~TaskStatus() = default;

QString TaskStatus::countStatement()
{
    // %1 serves as source field and as alias, so the first column reads
    // ~schedule_status_dict_id.name as schedule_status_dict_id. The "not exist" clause drops a row
    // that is another row's parent, so a parent is not counted on top of its children.
    return QStringLiteral("select ~%1.%2 as %1, ~%1.%3 as %3, count(*) as %4 from schedule where ((schedule_type =0) "
                          "and ( not schedule.id[parent_id=?id].exist ))  group by %1 order by %1 ")
        .arg(QStringLiteral("schedule_status_dict_id"), QStringLiteral("name"), QStringLiteral("color"),
             QStringLiteral("number"));
}

void TaskStatus::count()
{
    MirelProject *project = MirelProject::instance();
    if (!project || !project->isLoaded())
        return;
    QVTModel main = project->mainModel();
    m_table.appendFrom(main.executeSQL(countStatement()));
}

void TaskStatus::fillPie()
{
    m_chart->clearSeries();
    auto *series = new Qtitan::ChartPieSeries;
    series->setRotation(45);
    m_chart->appendSeries(series);
    for (int i = 0; i < m_table.recordCount(); ++i) {
        const QVTRecord r = m_table.records(i);
        const QString name = r.asString(QStringLiteral("schedule_status_dict_id"));
        const qint64 number = r.asInt64(QStringLiteral("number"));
        Qtitan::ChartDataPoint *point = series->add(double(number), true, QString());
        point->setLegendText(name);
        point->setLabel(name + QStringLiteral("  ") + QString::number(number));
        // fromRgb ignores the alpha byte, so a stored 0x00FF0000 still draws as opaque red.
        point->setColor(QColor::fromRgb(QRgb(r.asInteger(QStringLiteral("color")))));
    }
}

} // namespace Sim4DModule
