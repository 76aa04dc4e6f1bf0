#pragma once

#include <algorithm>
#include <cstdio>
#include <vector>

// Small helpers for the benchmarks: medians and percentiles of samples
// taken in the same run.
template <class T>
T anteil(std::vector<T> werte, double p) {
    std::sort(werte.begin(), werte.end());
    const auto i = static_cast<std::size_t>(p * static_cast<double>(werte.size() - 1) + 0.5);
    return werte[std::min(i, werte.size() - 1)];
}

template <class T>
T median(const std::vector<T>& werte) {
    return anteil(werte, 0.5);
}
