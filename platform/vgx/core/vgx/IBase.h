#pragma once

namespace vgx {

// Root of the objects the factories create.
class IBase {
public:
    virtual ~IBase() = default;
};

} // namespace vgx
