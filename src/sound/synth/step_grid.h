// The band-limited step sampled on a grid of sub-sample phases: the one
// costly part of a step table (step_kernel.h), so the grids of the phase
// counts the usual clocks and rates need are computed when the program is
// built (step_grid_gen.cpp) and stored in it.
//
// A grid for `phases` holds 2 * STEP_HALF * phases + 1 values in STEP_UNIT
// units: entry i is the step at u = i / phases - STEP_HALF samples from it,
// 0 at entry 0 and exactly STEP_UNIT at the last entry.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// Computes the grid for phases >= 1 (the Kaiser window's Bessel series and
// the sinc at four points of every cell: some 20,000 kernel evaluations for
// 256 phases).
std::vector<std::int32_t> compute_step_grid(int phases);

// The grid stored at build time for phases, equal entry for entry to
// compute_step_grid(phases); empty when none is stored for that count.
std::vector<std::int32_t> stored_step_grid(int phases);

// How it is stored: its first differences, entry i + 1 less entry i (the
// generated source); empty when none is stored.
std::span<const std::int16_t> stored_step_differences(int phases);

// The phase counts that have a stored grid, ascending.
std::span<const int> stored_step_grid_phases();
