#pragma once

#include <sys/acl.h>
#include <sys/types.h>

#include <memory>
#include <type_traits>
#include <vector>

namespace quelm::files::detail {

/// An ACL of libacl, freed with it; null when it could not be had, errno
/// then saying why (ENOTSUP: the file system keeps no ACLs).
using AclPtr = std::unique_ptr<std::remove_pointer_t<acl_t>, int (*)(void*)>;

inline AclPtr ownAcl(acl_t acl) { return AclPtr(acl, ::acl_free); }

/// A named user or group entry of an ACL, with what it grants through the
/// mask: the rights it really gives.
struct NamedEntry {
    bool user; ///< a user's entry, else a group's
    unsigned id;
    bool read;
    bool write;
};

/// The named entries of `acl`; false when one of them could not be read.
bool namedEntries(acl_t acl, std::vector<NamedEntry>& entries);

} // namespace quelm::files::detail
