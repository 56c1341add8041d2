/*
 * Edits the current texture action through a form. Filling runs from the action into the widgets
 * with their signals blocked; editing runs from a widget's signal through a slot into the action's
 * setters. A number that has both a field and a slider is kept equal in the two, the changed one
 * updating the other silently. While a slot writes, textureEditing is set, so the change event
 * that comes back does not refill the field being typed in. The slots fetch the current action
 * anew and do nothing when there is none of this kind.
 */
#include "TextureAni.h"

#include "ActionElementView.h"
#include "AniNameTimeSubWidget.h"
#include "ModelAnimationResources.h"
#include "PanelEdits.h"

#include <AniActionManager.h>
#include <AniActionTexture.h>
#include <MessageBoxes.h>
#include <Global.h>
#include <KRVCommon.h>
#include <LineEditEx.h>
#include <NumericLineEdits.h>
#include <PicPreview.h>
#include <ValueHelpers.h>

#include <QBuffer>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Used both to find the current action and to filter events, so the panel shows and follows the
// same kind.
constexpr int TextureType = 33;
constexpr qint64 MaxPictureKiB = 50;

// Set while a slot writes, so the panel's own refill waits for the next
// refresh.
bool textureEditing = false;

// Null when there is no current action this panel can edit; the slots take that as nothing to do.
// The pointer is fetched per call and not kept, since the current action can change between
// signals.
AniActionTexture *currentTexture()
{
    return panelCurrentOfKind<AniActionTexture>(TextureType);
}

// The ratio a lock keeps: 1 while either value is (nearly) zero.
float lockRatio(float a, float b)
{
    // Past this test both values are positive, so the result is above zero and callers may divide
    // by it. Example: 0.5 and 0.25 give 2, while 0.5 and 0 give 1.
    return (a <= 0.000001f || b <= 0.000001f) ? 1.0f : a / b;
}

QSlider *slider(int lo, int hi, QWidget *parent)
{
    auto *s = new QSlider(Qt::Horizontal, parent);
    s->setRange(lo, hi);
    return s;
}

// Starts checked, which shows the closed lock, so a new panel keeps ratios until the user releases
// them.
QToolButton *lockButton(const char *name, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setCheckable(true);
    b->setMaximumWidth(30);
    b->setIconSize(QSize(20, 20));
    QIcon icon;
    icon.addFile(QStringLiteral(":/Animation/Res/Pic/Animation/unlock.png"), QSize(), QIcon::Normal, QIcon::Off);
    icon.addFile(QStringLiteral(":/Animation/Res/Pic/Animation/lock.png"), QSize(), QIcon::Normal, QIcon::On);
    b->setIcon(icon);
    b->setChecked(true);
    return b;
}

// Creates a widget with an object name, by which findChild and style sheets can reach it.
template <class T>
T *named(const char *name, QWidget *parent)
{
    auto *w = new T(parent);
    w->setObjectName(QLatin1String(name));
    return w;
}

// Text that is no number reads as 0. As the slots run on every text change, typing -45 passes
// through 0 for the lone minus, then -4, then -45, and the action receives all three.
int fieldInt(const QLineEdit *field)
{
    return field->text().trimmed().toInt();
}

} // namespace

