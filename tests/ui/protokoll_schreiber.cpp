// Appends rows of passed tests to the protocol file given, as fast as it
// can, until it is killed: the writer that protokoll_abbruch_test kills at
// random moments.
//
//   protokoll_schreiber FILE

#include "testdaten.hpp"
#include "ui/protokoll.hpp"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: protokoll_schreiber FILE\n");
        return 2;
    }
    for (long n = 0;; ++n) {
        tarvok::protokollzeile_anhaengen(argv[1], bestandener_test(), "K-" + std::to_string(n), ZEIT);
    }
}
