#pragma once
// Entry point of the report engine.
#include "JKQDataStore.h"

#include <QString>
#include <memory>

class JKQEngine
{
public:
    std::shared_ptr<JKQDataStore> createDataStore() const { return std::make_shared<JKQDataStore>(); }
};

// The process-wide engine; name is "" for the default engine.
JKQEngine jkqEngine(const QString &name = QString());
