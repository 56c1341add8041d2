/*
 * Keeps one lazily created object per type T, deleted by destory, after which instance() creates a
 * new one.
 */
#pragma once
// One process-wide object of T, created on first use.
template <class T>
class Singleton
{
public:
    static T *instance()
    {
        if (!m_psInstance)
            m_psInstance = new T;
        return m_psInstance;
    }
    static void destory()
    {
        delete m_psInstance;
        m_psInstance = nullptr;
    }

    Singleton() = default;
    virtual ~Singleton() = default;

private:
    Singleton(const Singleton &);
    Singleton &operator=(const Singleton &);

    // Only declared here: each T in use needs one definition of this pointer.
    static T *m_psInstance;
};
