// Writes the stored step grids (step_grid.h) as a C++ source file, run at
// build time: step_grid_gen OUTPUT.cpp PHASES... computes each grid with
// compute_step_grid, the code the player itself runs for any other phase
// count, so a stored grid is the computed one entry for entry.
//
// The file is written under a temporary name and renamed into place, so an
// interrupted run never leaves a partial file that the build would take as
// up to date.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sound/synth/step_grid.h"
#include "sound/synth/step_kernel.h"

namespace {

int fail(const std::string& what) {
  std::fprintf(stderr, "step_grid_gen: %s\n", what.c_str());
  return 1;
}

// A grid as its first differences (its entry 0 is 0, step_grid.h): each
// step of the grid moves by at most the kernel's peak times STEP_UNIT /
// phases, which fits 16 bits for every phase count stored (checked here),
// at half the size of the entries themselves. False when one does not.
bool write_grid(std::FILE* out, int phases) {
  const std::vector<std::int32_t> grid = compute_step_grid(phases);
  std::fprintf(out, "\nconstexpr std::int16_t differences_%d[%zu] = {", phases, grid.size() - 1);
  for (std::size_t i = 0; i + 1 < grid.size(); ++i) {
    const std::int32_t difference = grid[i + 1] - grid[i];
    if (difference < INT16_MIN || difference > INT16_MAX) return false;
    if (i % 12 == 0) std::fputs("\n   ", out);
    std::fprintf(out, " %d,", static_cast<int>(difference));
  }
  std::fputs("\n};\n", out);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return fail("usage: step_grid_gen OUTPUT.cpp PHASES...");
  std::vector<int> phase_counts;
  for (int a = 2; a < argc; ++a) {
    char* end = nullptr;
    errno = 0;
    const long phases = std::strtol(argv[a], &end, 10);
    const bool ascending = phase_counts.empty() || phases > phase_counts.back();
    if (errno != 0 || end == argv[a] || *end != '\0' || phases < 1 ||
        phases > static_cast<long>(STEP_MAX_EXACT_PHASES) || !ascending)
      return fail(std::string("phase counts must be ascending, 1 to 2048: ") + argv[a]);
    phase_counts.push_back(static_cast<int>(phases));
  }

  const std::string path = argv[1];
  const std::string temporary = path + ".tmp";
  std::FILE* out = std::fopen(temporary.c_str(), "w");
  if (!out) return fail(temporary + ": " + std::strerror(errno));
  std::fputs(
      "// Generated at build time by step_grid_gen from compute_step_grid; not edited by hand.\n"
      "#include \"sound/synth/step_grid.h\"\n\nnamespace {\n",
      out);
  for (int phases : phase_counts) {
    if (!write_grid(out, phases)) {
      std::fclose(out);
      std::remove(temporary.c_str());
      return fail("the grid of " + std::to_string(phases) + " phases does not fit 16-bit differences");
    }
  }
  std::fputs("\nconstexpr int stored_phases[] = {", out);
  for (int phases : phase_counts) std::fprintf(out, " %d,", phases);
  std::fputs(" };\n\n}  // namespace\n\nstd::span<const std::int16_t> stored_step_differences(int phases) {\n"
             "  switch (phases) {\n",
             out);
  for (int phases : phase_counts) std::fprintf(out, "    case %d: return differences_%d;\n", phases, phases);
  std::fputs("    default: return {};\n  }\n}\n\nstd::span<const int> stored_step_grid_phases() { return stored_phases; }\n",
             out);

  const bool written = std::ferror(out) == 0;
  if (std::fclose(out) != 0 || !written) {
    std::remove(temporary.c_str());
    return fail(temporary + ": write failed");
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    std::remove(temporary.c_str());
    return fail(path + ": " + std::strerror(error));
  }
  return 0;
}
