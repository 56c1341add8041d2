/*
 * Selects an entry by its full text, case included; of equal entries the first one wins.
 */
#include "KRVCustomComboBox.h"

KRVCustomComboBox::KRVCustomComboBox(QWidget *parent) : QComboBox(parent) {}

bool KRVCustomComboBox::selectText(const QString &text)
{
    const int i = findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (i < 0)
        return false;
    setCurrentIndex(i);
    return true;
}
