#pragma once

#include "model/bausatz_verlauf.hpp"
#include "model/tarvok_test.hpp"

#include <optional>
#include <string>

namespace tarvok {

// The small line below the next step, for a bound kit: what it sent last
// and how long ago, and for the step that waits what came instead of what
// it waits for (another function: swapped keys; none: a dead key), how far
// the speed got, which direction came, how many functions C + STOP
// switched off in time; and how many of the kit's lines the test does not
// use. The step's own sentence above it stays as it is.
std::string bausatzzeile(const BausatzVerlauf& verlauf, const TARVOKTest& test, double jetzt);

// When the line changes by time alone (its "vor 3 s"), after jetzt; never
// where it names no time.
std::optional<double> bausatzzeile_aendert_sich(const BausatzVerlauf& verlauf, double jetzt);

} // namespace tarvok
