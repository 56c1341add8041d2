/*
 * Declares a page that owns its parts through Qt's parent links, so it needs no destructor of its
 * own. The constructor sets all the widget pointers, and they stay the same afterwards.
 */
#pragma once
// A query-statistics page: the plan list beside the component query and,
// below the query, the tracked-element model view.
#include <QWidget>

class DisplayModelWidget;
class QGridLayout;
class QGroupBox;
class QSplitter;
class QueryTrackDetail;
class QueryTrackPlan;

class MatterQueryStatistics : public QWidget
{
    Q_OBJECT
public:
    explicit MatterQueryStatistics(QWidget *parent = nullptr);

    // The three accessors lend out child widgets; callers must not delete them.
    QueryTrackPlan *queryTrackPlan() const { return m_pQueryTrackPlan; }
    QueryTrackDetail *queryTrackDetail() const { return m_pQueryTrackDetail; }
    DisplayModelWidget *modelDisplayWidget() const { return m_pModelDisplayWidget; }

public slots:
    void slotTrackPlanChanged();
    // Both int parameters are compared with Qt::Checked, so they take check-state values.
    void slotSetDislplayModelWidgetVisible(int state);
    void slotCtrlConnModel(int state);

private:
    void setupUi();

    QGridLayout *gridLayout = nullptr;
    QSplitter *splitter = nullptr;
    QGroupBox *groupBox = nullptr;
    QGridLayout *gridLayout_2 = nullptr;
    QueryTrackPlan *m_pQueryTrackPlan = nullptr;
    QGroupBox *groupBox_2 = nullptr;
    QGridLayout *gridLayout_3 = nullptr;
    QSplitter *splitter_2 = nullptr;
    QueryTrackDetail *m_pQueryTrackDetail = nullptr;
    DisplayModelWidget *m_pModelDisplayWidget = nullptr;
    // Valid only while highlighting is connected; an empty handle means it is off.
    QMetaObject::Connection m_highlight;
};
