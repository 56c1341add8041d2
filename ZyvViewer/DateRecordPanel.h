#pragma once
// The shape the date-filtered record panels share: a filter bar with a
// date range over one grid of an integration table, a link button per row
// and a refresh when the cloud brings new integration data.
#include "ComponentWidgetBase.h"

#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QVTGridEvents.h>
#include <QVTRecord.h>
#include <memory>

class CustomComboBox;
class CustomDateWidget;
class QHBoxLayout;
class QModelIndex;
class QPushButton;
class QToolButton;
class UrlColumnForegroundEventHandler;

class DateRecordPanel : public ComponentWidgetBase
{
    Q_OBJECT
public:
    DateRecordPanel(const QString &name, const QString &formName, const QSize &formSize, QWidget *parent);
    ~DateRecordPanel() override;

    void init() override;

    // False (the changed widget set back, a message shown) for a reversed range.
    bool checkDateRange(bool startChanged);
    QString productPageUrl(const QString &detailUrl) const;
    // The row's link button (null when the row is not shown or has one).
    QPushButton *setUrlButton(const QModelIndex &index, const QString &text, const QString &url);

    // The filter the widgets give now.
    virtual QString composeFilter() const = 0;

    CustomDateWidget *startDate() const { return m_startDate; }
    CustomDateWidget *endDate() const { return m_endDate; }
    // The link buttons of a column (-1: the link column) in view order of
    // the rows that have one.
    QList<QPushButton *> linkButtons(int column = -1) const;

public slots:
    virtual void slotUpdateView() = 0;
    virtual void slotUpdateUrlColumn() = 0;
    void slotOpenUrl();
    // A link button was clicked: its address opened (panels may differ).
    virtual void slotLinkClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    virtual QString gridLayoutPath() const = 0;
    virtual QString tableName() const = 0;
    virtual int linkColumn() const = 0;
    // The columns whose own text the link buttons cover.
    virtual QSet<int> linkColumns() const { return {linkColumn()}; }
    // Runs once at the end of the set-up, before the base's connection.
    virtual void firstFill() { slotUpdateView(); }
    // Hook between handing the grid its view and the rest of the set-up.
    virtual void afterViewSet() {}

    // Sets the filter on view 0 and clears the selection.
    void applyFilter(const QString &filter);
    void refilter() { applyFilter(composeFilter()); }
    // A changed date widget: the filter again unless the range is reversed.
    void dateChanged(bool start);
    // One link button per row: its code, to the platform's page of target_id.
    void linkRecordsByCode(const QString &page);
    // The records of the rows the grid shows on screen now, top to bottom.
    QList<QVTRecord> recordsInView() const;
    CustomComboBox *addList(const QString &objectName, int width, const QString &placeholder);
    // The "清空选项" button after the lists.
    QToolButton *addClearButton();
    // The column shows a state field: where the table's field definition
    // gives no captions, the list's entry of the stored value is shown.
    void setStateCaptions(int column, CustomComboBox *list);
    QString cloudDetailUrl(const QString &page, quint64 id) const;
    // The texts of the field "name" of an integration table, in table order.
    static QStringList namesOf(const QString &table);
    // The list's items: field "name" of each record of an integration table,
    // in table order, with the record id as its code.
    static void setNamedItems(CustomComboBox *list, const QString &table);

    QHBoxLayout *m_bar = nullptr;
    QHBoxLayout *m_dateLayout = nullptr;
    CustomDateWidget *m_startDate = nullptr;
    CustomDateWidget *m_endDate = nullptr;
    TransBackgroundTableView *m_tableView = nullptr;

private:
    void spareLinkButtons();

    QWidget *m_lastTab = nullptr;
    QList<QPointer<QPushButton>> m_shownButtons;
    QList<QPointer<QPushButton>> m_spareButtons;
    std::unique_ptr<UrlColumnForegroundEventHandler> m_urlHandler;
    std::unique_ptr<QVTQueryCellValueEvent> m_stateCaptions;
};