TextureAni::TextureAni(QWidget *parent)
    : QMainWindow(parent)
{
    initModelAnimationResources();
    setObjectName(QStringLiteral("TextureAni"));
    // QMainWindow makes itself a top-level window; clearing the flags lets the panel sit inside
    // its parent as an ordinary child.
    setWindowFlags(Qt::WindowFlags());
    resize(312, 672);
    // Has to come before the validators and connections, which use the widgets it creates.
    buildForm();

    setIntValidator(m_speed, 0, 100000);
    setIntValidator(m_dir, -180, 180);
    setIntValidator(m_rotate, -180, 180);
    setIntValidator(m_xOffset, 0, 100);
    setIntValidator(m_yOffset, 0, 100);
    setDoubleValidator(m_xScale, 0, 1000, 6);
    setDoubleValidator(m_yScale, 0, 1000, 6);

    connect(m_speed, &QLineEdit::textChanged, this, &TextureAni::slotSpeedChanged);
    connect(m_dir, &QLineEdit::textChanged, this, &TextureAni::slotDirChanged);
    // Sliders report twice: valueChanged while they move, sliderReleased at the end of a drag. The
    // two slots differ in the flag they hand to the action.
    connect(m_dirSlider, &QSlider::valueChanged, this, &TextureAni::slotDirSldChanging);
    connect(m_dirSlider, &QSlider::sliderReleased, this, &TextureAni::slotDirSldChanged);
    connect(m_rotate, &QLineEdit::textChanged, this, &TextureAni::slotRotateChanged);
    connect(m_rotateSlider, &QSlider::valueChanged, this, &TextureAni::slotRotateChanging);
    connect(m_rotateSlider, &QSlider::sliderReleased, this, &TextureAni::slotRotateSldChanged);
    connect(m_xOffset, &QLineEdit::textChanged, this, &TextureAni::slotXOffsetChanged);
    connect(m_yOffset, &QLineEdit::textChanged, this, &TextureAni::slotYOffsetChanged);
    connect(m_xOffsetSlider, &QSlider::valueChanged, this, &TextureAni::slotXOffsetChanging);
    connect(m_yOffsetSlider, &QSlider::valueChanged, this, &TextureAni::slotYOffsetChanging);
    connect(m_xOffsetSlider, &QSlider::sliderReleased, this, &TextureAni::slotXOffsetSldChanged);
    connect(m_yOffsetSlider, &QSlider::sliderReleased, this, &TextureAni::slotYOffsetSldChanged);
    connect(m_xScale, &QLineEdit::textChanged, this, &TextureAni::slotXScaleChanged);
    connect(m_yScale, &QLineEdit::textChanged, this, &TextureAni::slotYScaleChanged);
    connect(m_btnSetPic, &QPushButton::clicked, this, &TextureAni::slotSetPic);
    connect(m_btnDefaultPic, &QPushButton::clicked, this, &TextureAni::slotDefaultPic);
    // clicked, unlike toggled, is not emitted by setChecked, so only the user's click writes.
    connect(m_chkGobalTime, &QCheckBox::clicked, this, &TextureAni::slotGobalTimeChanged);
    connect(m_treeView, &ActionElementView::sigAppendRelationNode, this, &TextureAni::sigAppendRelationNode);
    connect(m_treeView, &ActionElementView::sigRemoveRelationNode, this, &TextureAni::sigRemoveRelationNode);

    // The button is unchecked already, so this emits no toggled and the connection made in
    // buildForm does not run. The advanced part therefore has to be hidden explicitly.
    m_toolButton->setChecked(false);
    m_advanced->setVisible(false);
    // Registered last, so an event that triggers a refill finds the form complete.
    AniActionManager::instance()->addObserver(this);
}

TextureAni::~TextureAni() = default;

