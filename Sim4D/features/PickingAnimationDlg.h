#pragma once
// The frame of the dialogs whose elements are picked in the viewport: the
// button that hides the dialog for picking, the list of the picked
// elements and the row's content on OK.
#include "FeatureAnimationDlg.h"
#include "FeatureEdoList.h"

class PickingAnimationDlg : public FeatureAnimationDlg
{
    Q_OBJECT
public:
    using FeatureAnimationDlg::FeatureAnimationDlg;

    void setEdoList(const QHash<quint64, EdoNode *> &nodes) { m_edoList.setNodes(nodes); }
    const FeatureEdoList &edoList() const { return m_edoList; }
    // The row's "keyFrame" content as the form stands.
    virtual Json::Value content() const = 0;

    QPushButton *m_btnSelEdo = nullptr;
    ContextMenuTableView *m_tvEdoList = nullptr;

signals:
    void sigSelEdo();

public slots:
    void slotSelEdo();

protected:
    // The button that starts picking, with its text.
    QPushButton *selEdoButton(const QString &text);
    // The group box "图元列表" with the element list.
    QGroupBox *edoListBox();
    // Binds the list to its columns (the names shown under `nameColumn`)
    // and the button to picking.
    void attachEdoList(const QString &nameColumn);

private:
    FeatureEdoList m_edoList;
};
