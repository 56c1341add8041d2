#pragma once

// Process-wide store of the elements' properties and quantities. The
// program releases it (instance, then destroy) when a project closes or
// its model is reset; the next instance starts empty.
class EdoPropertyAndQuantity
{
public:
    static EdoPropertyAndQuantity *instance();
    static void destroy();
    // Whether an instance exists (without making one).
    static bool exists();

    EdoPropertyAndQuantity(const EdoPropertyAndQuantity &) = delete;
    EdoPropertyAndQuantity &operator=(const EdoPropertyAndQuantity &) = delete;

private:
    EdoPropertyAndQuantity() = default;
    ~EdoPropertyAndQuantity() = default;
};
