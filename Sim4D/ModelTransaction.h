#pragma once
// A transaction of a table-engine model held by scope: begun on
// construction, ended by end(), rolled back when the scope is left without
// end() (a Cancel, an early return or an exception). A null model does
// nothing.
#include <QVTModel.h>

#include <utility>

class ModelTransaction
{
public:
    explicit ModelTransaction(QVTModel model) : m_model(std::move(model))
    {
        if (!m_model.isNull())
            m_model.beginTransaction();
    }
    ~ModelTransaction()
    {
        if (!m_model.isNull() && !m_ended)
            m_model.rollback();
    }
    ModelTransaction(const ModelTransaction &) = delete;
    ModelTransaction &operator=(const ModelTransaction &) = delete;

    void end()
    {
        if (m_ended)
            return;
        m_ended = true;
        if (!m_model.isNull())
            m_model.endTransaction();
    }
    // Rolls back now (the destructor then does nothing).
    void rollback()
    {
        if (m_ended)
            return;
        m_ended = true;
        if (!m_model.isNull())
            m_model.rollback();
    }

private:
    QVTModel m_model;
    bool m_ended = false;
};
