/*
 * Edits the text, size, colour and date option of a text animation and converts them to and from
 * JSON content. buildForm() creates the widgets, and initKind() sets the starting text and
 * connects them, so that later edits emit sigChanged() for a listener's preview. Text, size and
 * the date option live in their widgets; colour and place are kept in m_color and m_pos. With the
 * date option on, the name and text are fixed and cannot be edited.
 */
#include "TextAnimatonAddDlg.h"

#include "FeatureAnimationChoosers.h"

#include <ContextMenuTableView.h>
#include <ScheduleHelpers.h>
#include <vgx/CColor.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {
const QString kDefaultText = QStringLiteral("请输入文字......");
// Shown in place of the user's text while the date option is on; content() then stores it as the
// text too.
const QString kDateText = QStringLiteral("2019-XX-XX");
} // namespace

TextAnimatonAddDlg::TextAnimatonAddDlg(QWidget *parent)
    : PlacedAnimationDlg(1, QStringLiteral("TextAnimatonAddDlg"), QStringLiteral("文字动画设置"),
                          QStringLiteral("文字动画"), parent)
{
}

void TextAnimatonAddDlg::buildForm()
{
    resize(464, 575);
    setBaseSize(590, 500);
    auto *main = new QVBoxLayout(this);
    auto *head = new QWidget;
    head->setObjectName(QStringLiteral("widget_2"));
    head->setFixedHeight(60);
    auto *grid = new QGridLayout(head);
    addNameRow(grid);
    grid->addWidget(new QLabel(QStringLiteral("文字内容：")), 1, 1);
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("widget"));
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    m_cmbSize = new QComboBox;
    m_cmbSize->setObjectName(QStringLiteral("m_cmbSize"));
    m_cmbSize->setMinimumWidth(80);
    m_cmbSize->setMaximumSize(70, 22);
    m_cmbSize->addItems({"10", "12", "14", "16", "18", "20", "24", "30", "36", "48", "60", "72"});
    // Index 5 counts from 0 and selects "20".
    m_cmbSize->setCurrentIndex(5);
    m_btnColor = new QPushButton(QStringLiteral("字体颜色"));
    m_btnColor->setObjectName(QStringLiteral("m_btnColor"));
    m_btnColor->setFixedWidth(80);
    m_chkDateAni = new QCheckBox(QStringLiteral("日期动画(播放时文字内容为日期)"));
    m_chkDateAni->setObjectName(QStringLiteral("m_chkDateAni"));
    h->addWidget(m_cmbSize);
    h->addWidget(m_btnColor);
    h->addWidget(m_chkDateAni);
    h->addStretch();
    grid->addWidget(row, 1, 2);
    main->addWidget(head);
    auto *splitter = new QSplitter(Qt::Vertical);
    splitter->setObjectName(QStringLiteral("splitter"));
    m_text = new QTextEdit;
    m_text->setObjectName(QStringLiteral("m_text"));
    m_text->setMaximumHeight(80);
    m_text->setBaseSize(0, 50);
    QFont f = m_text->font();
    // Only a starting value: slotSizeChanged() replaces the point size with a pixel size at the
    // end of initKind().
    f.setPointSize(20);
    m_text->setFont(f);
    m_text->setAcceptRichText(true);
    splitter->addWidget(m_text);
    splitter->addWidget(durationBox());
    main->addWidget(splitter);
    main->addLayout(placeButtonRow(QStringLiteral("设置文字位置"), 80));
}

void TextAnimatonAddDlg::initKind()
{
    initPlacing();
    m_text->setHtml(QString());
    // Set before textChanged is connected, so the starting text does not emit sigChanged().
    m_text->setText(kDefaultText);
    connect(m_btnColor, &QPushButton::pressed, this, &TextAnimatonAddDlg::slotSetColor);
    connect(m_cmbSize, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &TextAnimatonAddDlg::sigChanged);
    connect(m_cmbSize, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &TextAnimatonAddDlg::slotSizeChanged);
    connect(m_text, &QTextEdit::textChanged, this, &TextAnimatonAddDlg::sigChanged);
    connect(m_chkDateAni, &QCheckBox::toggled, this, &TextAnimatonAddDlg::slotDateAni);
    // The combo box got its index before the connection was made, so the font has to be matched to
    // it once by hand.
    slotSizeChanged();
}