void TextureAni::buildForm()
{
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    // Puts a label and the given widgets into one row of fixed height. setParent moves them from
    // their first parent into the row, and gives an owner to the range labels that are created
    // without one.
    auto addRow = [&](const QString &label, std::initializer_list<QWidget *> widgets) {
        auto *row = new QWidget(central);
        row->setFixedHeight(24);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(new QLabel(label, row));
        for (QWidget *w : widgets) {
            w->setParent(row);
            h->addWidget(w);
        }
        layout->addWidget(row);
    };

    m_nameTime = new AniNameTimeSubWidget(central, tr("动作名称："), false);
    // Name and times are written by the sub-widget, not by slots of this class. It is handed the
    // same editing flag, so onEvent stays quiet during its writes as well.
    m_nameTime->setWritesWhileTyping(currentTexture, [this] { refreshFromCurrentAction(); }, &textureEditing);
    m_name = m_nameTime->nameEdit();
    m_startTime = m_nameTime->startTimeEdit();
    m_endTime = m_nameTime->endTimeEdit();
    m_speed = named<IntValidatorLineEdit>("m_speed", central);
    m_dir = named<IntValidatorLineEdit>("m_dir", central);
    m_dir->setMaximumWidth(100);
    m_dirSlider = slider(-180, 180, central);
    m_dirSlider->setObjectName(QStringLiteral("m_dirSlider"));
    m_rotate = named<IntValidatorLineEdit>("m_rotate", central);
    m_rotate->setMaximumWidth(100);
    m_rotateSlider = slider(-180, 180, central);
    m_rotateSlider->setObjectName(QStringLiteral("m_rotateSlider"));
    layout->addWidget(m_nameTime);
    addRow(tr("移动速度："), {m_speed});
    addRow(tr("方向旋转："), {m_dir, m_dirSlider, new QLabel(QStringLiteral("[-180,180]"))});
    addRow(tr("纹理旋转："), {m_rotate, m_rotateSlider, new QLabel(QStringLiteral("[-180,180]"))});

    m_toolButton = named<QToolButton>("toolButton", central);
    m_toolButton->setText(tr("高级选项"));
    m_toolButton->setCheckable(true);
    m_toolButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toolButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QFont bold = m_toolButton->font();
    bold.setPointSize(10);
    bold.setBold(true);
    m_toolButton->setFont(bold);
    m_toolButton->setStyleSheet(QStringLiteral(
        "QToolButton{background:rgba(226,226,226,1);border:1px solid rgba(185,185,185,1);border-radius:0px;}"));
    QIcon arrow;
    arrow.addFile(QStringLiteral(":/Common/Res/Pic/Common/down-arrow_24x24.png"), QSize(), QIcon::Normal, QIcon::Off);
    arrow.addFile(QStringLiteral(":/Common/Res/Pic/Common/down-arrow-on_24x24.png"), QSize(), QIcon::Normal, QIcon::On);
    m_toolButton->setIcon(arrow);
    layout->addWidget(m_toolButton);

    m_advanced = named<QWidget>("widget", central);
    auto *advanced = new QVBoxLayout(m_advanced);
    advanced->setContentsMargins(0, 0, 0, 0);

    auto *posGroup = new QGroupBox(tr("位置偏移"), m_advanced);
    auto *posRow = new QHBoxLayout(posGroup);
    auto *posGrid = new QGridLayout;
    m_xOffset = named<IntValidatorLineEdit>("m_xOffset", posGroup);
    m_xOffset->setMaximumWidth(100);
    m_yOffset = named<IntValidatorLineEdit>("m_yOffset", posGroup);
    m_yOffset->setMaximumWidth(100);
    m_xOffsetSlider = slider(0, 100, posGroup);
    m_xOffsetSlider->setObjectName(QStringLiteral("m_xOffsetSlider"));
    m_yOffsetSlider = slider(0, 100, posGroup);
    m_yOffsetSlider->setObjectName(QStringLiteral("m_yOffsetSlider"));
    posGrid->addWidget(new QLabel(tr("X轴偏移："), posGroup), 0, 0);
    posGrid->addWidget(m_xOffset, 0, 1);
    posGrid->addWidget(m_xOffsetSlider, 0, 2);
    posGrid->addWidget(new QLabel(QStringLiteral("[0,100]"), posGroup), 0, 3);
    posGrid->addWidget(new QLabel(tr("Y轴偏移："), posGroup), 1, 0);
    posGrid->addWidget(m_yOffset, 1, 1);
    posGrid->addWidget(m_yOffsetSlider, 1, 2);
    posGrid->addWidget(new QLabel(QStringLiteral("[0,100]"), posGroup), 1, 3);
    posRow->addLayout(posGrid);
    m_posLock = lockButton("m_posLock", posGroup);
    posRow->addWidget(m_posLock);
    advanced->addWidget(posGroup);

    auto *scaleGroup = new QGroupBox(tr("缩放比例"), m_advanced);
    auto *scaleRow = new QHBoxLayout(scaleGroup);
    auto *scaleGrid = new QGridLayout;
    m_xScale = named<DoubleValidatorLineEdit>("m_xScale", scaleGroup);
    m_yScale = named<DoubleValidatorLineEdit>("m_yScale", scaleGroup);
    scaleGrid->addWidget(new QLabel(tr("X轴缩放："), scaleGroup), 0, 0);
    scaleGrid->addWidget(m_xScale, 0, 1);
    scaleGrid->addWidget(new QLabel(tr("[0,1000]保留六位小数"), scaleGroup), 0, 2);
    scaleGrid->addWidget(new QLabel(tr("Y轴缩放："), scaleGroup), 1, 0);
    scaleGrid->addWidget(m_yScale, 1, 1);
    scaleGrid->addWidget(new QLabel(tr("[0,1000]保留六位小数"), scaleGroup), 1, 2);
    scaleRow->addLayout(scaleGrid);
    m_scaleLock = lockButton("m_scaleLock", scaleGroup);
    scaleRow->addWidget(m_scaleLock);
    advanced->addWidget(scaleGroup);

    auto *picGroup = new QGroupBox(tr("贴图"), m_advanced);
    auto *picRow = new QHBoxLayout(picGroup);
    m_picPrev = named<PicPreview>("m_picPrev", picGroup);
    m_picPrev->setFixedSize(80, 80);
    m_picPrev->setAlignment(Qt::AlignCenter);
    picRow->addWidget(m_picPrev);
    auto *picButtons = new QVBoxLayout;
    m_btnSetPic = new QPushButton(tr("更换贴图"), picGroup);
    m_btnSetPic->setObjectName(QStringLiteral("m_btnSetPic"));
    m_btnDefaultPic = new QPushButton(tr("默认贴图"), picGroup);
    m_btnDefaultPic->setObjectName(QStringLiteral("m_btnDefaultPic"));
    m_chkGobalTime = new QCheckBox(tr("贴图全时段有效"), picGroup);
    m_chkGobalTime->setObjectName(QStringLiteral("m_chkGobalTime"));
    picButtons->addWidget(m_btnSetPic);
    picButtons->addWidget(m_btnDefaultPic);
    picButtons->addWidget(m_chkGobalTime);
    picRow->addLayout(picButtons);
    advanced->addWidget(picGroup);
    layout->addWidget(m_advanced);
    // The arrow button alone decides whether the advanced part shows; no slot of the panel is
    // involved.
    connect(m_toolButton, &QToolButton::toggled, m_advanced, &QWidget::setVisible);

    m_treeView = new ActionElementView(central);
    m_treeView->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    layout->addWidget(m_treeView);
    layout->addStretch();
    setCentralWidget(central);
    setTabOrder(m_startTime, m_endTime);
}

