/*
 * Pairs a grid of viewers and their animations with a time line and keeps the two in step.
 * slotAnimationReset clears the line, takes its range from the simulation record and adds an item
 * per grid record, filling m_rowItems, the map from record id to line item that the other slots
 * rely on. Drags and frame buttons on the line write back to the animation records while the field
 * handler is detached, because that handler would otherwise rebuild the line in mid-edit.
 * Current-row changes travel both ways and are kept from looping by a shared flag or by dropping
 * the grid connection. The grid stays empty until setSimulation sets real filters.
 */
#include "AnimationMangerWgt.h"

#include "FeatureAnimationWriter.h"
#include "FeatureKeyFrame.h"
#include "Sim4DFeatureResources.h"

#include <ContextMenuTableView.h>
#include <FieldHandlerDetach.h>
#include <KRVCommon.h>
#include <MirelProject.h>
#include <QVTDataSource.h>
#include <QVTGridDataSource.h>
#include <QVTView.h>
#include <Sim4dKeyFrameButton.h>
#include <Sim4dPlaneItem.h>
#include <Sim4dTimerLine.h>
#include <Sim4dTimerLinePlane.h>
#include <Sim4dTimerLineScale.h>

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {

// Frame and text margins of a line edit around its text.
constexpr int kTimeFieldMargins = 12;

// Keeps the grid's current-row change and the 4D window's selectViewer
// from feeding each other.
bool s_currentGuard = false;

const QString kFeatureType = QStringLiteral("feature_type");
const QString kKeyFrame = QStringLiteral("key_frame");
const QStringList kAllFields{QStringLiteral("*")};

// Returns an invalid date for text that is no date, so callers need no separate check for empty
// fields. "2024-03-15" fills v with 2024, 3 and 15; "2023-02-30" has the right shape and comes
// back invalid without a second try through Qt.
QDate isoDate(const QString &text)
{
    // "yyyy-MM-dd" read by hand (rows hold thousands); other forms go to Qt.
    if (text.size() == 10 && text[4] == QLatin1Char('-') && text[7] == QLatin1Char('-')) {
        int v[3] = {0, 0, 0};
        // Start and length of the year, month and day groups; positions 4 and 7 are the dashes
        // already checked.
        const int from[3] = {0, 5, 8}, len[3] = {4, 2, 2};
        bool digits = true;
        for (int part = 0; part < 3 && digits; ++part)
            for (int i = 0; i < len[part]; ++i) {
                const QChar c = text[from[part] + i];
                if (!c.isDigit()) {
                    // The break leaves the inner loop alone. The flag ends the outer one and keeps
                    // half-read numbers from reaching QDate.
                    digits = false;
                    break;
                }
                v[part] = v[part] * 10 + c.digitValue();
            }
        if (digits)
            return QDate(v[0], v[1], v[2]); // invalid for a day that does not exist
    }
    return QDate::fromString(text, Qt::ISODate);
}
} // namespace

