#pragma once
#include <QDialog>

#include <QVTGridEvents.h>
#include <QVTTable.h>

class ContextMenuTableView;
class QDialogButtonBox;
class QGridLayout;
class QPushButton;

// "打开动画": the project's animations in a grid, to pick one to open, to
// delete one (with all its actions) or to copy one.
class OpenAnimation : public QDialog, public QVTQueryCellValueEvent
{
    Q_OBJECT
public:
    // openAnimationId: the animation open on the page (0: none); its row
    // starts as the current one.
    explicit OpenAnimation(QWidget *page, quint64 openAnimationId = 0);
    ~OpenAnimation() override;

    // The current row's animation when accepted, else 0.
    quint64 chosenAnimationId() const { return m_chosenId; }
    ContextMenuTableView *animationList() const { return m_tvAnimationList; }

    void accept() override;
    void onQueryCellValue(QVTCustomRowNode *node, int column, const QVTField &field, const QVTRecord &record,
                          int role, QVariant &value) override;

signals:
    // The user confirmed deleting the animation: the page closes it when it
    // is open and removes its row (the grid then resets).
    void sigDeleteAnimation(quint64 animationId);

public slots:
    void SlotCopyAnimation();
    void SlotDelBtnClicked();
    void slotSelectionChanged();

private:
    void rebuildDeleteButtons();
    QVTRecord currentRecord() const;
    int columnOf(const char *identity) const;

    QWidget *m_page = nullptr;
    QVTTable m_quillon;
    quint64 m_chosenId = 0;
    QGridLayout *gridLayout = nullptr;
    QDialogButtonBox *buttonBox = nullptr;
    QPushButton *m_btnCopyAnimation = nullptr;
    ContextMenuTableView *m_tvAnimationList = nullptr;
};
