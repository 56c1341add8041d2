#pragma once
// A bar of view buttons (zoom all, view points, pan, orbit) that drives
// whichever viewer is active; a page lays it where it likes. A horizontal
// bar narrower than its one line of buttons lays them in two.
#include <QPointer>
#include <QVector>
#include <QWidget>
#include <functional>

class QGridLayout;
class QResizeEvent;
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

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange(int perLine);
    QSize lineSize(int perLine) const;
    int twoLines() const;
    int fittingPerLine(int width) const;

    QPointer<ViewerBase> m_viewer;
    QGridLayout *m_layout = nullptr;
    int m_perLine = 0;
    QList<QToolButton *> m_buttons;
    Qt::Orientation m_direction = Qt::Horizontal;
};