// The order matters: buildForm creates the widgets that everything after it uses, and the tables
// must be fetched before the views and the field handler are set up. Without a project both tables
// stay null, which the slots test for before using them.
AnimationMangerWgt::AnimationMangerWgt(QWidget *parent) : QMainWindow(parent)
{
    // Must come before initGridStyle, which reads its layout from a ":/" resource path.
    initSim4DFeatureResources();
    buildForm();
    if (MirelProject *project = MirelProject::instance()) {
        m_animations = project->table(FeatureAnimationWriter::tableName());
        m_viewers = project->table(QStringLiteral("simulate_viewer"));
    }
    m_tvFeatureAnimation->initGridStyle(QStringLiteral(":/Res/KQZ/Sim4D/FeatureAnimationList.KQZ"));
    if (!m_viewers.isNull() && !m_animations.isNull()) {
        // The filter "false" matches no record, so nothing is listed until setSimulation replaces
        // it.
        QVTView viewers = m_viewers.createView(QStringLiteral("false"));
        QVTView animations = m_animations.createView(QStringLiteral("false"));
        // setSimulation fetches these by position, viewers at 0 and animations at 1, so the order
        // here must not change.
        m_tvFeatureAnimation->setViews({viewers, animations});
        m_tvFeatureAnimation->sortViews(QStringLiteral("order_no"));
    }
    m_tvFeatureAnimation->setDefaultRowHeight(20);
    m_tvFeatureAnimation->setSelectionMode(QAbstractItemView::SingleSelection);

    // The slot parameter is generic because the entries connect both to slots and to a signal. The
    // action is returned so that the edit and delete entries can be kept and enabled by row type.
    auto addMenu = [this](const QString &text, auto slot) {
        auto *action = new QAction(text, this);
        connect(action, &QAction::triggered, this, slot);
        m_tvFeatureAnimation->addMenuAction(action);
        return action;
    };
    // Connected straight to a signal: the window does no work of its own here and passes the
    // request on.
    addMenu(QStringLiteral("添加视口"), &AnimationMangerWgt::sigAddSimViewer);
    addMenu(QStringLiteral("删除视口"), &AnimationMangerWgt::slotDelSimViewer);
    addMenu(QStringLiteral("复制视口"), &AnimationMangerWgt::slotCopySimViewer);
    m_tvFeatureAnimation->addMenuSeparator();
    addMenu(QStringLiteral("视口属性"), &AnimationMangerWgt::slotSimViewerProperty);
    addMenu(QStringLiteral("添加文字动画"), &AnimationMangerWgt::slotAddTextAnima);
    addMenu(QStringLiteral("添加图片动画"), &AnimationMangerWgt::slotAddPicAnima);
    addMenu(QStringLiteral("添加颜色动画"), &AnimationMangerWgt::slotAddColorAnima);
    addMenu(QStringLiteral("添加路径动画"), &AnimationMangerWgt::slotAddPathAnima);
    addMenu(QStringLiteral("添加显隐动画"), &AnimationMangerWgt::slotAddShowHideAnima);
    m_tvFeatureAnimation->addMenuSeparator();
    m_editAction = addMenu(QStringLiteral("编辑动画"), &AnimationMangerWgt::slotEditAnima);
    m_delAction = addMenu(QStringLiteral("删除动画"), &AnimationMangerWgt::slotDelAnima);

    // The item data is milliseconds per tick, 1000 at "100%". A higher percentage therefore puts
    // more time into a tick: "400%" gives 4000 ms.
    const QList<QPair<QString, float>> scales{{"10%", 100.f},   {"25%", 250.f},   {"50%", 500.f},
                                              {"100%", 1000.f}, {"200%", 2000.f}, {"400%", 4000.f},
                                              {"800%", 8000.f}, {"1600%", 16000.f}};
    for (const auto &s : scales)
        m_cmbScaling->addItem(s.first, s.second);
    // Index 3 is "100%". It is chosen before the signal is connected, so slotCmbScalingChanged
    // does not run during construction.
    m_cmbScaling->setCurrentIndex(3);

    connect(m_cmbScaling, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &AnimationMangerWgt::slotCmbScalingChanged);
    connectCurrentChanged(true);
    connect(m_tvFeatureAnimation, &ContextMenuTableView::tableViewReset, this, &AnimationMangerWgt::slotAnimationReset);
    connect(m_tvFeatureAnimation, &QTreeView::expanded, this, &AnimationMangerWgt::slotTreeViewExpanded);
    connect(m_tvFeatureAnimation, &QTreeView::collapsed, this, &AnimationMangerWgt::slotTreeViewCollapsed);
    connect(m_tvFeatureAnimation, &ContextMenuTableView::scrollContentsBySignal, m_timerLine,
            &Sim4dTimerLine::scrollPlane);
    connect(m_timerLine, &Sim4dTimerLine::itemSelected, this, &AnimationMangerWgt::slotLineItemSelected);
    connect(m_timerLine, &Sim4dTimerLine::indicatorChanged, this, &AnimationMangerWgt::slotIndicatorChanged);
    connect(m_timerLine, &Sim4dTimerLine::keyFrameButtonChanged, this, &AnimationMangerWgt::slotKeyFrameButtonChanged);
    connect(m_txtTime, &QLineEdit::returnPressed, this, &AnimationMangerWgt::slotTxtTimeChanged);
    connect(m_createFrameCam, &QToolButton::pressed, this, &AnimationMangerWgt::slotCreateFrameCam);
    connect(m_delFrameCam, &QToolButton::pressed, this, &AnimationMangerWgt::slotDelFrameCam);
    m_createFrameCam->setEnabled(false);
    m_delFrameCam->setEnabled(false);
    // A null record counts as type 0, which leaves the frame buttons and the edit and delete
    // entries disabled until a suitable row becomes current.
    updateActions(QVTRecord());

    // Field changes in the animation table lead to onFieldUpdated and so to a full rebuild of the
    // line. The handler is kept as a member because the slots that write records have to detach
    // it, and so does the destructor.
    m_fieldHandler = std::make_unique<QVTAfterUpdateFieldEventHandler>(this, &AnimationMangerWgt::onFieldUpdated);
    if (!m_animations.isNull())
        attachAfterUpdateFieldEvent(m_animations, QStringLiteral("*"), m_fieldHandler->handle(), false, true);
}

// The handler calls back into this window, so it is detached here, before the members are
// destroyed. The null test mirrors the one under which the constructor attached it.
AnimationMangerWgt::~AnimationMangerWgt()
{
    if (!m_animations.isNull())
        detachAfterUpdateFieldEvent(m_animations, QStringLiteral("*"), m_fieldHandler->handle(), false);
}

