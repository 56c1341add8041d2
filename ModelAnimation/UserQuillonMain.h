#pragma once
// The one-click animation dialog ("一键生成动画"): the stored lists of
// process steps (records of "user_animation" of type 1), their steps with
// templates and elements, and the generation into the open animation.
#include "OneClickAnimation.h"
#include "UserAnimationList.h"

#include <QDialog>
#include <QPoint>
#include <QList>
#include <QSet>
#include <QTableWidgetItem>

#include <NodeElementStandardItem.h>

class QAbstractItemModel;
class QAction;
class QItemSelection;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTableWidget;
class QTreeView;

namespace QuillonModule {
class UserProcessFilterModel;
}

Q_DECLARE_METATYPE(QTableWidgetItem *)

class UserQuillonMain : public QDialog
{
    Q_OBJECT
public:
    // Item data of the list and of a step's name cell.
    enum {
        IdRole = UserAnimationIdRole,
        OrderNoRole = Qt::UserRole + 3,
        StoredTextRole = UserAnimationStoredTextRole,
        TemplateRole = Qt::UserRole + 7,
        ElementsRole = Qt::UserRole + 8,
        UnreadableRole = UserAnimationUnreadableRole,
    };

    UserQuillonMain(bool animationOpen, QWidget *parent = nullptr);
    ~UserQuillonMain() override;

    void setElementModel(QAbstractItemModel *model);

    // The steps of the table as they stand.
    QVector<OneClickStep> steps() const;
    // The list compared with the stored records (count, ids, names, texts).
    bool isChanged() const;
    // Writes the table into the current item and saves the list into the
    // table engine.
    void save();
    // Before the dialog goes away by another road than its buttons (the
    // picking command ends): with unsaved changes asks whether to save.
    // False when the user cancelled (only offered when mayCancel). The
    // picking command reaches it by name.
    Q_INVOKABLE bool settleUnsavedChanges(bool mayCancel);

    QListWidget *animationList() const { return m_lvAnimation; }
    QTableWidget *stepTable() const { return m_tabProcessStep; }
    QuillonModule::UserProcessFilterModel *filterModel() const { return m_filter; }

signals:
    // Spelled with quint64: the picking command connects by these names.
    void sigSelectNode(QList<quint64> ids);
    void sigClose();

public slots:
    void SlotAppendAnimation();
    void SlotDeleteAnimation();
    void SlotRenameAnimation();
    void SlotCurAnimationChanged(QListWidgetItem *current, QListWidgetItem *previous);
    void SlotAppendProcessStep();
    void SlotDeleteProcessStep();
    void SlotRenameProcessStep();
    void SlotMoveUpProcessStep();
    void SlotMoveDownProcessStep();
    void SlotElementsButtonClicked();
    void SlotCurProcessStepChanged(QTableWidgetItem *current, QTableWidgetItem *previous);
    void SlotApplyAnimation();
    void RelationNodeSelectionChanged();
    void SetRelationNode(QSet<quint64> ids);
    void RemoveRelationNode();

    void accept() override;
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    // Back where it was before it hid for element picking.
    void showEvent(QShowEvent *event) override;
    // Message boxes; tests answer them.
    virtual int askSaveChanges(bool mayCancel);
    virtual void showWarning(const QString &text);
    // Narration lengths of the texts, with progress while a cold cache is
    // filled; false when the user stopped it.
    virtual bool narrate(const QStringList &texts, QHash<QString, int> &lengths);

private:
    void buildForm();
    void fillList();
    int appendStepRow(const OneClickStep &step);
    void storeSteps(QListWidgetItem *item);
    void showSteps(QListWidgetItem *item);
    QTableWidgetItem *nameCell(int row) const;
    void setStepElements(const QSet<UINT64> &ids);
    void swapRows(int a, int b);

    bool m_animationOpen = false;
    QPoint m_pickingFrom;
    bool m_picking = false;
    QListWidget *m_lvAnimation = nullptr;
    QPushButton *m_btnAppendAnimation = nullptr;
    QPushButton *m_btnDeleteAnimation = nullptr;
    QPushButton *m_btnRenameAnimation = nullptr;
    QPushButton *m_btnAppendProcessStep = nullptr;
    QPushButton *m_btnDeleteProcessStep = nullptr;
    QPushButton *m_btnRenameProcessStep = nullptr;
    QPushButton *m_btnMoveUpProcessStep = nullptr;
    QPushButton *m_btnMoveDownProcessStep = nullptr;
    QPushButton *m_btnApplyAnimation = nullptr;
    QPushButton *m_btnOK = nullptr;
    QPushButton *m_btnCancel = nullptr;
    QTableWidget *m_tabProcessStep = nullptr;
    QTreeView *m_lvElementList = nullptr;
    QAction *m_acRemoveRelationNode = nullptr;
    QuillonModule::UserProcessFilterModel *m_filter = nullptr;
};
