#pragma once
// "任务状态统计": the leaf tasks of the construction schedule counted per
// task state, as a pie beside a small grid. Counted once, at construction.
#include <QDialog>
#include <QVTModel.h>
#include <QVTTable.h>

class QGridLayout;
class QSplitter;
class ContextMenuTableView;

namespace Qtitan {
class Chart;
}

namespace Sim4DModule {

class TaskStatus : public QDialog
{
    Q_OBJECT
public:
    explicit TaskStatus(QWidget *parent = nullptr);
    ~TaskStatus() override;

    // The counting statement run on the project's main model.
    static QString countStatement();

    QVTTable statusTable() const { return m_table; }
    Qtitan::Chart *chart() const { return m_chart; }
    ContextMenuTableView *grid() const { return m_tvData; }

private:
    void count();
    void fillPie();

    QGridLayout *gridLayout = nullptr;
    QSplitter *splitter = nullptr;
    Qtitan::Chart *m_chart = nullptr;
    ContextMenuTableView *m_tvData = nullptr;
    QVTModel m_model;
    QVTTable m_table;
};

} // namespace Sim4DModule
