// The stored grids summed back from their differences (step_grid.h).
#include "sound/synth/step_grid.h"

std::vector<std::int32_t> stored_step_grid(int phases) {
  const std::span<const std::int16_t> differences = stored_step_differences(phases);
  if (differences.empty()) return {};
  std::vector<std::int32_t> grid(differences.size() + 1);
  grid[0] = 0;
  for (std::size_t i = 0; i < differences.size(); ++i) grid[i + 1] = grid[i] + differences[i];
  return grid;
}
