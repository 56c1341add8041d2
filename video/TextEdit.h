/*
 * Declares a rich-text widget that joins a QTextEdit to the tool bar controls that format it, with
 * its content going in and out as HTML. Slots such as textBold, textSize and textAlign carry a
 * control's input towards the text, while currentCharFormatChanged and cursorPositionChanged serve
 * the way back, from the cursor to the tool bar. The accessors return the inner objects
 * themselves, not copies, so changes made through them act on the live editor.
 */
#pragma once
#include <QWidget>

#include <functional>

// Forward declarations are enough for the pointers and references here; code that uses what the
// accessors return must include the Qt headers itself.
class QAction;
class QActionGroup;
class QComboBox;
class QFontComboBox;
class QTextCharFormat;
class QTextEdit;
class QToolBar;

// A rich-text editor with a format tool bar: each format applies to the
// selection or, without one, to the word under the cursor; the tool bar
// follows the format at the cursor.
class TextEdit : public QWidget
{
    Q_OBJECT
public:
    explicit TextEdit(QWidget *parent = nullptr);

    QString toHtml() const;
    void setHtml(const QString &html);

    QTextEdit *editor() const { return m_textEdit; }
    QComboBox *sizeList() const { return m_comboSize; }
    QFontComboBox *familyList() const { return m_comboFont; }
    QAction *boldAction() const { return m_actionTextBold; }
    QAction *italicAction() const { return m_actionTextItalic; }
    QAction *underlineAction() const { return m_actionTextUnderline; }
    QAction *leftAction() const { return m_actionAlignLeft; }
    QAction *centerAction() const { return m_actionAlignCenter; }
    QAction *rightAction() const { return m_actionAlignRight; }
    QAction *justifyAction() const { return m_actionAlignJustify; }
    QAction *colorAction() const { return m_actionTextColor; }
    // The colour dialog of textColor (tests answer it).
    void setColorPicker(std::function<QColor(const QColor &)> pick) { m_pickColor = std::move(pick); }

signals:
    void sigFormatChanged();
    void sigTextChanged();

public slots:
    void textBold();
    void textItalic();
    void textUnderline();
    void textFamily(const QString &family);
    void textSize(const QString &size);
    void textColor();
    void textAlign(QAction *action);
    void currentCharFormatChanged(const QTextCharFormat &format);
    void cursorPositionChanged();

private:
    void mergeFormatOnWordOrSelection(const QTextCharFormat &format);
    void fontChanged(const QFont &font);
    void colorChanged(const QColor &color);
    void alignmentChanged(Qt::Alignment alignment);

    // Has no default, unlike the pointers below, so the constructor must set it before editor() is
    // called.
    QTextEdit *m_textEdit;
    QToolBar *m_toolBar = nullptr;
    QFontComboBox *m_comboFont = nullptr;
    QComboBox *m_comboSize = nullptr;
    QAction *m_actionTextBold = nullptr;
    QAction *m_actionTextItalic = nullptr;
    QAction *m_actionTextUnderline = nullptr;
    QAction *m_actionAlignLeft = nullptr;
    QAction *m_actionAlignCenter = nullptr;
    QAction *m_actionAlignRight = nullptr;
    QAction *m_actionAlignJustify = nullptr;
    QAction *m_actionTextColor = nullptr;
    // Calling an empty std::function throws, so it needs a target before it is called.
    std::function<QColor(const QColor &)> m_pickColor;
};
