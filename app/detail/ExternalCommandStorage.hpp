#pragma once

#include <memory>
#include <string>

namespace quelm::app::detail {

/// The commands made from the programs of one directory: new commands in
/// their own group, and existing commands whose selection runs a program in
/// place of their own action. Tearing the storage down removes the new
/// commands and gives the others their old selectors back.
class ExternalCommandStorage {
public:
    ExternalCommandStorage();
    ~ExternalCommandStorage();
    ExternalCommandStorage(const ExternalCommandStorage&) = delete;
    ExternalCommandStorage& operator=(const ExternalCommandStorage&) = delete;

    /// Drops what an earlier load made, then scans directory. Returns how
    /// many commands were added or replaced; an unreadable directory is
    /// logged and gives none.
    unsigned load(const std::string& directory);
    /// Commands added plus commands replaced.
    unsigned count() const;

private:
    struct Storage_;
    std::unique_ptr<Storage_> storage_;
};

} // namespace quelm::app::detail