void TextureAni::setSourceView(QAbstractItemView *view)
{
    m_treeView->setSourceView(view);
}

void TextureAni::setElementViewVisible(bool visible)
{
    m_treeView->setVisible(visible);
}

// Refills on events that concern this kind of action, except while the panel itself is writing.
// Without the flag, typing would have its text replaced by the formatted stored value after each
// key.
void TextureAni::onEvent(AniEvent code, AniAction *p)
{
    if (!textureEditing && panelEventConcerns(code, p, TextureType))
        refreshFromCurrentAction();
}

void TextureAni::showNoPicture()
{
    m_picPrev->setImage(QImage());
    m_picPrev->setText(tr("无"));
}

// Copies the action into the form and writes nothing back. Without a current texture the form
// keeps what it shows.
void TextureAni::refreshFromCurrentAction()
{
    AniActionTexture *a = currentTexture();
    if (!a)
        return;
    {
        m_nameTime->showNameAndTimes(a);
        // Setting a text or slider value emits the same signals as a user's edit. Unblocked,
        // loading the x offset would run applyOffset with the lock on and overwrite the stored y
        // before it was read. A new editable widget filled here needs its blocker too.
        const QSignalBlocker b4(m_speed), b5(m_dir), b6(m_dirSlider), b7(m_rotate), b8(m_rotateSlider),
            b9(m_xOffset), b10(m_yOffset), b11(m_xOffsetSlider), b12(m_yOffsetSlider), b13(m_xScale), b14(m_yScale),
            b15(m_chkGobalTime);
        m_speed->setText(QString::number(a->speed()));
        m_dir->setText(QString::number(a->dirRotate()));
        m_dirSlider->setValue(a->dirRotate());
        m_rotate->setText(QString::number(a->rotate()));
        m_rotateSlider->setValue(a->rotate());
        // Offsets are stored as fractions and shown as hundredths: 0.25 appears as 25 in the field
        // and on the slider.
        const vgx::CVec2f offset = a->positionOffset();
        m_xOffset->setText(QString::number(int(offset.x * 100)));
        m_yOffset->setText(QString::number(int(offset.y * 100)));
        m_xOffsetSlider->setValue(int(offset.x * 100));
        m_yOffsetSlider->setValue(int(offset.y * 100));
        const vgx::CVec2f scale = a->scale();
        m_xScale->setText(GlobalUtils::formatDecimal(scale.x, 6));
        m_yScale->setText(GlobalUtils::formatDecimal(scale.y, 6));
        m_chkGobalTime->setChecked(a->globalTime());
        // An action without a picture of its own shows the placeholder text; otherwise the stored
        // text is decoded back into an image.
        if (a->content().isEmpty()) {
            showNoPicture();
        } else {
            const QImage image = AniActionTexture::decodeImage(a->content());
            if (!image.isNull()) {
                m_picPrev->setImage(image);
                m_picPrev->setText(QString());
            }
        }
    }
    m_treeView->setAniAction(a);
    m_treeView->expandAll();
}