// Lays out a splitter with the titled grid on the left and the tool strip over the time line on
// the right. Widgets created without a parent get one when a layout or the splitter takes them in,
// which also settles who deletes them.
void AnimationMangerWgt::buildForm()
{
    setObjectName(QStringLiteral("AnimationMangerWgt"));
    resize(1731, 311);
    setWindowTitle(QStringLiteral("MainWindow"));
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralwidget"));
    auto *v3 = new QVBoxLayout(central);
    v3->setObjectName(QStringLiteral("verticalLayout_3"));
    v3->setContentsMargins(0, 0, 0, 0);
    splitter = new QSplitter(Qt::Horizontal, central);
    splitter->setObjectName(QStringLiteral("splitter"));
    auto *left = new QWidget;
    left->setObjectName(QStringLiteral("widget"));
    left->setMinimumHeight(35);
    auto *v1 = new QVBoxLayout(left);
    v1->setObjectName(QStringLiteral("verticalLayout"));
    v1->setContentsMargins(0, 1, 0, 0);
    auto *h1 = new QHBoxLayout;
    h1->setObjectName(QStringLiteral("horizontalLayout"));
    auto *label = new QLabel(QStringLiteral("模拟方案动画列表"));
    label->setObjectName(QStringLiteral("label"));
    QFont f(QStringLiteral("微软雅黑"));
    label->setFont(f);
    label->setMinimumHeight(22);
    // The form's width, or the text's where the font needs more.
    label->setMaximumWidth(qMax(100, label->sizeHint().width()));
    label->setLayoutDirection(Qt::RightToLeft);
    label->setAlignment(Qt::AlignCenter);
    h1->addWidget(label);
    v1->addLayout(h1);
    m_tvFeatureAnimation = new ContextMenuTableView;
    m_tvFeatureAnimation->setObjectName(QStringLiteral("m_tvFeatureAnimation"));
    v1->addWidget(m_tvFeatureAnimation);
    auto *right = new QWidget;
    right->setObjectName(QStringLiteral("widget_3"));
    auto *v2 = new QVBoxLayout(right);
    v2->setObjectName(QStringLiteral("verticalLayout_2"));
    v2->setSpacing(0);
    v2->setContentsMargins(0, 0, 0, 0);
    auto *tools = new QWidget;
    tools->setObjectName(QStringLiteral("widget_2"));
    tools->setFixedHeight(30);
    auto *h2 = new QHBoxLayout(tools);
    h2->setObjectName(QStringLiteral("horizontalLayout_2"));
    h2->setSpacing(3);
    h2->setContentsMargins(0, 0, 0, 0);
    m_createFrameCam = new QToolButton;
    m_createFrameCam->setObjectName(QStringLiteral("m_createFrameCam"));
    m_createFrameCam->setText(QStringLiteral("捕捉帧"));
    m_delFrameCam = new QToolButton;
    m_delFrameCam->setObjectName(QStringLiteral("m_delFrameCam"));
    m_delFrameCam->setText(QStringLiteral("删除帧"));
    auto *label2 = new QLabel(QStringLiteral("当前秒："));
    label2->setObjectName(QStringLiteral("label_2"));
    // The form's widths, or the text's where the font needs more.
    label2->setFixedWidth(qMax(45, label2->sizeHint().width()));
    m_txtTime = new QLineEdit(QStringLiteral("0:00:00"));
    m_txtTime->setObjectName(QStringLiteral("m_txtTime"));
    // Measured with two-digit hours, which need more room than the starting text "0:00:00".
    m_txtTime->setFixedWidth(
        qMax(50, m_txtTime->fontMetrics().horizontalAdvance(QStringLiteral("00:00:00")) + kTimeFieldMargins));
    auto *label3 = new QLabel(QStringLiteral("刻度比例："));
    label3->setObjectName(QStringLiteral("label_3"));
    label3->setFixedWidth(qMax(60, label3->sizeHint().width()));
    m_cmbScaling = new QComboBox;
    m_cmbScaling->setObjectName(QStringLiteral("m_cmbScaling"));
    m_cmbScaling->setFixedWidth(70);
    h2->addWidget(m_createFrameCam);
    h2->addWidget(m_delFrameCam);
    h2->addWidget(label2);
    h2->addWidget(m_txtTime);
    h2->addWidget(label3);
    h2->addWidget(m_cmbScaling);
    h2->addStretch();
    v2->addWidget(tools);
    m_timerLine = new Sim4dTimerLine;
    m_timerLine->setObjectName(QStringLiteral("m_timerLine"));
    v2->addWidget(m_timerLine);
    splitter->addWidget(left);
    splitter->addWidget(right);
    // QSplitter treats these as proportions when they do not add up to its real width, so the grid
    // starts with a little under a quarter.
    splitter->setSizes({230, 780});
    v3->addWidget(splitter);
    setCentralWidget(central);
}

