#pragma once
// Dialog of the path feature animation: name, the picked elements, the
// heights of the path points, the start direction as an angle and the
// date range.
#include "FeatureAnimationDlg.h"
#include "FeatureEdoList.h"

#include <QVTFieldEventHandlers.h>
#include <QVector>
#include <vgx/CVec3.h>

#include <memory>
#include <vector>

class PathAnimatonAddDlg : public FeatureAnimationDlg
{
    Q_OBJECT
public:
    explicit PathAnimatonAddDlg(QWidget *parent = nullptr);
    ~PathAnimatonAddDlg() override;

    void setEdoList(const QHash<quint64, EdoNode *> &nodes) { m_edoList.setNodes(nodes); }
    const FeatureEdoList &edoList() const { return m_edoList; }
    // One row per point, its height truncated toward zero.
    void setPathPoints(const std::vector<vgx::CVec3f> &points);
    QVector<double> heights() const;
    QVTTable pathTable() const { return m_path; }
    void setAngleText(int angle);

    QPushButton *m_btnSelEdo = nullptr;
    QPushButton *m_btnEditPath = nullptr;
    QPushButton *m_btnSetDir = nullptr;
    QLineEdit *m_editAngle = nullptr;
    ContextMenuTableView *m_tvEdoList = nullptr;
    ContextMenuTableView *m_tvPath = nullptr;

signals:
    void sigSelEdo();
    void sigEditPath();
    void sigSetDir();
    void sigSetPath(const QVector<double> &vecHeight);
    void sigSetAngle(int angle);

public slots:
    void slotSelEdo();
    void slotEditPath();
    void slotSetDir();
    void slotSetAngle();

protected:
    void buildForm() override;
    void initKind() override;
    void keyPressEvent(QKeyEvent *event) override;
    void commitEdits() override;

private:
    void onPathEdited(IQVTField *field, bool flag);

    FeatureEdoList m_edoList;
    QVTTable m_path;
    std::unique_ptr<QVTAfterUpdateFieldEventHandler> m_pathHandler;
    bool m_filling = false;
};
