#pragma once

#include <QLineEdit>

class PushButton;

// Search box with a search and a clear button inside its right end.
class QueryLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    QueryLineEdit();

    PushButton *searchButton() const { return m_searchButton; }
    PushButton *clearButton() const { return m_clearButton; }

signals:
    void signalQuery();
    void signalClear();

public slots:
    void slotQuery();
    void slotClear();

private:
    PushButton *m_searchButton = nullptr;
    PushButton *m_clearButton = nullptr;
};
