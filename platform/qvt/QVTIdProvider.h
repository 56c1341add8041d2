#pragma once
// A query-id-value hook backed by any id source, e.g. the program's 64-bit
// id generator. Install with QVTIdProvider::install(model) after load:
// every kind-0 table whose key is an unsigned 64-bit field (or marked with
// the field extension property DataType = "Int64") then takes new keys
// from the source. The provider must outlive the models it is installed in.
#include "QVTEventInterfaces.h"
#include "QVTModel.h"

#include <functional>

class QVTIdProvider : public QVTQueryIDValueImpl
{
public:
    explicit QVTIdProvider(std::function<quint64()> source) : m_source(std::move(source)) {}
    void onQueryIDValue(IQVTRecord *, QVariant *value) override
    {
        if (value && m_source)
            *value = QVariant(quint64(m_source()));
    }
    // True for tables that take keys from the hook.
    static bool qualifies(const QVTTable &table);
    void install(const QVTModel &model);

private:
    std::function<quint64()> m_source;
};
