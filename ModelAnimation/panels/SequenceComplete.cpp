/*
 * Runs a collapsible block of options that make the parts of an action play one after another,
 * with an order axis, a checkbox per transform and a random range for each. setAniAction loads an
 * action into the widgets and remembers only its id; the change slots then lead to applyToAction,
 * which reads the whole block and writes back the settings that differ. m_loading separates the
 * two directions, so filling the widgets never counts as an edit. The action is looked up again by
 * id whenever it is needed, because it may have gone from the document in the meantime.
 */
#include "SequenceComplete.h"

#include "PositionEditState.h"

#include <AniAction.h>
#include <AniActionKinds.h>
#include <AniActionManager.h>
#include <AniActionTransfrom.h>
#include <NumericLineEdits.h>
#include <ValueHelpers.h>

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <vector>

namespace {

// Maximum heights of the block. The collapsed one equals the minimum height of the header button,
// so only the header remains visible.
enum { CollapsedHeight = 21, TransformHeight = 300, OtherHeight = 90 };
// These codes are used twice, as entries of the action's order list and as keys of its random
// values, so loading and writing must agree on them.
enum { OrderMove = 2, OrderRotate = 3, OrderScale = 4 };

// Builds one option line. The layout moves the checkbox and the field into the row, so hiding the
// row hides both. The field starts at 0 and disabled, since a range means nothing until its box is
// ticked. Without a field the row is just the checkbox and the unit is ignored.
QWidget *optionRow(QWidget *parent, const char *name, QCheckBox *check, QLineEdit *value, const QString &unit)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QLatin1String(name));
    auto *lay = new QHBoxLayout(row);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(check);
    if (value) {
        lay->addWidget(new QLabel(QStringLiteral("随机范围: ±"), row));
        value->setText(QStringLiteral("0"));
        value->setFixedWidth(70);
        value->setEnabled(false);
        lay->addWidget(value);
        if (!unit.isEmpty())
            lay->addWidget(new QLabel(unit, row));
    }
    lay->addStretch();
    return row;
}

// Tests an inclusive range, so it relies on the kinds from fade in to grow being numbered without
// strangers in between.
bool isOtherOrder(int v)
{
    return v >= AniKindFadeIn && v <= AniKindGrow;
}

} // namespace

