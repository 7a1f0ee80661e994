/*
 * Allocates zeroed rows for both lines and fills one remainder's taps with the window's own blend,
 * so kept rows match those blended per step.
 */
#include "sound/synth/step_rows.h"

#include <cstring>
#include <new>

#include "sound/synth/step_window.h"

// Padded row number phases would start just past the last row's closing zeros: 72 entries a line
// for two phases.
BlendedRows::BlendedRows(std::uint64_t phases)
    : dac_(padded_row(static_cast<std::size_t>(phases))),
      phases_(static_cast<std::size_t>(phases)),
      made_(new std::uint8_t[2 * phases_]()) {
  rows_.reset(static_cast<std::int32_t*>(std::calloc(2 * dac_, sizeof(std::int32_t))));
  if (!rows_) throw std::bad_alloc();
}

void blend_row(const StepTable& interpolated, std::uint64_t scale, std::uint64_t rest, std::int32_t times,
               std::int32_t* row) {
  const InterpPoint at = interp_point(rest, scale);
  const std::int32_t* deltas = interpolated.deltas.data() + at.row;
  const std::int32_t* slopes = interpolated.slopes.data() + at.row;
  static_assert(STEP_TAPS % STEP_ALIGN == 0);
  for (int k = 0; k < STEP_TAPS; k += STEP_ALIGN) {
    step_window::Block block;
    // At k = 0 this also reads slopes[-1], a padding zero.
    step_window::Window::blend_block(block, deltas + k, slopes + k, at.fraction);
    block *= static_cast<std::uint32_t>(times);
    std::memcpy(row + k, &block, sizeof block);
  }
}