// The slot is a lambda, so the connection can be cut only through the stored handle. Switch off
// before switching on again: a second connect would overwrite the handle of the first and
// slotCurrentChanged would run twice. The lambda drops the index arguments because
// slotCurrentChanged reads the current record from the data source.
void AnimationMangerWgt::connectCurrentChanged(bool on)
{
    if (!on) {
        disconnect(m_currentConnection);
        return;
    }
    if (QItemSelectionModel *model = m_tvFeatureAnimation->selectionModel())
        m_currentConnection = connect(model, &QItemSelectionModel::currentChanged, this,
                                      [this] { slotCurrentChanged(); });
}

// Switches the window to another simulation by refiltering both views, refreshing the grid and
// rebuilding the line. The id is stored first because slotAnimationReset looks up the simulation
// record with it.
void AnimationMangerWgt::setSimulation(quint64 simulationId)
{
    m_simulationId = simulationId;
    // Both blockers last until the method returns. With the grid silent, its reset signal cannot
    // start slotAnimationReset during the refresh, so the explicit call at the end does that work
    // once.
    const QSignalBlocker lineBlock(m_timerLine);
    const QSignalBlocker gridBlock(m_tvFeatureAnimation);
    // Numbers only reach the filters.
    QVTView viewers = m_tvFeatureAnimation->viewAt(0);
    QVTView animations = m_tvFeatureAnimation->viewAt(1);
    if (!viewers.isNull())
        viewers.setFilter(QStringLiteral("simulation_id = %1").arg(simulationId));
    // An animation holds no simulation id of its own here; the filter reaches it through the
    // viewer the animation belongs to.
    if (!animations.isNull())
        animations.setFilter(QStringLiteral("~simulate_viewer_id.simulation_id = %1").arg(simulationId));
    // Refreshed after both filters are set, so that the rows are not built from one new filter and
    // one old.
    if (QVTDataSource *source = m_tvFeatureAnimation->dataSource())
        source->refresh();
    // Views may have been rebuilt with the rows: the current-row connection
    // follows the grid's selection model.
    connectCurrentChanged(false);
    connectCurrentChanged(true);
    slotAnimationReset();
}

// A date that the line cannot convert puts the indicator at time 0 rather than leaving it where it
// was.
void AnimationMangerWgt::setCurrentDate(const QDate &date)
{
    uint64_t time = 0;
    if (!m_timerLine->dateToTime(date, time))
        time = 0;
    m_timerLine->setIndicator(size_t(time));
}

QVTRecord AnimationMangerWgt::currentRecord() const
{
    QVTDataSource *source = m_tvFeatureAnimation->dataSource();
    return source ? source->currentRecord() : QVTRecord();
}

// The grid mixes records of two tables, so the table of the record tells an animation or grouping
// row from a viewer row. A null record is neither and gives false.
bool AnimationMangerWgt::isAnimationRow(const QVTRecord &record) const
{
    return !record.isNull() && record.table() == m_animations;
}

// Works from either kind of row: an animation row gives the viewer it is linked to, a viewer row
// gives its own id. With no current row the result is 0.
quint64 AnimationMangerWgt::currentViewerId() const
{
    const QVTRecord record = currentRecord();
    if (record.isNull())
        return 0;
    return isAnimationRow(record) ? record.asUInt64(QStringLiteral("simulate_viewer_id")) : record.id64();
}

// Parent for an animation about to be added. A grouping row, which has no feature_type, is itself
// the parent; a row with a type passes on its own parent, so the new one becomes its sibling. A
// viewer row or no row gives 0.
quint64 AnimationMangerWgt::currentParentId() const
{
    const QVTRecord record = currentRecord();
    if (!isAnimationRow(record))
        return 0;
    if (record.dataIsNull(kFeatureType))
        return record.id64();
    return record.asUInt64(QStringLiteral("parent_id"));
}

// Does nothing when the current row already belongs to the viewer, so a selected animation row is
// not replaced by its viewer's row.
void AnimationMangerWgt::selectViewer(quint64 viewerId)
{
    if (s_currentGuard || viewerId == currentViewerId())
        return;
    // While the flag is set slotCurrentChanged returns at once, which is why refreshCurrent is
    // called by hand below. The flag is shared by all instances of this window and must be cleared
    // on each path out; keep returns out of this stretch.
    s_currentGuard = true;
    const QVTRecord viewer = m_viewers.isNull() ? QVTRecord() : m_viewers.findByID64(viewerId);
    if (!viewer.isNull()) {
        m_tvFeatureAnimation->clearSelection();
        m_tvFeatureAnimation->setCurrentIndex(QModelIndex());
        m_tvFeatureAnimation->setCurrentRecord(viewer);
        refreshCurrent();
    }
    s_currentGuard = false;
}