SequenceComplete::SequenceComplete(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SequenceComplete"));
    setWindowTitle(QStringLiteral("Form"));
    resize(277, 206);
    setStyleSheet(QStringLiteral("QToolButton{border:1px solid gray;border-radius:0px;}"
                                 "QToolButton:hover{border:2px solid rgb(0,120,215);}"));

    m_toolButton = new QToolButton(this);
    m_toolButton->setObjectName(QStringLiteral("toolButton"));
    m_toolButton->setCheckable(true);
    m_toolButton->setText(QStringLiteral("逐个实现"));
    QFont bold = m_toolButton->font();
    bold.setPointSize(10);
    bold.setBold(true);
    m_toolButton->setFont(bold);
    m_toolButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toolButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_toolButton->setMinimumHeight(21);

    m_widget = new QWidget(this);
    m_widget->setObjectName(QStringLiteral("widget"));
    auto *opts = new QVBoxLayout(m_widget);
    opts->setContentsMargins(4, 4, 4, 4);

    auto *orderRow = new QHBoxLayout;
    auto *orderLabel = new QLabel(QStringLiteral("出现顺序:"), m_widget);
    orderLabel->setObjectName(QStringLiteral("label_6"));
    m_comboOrder = new QComboBox(m_widget);
    m_comboOrder->setObjectName(QStringLiteral("m_comboOrder"));
    m_comboOrder->addItems({QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z"), QStringLiteral("-X"),
                            QStringLiteral("-Y"), QStringLiteral("-Z")});
    orderRow->addWidget(orderLabel);
    orderRow->addWidget(m_comboOrder);
    orderRow->addStretch();
    opts->addLayout(orderRow);

    m_moveOrder = new QCheckBox(QStringLiteral("逐个移动"), m_widget);
    m_moveOrder->setObjectName(QStringLiteral("m_moveOrder"));
    m_rotateOrder = new QCheckBox(QStringLiteral("逐个旋转"), m_widget);
    m_rotateOrder->setObjectName(QStringLiteral("m_rotateOrder"));
    m_scaleOrder = new QCheckBox(QStringLiteral("逐个缩放"), m_widget);
    m_scaleOrder->setObjectName(QStringLiteral("m_scaleOrder"));
    m_otherOrder = new QCheckBox(m_widget);
    m_otherOrder->setObjectName(QStringLiteral("m_otherOrder"));

    // The field types have to match how the text is used later: move and rotate are shown with no
    // decimals and read with toInt, scale is shown with two decimals and read with toFloat.
    auto *move = new IntValidatorLineEdit(m_widget);
    move->setObjectName(QStringLiteral("m_moveRandomValue"));
    setIntValidator(move, 0, 1000000000);
    m_moveRandomValue = move;
    auto *rotate = new IntValidatorLineEdit(m_widget);
    rotate->setObjectName(QStringLiteral("m_rotateRandomValue"));
    setIntValidator(rotate, 0, 180);
    m_rotateRandomValue = rotate;
    auto *scale = new DoubleValidatorLineEdit(m_widget);
    scale->setObjectName(QStringLiteral("m_scaleRandomValue"));
    setDoubleValidator(scale, 0, 1000, 2);
    m_scaleRandomValue = scale;

    m_widgetMove = optionRow(m_widget, "m_widgetMove", m_moveOrder, m_moveRandomValue, QStringLiteral("mm"));
    m_widgetRotate = optionRow(m_widget, "m_widgetRotate", m_rotateOrder, m_rotateRandomValue, QStringLiteral("°"));
    m_widgetScale = optionRow(m_widget, "m_widgetScale", m_scaleOrder, m_scaleRandomValue, QString());
    m_widgetOther = optionRow(m_widget, "m_widgetOther", m_otherOrder, nullptr, QString());
    opts->addWidget(m_widgetMove);
    opts->addWidget(m_widgetRotate);
    opts->addWidget(m_widgetScale);
    opts->addWidget(m_widgetOther);
    opts->addStretch();

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(m_toolButton);
    lay->addWidget(m_widget);

    // toggled also fires when code calls setChecked, so the option area and the icon follow every
    // change of state. released comes only from a click, after the state has changed, so the
    // height slot already reads the new state.
    connect(m_toolButton, &QToolButton::toggled, m_widget, &QWidget::setVisible);
    connect(m_toolButton, &QToolButton::toggled, this, &SequenceComplete::updateToolIcon);
    connect(m_toolButton, &QToolButton::released, this, &SequenceComplete::slotWidgetVisibleChanged);
    connect(m_comboOrder, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SequenceComplete::slotOrderChanged);
    // textChanged and the combo's index signal also fire on changes made by code, which is why
    // setAniAction needs m_loading. The checkboxes below use released, which setChecked does not
    // emit.
    connect(m_moveRandomValue, &QLineEdit::textChanged, this, &SequenceComplete::slotMoveRandomValueChanged);
    connect(m_rotateRandomValue, &QLineEdit::textChanged, this, &SequenceComplete::slotRotateRandomValueChanged);
    connect(m_scaleRandomValue, &QLineEdit::textChanged, this, &SequenceComplete::slotScaleRandomValueChanged);
    connect(m_otherOrder, &QCheckBox::released, this, &SequenceComplete::slotOtherCheckChanged);
    connect(m_moveOrder, &QCheckBox::released, this, &SequenceComplete::slotMoveOrderCheckChanged);
    connect(m_rotateOrder, &QCheckBox::released, this, &SequenceComplete::slotRotateOrderCheckChanged);
    connect(m_scaleOrder, &QCheckBox::released, this, &SequenceComplete::slotScaleOrderCheckChanged);

    // Starts collapsed.
    m_toolButton->setChecked(true);
    // A new button is already unchecked and setChecked emits toggled only on a real change. Going
    // through true first makes this call hide the option area and set the icon.
    m_toolButton->setChecked(false);
    setMaximumHeight(CollapsedHeight);
    // Needs all widgets and connections in place. With no action the rows are hidden and the id is
    // 0, so later signals write nothing.
    setAniAction(nullptr);
}

SequenceComplete::~SequenceComplete() = default;

void SequenceComplete::updateToolIcon()
{
    m_toolButton->setIcon(QIcon(m_toolButton->isChecked() ? QStringLiteral(":/Common/Res/Pic/Common/down-arrow_24x24.png")
                                                          : QStringLiteral(":/Common/Res/Pic/Common/down-arrow-on_24x24.png")));
}

