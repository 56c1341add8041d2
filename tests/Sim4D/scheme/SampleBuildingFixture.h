#pragma once
// The sample building of a new project as elements of the project's
// element manager: one element per node of the model, filed on the floor
// of its storey (3600 mm each).
#include "SchemeFixture.h"

#include "GroupNodeAni.h"

#include <map>
#include <vector>

class SampleBuildingFixture : public SchemeFixture
{
protected:
    // Files an element per node of the sample building on the floor of its
    // storey (m_floors: storey 1 first) and returns the element ids by storey.
    std::map<int, std::vector<quint64>> loadSampleElements();
    // The tower "样例楼" with its storeys "1层" … "11层" as floors, and the
    // sample's elements filed on them.
    std::map<int, std::vector<quint64>> loadSampleTower();

    vgx::CRefPtr<GroupNodeAni> m_root;
    std::vector<quint64> m_floors;
};
