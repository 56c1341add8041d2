#pragma once
// The title bar of a quantity filter card: a gradient bar with its label.
#include <QString>

class QLabel;
class QVBoxLayout;
class QWidget;

QWidget *makeCardTitleBar(QWidget *parent, const QString &labelName, const QString &text, QLabel **label);
// The card's frame (object name, title, 400 x 300, no margins) with the
// title bar on top; the card adds its content to the column returned.
QVBoxLayout *makeCardFrame(QWidget *card, const QString &name, const QString &labelName, const QString &title,
                           QLabel **label);