// Resets the whole block before loading, so nothing of the previous action shows through where the
// new one has no value. A null action leaves the block empty.
void SequenceComplete::setAniAction(AniAction *action)
{
    // Must be set before the first widget changes: m_actionId still names the previous action, and
    // the resets below would otherwise be written into it.
    m_loading = true;
    m_comboOrder->setCurrentIndex(0);
    for (QCheckBox *box : {m_moveOrder, m_rotateOrder, m_scaleOrder, m_otherOrder})
        box->setChecked(false);
    for (QLineEdit *field : {m_moveRandomValue, m_rotateRandomValue, m_scaleRandomValue}) {
        field->setText(QStringLiteral("0"));
        field->setEnabled(false);
    }
    for (QWidget *row : {m_widgetMove, m_widgetRotate, m_widgetScale, m_widgetOther})
        row->setVisible(false);
    // Zero stands for no action, and applyToAction and slotWidgetVisibleChanged both test for it.
    m_actionId = 0;

    if (action) {
        m_actionId = action->id();
        const int kind = action->aniType();
        switch (kind) {
        case AniKindPosition:
        case AniKindPath:
            m_widgetMove->setVisible(true);
            m_widgetRotate->setVisible(true);
            m_widgetScale->setVisible(true);
            break;
        case AniKindMove:
            m_widgetMove->setVisible(true);
            break;
        case AniKindRotate:
            m_widgetRotate->setVisible(true);
            break;
        case AniKindScale:
            m_widgetScale->setVisible(true);
            break;
        default:
            break;
        }
        // These should be the same kinds that isOtherOrder accepts. A kind without an entry keeps
        // the fourth row hidden.
        static const std::map<int, QString> otherText = {
            {AniKindFadeIn, QStringLiteral("逐个淡入")},     {AniKindFadeOut, QStringLiteral("逐个淡出")},
            {AniKindColor, QStringLiteral("逐个设置颜色")}, {AniKindTwinkle, QStringLiteral("逐个闪烁")},
            {AniKindJitter, QStringLiteral("逐个抖动")},     {AniKindGrow, QStringLiteral("逐个生长")},
        };
        auto text = otherText.find(kind);
        if (text != otherText.end()) {
            m_widgetOther->setVisible(true);
            m_otherOrder->setText(text->second);
        }

        // The stored type counts from 1 and the combo from 0: type 4 selects index 3, which is -X.
        // applyToAction adds the 1 back.
        m_comboOrder->setCurrentIndex(action->orderType() - 1);
        // Refers to the action's own list, not a copy. It stays unchanged during the load because
        // m_loading stops the widget signals from writing.
        const std::vector<int32_t> &order = action->vecOrder();
        auto has = [&order](int v) { return std::find(order.begin(), order.end(), v) != order.end(); };
        m_moveOrder->setChecked(has(OrderMove));
        m_rotateOrder->setChecked(has(OrderRotate));
        m_scaleOrder->setChecked(has(OrderScale));
        m_otherOrder->setChecked(std::any_of(order.begin(), order.end(), isOtherOrder));

        // Only transform actions carry random values. For other kinds the fields keep the 0 from
        // the reset.
        if (auto *transform = dynamic_cast<AniActionTransfrom *>(action)) {
            const std::map<int, float> &values = transform->randomValues();
            // A missing key also leaves the field at 0. With a single entry under key 3, only the
            // rotate field is filled.
            auto show = [&values](int key, QLineEdit *field, int decimals) {
                auto it = values.find(key);
                if (it != values.end())
                    field->setText(GlobalUtils::formatDecimal(it->second, decimals));
            };
            show(OrderMove, m_moveRandomValue, 0);
            show(OrderRotate, m_rotateRandomValue, 0);
            show(OrderScale, m_scaleRandomValue, 2);
        }
        m_moveRandomValue->setEnabled(m_moveOrder->isChecked());
        m_rotateRandomValue->setEnabled(m_rotateOrder->isChecked());
        m_scaleRandomValue->setEnabled(m_scaleOrder->isChecked());
    }
    m_loading = false;
    // The height depends on the kind of the action, so it is worked out again once the new id is
    // in place.
    slotWidgetVisibleChanged();
}

// Like the slots below, passes no value on: applyToAction reads the whole block again and skips
// settings that did not change.
void SequenceComplete::slotOrderChanged()
{
    applyToAction();
}

void SequenceComplete::slotMoveRandomValueChanged()
{
    applyToAction();
}

void SequenceComplete::slotRotateRandomValueChanged()
{
    applyToAction();
}

void SequenceComplete::slotScaleRandomValueChanged()
{
    applyToAction();
}

void SequenceComplete::slotOtherCheckChanged()
{
    applyToAction();
}

