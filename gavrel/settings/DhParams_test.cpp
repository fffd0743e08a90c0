#include "gavrel/settings/DhParams.hpp"

#include <gtest/gtest.h>

TEST(DhParamsPath, NamesTheSizeInPlainDigits) {
    EXPECT_EQ(dhParamsPath(2048), "/usr/local/qlm/etc/dhparams2048.pem");
    EXPECT_EQ(dhParamsPath(4096), "/usr/local/qlm/etc/dhparams4096.pem");
}