void TextureAni::slotSpeedChanged()
{
    AniActionTexture *a = currentTexture();
    if (!a)
        return;
    // The rollback restores the flag's former value on leaving the scope, so nested writes do not
    // clear it too early.
    const QScopedValueRollback<bool> editing(textureEditing, true);
    a->setSpeed(fieldInt(m_speed));
}

// Field to action, then field to slider. The false says that this is no drag in progress; the
// release slot relies on it for its final write.
void TextureAni::slotDirChanged()
{
    AniActionTexture *a = currentTexture();
    if (!a)
        return;
    const int value = fieldInt(m_dir);
    {
        const QScopedValueRollback<bool> editing(textureEditing, true);
        a->setDirRotate(value, false);
    }
    // Blocked, or the slider's valueChanged would run slotDirSldChanging and write the value a
    // second time. The slider limits the value to its range.
    const QSignalBlocker block(m_dirSlider);
    m_dirSlider->setValue(value);
}

// Slider to field, then slider to action, for each value the slider takes.
void TextureAni::slotDirSldChanging()
{
    AniActionTexture *a = currentTexture();
    if (!a)
        return;
    {
        // Unblocked, the new text would call slotDirChanged, which writes with false in the middle
        // of a drag.
        const QSignalBlocker block(m_dir);
        m_dir->setText(QString::number(m_dirSlider->value()));
    }
    const QScopedValueRollback<bool> editing(textureEditing, true);
    // isSliderDown is true only while the handle is held, so a step by key or wheel is written
    // like a finished edit.
    a->setDirRotate(m_dirSlider->value(), m_dirSlider->isSliderDown());
}

// The last value of a drag was written with the flag true; this writes it once more with false.
void TextureAni::slotDirSldChanged()
{
    {
        const QSignalBlocker block(m_dir);
        m_dir->setText(QString::number(m_dirSlider->value()));
    }
    // Called directly because the field usually holds the final text already, and setText with an
    // equal text emits nothing.
    slotDirChanged();
}

// Works as slotDirChanged does, for the rotation of the texture itself.
void TextureAni::slotRotateChanged()
{
    AniActionTexture *a = currentTexture();
    if (!a)
        return;
    const int value = fieldInt(m_rotate);
    {
        const QScopedValueRollback<bool> editing(textureEditing, true);
        a->setRotate(value, false);
    }
    const QSignalBlocker block(m_rotateSlider);
    m_rotateSlider->setValue(value);
}

