#pragma once
#include "OdError.h"
#include "OdString.h"

#include <cstdint>
#include <memory>

class OdDbDatabase;
class OdDbObject;
class OdDxfOut;

namespace OdDb {
enum OpenMode { kForRead = 0, kForWrite = 1, kForNotify = 2 };
enum Visibility { kVisible = 0, kInvisible = 1 };
enum MeasurementValue { kEnglish = 0, kMetric = 1 };
enum SaveType { kDwg = 0, kDxf = 1 };
enum DwgVersion { vAC27 = 31, kDHL_CURRENT = 31 };
} // namespace OdDb

// Shared pointer to a database object; converting to another class checks
// the class and raises OdError_NotThatKindOfClass on a mismatch.
template <typename T>
class OdSmartPtr
{
public:
    OdSmartPtr() = default;
    OdSmartPtr(std::nullptr_t) {}
    OdSmartPtr(std::shared_ptr<T> p) : m_p(std::move(p)) {}
    template <typename U>
    OdSmartPtr(const OdSmartPtr<U> &o)
    {
        if (!o.isNull()) {
            m_p = std::dynamic_pointer_cast<T>(o.shared());
            if (!m_p)
                throw OdError_NotThatKindOfClass();
        }
    }

    T *get() const { return m_p.get(); }
    T *operator->() const { return m_p.get(); }
    T &operator*() const { return *m_p; }
    bool isNull() const { return !m_p; }
    explicit operator bool() const { return bool(m_p); }
    const std::shared_ptr<T> &shared() const { return m_p; }
    // Releasing closes the object.
    void release() { m_p.reset(); }

private:
    std::shared_ptr<T> m_p;
};

// Handle of an object in its database; null when it names none.
class OdDbObjectId
{
public:
    static const OdDbObjectId kNull;

    OdDbObjectId() = default;
    OdDbObjectId(OdDbDatabase *db, uint64_t handle) : m_db(db), m_handle(handle) {}

    bool isNull() const { return m_handle == 0 || !m_db; }
    uint64_t handle() const { return m_handle; }
    OdDbDatabase *database() const { return m_db; }
    // The object; null for a null or erased id (or a read of an erased one).
    OdSmartPtr<OdDbObject> openObject(OdDb::OpenMode mode = OdDb::kForRead, bool openErased = false) const;
    // The object; raises OdError for a null id or an erased object.
    OdSmartPtr<OdDbObject> safeOpenObject(OdDb::OpenMode mode = OdDb::kForRead, bool openErased = false) const;

    bool operator==(const OdDbObjectId &o) const { return m_db == o.m_db && m_handle == o.m_handle; }
    bool operator!=(const OdDbObjectId &o) const { return !(*this == o); }

private:
    OdDbDatabase *m_db = nullptr;
    uint64_t m_handle = 0;
};

// Base of every object of a database: handle, owner and erased flag.
class OdDbObject : public std::enable_shared_from_this<OdDbObject>
{
public:
    virtual ~OdDbObject() = default;

    OdDbObjectId objectId() const { return m_id; }
    OdDbObjectId ownerId() const { return m_owner; }
    OdDbDatabase *database() const { return m_id.database(); }
    bool isErased() const { return m_erased; }
    void erase(bool erasing = true) { m_erased = erasing; }

    // Writes the object's DXF groups (after its type and handle).
    virtual void dxfOutFields(OdDxfOut &out) const = 0;
    // DXF entity or record type name.
    virtual const char *dxfName() const = 0;

private:
    friend class OdDbDatabase;
    OdDbObjectId m_id;
    OdDbObjectId m_owner;
    bool m_erased = false;
};

using OdDbObjectPtr = OdSmartPtr<OdDbObject>;
