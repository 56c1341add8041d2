#pragma once
// Item tracking in two tabs: the tracking-plan page and the query-statistics
// page; opening the query tab reloads the query.
#include <QWidget>

class MatterQueryStatistics;
class QGridLayout;
class QTabWidget;
class TrackPlan;

class MatterTrackType : public QWidget
{
    Q_OBJECT
public:
    explicit MatterTrackType(QWidget *parent = nullptr);

    void init();

    QTabWidget *tabWidget() const { return m_tabWidget; }
    TrackPlan *trackPlan() const { return m_trackPlan; }
    MatterQueryStatistics *queryStatistics() const { return m_pQueryStatics; }

public slots:
    void slotCurrentTabChanged(int idx);

private:
    void setupUi();

    QGridLayout *gridLayout = nullptr;
    QTabWidget *m_tabWidget = nullptr;
    TrackPlan *m_trackPlan = nullptr;
    MatterQueryStatistics *m_pQueryStatics = nullptr;
};
