#include "XObjectID.h"

#include <QRandomGenerator>

quint64 XObjectID::NewID()
{
    // Qt's generator seeded from the system source: the same spread of
    // ids without a system call for each one.
    quint64 id = 0;
    while (id == 0)
        id = QRandomGenerator::global()->generate64();
    return id;
}
