/*
 * A rich text editor with a formatting tool bar, where state flows both ways. A tool bar action
 * builds a format holding one property, merges it into the text and emits sigFormatChanged; a
 * cursor or format change in the editor comes back through fontChanged, colorChanged and
 * alignmentChanged, which only update the controls. The two directions do not loop, because the
 * controls are connected by signals that answer to the user and not to code.
 */
#include "TextEdit.h"

#include "VideoResources.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPixmap>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The parent does more than own the action: when it is a QActionGroup, the constructor also adds
// the action to that group, which is how the four alignment actions become exclusive.
QAction *formatAction(const QString &icon, const QString &text, const QKeySequence &key, QObject *parent)
{
    auto *action = new QAction(QIcon(icon), text, parent);
    action->setShortcut(key);
    action->setCheckable(true);
    action->setPriority(QAction::LowPriority);
    return action;
}

} // namespace

TextEdit::TextEdit(QWidget *parent) : QWidget(parent), m_textEdit(new QTextEdit(this))
{
    // Comes before the actions below, whose icons are read from resource paths.
    initVideoResources();
    connect(m_textEdit, &QTextEdit::currentCharFormatChanged, this, &TextEdit::currentCharFormatChanged);
    connect(m_textEdit, &QTextEdit::cursorPositionChanged, this, &TextEdit::cursorPositionChanged);

    m_toolBar = new QToolBar(tr("Format Actions"), this);
    m_toolBar->setIconSize(QSize(16, 16));
    m_toolBar->setMovable(false);

    m_comboFont = new QFontComboBox(m_toolBar);
    m_comboFont->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_toolBar->addWidget(m_comboFont);
    // textActivated is sent for a choice by the user only. With currentTextChanged, fontChanged
    // would write the font of the text under the cursor back into it at each cursor move.
    connect(m_comboFont, &QComboBox::textActivated, this, &TextEdit::textFamily);

    m_comboSize = new QComboBox(m_toolBar);
    m_comboSize->setObjectName(QStringLiteral("comboSize"));
    m_comboSize->setEditable(true);
    m_comboSize->setMinimumWidth(45);
    m_comboSize->setSizeAdjustPolicy(QComboBox::AdjustToContentsOnFirstShow);
    const QList<int> sizes = QFontDatabase::standardSizes();
    for (int size : sizes)
        m_comboSize->addItem(QString::number(size));
    // indexOf gives -1 when the application's size is not a standard one, which leaves no entry
    // selected.
    m_comboSize->setCurrentIndex(sizes.indexOf(QApplication::font().pointSize()));
    m_toolBar->addWidget(m_comboSize);
    connect(m_comboSize, &QComboBox::textActivated, this, &TextEdit::textSize);

    m_actionTextBold = formatAction(QStringLiteral(":/TextEdit/Res/Pic/TextEdit/text_bold.png"), tr("&Bold"),
                                    Qt::CTRL | Qt::Key_B, this);
    QFont bold;
    bold.setBold(true);
    m_actionTextBold->setFont(bold);
    m_actionTextItalic = formatAction(QStringLiteral(":/TextEdit/Res/Pic/TextEdit/text_italic.png"), tr("&Italic"),
                                      Qt::CTRL | Qt::Key_I, this);
    QFont italic;
    italic.setItalic(true);
    m_actionTextItalic->setFont(italic);
    m_actionTextUnderline = formatAction(QStringLiteral(":/TextEdit/Res/Pic/TextEdit/text_under.png"),
                                         tr("&Underline"), Qt::CTRL | Qt::Key_U, this);
    QFont underline;
    underline.setUnderline(true);
    m_actionTextUnderline->setFont(underline);
    for (QAction *a : {m_actionTextBold, m_actionTextItalic, m_actionTextUnderline})
        m_toolBar->addAction(a);
    // triggered, unlike toggled, is not sent by setChecked, so fontChanged can set the buttons
    // without formatting the text.
    connect(m_actionTextBold, &QAction::triggered, this, &TextEdit::textBold);
    connect(m_actionTextItalic, &QAction::triggered, this, &TextEdit::textItalic);
    connect(m_actionTextUnderline, &QAction::triggered, this, &TextEdit::textUnderline);

    auto *align = new QActionGroup(this);
    m_actionAlignLeft = formatAction(QStringLiteral(":/TextEdit/Res/Pic/TextEdit/text_left.png"), tr("&Left"),
                                     Qt::CTRL | Qt::Key_L, align);
    m_actionAlignCenter = formatAction(QStringLiteral(":/TextEdit/Res/Pic/TextEdit/text_center.png"),
                                       tr("C&enter"), Qt::CTRL | Qt::Key_E, align);
    m_actionAlignRight = formatAction(QStringLiteral(":/TextEdit/Res/Pic/TextEdit/text_right.png"), tr("&Right"),
                                      Qt::CTRL | Qt::Key_R, align);
    m_actionAlignJustify = formatAction(QStringLiteral(":/TextEdit/Res/Pic/TextEdit/text_justify.png"),
                                        tr("&Justify"), Qt::CTRL | Qt::Key_J, align);
    align->setExclusive(true);
    // In a right-to-left layout the tool bar runs from the right, so left and right swap places in
    // the list to keep each button on its own side.
    if (QApplication::isLeftToRight())
        m_toolBar->addActions({m_actionAlignLeft, m_actionAlignCenter, m_actionAlignRight, m_actionAlignJustify});
    else
        m_toolBar->addActions({m_actionAlignRight, m_actionAlignCenter, m_actionAlignLeft, m_actionAlignJustify});
    connect(align, &QActionGroup::triggered, this, &TextEdit::textAlign);

    QPixmap swatch(16, 16);
    swatch.fill(Qt::black);
    m_actionTextColor = new QAction(QIcon(swatch), tr("&Color..."), this);
    m_toolBar->addAction(m_actionTextColor);
    connect(m_actionTextColor, &QAction::triggered, this, &TextEdit::textColor);

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(1);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_textEdit);

    QFont font(QStringLiteral("Helvetica"));
    font.setStyleHint(QFont::SansSerif);
    m_textEdit->setFont(font);
    // Fills the controls once by hand, so that they match the editor before its first signal
    // arrives.
    fontChanged(m_textEdit->font());
    colorChanged(m_textEdit->textColor());
    alignmentChanged(m_textEdit->alignment());
    connect(m_textEdit, &QTextEdit::textChanged, this, &TextEdit::sigTextChanged);
}

