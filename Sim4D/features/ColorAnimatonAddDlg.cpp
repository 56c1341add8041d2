/*
 * Turns a chosen colour into the JSON content of an animation and back. m_color is the state in
 * the middle: loadContent and slotSelColor set it and refresh the swatch, and content() packs it
 * into a number. FeatureAnimationDlg::init calls buildForm before initKind and loadContent, which
 * both need the widgets made there.
 */
#include "ColorAnimatonAddDlg.h"

#include "FeatureAnimationChoosers.h"

#include <vgx/CColor.h>

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

ColorAnimatonAddDlg::ColorAnimatonAddDlg(QWidget *parent)
    : PickingAnimationDlg(3, QStringLiteral("ColorAnimatonAddDlg"), QStringLiteral("颜色动画设置"),
                          QStringLiteral("颜色动画"), parent)
{
}

void ColorAnimatonAddDlg::buildForm()
{
    resize(452, 577);
    setBaseSize(590, 500);
    auto *main = new QVBoxLayout(this);
    main->setObjectName(QStringLiteral("verticalLayout_3"));
    auto *top = new QWidget;
    top->setObjectName(QStringLiteral("widget_2"));
    top->setFixedHeight(60);
    auto *topLayout = new QVBoxLayout(top);
    topLayout->setSpacing(0);
    topLayout->setContentsMargins(0, 0, 0, 0);
    auto *grid = new QGridLayout;
    grid->setObjectName(QStringLiteral("gridLayout"));
    addNameRow(grid);
    grid->addWidget(new QLabel(QStringLiteral("颜色：")), 1, 1);
    auto *buttons = new QWidget;
    buttons->setObjectName(QStringLiteral("widget"));
    auto *h = new QHBoxLayout(buttons);
    h->setContentsMargins(0, 0, 0, 0);
    m_btnColor = new QPushButton;
    m_btnColor->setObjectName(QStringLiteral("m_btnColor"));
    m_btnColor->setFixedWidth(120);
    // White matches the initial m_color, so the swatch is already right for a new animation, where
    // loadContent is not called.
    m_btnColor->setStyleSheet(QStringLiteral("background-color: rgb(255, 255, 255);"));
    m_btnSelColor = new QPushButton(QStringLiteral("选取颜色"));
    m_btnSelColor->setObjectName(QStringLiteral("m_btnSelColor"));
    m_btnSelColor->setFixedWidth(80);
    h->addWidget(m_btnColor);
    h->addWidget(m_btnSelColor);
    h->addWidget(selEdoButton(QStringLiteral("选取图元并右键继续")));
    h->addStretch();
    grid->addWidget(buttons, 1, 2);
    topLayout->addLayout(grid);
    main->addWidget(top);
    main->addWidget(edoListBox());
    main->addWidget(durationBox());
    main->addLayout(buttonRow());
}

void ColorAnimatonAddDlg::initKind()
{
    attachEdoList(QStringLiteral("building_floor"));
    connect(m_btnSelColor, &QPushButton::pressed, this, &ColorAnimatonAddDlg::slotSelColor);
}

void ColorAnimatonAddDlg::loadContent(const Json::Value &content)
{
    // Null content keeps the current colour and swatch.
    if (content.isNull())
        return;
    // isObject() is tested first because looking up a key in a non-object value is an error in
    // JsonCpp. A missing key reads as null and converts to 0; a negative number or a text is not
    // convertible and gives 0 too.
    const uint32_t number = content.isObject() && content["color"].isConvertibleTo(Json::uintValue)
                                ? content["color"].asUInt()
                                : 0;
    const vgx::CColor c = vgx::CColor::FromInteger(number);
    // The alpha of the stored number is dropped, since content() writes 255 for it in any case.
    m_color = QColor(c.r, c.g, c.b, 255);
    updateColorButton();
}

Json::Value ColorAnimatonAddDlg::content() const
{
    Json::Value out(Json::objectValue);
    out["color"] = Json::UInt(vgx::CColor(uint8_t(m_color.red()), uint8_t(m_color.green()), uint8_t(m_color.blue()), 255)
                                  .ToInteger());
    return out;
}

void ColorAnimatonAddDlg::updateColorButton()
{
    // Each arg() fills the lowest placeholder left: red 255, green 128 and blue 0 give
    // "rgb(255,128,0)".
    m_btnColor->setStyleSheet(
        QStringLiteral("background-color: rgb(%1,%2,%3)").arg(m_color.red()).arg(m_color.green()).arg(m_color.blue()));
}

void ColorAnimatonAddDlg::slotSelColor()
{
    const QColor chosen = FeatureAnimationChoosers::chooseColor(m_color, this);
    // An invalid colour means the choice was cancelled, so the old one stays.
    if (!chosen.isValid())
        return;
    m_color = chosen;
    updateColorButton();
}
