/*
 * Gives cards a common head: makeCardFrame lays a column without margins into the card and puts
 * the bar from makeCardTitleBar at its top. The widgets are created under a parent, so Qt deletes
 * them along with it.
 */
#include "CardTitleBar.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

QWidget *makeCardTitleBar(QWidget *parent, const QString &labelName, const QString &text, QLabel **label)
{
    auto *bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("widget"));
    bar->setFixedHeight(25);
    bar->setStyleSheet(QStringLiteral("QWidget{background:qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1 stop: 0 "
                                      "#f7f8fa,stop: 1.0 #f1f2f4);border: 1px solid gray}"));
    auto *grid = new QGridLayout(bar);
    grid->setSpacing(0);
    grid->setContentsMargins(1, 0, 1, 0);
    auto *l = new QLabel(text, bar);
    l->setObjectName(labelName);
    l->setFixedHeight(15);
    // The bar's QWidget rule reaches this child label too, so the label has to switch the border
    // off for itself.
    l->setStyleSheet(QStringLiteral("color:black;border: 0px"));
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(l, 0, 0);
    // Callers that never change the text may pass null.
    if (label)
        *label = l;
    return bar;
}

QVBoxLayout *makeCardFrame(QWidget *card, const QString &name, const QString &labelName, const QString &title,
                           QLabel **label)
{
    card->setObjectName(name);
    card->setWindowTitle(name);
    card->resize(400, 300);
    // Installs itself as the card's layout, so the card must not have one yet.
    auto *grid = new QGridLayout(card);
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    column->addWidget(makeCardTitleBar(card, labelName, title, label));
    grid->addLayout(column, 0, 0);
    return column;
}
