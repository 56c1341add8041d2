#pragma once
// A bar of view buttons (zoom all, view points, pan, orbit) that drives
// whichever viewer is active; a page lays it where it likes.
#include <QPointer>
#include <QVector>
#include <QWidget>
#include <functional>

class QBoxLayout;
class QToolButton;
class ViewerBase;

// The view tools both bars offer, in their order.
struct ViewerToolAction
{
    const char *text;
    std::function<void(ViewerBase *)> run;
};
const QVector<ViewerToolAction> &viewerToolActions();

class ViewerToolBar : public QWidget
{
    Q_OBJECT
public:
    explicit ViewerToolBar(QWidget *parent = nullptr);

    // The viewer the buttons act on; none (or a deleted one) makes them do nothing.
    void setActiveViewer(ViewerBase *viewer);
    ViewerBase *activeViewer() const { return m_viewer; }
    void setDirection(Qt::Orientation direction);
    Qt::Orientation direction() const { return m_direction; }
    const QList<QToolButton *> &buttons() const { return m_buttons; }

private:
    QPointer<ViewerBase> m_viewer;
    QBoxLayout *m_layout = nullptr;
    QList<QToolButton *> m_buttons;
    Qt::Orientation m_direction = Qt::Horizontal;
};
