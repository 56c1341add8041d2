#pragma once
// Dialog of the show/hide feature animation: name, show or hide, the picked
// elements and the date range.
#include "FeatureAnimationDlg.h"
#include "FeatureEdoList.h"

class QRadioButton;

class ShowHideAnimatonAddDlg : public FeatureAnimationDlg
{
    Q_OBJECT
public:
    explicit ShowHideAnimatonAddDlg(QWidget *parent = nullptr);

    void setEdoList(const QHash<quint64, EdoNode *> &nodes) { m_edoList.setNodes(nodes); }
    const FeatureEdoList &edoList() const { return m_edoList; }
    // {"showHide": 0 when hiding is checked, else 1}.
    Json::Value content() const;

    QRadioButton *m_radioShow = nullptr;
    QRadioButton *m_radioHide = nullptr;
    QPushButton *m_btnSelEdo = nullptr;
    ContextMenuTableView *m_tvEdoList = nullptr;

signals:
    void sigSelEdo();

public slots:
    void slotSelEdo();

protected:
    void buildForm() override;
    void initKind() override;
    void loadContent(const Json::Value &content) override;

private:
    FeatureEdoList m_edoList;
};
