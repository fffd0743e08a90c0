#pragma once

#include "process/Service.hpp"

namespace quelm::process {

/// nginx: installed when its main configuration is a regular file.
class NginxService : public Service {
public:
    NginxService();

protected:
    void detectInstalled(Info& info) override;
};

} // namespace quelm::process
