#pragma once
// The base of the model viewer page's record panels: a registry by name,
// the panel's grid and the selection operations the 3D view drives.
#include <QMap>
#include <QString>
#include <QWidget>

class TransBackgroundTableView;

class ComponentWidgetBase : public QWidget
{
    Q_OBJECT
public:
    ComponentWidgetBase(const QString &name, QWidget *parent = nullptr);
    ~ComponentWidgetBase() override;

    static QMap<QString, QWidget *> s_mapWidgets;

    QString widgetName() const { return m_name; }
    virtual void init();

    quint64 currentRecordId() const;
    void selectRecordById(quint64 id);
    void selectRecordsByEdoId(quint64 edoId);

    // True when the edo_id text, split at non-digits, holds exactly the id.
    static bool edoIdTextHolds(const QString &edoIdText, quint64 edoId);

    TransBackgroundTableView *tableView() const { return m_pTableView; }

signals:
    void sigSelectionChanged();

protected:
    TransBackgroundTableView *m_pTableView = nullptr;

private:
    QString m_name;
};
