#pragma once
// Drop-down list whose current text can be set to any entry by its text.
#include <QComboBox>

class KRVCustomComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit KRVCustomComboBox(QWidget *parent = nullptr);
    // Selects the entry with exactly this text; false (selection kept) when none.
    bool selectText(const QString &text);
};
