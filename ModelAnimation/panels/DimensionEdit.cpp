/*
 * Builds the dimension panel and keeps its fields and the current action in step. The editing
 * slots look up the action with currentDim() and write through its setters; manager events come
 * back through onEvent() to refreshFromCurrentAction(), which loads the fields with their signals
 * blocked so that loading does not write. m_busy holds that reload off while the content text is
 * being written. Slots that open a dialog look the action up again once it has closed.
 */
#include "DimensionEdit.h"

#include "AniNameTimeSubWidget.h"
#include "PanelEdits.h"

#include <AniActionDim.h>
#include <AniCommandHost.h>
#include <AniActionKinds.h>
#include <AniActionManager.h>
#include <DistDimensionNode.h>
#include <LineEditEx.h>
#include <NumericLineEdits.h>
#include <ValueHelpers.h>
#include <ViewerBase.h>

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// Accepts null and answers false for it, so callers need no check of their own.
bool isDimension(const AniAction *a)
{
    return a && (a->aniType() == AniKindDistanceDim || a->aniType() == AniKindAngleDim ||
                 a->aniType() == AniKindTextDim);
}

// Null when there is no current action or it is not a dimension; every slot that uses the result
// has to test it.
AniActionDim *currentDim()
{
    AniAction *a = AniActionManager::instance()->currentAction();
    return isDimension(a) ? dynamic_cast<AniActionDim *>(a) : nullptr;
}

// Dividing by 1000.0 keeps the fraction: 1500 ms becomes 1.5, where an integer division would give
// 1.
QString seconds(uint32_t ms)
{
    return GlobalUtils::formatDecimal(float(ms / 1000.0), 2);
}

QColor opaque(const vgx::CColor &c)
{
    return QColor(c.r, c.g, c.b, 255);
}

// Always sets alpha to 255, so writing a picked colour replaces a stored transparency with full
// opacity.
vgx::CColor fromQColor(const QColor &c)
{
    return vgx::CColor(uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue()), 255);
}

// Clears a flag on every way out.
struct BusyScope {
    // The destructor sets the flag to false instead of restoring its earlier value, so two scopes
    // on the same flag must not be nested: the inner one would clear it too early.
    explicit BusyScope(bool &flag) : m_flag(flag) { m_flag = true; }
    ~BusyScope() { m_flag = false; }
    bool &m_flag;
};

} // namespace

