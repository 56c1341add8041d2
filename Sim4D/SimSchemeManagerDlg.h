#pragma once
// The list of the project's simulations: add, edit, copy, delete, move and
// rename in place.
#include <QDate>
#include <QDialog>
#include <QVTTable.h>

#include <memory>

class ContextMenuTableView;
class IQVTRecord;
class QPushButton;
class QToolButton;
class QVTAfterDeleteRecordEventHandler;
class QVTDeleteAction;
class QVTMoveDownAction;
class QVTMoveUpAction;
class QWidget;

namespace Sim4DModule {

class SimSchemeManagerDlg : public QDialog
{
    Q_OBJECT
public:
    SimSchemeManagerDlg(const QDate &defaultStart, const QDate &defaultEnd, QWidget *parent = nullptr);
    ~SimSchemeManagerDlg() override;

    // The prefix followed by one more than the largest number that follows
    // it in a simulation name (1 when none does).
    QString nextSimulationName(const QString &prefix) const;

    QDate defaultStart() const { return m_defaultStart; }
    QDate defaultEnd() const { return m_defaultEnd; }
    ContextMenuTableView *grid() const { return m_tvSimulationMgr; }

signals:
    void signalDelete(quint64 idSimulation);
    void signalUpdate(quint64 idSimulation);

public slots:
    void SlotAppend();
    void SlotEdit();
    void SlotCopy();
    void SlotCurrenRecordChanged();

private:
    void build();
    void onSimulationDeleted(IQVTRecord *record);

    QVTTable m_simulations;
    QDate m_defaultStart;
    QDate m_defaultEnd;
    std::unique_ptr<QVTAfterDeleteRecordEventHandler> m_deleteHandler;

    QWidget *m_toolBar = nullptr;
    ContextMenuTableView *m_tvSimulationMgr = nullptr;
    QToolButton *m_btnAppend = nullptr;
    QToolButton *m_btnEdit = nullptr;
    QToolButton *m_btnCopy = nullptr;
    QToolButton *m_btnDelete = nullptr;
    QToolButton *m_btnMoveUp = nullptr;
    QToolButton *m_btnMoveDown = nullptr;
    QPushButton *m_btnClose = nullptr;
    QVTDeleteAction *m_deleteAction = nullptr;
    QVTMoveUpAction *m_moveUpAction = nullptr;
    QVTMoveDownAction *m_moveDownAction = nullptr;
};

} // namespace Sim4DModule