// Content that is not an object leaves the form as initKind() set it up.
void TextAnimatonAddDlg::loadContent(const Json::Value &content)
{
    if (!content.isObject())
        return;
    m_text->setText(QString::fromStdString(content["content"].isString() ? content["content"].asString() : ""));
    // The combo box is not editable, so a size missing from its list changes nothing: 24 is
    // selected, but 25 keeps the current entry.
    if (content["size"].isConvertibleTo(Json::intValue))
        m_cmbSize->setCurrentText(QString::number(content["size"].asInt()));
    m_pos = pointFromText(QString::fromStdString(content["pos"].isString() ? content["pos"].asString() : ""));
    const bool dateAni = content["isDateAni"].isConvertibleTo(Json::intValue) && content["isDateAni"].asInt() == 1;
    // When the box changes and is already connected, this runs slotDateAni(), which replaces the
    // text loaded above with kDateText.
    if (dateAni)
        m_chkDateAni->setChecked(true);
    m_editName->setEnabled(!dateAni);
    // A colour that cannot convert, or is missing, is read as the number 0. The alpha is set to
    // 255 whatever the number holds.
    const uint32_t number = content["color"].isConvertibleTo(Json::uintValue) ? content["color"].asUInt() : 0;
    const vgx::CColor c = vgx::CColor::FromInteger(number);
    m_color = QColor(c.r, c.g, c.b, 255);
    updateTextColor();
}

QString TextAnimatonAddDlg::text() const
{
    // Formatting is dropped here, so the stored content and the preview get plain characters even
    // though the edit accepts rich text.
    return m_text->toPlainText();
}

int TextAnimatonAddDlg::textSize() const
{
    return m_cmbSize->currentText().toInt();
}

// Mirrors loadContent(): the colour is packed by ToInteger() and read back by FromInteger(), and
// isDateAni is 1 or 0. An m_color that was never set is invalid and reads as 0, 0, 0, so it is
// stored as opaque black.
Json::Value TextAnimatonAddDlg::content() const
{
    Json::Value out(Json::objectValue);
    out["content"] = text().toStdString();
    out["size"] = textSize();
    out["color"] = Json::UInt(
        vgx::CColor(uint8_t(m_color.red()), uint8_t(m_color.green()), uint8_t(m_color.blue()), 255).ToInteger());
    out["pos"] = pointToText(m_pos).toStdString();
    out["isDateAni"] = m_chkDateAni->isChecked() ? 1 : 0;
    return out;
}

void TextAnimatonAddDlg::updateTextColor()
{
    // Colours the edit itself, so the user sees the choice in the form; content() takes the colour
    // from m_color, not from this style.
    m_text->setStyleSheet(QStringLiteral("QTextEdit{color: rgb(%1,%2,%3);}")
                              .arg(m_color.red())
                              .arg(m_color.green())
                              .arg(m_color.blue()));
}

void TextAnimatonAddDlg::slotSizeChanged()
{
    QFont f = m_text->font();
    // setPixelSize() requires a value above 0, and textSize() would give 0 for an entry that is
    // not a number.
    f.setPixelSize(qMax(1, textSize()));
    m_text->setFont(f);
}

void TextAnimatonAddDlg::slotSetColor()
{
    const QColor chosen = FeatureAnimationChoosers::chooseColor(m_color, this);
    // An invalid result keeps the current colour and emits nothing.
    if (!chosen.isValid())
        return;
    m_color = chosen;
    updateTextColor();
    emit sigChanged();
}

// Both directions overwrite name and text: on sets the fixed date texts and locks the edits, off
// brings back the defaults, not what the user had typed before.
void TextAnimatonAddDlg::slotDateAni()
{
    const bool on = m_chkDateAni->isChecked();
    m_editName->setText(on ? QStringLiteral("时间轴动画") : QStringLiteral("文字动画"));
    m_editName->setEnabled(!on);
    m_text->setEnabled(!on);
    m_text->setText(on ? kDateText : kDefaultText);
    emit sigChanged();
}

QString TextAnimatonAddDlg::checkBeforeDates() const
{
    // Text of blanks or line breaks counts as empty, since it is trimmed first.
    return text().trimmed().isEmpty() ? QStringLiteral("文字内容不能为空!") : QString();
}