// Follows the pattern of slotDirSldChanging: the field is updated silently first, then the action
// is written with the drag state.
void TextureAni::slotRotateChanging()
{
    AniActionTexture *a = currentTexture();
    if (!a)
        return;
    {
        const QSignalBlocker block(m_rotate);
        m_rotate->setText(QString::number(m_rotateSlider->value()));
    }
    const QScopedValueRollback<bool> editing(textureEditing, true);
    a->setRotate(m_rotateSlider->value(), m_rotateSlider->isSliderDown());
}

void TextureAni::slotRotateSldChanged()
{
    {
        const QSignalBlocker block(m_rotate);
        m_rotate->setText(QString::number(m_rotateSlider->value()));
    }
    // Ends the drag with a write flagged false, through the same path as typing.
    slotRotateChanged();
}

// Common path of the four offset edits. The value is read from the field in each case, so a slider
// first copies its position there. With the lock on, the other axis follows; then both axes are
// stored in a single call.
void TextureAni::applyOffset(int axis, bool fromSlider)
{
    AniActionTexture *a = currentTexture();
    if (!a)
        return;
    IntValidatorLineEdit *field = axis == 0 ? m_xOffset : m_yOffset;
    IntValidatorLineEdit *partner = axis == 0 ? m_yOffset : m_xOffset;
    QSlider *own = axis == 0 ? m_xOffsetSlider : m_yOffsetSlider;
    QSlider *partnerSlider = axis == 0 ? m_yOffsetSlider : m_xOffsetSlider;
    if (fromSlider) {
        const QSignalBlocker block(field);
        field->setText(QString::number(own->value()));
    }
    // The ratio comes from the stored pair, before the new value replaces one half of it. Taken
    // afterwards, it would already contain the edit.
    const vgx::CVec2f stored = a->positionOffset();
    const float r = lockRatio(stored.x, stored.y);
    float v[2] = {stored.x, stored.y};
    // toUInt gives 0 for empty, negative or unreadable text; 80 becomes 0.8.
    v[axis] = float(double(field->text().trimmed().toUInt()) / 100.0);
    if (m_posLock->isChecked()) {
        // r is x over y, so x divides and y multiplies. Stored 0.5 and 0.25 give r = 2: entering
        // 80 for x makes y 0.4, shown as 40.
        float other = axis == 0 ? v[0] / r : v[1] * r;
        // With the same r = 2, entering 60 for y asks for x = 1.2, which is held at 1. The pair is
        // then stored as 1 and 0.6, and the next edit keeps that new ratio.
        if (other > 1)
            other = 1;
        v[1 - axis] = other;
        // The partner's own signals would call applyOffset for the other axis and write again.
        const QSignalBlocker b1(partner), b2(partnerSlider);
        partner->setText(QString::number(int(other * 100)));
        partnerSlider->setValue(int(other * 100));
    }
    // A slider that caused the edit is already in place; moving it is needed only after typing.
    if (!fromSlider) {
        const QSignalBlocker block(own);
        own->setValue(int(v[axis] * 100));
    }
    const QScopedValueRollback<bool> editing(textureEditing, true);
    // The drag flag needs both conditions: typed edits are written as finished.
    a->setPositionOffset(vgx::CVec2f(v[0], v[1]), fromSlider && own->isSliderDown());
}

void TextureAni::slotXOffsetChanged()
{
    applyOffset(0, false);
}

void TextureAni::slotYOffsetChanged()
{
    applyOffset(1, false);
}

void TextureAni::slotXOffsetChanging()
{
    applyOffset(0, true);
}

void TextureAni::slotYOffsetChanging()
{
    applyOffset(1, true);
}

// The field is brought level with the slider, then the typed path stores the pair with the drag
// flag false.
void TextureAni::slotXOffsetSldChanged()
{
    {
        const QSignalBlocker block(m_xOffset);
        m_xOffset->setText(QString::number(m_xOffsetSlider->value()));
    }
    slotXOffsetChanged();
}

void TextureAni::slotYOffsetSldChanged()
{
    {
        const QSignalBlocker block(m_yOffset);
        m_yOffset->setText(QString::number(m_yOffsetSlider->value()));
    }
    slotYOffsetChanged();
}

