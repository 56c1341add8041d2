// The simulation rows of the scheme fixture, made by the 4D module.
#include "SchemeFixture.h"

#include <Sim4DModuleQVTHandle.h>

QVTRecord SchemeFixture::simulation(const QString &name)
{
    return Sim4DModule::Sim4DModuleQVTHandle::instance()->CreateSimScheme(name, 60, QDate(2020, 3, 1),
                                                                        QDate(2020, 6, 30));
}