// Maps a position in the data source's row list to its line item. A row out of range, a null
// record or a record without an item gives null.
Sim4dPlaneItem *AnimationMangerWgt::itemForRow(int row) const
{
    QVTDataSource *source = m_tvFeatureAnimation->dataSource();
    if (row < 0 || !source || size_t(row) >= source->rowNodes().size())
        return nullptr;
    const QVTRecord record = source->rowNodes()[size_t(row)]->record();
    return record.isNull() ? nullptr : m_rowItems.value(record.id64());
}

// Hours are neither padded nor wrapped at 24, and the milliseconds are cut off: 3725000 ms gives
// 3725 s and the text "1:02:05".
void AnimationMangerWgt::showTime(size_t timeInMs)
{
    const qulonglong seconds = timeInMs / 1000;
    m_txtTime->setText(QStringLiteral("%1:%2:%3")
                           .arg(timeInMs / 3600000)
                           .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
                           .arg(seconds % 60, 2, 10, QLatin1Char('0')));
}

// Record id 0 marks a new animation. slotEditAnima uses the same signal the other way round, with
// the record's id and zeros for parent and type.
void AnimationMangerWgt::emitAdd(int featureType)
{
    emit sigAddOrEditAnimation(0, currentParentId(), featureType);
}

void AnimationMangerWgt::slotAddTextAnima() { emitAdd(1); }
void AnimationMangerWgt::slotAddPicAnima() { emitAdd(2); }
void AnimationMangerWgt::slotAddColorAnima() { emitAdd(3); }
void AnimationMangerWgt::slotAddPathAnima() { emitAdd(4); }
void AnimationMangerWgt::slotAddShowHideAnima() { emitAdd(5); }

void AnimationMangerWgt::slotEditAnima()
{
    const QVTRecord record = currentRecord();
    if (!record.isNull())
        emit sigAddOrEditAnimation(record.id64(), 0, 0);
}

void AnimationMangerWgt::slotDelAnima()
{
    QVTRecord record = currentRecord();
    if (record.isNull())
        return;
    // The rows under a grouping row go with it (the parent link is an
    // aggregate one, so the table takes them along).
    record.table().remove(record);
}

// The work is left to whoever receives the signal. Directly connected receivers finish before emit
// returns, so the rebuild that follows shows their result. The viewer copy and property slots work
// in the same way, and all three also accept an animation row, which stands for its viewer.
void AnimationMangerWgt::slotDelSimViewer()
{
    emit sigDelSimViewer(currentViewerId());
    slotAnimationReset();
}

void AnimationMangerWgt::slotCopySimViewer()
{
    emit sigCopySimViewer(currentViewerId());
    slotAnimationReset();
}

void AnimationMangerWgt::slotSimViewerProperty()
{
    emit sigSimViewerProperty(currentViewerId());
    slotAnimationReset();
}

// The flag is set before the signal goes out, so a receiver that answers with selectViewer is
// turned away instead of moving the current row again.
void AnimationMangerWgt::slotCurrentChanged()
{
    if (s_currentGuard)
        return;
    s_currentGuard = true;
    emit sigSetCurViewer(currentViewerId());
    refreshCurrent();
    s_currentGuard = false;
}

// Brings the enabled actions and the line's selection into agreement with the grid's current
// record. A record without a line item leaves the line's selection as it was.
void AnimationMangerWgt::refreshCurrent()
{
    const QVTRecord record = currentRecord();
    updateActions(record);
    if (!record.isNull())
        if (Sim4dPlaneItem *item = m_rowItems.value(record.id64())) {
            m_timerLine->plane()->clearSelection();
            m_timerLine->plane()->selectItem(item, true);
        }
}

// Type 0 covers no record, a viewer row and a grouping row, and disables everything here. Type 6
// enables the two frame buttons, types 1 to 5 the edit and delete entries; type 3, for example,
// can be edited but has no frames to capture.
void AnimationMangerWgt::updateActions(const QVTRecord &record)
{
    const bool animation = isAnimationRow(record);
    const int type = animation && !record.dataIsNull(kFeatureType) ? record.asInteger(kFeatureType) : 0;
    m_createFrameCam->setEnabled(type == 6);
    m_delFrameCam->setEnabled(type == 6);
    m_editAction->setEnabled(type >= 1 && type <= 5);
    m_delAction->setEnabled(type >= 1 && type <= 5);
}

