#pragma once

#include "process/Service.hpp"

namespace quelm::process {

/// The panel's own web server: always installed, no version.
class KorrinService : public Service {
public:
    KorrinService() : Service("korrin") {}
};

} // namespace quelm::process