DimensionEdit::DimensionEdit(QWidget *parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("DimensionEdit"));
    resize(313, 286);
    auto *central = new QWidget(this);
    auto *lay = new QVBoxLayout(central);
    // Narrow side margins: the widest row fits the dock's first width.
    lay->setContentsMargins(3, 9, 3, 9);
    // Puts widgets that were created without a parent into one line of fixed height. From here on
    // the line's widget is their parent and deletes them. With stretch set, the spare width goes
    // to the right end and not into the widgets.
    auto row = [central, lay](std::initializer_list<QWidget *> widgets, bool stretch) {
        auto *w = new QWidget(central);
        w->setFixedHeight(24);
        auto *h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        for (QWidget *child : widgets) {
            child->setParent(w);
            h->addWidget(child);
        }
        if (stretch)
            h->addStretch();
        lay->addWidget(w);
    };
    auto label = [](const char *name, const QString &text) {
        auto *l = new QLabel(text);
        l->setObjectName(QLatin1String(name));
        return l;
    };

    auto *nameTime = new AniNameTimeSubWidget(central, QStringLiteral("标注名称："), false);
    // The sub-widget gets the lookup function itself and not its result, because the current
    // action changes during the panel's life. The callback reloads this panel.
    nameTime->setWritesWhileTyping(currentDim, [this] { refreshFromCurrentAction(); });
    m_name = nameTime->nameEdit();
    m_startTime = nameTime->startTimeEdit();
    m_endTime = nameTime->endTimeEdit();
    lay->addWidget(nameTime);

    m_cmbSize = new QComboBox;
    m_cmbSize->setObjectName(QStringLiteral("m_cmbSize"));
    for (int size : {10, 12, 14, 16, 18, 20, 24, 30, 36, 48, 60, 72})
        m_cmbSize->addItem(QString::number(size));
    // Index 5 is the sixth entry, size 20. The signal is not connected yet, so this default
    // reaches no action.
    m_cmbSize->setCurrentIndex(5);
    m_cmbSize->setMinimumWidth(78);
    m_cmbSize->setMaximumHeight(22);
    m_btnColor = new QPushButton(QStringLiteral("字体颜色"));
    m_btnColor->setObjectName(QStringLiteral("m_btnColor"));
    m_btnColor->setFixedWidth(60);
    row({label("label_13", QStringLiteral("字体大小：")), m_cmbSize, m_btnColor}, true);

    m_context = new LineEditEx;
    m_context->setObjectName(QStringLiteral("m_context"));
    m_btnReset = new QPushButton(QStringLiteral("复位"));
    m_btnReset->setObjectName(QStringLiteral("m_btnReset"));
    m_btnReset->setFixedWidth(60);
    row({label("label_14", QStringLiteral("标注内容：")), m_context, m_btnReset}, false);

    m_lineWidth = new IntValidatorLineEdit;
    m_lineWidth->setObjectName(QStringLiteral("m_lineWidth"));
    setIntValidator(m_lineWidth, 1, 10);
    row({label("label_16", QStringLiteral("引线宽度：")), m_lineWidth}, false);

    QLabel *twinkleLabel = label("label_18", QStringLiteral("闪烁："));
    twinkleLabel->setMinimumWidth(60);
    twinkleLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_chkTwinkle = new QCheckBox;
    m_chkTwinkle->setObjectName(QStringLiteral("m_chkTwinkle"));
    m_btnSetColor = new QPushButton(QStringLiteral("颜色"));
    m_btnSetColor->setObjectName(QStringLiteral("m_btnSetColor"));
    m_btnSetColor->setMinimumWidth(100);
    row({twinkleLabel, m_chkTwinkle, m_btnSetColor}, true);

    m_chkFade = new QCheckBox;
    m_chkFade->setObjectName(QStringLiteral("m_chkFade"));
    row({label("label_17", QStringLiteral("淡入淡出：")), m_chkFade}, true);

    m_adjust = new QPushButton(QStringLiteral("调整引线"), central);
    m_adjust->setObjectName(QStringLiteral("pushButton"));
    lay->addWidget(m_adjust);
    lay->addStretch();
    setCentralWidget(central);
    setTabOrder(m_name, m_startTime);
    setTabOrder(m_startTime, m_endTime);
    setTabOrder(m_endTime, m_cmbSize);
    setTabOrder(m_cmbSize, m_btnColor);

    // Connected after the defaults are set, so building the panel writes nothing. textChanged also
    // fires for setText(), which is why code that fills those fields blocks signals, while clicked
    // does not fire for setChecked().
    connect(m_cmbSize, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &DimensionEdit::slotFontSizeChanged);
    connect(m_context, &QLineEdit::textChanged, this, &DimensionEdit::slotContextChanged);
    connect(m_btnColor, &QPushButton::clicked, this, &DimensionEdit::slotFontColorChanged);
    connect(m_btnReset, &QPushButton::clicked, this, &DimensionEdit::slotReset);
    connect(m_context, &LineEditEx::focusOut, this, &DimensionEdit::slotContextFocusOut);
    connect(m_adjust, &QPushButton::clicked, this, &DimensionEdit::slotAdjustLine);
    connect(m_lineWidth, &QLineEdit::textChanged, this, &DimensionEdit::slotLineWidthChanged);
    connect(m_chkFade, &QCheckBox::clicked, this, &DimensionEdit::slotFadeChecked);
    connect(m_chkTwinkle, &QCheckBox::clicked, this, &DimensionEdit::slotTwinkleChecked);
    connect(m_btnSetColor, &QPushButton::clicked, this, &DimensionEdit::slotSetColor);

    // Registered last, so that an event finds every field already created.
    AniActionManager::instance()->addObserver(this);
}

DimensionEdit::~DimensionEdit() = default;

void DimensionEdit::onEvent(AniEvent code, AniAction *action)
{
    // Undo state events, events for other kinds of action and those arriving during a content
    // write are skipped. The action passed in serves only for this test; the reload shows the
    // current action.
    if (code == AniActionManager::EventUndoState || m_busy || !isDimension(static_cast<AniAction *>(action)))
        return;
    refreshFromCurrentAction();
}

// Needs a non-null action. With twinkling off, the empty style sheet removes the colour and the
// button cannot be clicked.
void DimensionEdit::showTwinkleColour(AniActionDim *dim)
{
    if (dim->twinkle()) {
        m_btnSetColor->setStyleSheet(
            QStringLiteral("background-color: %1").arg(opaque(dim->twinkleColor()).name(QColor::HexRgb)));
        m_btnSetColor->setEnabled(true);
    } else {
        m_btnSetColor->setStyleSheet(QString());
        m_btnSetColor->setEnabled(false);
    }
}

void DimensionEdit::refreshFromCurrentAction()
{
    AniActionDim *dim = currentDim();
    if (!dim)
        return;
    // Without the blockers, setText() on the content field would run slotContextChanged() and
    // write to the action in the middle of loading it. They last until the function returns.
    const QSignalBlocker b1(m_name), b2(m_startTime), b3(m_endTime), b4(m_cmbSize), b5(m_context),
        b6(m_lineWidth), b7(m_chkTwinkle), b8(m_btnSetColor), b9(m_chkFade);
    m_name->setText(dim->name());
    m_startTime->setText(seconds(dim->startTime()));
    m_endTime->setText(seconds(dim->endTime()));
    m_chkTwinkle->setChecked(dim->twinkle());
    m_chkFade->setChecked(dim->fadeInOut());
    showTwinkleColour(dim);
    m_lineWidth->setText(QString::number(dim->lineWidth()));
    // findText() gives -1 for a size that is not in the list, such as 22. The box then keeps its
    // former entry and the action its own size.
    const int size = m_cmbSize->findText(QString::number(dim->fontSize()));
    if (size >= 0)
        m_cmbSize->setCurrentIndex(size);
    m_context->setText(dim->content());
}