void AnimationMangerWgt::slotLineItemSelected(Sim4dPlaneItem *item)
{
    if (!item)
        return;
    // ownerId does not say which table it comes from, so the animations are searched first and the
    // viewers only when that finds nothing. This relies on an id not occurring in both tables.
    const QVTRecord record = m_animations.isNull() ? QVTRecord() : m_animations.findByID64(quint64(item->ownerId));
    const QVTRecord shown = record.isNull() && !m_viewers.isNull() ? m_viewers.findByID64(quint64(item->ownerId)) : record;
    updateActions(record);
    // The connection is dropped while the grid follows the line, otherwise slotCurrentChanged
    // would select the item on the line again. The viewer signal it would have sent is emitted
    // below; a selectViewer answer with the same id then ends at its own comparison.
    connectCurrentChanged(false);
    m_tvFeatureAnimation->setCurrentRecord(shown);
    connectCurrentChanged(true);
    emit sigSetCurViewer(currentViewerId());
}

void AnimationMangerWgt::slotIndicatorChanged(size_t timeInMs)
{
    showTime(timeInMs);
    emit sigIndicatorChanged(m_timerLine->timeToDate(timeInMs));
}

// Text without exactly three parts is replaced by the indicator's time, while a part that is no
// number leaves the text for correction. Parts above 59 are accepted and carried over: "0:90:00"
// gives 5400000 ms, which is 1:30:00.
void AnimationMangerWgt::slotTxtTimeChanged()
{
    const QStringList parts = m_txtTime->text().split(QLatin1Char(':'));
    if (parts.size() != 3) {
        showTime(size_t(m_timerLine->scale()->indicator()));
        return;
    }
    qulonglong values[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        values[i] = parts[i].toULongLong(&ok);
        if (!ok)
            return;
    }
    m_timerLine->setIndicator(size_t(values[0] * 3600000 + values[1] * 60000 + values[2] * 1000));
}

// An index without an item gives invalid data, which converts to 0 and is turned away by the test
// below. Rows and scale must get the same value, or the key frames would no longer line up with
// the ticks.
void AnimationMangerWgt::slotCmbScalingChanged(int index)
{
    const float ms = m_cmbScaling->itemData(index).toFloat();
    if (!(ms > 0))
        return;
    m_timerLine->plane()->setMsPerTick(ms);
    m_timerLine->scale()->setMsPerTick(ms);
    m_timerLine->plane()->update();
    m_timerLine->scale()->update();
}

void AnimationMangerWgt::onFieldUpdated(IQVTField *, bool)
{
    slotAnimationReset();
}

// Stores a dragged key frame in its record. Type 6 keeps its days inside the key_frame text, so
// the member is moved from the old day to the new one; the other types keep a start and an end
// date, taken from the two buttons of the row.
void AnimationMangerWgt::slotKeyFrameButtonChanged(Sim4dKeyFrameButton *button)
{
    if (!button || !button->row || m_animations.isNull())
        return;
    QVTRecord record = m_animations.findByID64(quint64(button->row->ownerId));
    if (record.isNull())
        return;
    // Without this, the first field written would reach onFieldUpdated and rebuild the line while
    // the button and its row are still in use here.
    Sim4DModule::FieldHandlerDetach detached(m_animations, kAllFields, m_fieldHandler.get());
    if (record.asInteger(kFeatureType) == 6) {
        // ownerValue is the Julian day under which the member is stored, while date already holds
        // the day it was dragged to.
        const QDate oldDay = QDate::fromJulianDay(button->ownerValue);
        const QDate newDay = button->date;
        if (!newDay.isValid() || newDay == oldDay)
            return;
        QString text = record.asString(kKeyFrame);
        if (FeatureKeyFrame::moveCameraMember(text, oldDay, newDay)) {
            record.setAsString(kKeyFrame, text);
            // Must follow the stored member, or the next drag of this button would look for it
            // under the day it has left.
            button->ownerValue = newDay.toJulianDay();
            return;
        }
        // The day is taken (or the member is gone): the button goes back.
        uint64_t time = 0;
        if (m_timerLine->dateToTime(oldDay, time)) {
            m_timerLine->plane()->setKeyFrameTime(button, time);
            button->date = oldDay;
        }
        return;
    }
    std::vector<Sim4dKeyFrameButton *> buttons = m_timerLine->keyFrameButtons(button->row);
    if (buttons.size() != 2)
        return;
    // Either button can be dragged past the other, so time decides which is the start. With 10 and
    // 15 May, dragging the first to 20 May stores 15 May as start and 20 May as end.
    std::sort(buttons.begin(), buttons.end(),
              [](const Sim4dKeyFrameButton *a, const Sim4dKeyFrameButton *b) { return a->time < b->time; });
    const QString start = buttons[0]->date.toString(Qt::ISODate);
    const QString end = buttons[1]->date.toString(Qt::ISODate);
    // Only a date that differs from the stored text is written, so a move within the same day
    // changes nothing. A date that is written also clears schedule_id, ending the row's tie to a
    // schedule entry.
    if (start != record.asString(QStringLiteral("start_date"))) {
        record.setAsString(QStringLiteral("start_date"), start);
        record.setDataIsNull(QStringLiteral("schedule_id"), true);
    }
    if (end != record.asString(QStringLiteral("end_date"))) {
        record.setAsString(QStringLiteral("end_date"), end);
        record.setDataIsNull(QStringLiteral("schedule_id"), true);
    }
}