QString TextEdit::toHtml() const
{
    return m_textEdit ? m_textEdit->toHtml() : QString();
}

void TextEdit::setHtml(const QString &html)
{
    m_textEdit->setHtml(html);
    // The tool bar shows the format of the text now under the cursor, not
    // of what was there before.
    QTextCursor first(m_textEdit->document());
    first.movePosition(QTextCursor::NextCharacter);
    currentCharFormatChanged(first.charFormat());
    alignmentChanged(m_textEdit->alignment());
}

// Merging changes only the properties set in the format, so making a word bold keeps its colour
// and size. Without a selection the word under the cursor is taken, through a copy of the cursor,
// so nothing becomes visibly selected. The second merge goes to the editor itself, so text typed
// next has the format even where there is no word.
void TextEdit::mergeFormatOnWordOrSelection(const QTextCharFormat &format)
{
    QTextCursor cursor = m_textEdit->textCursor();
    if (!cursor.hasSelection())
        cursor.select(QTextCursor::WordUnderCursor);
    cursor.mergeCharFormat(format);
    m_textEdit->mergeCurrentCharFormat(format);
}

// The action has already switched when triggered arrives, so isChecked is the state wanted, not
// the one before the click. The italic and underline slots rely on the same order.
void TextEdit::textBold()
{
    QTextCharFormat f;
    f.setFontWeight(m_actionTextBold->isChecked() ? QFont::Bold : QFont::Normal);
    mergeFormatOnWordOrSelection(f);
    emit sigFormatChanged();
}

void TextEdit::textItalic()
{
    QTextCharFormat f;
    f.setFontItalic(m_actionTextItalic->isChecked());
    mergeFormatOnWordOrSelection(f);
    emit sigFormatChanged();
}

