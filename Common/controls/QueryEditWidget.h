#pragma once

#include <QLineEdit>

class PushButton;

// Plain search field with one search button at its left.
class QueryEditWidget : public QLineEdit
{
    Q_OBJECT
public:
    explicit QueryEditWidget(QWidget *parent = nullptr);

    PushButton *searchButton() const { return m_searchButton; }

private:
    PushButton *m_searchButton = nullptr;
};
