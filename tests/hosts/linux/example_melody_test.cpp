// The example wave built into build/examples: the same melody in both forms.
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/run_binary.h"

namespace {

TEST(ExampleMelody, BothFormsHoldTheSameSoftMelody) {
  const std::string dat = read_file(SNRL_EXAMPLES_DIR "/MELODY.DAT");
  const std::string wav = read_file(SNRL_EXAMPLES_DIR "/MELODY.WAV");
  ASSERT_GE(dat.size(), 2u * 22050) << "a few seconds at 22.05 kHz";
  ASSERT_LE(dat.size(), 8u * 22050);
  ASSERT_EQ(wav.size(), 2 * dat.size());

  int lowest = 255, highest = 0;
  for (std::size_t i = 0; i < dat.size(); ++i) {
    const int d = static_cast<unsigned char>(dat[i]);
    // What the 16-bit loader keeps: the high byte with its top bit inverted.
    const int w = static_cast<unsigned char>(wav[2 * i + 1]) ^ 0x80;
    ASSERT_EQ(d, w) << "sample " << i;
    lowest = std::min(lowest, d);
    highest = std::max(highest, d);
  }
  EXPECT_GT(lowest, 0) << "clipped";
  EXPECT_LT(highest, 255) << "clipped";
  EXPECT_GT(highest - lowest, 160) << "too quiet for the beeper";
  // Soft edges: it starts from and returns to the zero level.
  EXPECT_LE(std::abs(static_cast<unsigned char>(dat.front()) - 0x80), 1);
  EXPECT_LE(std::abs(static_cast<unsigned char>(dat.back()) - 0x80), 1);
}

}  // namespace