// Same scheme as applyOffset, but the values are stored as entered, without the factor of 100, and
// there is no slider to keep level.
void TextureAni::applyScale(int axis)
{
    AniActionTexture *a = currentTexture();
    if (!a)
        return;
    DoubleValidatorLineEdit *field = axis == 0 ? m_xScale : m_yScale;
    DoubleValidatorLineEdit *partner = axis == 0 ? m_yScale : m_xScale;
    const vgx::CVec2f stored = a->scale();
    const float r = lockRatio(stored.x, stored.y);
    float v[2] = {stored.x, stored.y};
    v[axis] = field->text().trimmed().toFloat();
    if (m_scaleLock->isChecked()) {
        // Stored 2 and 4 give r = 0.5, so entering 3 for x makes y 6. The limit below matches the
        // upper bound of the validators.
        float other = axis == 0 ? v[0] / r : v[1] * r;
        if (other > 1000)
            other = 1000;
        v[1 - axis] = other;
        const QSignalBlocker block(partner);
        partner->setText(GlobalUtils::formatDecimal(other, 6));
    }
    const QScopedValueRollback<bool> editing(textureEditing, true);
    a->setScale(vgx::CVec2f(v[0], v[1]));
}

void TextureAni::slotXScaleChanged()
{
    applyScale(0);
}

void TextureAni::slotYScaleChanged()
{
    applyScale(1);
}

void TextureAni::slotSetPic()
{
    // Spares the user a file dialog whose choice could not be stored. setPictureFile looks the
    // action up again, as the current one may have changed while the dialog was open.
    if (!currentTexture())
        return;
    const QString path = QFileDialog::getOpenFileName(this, tr("选择文件"),
                                                      Global::instance()->appDir + QStringLiteral("流体贴图/"),
                                                      tr("图片(*.jpg *.jpeg *.png)"));
    // A cancelled dialog returns an empty path, which setPictureFile refuses without a message.
    setPictureFile(path);
}

bool TextureAni::setPictureFile(const QString &path)
{
    AniActionTexture *a = currentTexture();
    if (!a || path.isEmpty() || !fileExists(path))
        return false;
    // Sent before the checks, so the selection is cleared for a refused file as well.
    emit sigClearViewerSelection();
    // Integer division drops the remainder: 52223 bytes count as 50 and pass, 52224 count as 51.
    // The limit applies to the file on disk, not to the re-encoded bytes.
    if (QFileInfo(path).size() / 1024 > MaxPictureKiB) {
        showInformation(tr("文件大小不能超过50K!"), this);
        return false;
    }
    // A file that is no picture would store an empty text, dropping the
    // action's own picture without a word: say so and keep what is there.
    const QImage image(path);
    if (image.isNull()) {
        showInformation(tr("所选文件不是可读取的图片!"), this);
        return false;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // JPEG has no alpha channel, so pictures that have one are stored as PNG.
    QPixmap::fromImage(image).save(&buffer, image.hasAlphaChannel() ? "png" : "jpg");
    const QScopedValueRollback<bool> editing(textureEditing, true);
    // The encoded picture is kept as Base64 text, since the content is a string.
    a->setContent(QString::fromLatin1(bytes.toBase64()));
    // The refill is held off by the flag, so the preview is updated by hand.
    m_picPrev->setImage(image);
    m_picPrev->setText(QString());
    return true;
}

void TextureAni::slotDefaultPic()
{
    AniActionTexture *a = currentTexture();
    // Nothing to remove, so neither the selection nor the action is touched.
    if (!a || a->content().isEmpty())
        return;
    emit sigClearViewerSelection();
    {
        const QScopedValueRollback<bool> editing(textureEditing, true);
        a->setContent(QString());
    }
    // Done here because the event of the write above was ignored.
    showNoPicture();
}

void TextureAni::slotGobalTimeChanged()
{
    AniActionTexture *a = currentTexture();
    if (!a)
        return;
    const QScopedValueRollback<bool> editing(textureEditing, true);
    a->setGlobalTime(m_chkGobalTime->isChecked());
}
