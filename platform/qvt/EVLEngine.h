#pragma once
// Companion of a model that owns expression evaluation. Callers create it
// with no interface; it carries no state of its own yet.
class EVLEngine
{
public:
    EVLEngine() = default;
    explicit EVLEngine(void *) {}
};