void DimensionEdit::slotFontSizeChanged(int index)
{
    Q_UNUSED(index);
    // The size is taken from the entry's text and not its index: index 5 holds "20" and sets 20.
    if (AniActionDim *dim = currentDim())
        dim->setFontSize(int(m_cmbSize->currentText().toUInt()));
}

void DimensionEdit::slotContextChanged()
{
    AniActionDim *dim = currentDim();
    if (!dim || !dim->dimensionNode())
        return;
    // Set before setContent(), so that an event arriving during the write does not reload the
    // field and replace what is being typed.
    BusyScope busy(m_busy);
    // Blank input stands for the default: three spaces trim to nothing, the node's default content
    // is stored, and the field itself stays as typed until it loses focus.
    QString text = m_context->text().trimmed();
    if (text.isEmpty())
        text = dim->dimensionNode()->defaultContent();
    dim->setContent(text);
}

void DimensionEdit::slotContextFocusOut()
{
    // Brings the field in line with what was stored while typing, such as trimmed text or the
    // default content in place of a blank.
    refreshFromCurrentAction();
}

void DimensionEdit::slotReset()
{
    AniActionDim *dim = currentDim();
    if (!dim || !dim->dimensionNode())
        return;
    const QString text = dim->dimensionNode()->defaultContent();
    BusyScope busy(m_busy);
    if (dim->content() != text) {
        dim->setContent(text);
        // The action already has the text, so the field is filled silently; otherwise
        // slotContextChanged() would write it a second time.
        const QSignalBlocker block(m_context);
        m_context->setText(text);
    }
}

void DimensionEdit::slotFontColorChanged()
{
    AniActionDim *dim = currentDim();
    if (!dim)
        return;
    QColorDialog dialog(opaque(dim->color()), this);
    dialog.setModal(true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // exec() runs its own event loop, during which the current action may change or go away. The
    // earlier pointer is therefore dropped, and the colour goes to the dimension that is current
    // now.
    if (AniActionDim *still = currentDim())
        still->setColor(fromQColor(dialog.selectedColor()));
}

void DimensionEdit::setOwner(QObject *owner)
{
    // The commands cast their user data to the host interface, which need
    // not be the owner's first base.
    m_host = dynamic_cast<AniCommandHost *>(owner);
}

void DimensionEdit::slotAdjustLine()
{
    AniActionDim *dim = currentDim();
    if (!dim || !m_viewer)
        return;
    // Only text and distance dimensions have a command here; for an angle dimension the button
    // does nothing.
    if (dim->aniType() == AniKindTextDim)
        m_viewer->executeCommand(QStringLiteral("TextDimCmd"), m_host, 1);
    else if (dim->aniType() == AniKindDistanceDim)
        m_viewer->executeCommand(QStringLiteral("DistanceDimCmd"), m_host, 1);
}

void DimensionEdit::slotLineWidthChanged()
{
    if (AniActionDim *dim = currentDim())
        dim->setLineWidth(m_lineWidth->text().toInt());
}

void DimensionEdit::slotFadeChecked()
{
    // clicked arrives after the box has toggled, so isChecked() is already the new state.
    if (AniActionDim *dim = currentDim())
        dim->setFadeInOut(m_chkFade->isChecked());
}

void DimensionEdit::slotTwinkleChecked()
{
    AniActionDim *dim = currentDim();
    if (!dim)
        return;
    dim->setTwinkle(m_chkTwinkle->isChecked());
    // Looked up again instead of reusing the pointer from before the write; the colour button then
    // follows the new twinkle state.
    if (AniActionDim *still = currentDim())
        showTwinkleColour(still);
}

void DimensionEdit::slotSetColor()
{
    AniActionDim *dim = currentDim();
    if (!dim)
        return;
    const QColor chosen = QColorDialog::getColor(opaque(dim->twinkleColor()), nullptr, QString());
    // getColor() returns an invalid colour when the dialog is cancelled, and neither the button
    // nor the action is touched.
    if (!chosen.isValid())
        return;
    m_btnSetColor->setStyleSheet(QStringLiteral("background-color: %1").arg(chosen.name(QColor::HexRgb)));
    AniActionDim *still = currentDim();
    const vgx::CColor colour = fromQColor(chosen);
    // Picking the colour that is already stored makes no setter call.
    if (still && colour != still->twinkleColor())
        still->setTwinkleColor(colour);
}
