#pragma once

#include <string>

#include "process/Service.hpp"

namespace quelm::process {

/// Apache ("httpd"): installed when one of its control programs exists; the
/// version is read from the control program.
class ApacheService : public Service {
public:
    ApacheService();

    /// The control program found by the installation test; throws
    /// ServiceError when Apache is not installed.
    const std::string& apachectl();

protected:
    void detectInstalled(Info& info) override;
    void detectVersion(Info& info) override;

private:
    std::string apachectl_;
};

} // namespace quelm::process
