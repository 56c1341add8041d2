#pragma once
// "楼层选择": a check tree of the buildings and their floors with a name
// search; OK gives the checked floor ids and "building-floor" names.
#include <QDialog>
#include <QSet>
#include <QString>

class QPushButton;
class QueryLineEdit;
class TreeWidget;

class ScheduleFloorDlg : public QDialog
{
    Q_OBJECT
public:
    explicit ScheduleFloorDlg(QWidget *parent = nullptr);

    QString floorIds() const { return m_floorIds; }
    QString floorNames() const { return m_floorNames; }
    TreeWidget *tree() const { return m_tree; }
    QueryLineEdit *searchEdit() const { return m_query; }

public slots:
    void accept() override;
    void reject() override;
    void slotFilter();
    void slotClearFilter();

private:
    void loadTree();
    QSet<quint64> checkedFloors() const;

    TreeWidget *m_tree = nullptr;
    QString m_floorIds;
    QString m_floorNames;
    QueryLineEdit *m_query = nullptr;
    QPushButton *m_btnOk = nullptr;
    QPushButton *m_btnCancel = nullptr;
};
