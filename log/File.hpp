#pragma once

#include <memory>
#include <string>

#include "log/DeviceInfoSetter.hpp"

namespace quelm::log {

/// Log lines appended to a file. The file is opened once, by the
/// constructor; a file that cannot be opened leaves the device inactive for
/// good. Only a regular file is written: a symbolic link or any other kind of
/// file at the path is refused, a new file is private to its owner, and the
/// file is not inherited by programs started later.
class File : public DeviceInfoSetter<File> {
public:
    explicit File(std::string path);
    ~File() override;

    const std::string& fileName() const;

protected:
    bool update() override;

private:
    struct Impl_;
    std::unique_ptr<Impl_> impl_;
};

} // namespace quelm::log
