#include "files/Acl.hpp"

#include <acl/libacl.h>

namespace quelm::files::detail {

namespace {

/// What `entry` grants: `read` and `write`; false when it cannot be read.
bool rights(acl_entry_t entry, bool& read, bool& write) {
    acl_permset_t permissions;
    if (::acl_get_permset(entry, &permissions) != 0) return false;
    const int r = ::acl_get_perm(permissions, ACL_READ), w = ::acl_get_perm(permissions, ACL_WRITE);
    read = r == 1;
    write = w == 1;
    return r >= 0 && w >= 0;
}

} // namespace

bool namedEntries(acl_t acl, std::vector<NamedEntry>& entries) {
    // With no mask, as in an ACL of the three base entries only, nothing is masked.
    bool maskRead = true, maskWrite = true;
    acl_entry_t entry;
    for (int which = ACL_FIRST_ENTRY; ::acl_get_entry(acl, which, &entry) == 1; which = ACL_NEXT_ENTRY) {
        acl_tag_t tag;
        if (::acl_get_tag_type(entry, &tag) != 0) return false;
        if (tag == ACL_MASK && !rights(entry, maskRead, maskWrite)) return false;
        if (tag != ACL_USER && tag != ACL_GROUP) continue;
        NamedEntry named{tag == ACL_USER, 0, false, false};
        void* qualifier = ::acl_get_qualifier(entry);
        if (!qualifier) return false;
        named.id = named.user ? *static_cast<uid_t*>(qualifier) : *static_cast<gid_t*>(qualifier);
        ::acl_free(qualifier);
        if (!rights(entry, named.read, named.write)) return false;
        entries.push_back(named);
    }
    for (NamedEntry& named : entries) {
        named.read = named.read && maskRead;
        named.write = named.write && maskWrite;
    }
    return true;
}

} // namespace quelm::files::detail
