#include "gavrel/settings/DhParams.hpp"

std::string dhParamsPath(unsigned size) {
    return "/usr/local/qlm/etc/dhparams" + std::to_string(size) + ".pem";
}
