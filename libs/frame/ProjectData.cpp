#include "ProjectData.h"

namespace {

// Known to Qt's meta-type system as "ProjectData" once the library is loaded.
void registerProjectData()
{
    qRegisterMetaType<Kernova::ProjectData>("ProjectData");
}

} // namespace

Q_CONSTRUCTOR_FUNCTION(registerProjectData)