void TextEdit::textUnderline()
{
    QTextCharFormat f;
    f.setFontUnderline(m_actionTextUnderline->isChecked());
    mergeFormatOnWordOrSelection(f);
    emit sigFormatChanged();
}

void TextEdit::textFamily(const QString &family)
{
    QTextCharFormat f;
    f.setFontFamily(family);
    mergeFormatOnWordOrSelection(f);
    emit sigFormatChanged();
}

// The size box is editable: "12.5" is accepted, while "abc" converts to 0 and is ignored like zero
// and negative sizes, with no signal. The negated test also turns away a NaN.
void TextEdit::textSize(const QString &size)
{
    const qreal points = size.toDouble();
    if (!(points > 0))
        return;
    QTextCharFormat f;
    f.setFontPointSize(points);
    mergeFormatOnWordOrSelection(f);
    emit sigFormatChanged();
}

void TextEdit::textColor()
{
    const QColor current = m_textEdit->textColor();
    // m_pickColor, when set, replaces the modal dialog. An invalid colour means that the choice
    // was cancelled, and text and swatch stay as they are.
    const QColor chosen = m_pickColor ? m_pickColor(current) : QColorDialog::getColor(current, this);
    if (!chosen.isValid())
        return;
    QTextCharFormat f;
    f.setForeground(chosen);
    mergeFormatOnWordOrSelection(f);
    colorChanged(chosen);
    emit sigFormatChanged();
}

// Works on paragraphs, not on the selected characters. AlignAbsolute keeps left and right literal;
// without it Qt swaps them in right-to-left paragraphs.
void TextEdit::textAlign(QAction *action)
{
    if (action == m_actionAlignLeft)
        m_textEdit->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    else if (action == m_actionAlignCenter)
        m_textEdit->setAlignment(Qt::AlignHCenter);
    else if (action == m_actionAlignRight)
        m_textEdit->setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
    else if (action == m_actionAlignJustify)
        m_textEdit->setAlignment(Qt::AlignJustify);
    emit sigFormatChanged();
}

void TextEdit::currentCharFormatChanged(const QTextCharFormat &format)
{
    fontChanged(format.font());
    // Text with no foreground of its own has a default brush, whose colour is black, so the swatch
    // turns black.
    colorChanged(format.foreground().color());
}

// Alignment belongs to the paragraph and is no part of the character format, so moving between
// paragraphs has to be followed here.
void TextEdit::cursorPositionChanged()
{
    alignmentChanged(m_textEdit->alignment());
}

// QFontInfo names the family really used, which can differ from the one asked for: "Helvetica" may
// be replaced by an installed font. A family missing from the box gives -1 and clears the
// selection.
void TextEdit::fontChanged(const QFont &font)
{
    m_comboFont->setCurrentIndex(m_comboFont->findText(QFontInfo(font).family(), Qt::MatchExactly | Qt::MatchCaseSensitive));
    // A size outside the list is shown as typed.
    const QString size = QString::number(font.pointSize());
    const int index = m_comboSize->findText(size, Qt::MatchExactly | Qt::MatchCaseSensitive);
    m_comboSize->setCurrentIndex(index);
    if (index < 0)
        m_comboSize->setEditText(size);
    m_actionTextBold->setChecked(font.bold());
    m_actionTextItalic->setChecked(font.italic());
    m_actionTextUnderline->setChecked(font.underline());
}

void TextEdit::colorChanged(const QColor &color)
{
    QPixmap swatch(16, 16);
    swatch.fill(color);
    m_actionTextColor->setIcon(QIcon(swatch));
}

// The first matching flag wins, and AlignAbsolute or vertical flags are ignored. Checking one
// action is enough, as the exclusive group unchecks the others, and setChecked does not call
// textAlign.
void TextEdit::alignmentChanged(Qt::Alignment alignment)
{
    if (alignment & Qt::AlignLeft)
        m_actionAlignLeft->setChecked(true);
    else if (alignment & Qt::AlignHCenter)
        m_actionAlignCenter->setChecked(true);
    else if (alignment & Qt::AlignRight)
        m_actionAlignRight->setChecked(true);
    else if (alignment & Qt::AlignJustify)
        m_actionAlignJustify->setChecked(true);
}
