#pragma once
// The panel "进度计划": the tasks of a chosen plan category as a tree with
// planned and real dates, delay days and a warning for late starts.
#include "ComponentWidgetBase.h"

#include <memory>

class CustomComboBox;
class ProductScheduleEventHandler;

class ProductScheduleWgt : public ComponentWidgetBase
{
    Q_OBJECT
public:
    explicit ProductScheduleWgt(QWidget *parent = nullptr);
    ~ProductScheduleWgt() override;

    // Builds the grid once; never emits the base's selection signal.
    void init() override;
    CustomComboBox *planList() const { return m_planList; }
    ProductScheduleEventHandler *warningHandler() const { return m_handler.get(); }
    // The layout the grid loads (tests give another).
    void setGridLayoutPath(const QString &path) { m_layoutPath = path; }

public slots:
    void slotPlanCategoryChanged();
    void slotSyncEndUpdate();

private:
    // The names and ids of the plan categories, in table order.
    void readCategories(QStringList *names, QVariantList *ids) const;

    CustomComboBox *m_planList = nullptr;
    TransBackgroundTableView *m_tableView = nullptr;
    std::unique_ptr<ProductScheduleEventHandler> m_handler;
    QString m_layoutPath = QStringLiteral(":/ZyvViewer/Res/KQZ/ZyvViewer/ProductSchedule.KQZ");
};
