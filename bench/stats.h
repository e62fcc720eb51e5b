#pragma once

// Order statistics shared by the benchmarks.
#include <algorithm>
#include <cstddef>
#include <vector>

namespace BenchStats {

// The value at fraction p (0 = smallest, 1 = largest) of the sorted samples, nearest rank.
inline double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * (v.size() - 1) + 0.5))];
}

// The middle value; for an even count, the mean of the two middle values.
inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace BenchStats

using BenchStats::median;
using BenchStats::percentile;
