#pragma once
// Picks one construction stage from a list; the caller reads the last
// clicked stage after an accepted result.
#include <QDialog>
#include <QString>

class QListWidget;
class QListWidgetItem;

namespace Sim4DModule {

class ScheduleStageDlg : public QDialog
{
    Q_OBJECT
public:
    // The project table of construction stages (fields IsDelete,
    // ConstructionStageID, name); a project without it lists none.
    static const char *const kStageTable;

    explicit ScheduleStageDlg(QWidget *parent = nullptr);

    void selectedStage(quint64 &id, QString &name) const;
    QListWidget *listWidget() const { return m_list; }

public slots:
    void slotitemClicked(QListWidgetItem *item);
    void slotOKBtn();
    void slotCancelBtn();

private:
    QListWidget *m_list = nullptr;
    quint64 m_stageId = 0;
    QString m_stageName;
};

} // namespace Sim4DModule
