// Appends rows of passed tests to the protocol file given, as fast as it
// can, until it is killed: the writer that protokoll_abbruch_test kills at
// random moments. It writes one byte to its standard output before its
// first row and one after each row, so the test can time the kill from
// there and not from the process start, which takes longer than the whole
// window on a loaded machine or under a sanitizer.
//
//   protokoll_schreiber FILE

#include "testdaten.hpp"
#include "ui/protokoll.hpp"

#include <cstdio>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: protokoll_schreiber FILE\n");
        return 2;
    }
    if (::write(STDOUT_FILENO, "!", 1) != 1) {
        return 1;
    }
    for (long n = 0;; ++n) {
        tarvok::protokollzeile_anhaengen(argv[1], bestandener_test(), "K-" + std::to_string(n), ZEIT);
        if (::write(STDOUT_FILENO, ".", 1) != 1) {
            return 1;
        }
    }
}
