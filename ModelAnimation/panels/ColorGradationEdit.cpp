/*
 * Builds the two colour rows and moves colours between the swatches and the current action.
 * showKindFields() loads both swatches from an action, and a click on either button goes through
 * pick(), which opens the dialog, updates the swatch and writes the pair back to the action. The
 * swatches have no change signal, so loading them never triggers a write.
 */
#include "ColorGradationEdit.h"

#include "ColorLabel.h"
#include "PanelEdits.h"

#include <AniActionColor.h>
#include <AniActionKinds.h>
#include <AniActionManager.h>

#include <QColorDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

AniActionColor *currentColour()
{
    return panelCurrentOfKind<AniActionColor>(AniKindColor);
}

// Drops the stored alpha, so a half-transparent colour appears in its swatch as a solid one.
QColor opaque(const vgx::CColor &c)
{
    return QColor(c.r, c.g, c.b, 255);
}

// Builds a caption with a swatch and a button below it. The two widgets go back to the caller
// through the reference parameters, and the returned box is their parent and deletes them.
QWidget *colourRow(QWidget *parent, const char *name, const char *labelName, const QString &text,
                   ColorLabel *&swatch, QToolButton *&button)
{
    auto *box = new QWidget(parent);
    box->setObjectName(QLatin1String(name));
    auto *grid = new QGridLayout(box);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(9);
    grid->setContentsMargins(0, 6, 0, 0);
    auto *label = new QLabel(text, box);
    label->setObjectName(QLatin1String(labelName));
    grid->addWidget(label, 0, 0);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    swatch = new ColorLabel(box);
    swatch->setStyleSheet(QStringLiteral("background-color: rgb(255, 255, 0);"));
    button = new QToolButton(box);
    button->setFixedSize(30, 30);
    button->setIcon(QIcon(QStringLiteral(":/ModelAnimation/Res/Pic/ModelAnimation/select_color_24x24.png")));
    button->setIconSize(QSize(24, 24));
    row->addWidget(swatch, 1);
    row->addWidget(button);
    grid->addLayout(row, 1, 0);
    return box;
}

} // namespace

ColorGradationEdit::ColorGradationEdit(QWidget *parent)
    : QMainWindow(parent), AnimationEditBasic(AniKindColor)
{
    setWindowTitle(QStringLiteral("颜色动画"));
    resize(517, 453);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    QVBoxLayout *lay = beginScrolledForm(this);
    QWidget *content = lay->parentWidget();
    lay->addWidget(colourRow(content, "widget_start", "label_3", QStringLiteral("起始颜色："), m_labStartColor,
                             m_btnStartColor));
    lay->addWidget(
        colourRow(content, "widget_end", "label_4", QStringLiteral("结束颜色："), m_labEndColor, m_btnEndColor));
    m_labStartColor->setObjectName(QStringLiteral("m_labStartColor"));
    m_btnStartColor->setObjectName(QStringLiteral("m_btnStartColor"));
    m_labEndColor->setObjectName(QStringLiteral("m_labEndColor"));
    m_btnEndColor->setObjectName(QStringLiteral("m_btnEndColor"));
    endWithSequenceAndElements(this, lay);
    connect(m_btnStartColor, &QToolButton::clicked, this, &ColorGradationEdit::SlotStartColorBtnClicked);
    connect(m_btnEndColor, &QToolButton::clicked, this, &ColorGradationEdit::SlotEndColorBtnClicked);
}

ColorGradationEdit::~ColorGradationEdit() = default;

void ColorGradationEdit::showKindFields(AniAction *action)
{
    // A null action or one of another class fails the cast, and the swatches then keep their
    // former colours.
    if (const auto *colour = dynamic_cast<const AniActionColor *>(action)) {
        const auto colours = colour->colors();
        m_labStartColor->setColor(opaque(colours.first));
        m_labEndColor->setColor(opaque(colours.second));
    }
}

void ColorGradationEdit::SlotStartColorBtnClicked()
{
    pick(m_labStartColor, true);
}

void ColorGradationEdit::SlotEndColorBtnClicked()
{
    pick(m_labEndColor, false);
}

void ColorGradationEdit::pick(ColorLabel *swatch, bool start)
{
    // The cast is unchecked, so an owner that is set must be a QWidget.
    auto *parent = owner() ? static_cast<QWidget *>(owner()) : this;
    const QColor chosen = QColorDialog::getColor(swatch->color(), parent, windowTitle());
    swatch->setColor(chosen);
    // Fetched only after the dialog has closed, since its event loop may have let the current
    // action change meanwhile.
    AniActionColor *colour = currentColour();
    // Cancelled: nothing is written, even where the stored alpha is not 255.
    if (!colour || !chosen.isValid())
        return;
    // The setter takes both ends, so the pair is read first and one half replaced: picking green
    // as the start of a red to blue action stores green and blue. An unchanged pair is not
    // written.
    auto colours = colour->colors();
    const QColor shown = swatch->color();
    const vgx::CColor picked(uint8_t(shown.red()), uint8_t(shown.green()), uint8_t(shown.blue()), 255);
    (start ? colours.first : colours.second) = picked;
    if (colours != colour->colors())
        colour->setColors(colours.first, colours.second);
}
