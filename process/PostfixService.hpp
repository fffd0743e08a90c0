#pragma once

#include <string>

#include "process/Service.hpp"

namespace quelm::process {

/// Postfix: installed when its postconf tool is a regular file; the version
/// is read from postconf.
class PostfixService : public Service {
public:
    PostfixService();

    /// The path of postconf, through which Postfix settings are made.
    const std::string& postconf() const;

protected:
    void detectInstalled(Info& info) override;
    void detectVersion(Info& info) override;

private:
    std::string postconf_ = "/usr/sbin/postconf";
};

} // namespace quelm::process
