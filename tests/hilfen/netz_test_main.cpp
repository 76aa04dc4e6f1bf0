#include "hilfen/netz_namensraum.hpp"

#include <gmock/gmock.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (!netz_namensraum_betreten()) {
        std::fprintf(stderr, "refusing to run network tests outside a private network namespace\n");
        return 1;
    }
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