// Takes the button off the line and leaves the key_frame text alone; slotDelFrameCam updates that
// itself. A null button is accepted, so the result of findKeyFrame can be passed in directly.
void AnimationMangerWgt::removeFrameButton(Sim4dKeyFrameButton *button)
{
    if (button && button->row && !m_animations.isNull()
        && !m_animations.findByID64(quint64(button->row->ownerId)).isNull())
        m_timerLine->removeKeyFrame(button);
}

// Places a frame button at the indicator on the current row and asks, through the signal, for its
// camera data to be edited. An existing button at that time is removed first so that two do not
// lie on top of each other. The key_frame text is not written here.
void AnimationMangerWgt::slotCreateFrameCam()
{
    const uint64_t time = m_timerLine->scale()->indicator();
    const QVTRecord record = currentRecord();
    Sim4dPlaneItem *item = record.isNull() ? nullptr : m_rowItems.value(record.id64());
    if (!item || m_animations.isNull())
        return;
    // Stays detached through the emit as well, so a record change made by a directly connected
    // receiver does not rebuild the line under the new button.
    Sim4DModule::FieldHandlerDetach detached(m_animations, kAllFields, m_fieldHandler.get());
    removeFrameButton(m_timerLine->plane()->findKeyFrame(item, time, QDate()));
    if (Sim4dKeyFrameButton *button = m_timerLine->addKeyFrameAtTime(item, time)) {
        button->ownerValue = button->date.toJulianDay();
        emit sigEditCameraAni(record.id64(), button->date);
    }
}

void AnimationMangerWgt::slotDelFrameCam()
{
    const uint64_t time = m_timerLine->scale()->indicator();
    QVTRecord record = currentRecord();
    Sim4dPlaneItem *item = record.isNull() ? nullptr : m_rowItems.value(record.id64());
    if (!item || m_animations.isNull())
        return;
    Sim4DModule::FieldHandlerDetach detached(m_animations, kAllFields, m_fieldHandler.get());
    Sim4dKeyFrameButton *button = m_timerLine->plane()->findKeyFrame(item, time, QDate());
    if (!button)
        return;
    // Copied before the removal, because the button must not be read after it has been handed to
    // the line for removal.
    const QDate day = button->date;
    removeFrameButton(button);
    QString text = record.asString(kKeyFrame);
    // The text is written back only when a member for that day was really taken out.
    if (FeatureKeyFrame::removeCameraMember(text, day))
        record.setAsString(kKeyFrame, text);
}

