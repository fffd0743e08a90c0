#pragma once

#include "process/Service.hpp"

namespace quelm::process {

/// Dovecot: installed when its main configuration is a regular file.
class DovecotService : public Service {
public:
    DovecotService();

protected:
    void detectInstalled(Info& info) override;
};

} // namespace quelm::process
