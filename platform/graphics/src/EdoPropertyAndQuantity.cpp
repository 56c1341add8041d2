#include "EdoPropertyAndQuantity.h"

namespace {
EdoPropertyAndQuantity *s_instance = nullptr;
}

EdoPropertyAndQuantity *EdoPropertyAndQuantity::instance()
{
    if (!s_instance)
        s_instance = new EdoPropertyAndQuantity;
    return s_instance;
}

void EdoPropertyAndQuantity::destroy()
{
    delete s_instance;
    s_instance = nullptr;
}

bool EdoPropertyAndQuantity::exists()
{
    return s_instance != nullptr;
}
