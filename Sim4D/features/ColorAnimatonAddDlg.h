#pragma once
// Dialog of the colour feature animation: name, colour, the picked
// elements and the date range.
#include "FeatureAnimationDlg.h"
#include "FeatureEdoList.h"
#include "ViewerMenuHold.h"

#include <QColor>

class QPushButton;

class ColorAnimatonAddDlg : public FeatureAnimationDlg
{
    Q_OBJECT
public:
    explicit ColorAnimatonAddDlg(QWidget *parent = nullptr);

    QColor color() const { return m_color; }
    void setEdoList(const QHash<quint64, EdoNode *> &nodes) { m_edoList.setNodes(nodes); }
    const FeatureEdoList &edoList() const { return m_edoList; }
    // {"color": the colour's number with alpha 255}.
    Json::Value content() const;
    void updateColorButton();

    QPushButton *m_btnColor = nullptr;
    QPushButton *m_btnSelColor = nullptr;
    QPushButton *m_btnSelEdo = nullptr;
    ContextMenuTableView *m_tvEdoList = nullptr;

signals:
    void sigSelEdo();

public slots:
    void slotSelEdo();
    void slotSelColor();

protected:
    void buildForm() override;
    void initKind() override;
    void loadContent(const Json::Value &content) override;

private:
    QColor m_color{255, 255, 255, 255};
    FeatureEdoList m_edoList;
    ViewerMenuHold m_menuHold;
};
