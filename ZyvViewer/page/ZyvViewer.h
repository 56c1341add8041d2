#pragma once
// The model viewer page: the building model in a model viewer under the
// overlay of record counters, markers and panels; shows elements by the
// ticked floors and types and, while the schedule display is on, by the
// schedule state of their tasks.
#include "ScheduleDisplaySets.h"

#include <QHash>
#include <QMainWindow>
#include <QSet>

class EdoNode;
class ModelViewer;
class QVBoxLayout;
class ZyvViewerOverlay;

class ZyvViewer : public QMainWindow
{
    Q_OBJECT
public:
    struct Form
    {
        QWidget *centralwidget = nullptr;
        QVBoxLayout *verticalLayout = nullptr;
        ModelViewer *m_modelViewer = nullptr;
    };

    explicit ZyvViewer(QWidget *parent = nullptr);
    ~ZyvViewer() override;

    void initPage();
    void displayModes(int &noStart, int &noRelate) const;
    void updateElementQuantity(QHash<quint64, EdoNode *> &nodes);

    ModelViewer *modelViewer() const { return m_ui->m_modelViewer; }
    ZyvViewerOverlay *overlay() const { return m_overlay; }
    const QSet<quint64> &unlinkedEdos() const { return m_unlinkedEdos; }
    const QSet<quint64> &notStartedEdos() const { return m_notStartedEdos; }

    static QStringList noStartTexts();
    static QStringList noRelateTexts();

public slots:
    virtual void hidePage();
    virtual void showPage();

protected slots:
    void slotSelectNodes(QHash<quint64, EdoNode *> &hashNodes);
    void slotCtrlShowModel();
    void slotHighLightEdos(QHash<quint64, QSet<quint64>> hashEdos);
    void slotQueryEdo(QSet<quint64> edoIds);
    void slotSelectFileLinkModel(QHash<quint64, QSet<quint64>> edoList);
    void slotUpdateView();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setupUi();
    void connectSignals();
    void connectFilterTrees();
    void disconnectFilterTrees();
    void deriveScheduleCaches();
    // Hides the ids or, when they are to be see-through, adds them to seeThrough.
    void applyDisplayMode(int code, const QSet<quint64> &ids, QList<QSet<quint64>> &seeThrough);
    void setGaps(int width);

    Form *m_ui;
    ZyvViewerOverlay *m_overlay = nullptr;
    QSet<quint64> m_unlinkedEdos;
    QSet<quint64> m_notStartedEdos;
    QList<QMetaObject::Connection> m_filterConnections;
};
