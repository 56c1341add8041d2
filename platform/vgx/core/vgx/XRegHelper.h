#pragma once
#include "vgx/XObjectFactory.h"

namespace vgx {

// Global registration object: its constructor files a creator under the
// key's name in the factory. A null factory registers nothing. The
// destructor leaves the factory untouched.
template <typename Key>
class XRegHelper {
public:
    using Creator = typename XObjectFactory<Key>::Creator;

    XRegHelper(const XRegKey<Key> &key, Creator creator, XObjectFactory<Key> *factory) {
        if (!factory) return;
        XCreatorRecord<Key> record;
        record.creator = std::move(creator);
        record.name = key.name;
        record.kind = key.kind;
        record.reserved = 0;
        factory->Register(key.name, record);
    }
    virtual ~XRegHelper() = default;
};

} // namespace vgx
