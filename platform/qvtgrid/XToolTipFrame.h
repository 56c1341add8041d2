/*
 * A framed, word-wrapping label that takes the size of its text.
 */
#pragma once
// Frame that shows a cell's tool tip inside the grid's viewport.
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

class XToolTipFrame : public QFrame
{
    Q_OBJECT
public:
    explicit XToolTipFrame(QWidget *parent = nullptr) : QFrame(parent), m_label(new QLabel(this))
    {
        setFrameShape(QFrame::Box);
        setAutoFillBackground(true);
        auto *l = new QVBoxLayout(this);
        l->setContentsMargins(4, 2, 4, 2);
        m_label->setWordWrap(true);
        l->addWidget(m_label);
    }
    void setText(const QString &text)
    {
        // The text goes first: adjustSize() works from the size hint, which depends on the text
        // just set.
        m_label->setText(text);
        adjustSize();
    }
    QString text() const { return m_label->text(); }

private:
    QLabel *m_label;
};