// Rebuilds the whole line from the simulation record and the grid's present rows, so any line item
// or button pointer held from before the call is stale afterwards. Without a simulation record the
// line is left empty.
void AnimationMangerWgt::slotAnimationReset()
{
    m_timerLine->clear();
    // Emptied together with the line, since the map's pointers refer to the items just cleared.
    m_rowItems.clear();
    MirelProject *project = MirelProject::instance();
    const QVTTable simulations = project ? project->table(QStringLiteral("simulation")) : QVTTable();
    const QVTRecord simulation = simulations.isNull() ? QVTRecord() : simulations.findByID64(m_simulationId);
    if (simulation.isNull()) {
        m_timerLine->update();
        return;
    }
    // play_span is in seconds, so 120 becomes 120000 ms. A negative span is raised to 0 first, as
    // the cast to an unsigned type would turn it into a huge length.
    const uint64_t length = uint64_t(std::max(0, simulation.asInteger(QStringLiteral("play_span")))) * 1000;
    auto storedDate = [&simulation](const char *field) {
        const QString name = QLatin1String(field);
        return simulation.dataIsNull(name) ? QDate() : doubleToDateTime(simulation.asFloat(name)).date();
    };
    const QDate start = storedDate("start_date");
    const QDate end = storedDate("end_date");
    // The range goes in before the rows, because addRow places key frames by date and the line
    // needs the range to turn dates into times.
    m_timerLine->scale()->setRange(length, start, end);
    m_timerLine->plane()->setEndTime(length);
    QVTDataSource *source = m_tvFeatureAnimation->dataSource();
    if (source) {
        // The rows are laid out once, at the end.
        struct Batch {
            // Ends the batch when the enclosing block is left, by whatever way, and so before the
            // update calls at the bottom.
            Sim4dTimerLinePlane *plane;
            explicit Batch(Sim4dTimerLinePlane *p) : plane(p) { plane->beginBatch(); }
            ~Batch() { plane->endBatch(); }
        } batch(m_timerLine->plane());
        // A std::function because the lambda calls itself. Parents are visited before their
        // children, so the parent item exists when a child needs it; children of a node without a
        // record hang on the nearest ancestor that has an item.
        std::function<void(QVTCustomRowNode *, Sim4dPlaneItem *)> visit = [&](QVTCustomRowNode *node,
                                                                               Sim4dPlaneItem *parent) {
            const QVTRecord record = node->record();
            addRow(record, parent);
            Sim4dPlaneItem *item = record.isNull() ? nullptr : m_rowItems.value(record.id64());
            for (QVTCustomRowNode *child : node->children())
                visit(child, item ? item : parent);
        };
        for (int i = 0; i < source->rootCount(); ++i)
            visit(source->roots(i), nullptr);
        // Done after the tree is complete, since collapsing concerns items whose children must
        // already be there. It carries the closed branches of the grid over to the new line items,
        // which would otherwise forget them at each rebuild.
        for (QVTCustomRowNode *node : source->rowNodes()) {
            const QVTRecord record = node->record();
            Sim4dPlaneItem *item = record.isNull() ? nullptr : m_rowItems.value(record.id64());
            if (!item || node->childCount() == 0)
                continue;
            const QModelIndex index = m_tvFeatureAnimation->treeIndex(record, 0);
            if (index.isValid() && !m_tvFeatureAnimation->isExpanded(index))
                m_timerLine->plane()->setItemCollapsed(item, true);
        }
    }
    m_timerLine->update();
    m_timerLine->plane()->update();
}

// Adds one line item and registers it under its record id, both in m_rowItems and as ownerId, so
// it can be found from the grid and the record from the line. Viewer rows get no frame and no
// buttons, and grouping rows, being type 0, get no buttons either.
void AnimationMangerWgt::addRow(const QVTRecord &record, Sim4dPlaneItem *parent)
{
    if (record.isNull())
        return;
    Sim4dPlaneItem *item = m_timerLine->plane()->addItem(parent);
    item->ownerId = qint64(record.id64());
    item->name = record.asString(QStringLiteral("name"));
    m_rowItems.insert(record.id64(), item);
    if (!isAnimationRow(record)) {
        m_timerLine->plane()->setItemFramed(item, false);
        return;
    }
    const int type = record.dataIsNull(kFeatureType) ? 0 : record.asInteger(kFeatureType);
    if (type >= 1 && type <= 5) {
        // The end button is tried only when the start button could be placed, so an unusable start
        // date does not leave a lone end on the row.
        if (m_timerLine->addKeyFrameAtDate(item, isoDate(record.asString(QStringLiteral("start_date")))))
            m_timerLine->addKeyFrameAtDate(item, isoDate(record.asString(QStringLiteral("end_date"))));
    } else if (type == 6) {
        // The Julian day kept in ownerValue is what slotKeyFrameButtonChanged later uses to find
        // the member again after a drag. A day the line does not accept gets no button.
        for (const QDate &day : FeatureKeyFrame::cameraDays(record.asString(kKeyFrame)))
            if (Sim4dKeyFrameButton *button = m_timerLine->addKeyFrameAtDate(item, day))
                button->ownerValue = day.toJulianDay();
    }
}

// Opens the matching line item so that its rows stay level with the grid's. An item already open
// is left alone, which avoids a needless layout and repaint; slotTreeViewCollapsed is the mirror
// image.
void AnimationMangerWgt::slotTreeViewExpanded(const QModelIndex &index)
{
    QVTCustomRowNode *node = m_tvFeatureAnimation->rowNode(index);
    Sim4dPlaneItem *item = node && !node->record().isNull() ? m_rowItems.value(node->record().id64()) : nullptr;
    if (item && item->collapsed) {
        m_timerLine->plane()->setItemCollapsed(item, false);
        m_timerLine->plane()->update();
    }
}

void AnimationMangerWgt::slotTreeViewCollapsed(const QModelIndex &index)
{
    QVTCustomRowNode *node = m_tvFeatureAnimation->rowNode(index);
    Sim4dPlaneItem *item = node && !node->record().isNull() ? m_rowItems.value(node->record().id64()) : nullptr;
    if (item && !item->collapsed) {
        m_timerLine->plane()->setItemCollapsed(item, true);
        m_timerLine->plane()->update();
    }
}
