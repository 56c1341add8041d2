#include "XObjectID.h"

#include <QRandomGenerator>

quint64 XObjectID::NewID()
{
    quint64 id = 0;
    while (id == 0)
        id = QRandomGenerator::system()->generate64();
    return id;
}