void SequenceComplete::slotMoveOrderCheckChanged()
{
    // The text stays in the disabled field. Unticking therefore removes the range from the action,
    // and ticking again writes the same number unless the block was reloaded in between.
    m_moveRandomValue->setEnabled(m_moveOrder->isChecked());
    applyToAction();
}

void SequenceComplete::slotRotateOrderCheckChanged()
{
    m_rotateRandomValue->setEnabled(m_rotateOrder->isChecked());
    applyToAction();
}

void SequenceComplete::slotScaleOrderCheckChanged()
{
    m_scaleRandomValue->setEnabled(m_scaleOrder->isChecked());
    applyToAction();
}

// Sets the maximum height from the header state and the kind of action. Position and path show
// three rows and get 300; a move action shows one row and gets 90, as does an expanded block with
// no action.
void SequenceComplete::slotWidgetVisibleChanged()
{
    if (!m_toolButton->isChecked()) {
        setMaximumHeight(CollapsedHeight);
        return;
    }
    AniAction *action = m_actionId ? AniActionManager::instance()->action(m_actionId) : nullptr;
    const bool threeRows =
        action && (action->aniType() == AniKindPosition || action->aniType() == AniKindPath);
    setMaximumHeight(threeRows ? TransformHeight : OtherHeight);
}

void SequenceComplete::applyToAction()
{
    // Stops the write-back while setAniAction fills the widgets, and when no action is loaded.
    if (m_loading || !m_actionId)
        return;
    AniAction *action = AniActionManager::instance()->action(m_actionId);
    if (!action)
        return;

    // Everything is read before the first write: each write notifies the
    // document's observers, and a host panel that refills this block on
    // that notice would otherwise hand the later steps the old settings.
    const int orderType = m_comboOrder->currentIndex() + 1;
    // Read now because the action pointer must not be relied on after the first write.
    const int ownKind = action->aniType();
    // Always filled in the sequence move, rotate, scale, other, since the comparison with the
    // stored list depends on position. Move and scale ticked give {2, 4}.
    std::vector<int32_t> order;
    if (m_moveOrder->isChecked())
        order.push_back(OrderMove);
    if (m_rotateOrder->isChecked())
        order.push_back(OrderRotate);
    if (m_scaleOrder->isChecked())
        order.push_back(OrderScale);
    // There is no fixed code for this box; the entry is the action's own kind, which isOtherOrder
    // recognises on the next load.
    if (m_otherOrder->isChecked())
        order.push_back(ownKind);
    // Holds an entry only for a ticked box with a value above zero. Move ticked with 25 and rotate
    // ticked with 0 give {2: 25}. Empty text parses as 0 and is left out too, and a missing entry
    // loads as 0 again.
    std::map<int, float> random;
    const int move = m_moveRandomValue->text().toInt();
    if (m_moveOrder->isChecked() && move > 0)
        random[OrderMove] = float(move);
    const int rotate = m_rotateRandomValue->text().toInt();
    if (m_rotateOrder->isChecked() && rotate > 0)
        random[OrderRotate] = float(rotate);
    const float scale = m_scaleRandomValue->text().toFloat();
    if (m_scaleOrder->isChecked() && scale > 0)
        random[OrderScale] = scale;
    // A local copy, since a refill triggered by one of the writes could change m_actionId while
    // the later steps still have to reach this action.
    const uint32_t id = m_actionId;

    // The transform panel ignores the notices of this step.
    struct Busy {
        // Tied to the scope so the flag is cleared on every way out, and only after the undo
        // merging state has been restored.
        Busy() { positionEditBusy = true; }
        ~Busy() { clearPositionEditBusy(); }
    } busy;

    // One change of the block is one undo step, however many settings it
    // touches.
    AniActionManager *doc = AniActionManager::instance();
    // Remembered so that merging already switched on by a caller stays on afterwards.
    const bool merging = doc->isUndoMerging();
    // Called after a write, not before: the first write runs under the caller's merging state, and
    // only the ones after it are merged into it. If only the random values differ, merging is
    // never switched on here.
    auto written = [doc] { doc->setUndoMerging(true); };
    if (orderType != action->orderType()) {
        action->setOrderType(orderType);
        written();
    }
    // Fetched again by id, because the observers of the previous write may have removed the
    // action.
    action = doc->action(id);
    if (action && order != action->vecOrder()) {
        action->setVecOrder(order);
        written();
    }
    // The cast gives null both for a missing action and for one that is not a transform, so the
    // next test covers both.
    auto *transform = dynamic_cast<AniActionTransfrom *>(doc->action(id));
    if (transform && random != transform->randomValues())
        transform->setRandomValues(random);
    doc->setUndoMerging(merging);
}
