/*
 * Declares the panel as a set of id-based lookups around one simulation. The map from record id to
 * plane item backs rowItem(), and the viewport and animation signals carry 64-bit ids instead of
 * pointers, so a receiver has to find the record itself. Nothing here says that an id still exists
 * when its signal is handled.
 */
#pragma once
// The feature-animation panel of the 4D window: the current simulation's
// viewports with their feature animations in a tree grid, and beside it a
// key-frame strip with one row per grid row (start and end of the dated
// animations, the key frames of the camera rows). Camera key frames are
// captured, moved and deleted here; adding, editing and the viewport
// operations are asked of the 4D window by signal.
#include <QDate>
#include <QMainWindow>
#include <QMap>
#include <QVTFieldEventHandlers.h>
#include <QVTRecord.h>
#include <QVTTable.h>

#include <cstddef>
#include <memory>

class ContextMenuTableView;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QSplitter;
class QToolButton;
class Sim4dTimerLine;
struct Sim4dKeyFrameButton;
struct Sim4dPlaneItem;

class AnimationMangerWgt : public QMainWindow
{
    Q_OBJECT
public:
    explicit AnimationMangerWgt(QWidget *parent = nullptr);
    ~AnimationMangerWgt() override;

    void setSimulation(quint64 simulationId);
    quint64 simulationId() const { return m_simulationId; }
    void setCurrentDate(const QDate &date);
    void selectViewer(quint64 viewerId);

    quint64 currentViewerId() const;
    quint64 currentParentId() const;
    QVTRecord currentRecord() const;
    // QMap::value returns null for an unknown id and does not insert an entry, so callers must
    // test the result.
    Sim4dPlaneItem *rowItem(quint64 recordId) const { return m_rowItems.value(recordId); }
    Sim4dPlaneItem *itemForRow(int row) const;
    // The time is a size_t in milliseconds. Where size_t has 32 bits, it wraps after about 49.7
    // days.
    void showTime(size_t timeInMs);

    // These widget pointers start out null, so outside code may use them only once the form is in
    // place.
    ContextMenuTableView *m_tvFeatureAnimation = nullptr;
    QToolButton *m_createFrameCam = nullptr;
    QToolButton *m_delFrameCam = nullptr;
    QLineEdit *m_txtTime = nullptr;
    QComboBox *m_cmbScaling = nullptr;
    Sim4dTimerLine *m_timerLine = nullptr;
    QSplitter *splitter = nullptr;
    QAction *editAction() const { return m_editAction; }
    QAction *deleteAction() const { return m_delAction; }

signals:
    void sigAddOrEditAnimation(quint64 featureAnimationId, quint64 parentId, int featureType);
    // This overloads the signal above. A pointer-to-member connect therefore has to name the
    // wanted signature, for example with QOverload.
    void sigAddOrEditAnimation(quint64 featureAnimationId, quint64 parentId);
    void sigEditCameraAni(quint64 featureAnimationId, QDate date);
    void sigSetCurViewer(quint64 viewerId);
    void sigAddSimViewer();
    void sigDelSimViewer(quint64 idViewer);
    void sigCopySimViewer(quint64 idViewer);
    void sigSimViewerProperty(quint64 idViewer);
    void sigIndicatorChanged(QDate date);

public slots:
    void slotAddTextAnima();
    void slotAddPicAnima();
    void slotAddColorAnima();
    void slotAddPathAnima();
    void slotAddShowHideAnima();
    void slotEditAnima();
    void slotDelAnima();
    void slotDelSimViewer();
    void slotCopySimViewer();
    void slotSimViewerProperty();
    void slotCurrentChanged();
    void slotLineItemSelected(Sim4dPlaneItem *item);
    void slotIndicatorChanged(size_t timeInMs);
    void slotTxtTimeChanged();
    void slotCmbScalingChanged(int index);
    void slotKeyFrameButtonChanged(Sim4dKeyFrameButton *button);
    void slotCreateFrameCam();
    void slotDelFrameCam();
    void slotAnimationReset();
    void slotTreeViewExpanded(const QModelIndex &index);
    void slotTreeViewCollapsed(const QModelIndex &index);

private:
    void buildForm();
    void addRow(const QVTRecord &record, Sim4dPlaneItem *parent);
    void refreshCurrent();
    void updateActions(const QVTRecord &record);
    void removeFrameButton(Sim4dKeyFrameButton *button);
    void emitAdd(int featureType);
    void onFieldUpdated(IQVTField *field, bool flag);
    bool isAnimationRow(const QVTRecord &record) const;
    void connectCurrentChanged(bool on);

    QVTTable m_animations;
    QVTTable m_viewers;
    quint64 m_simulationId = 0;
    // Holds plain pointers, and clearing the map deletes no item. Take an entry out before its
    // item dies, or rowItem() would return a dangling pointer.
    QMap<quint64, Sim4dPlaneItem *> m_rowItems;
    QAction *m_editAction = nullptr;
    QAction *m_delAction = nullptr;
    // Members are destroyed in reverse order of declaration, so this handler goes before the row
    // map and the tables above it.
    std::unique_ptr<QVTAfterUpdateFieldEventHandler> m_fieldHandler;
    // Handle to a single connection, which allows it to be cut without touching others.
    QMetaObject::Connection m_currentConnection;
};
