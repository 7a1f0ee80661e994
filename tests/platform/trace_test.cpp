// The trace's lines, exactly, and the same bytes through a file as through a
// string however the buffer fills.
#include "platform/text_trace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/run_binary.h"

namespace {

// Calls each operation with the same clock, in the order the expected text lists them; setvec
// comes twice because its flag picks between "program" and "own".
void write_every_op(TextTrace& t, std::uint64_t clock) {
  t.cli(clock);
  t.in(clock, 0x0002, 0xbf);
  t.out(clock, 0x3fdb, 0x06);
  t.sti(clock);
  t.bios(clock, 0x0501, 0x80);
  t.getvec(clock, 0x08);
  t.setvec(clock, 0x08, false);
  t.setvec(clock, 0x08, true);
  t.irq(clock, 0);
}

TEST(Trace, EveryOperationExactly) {
  std::string text;
  {
    // No flush is called: the text is compared only after this block has destroyed the trace, so
    // the destructor must deliver what is still buffered.
    TextTrace t(&text);
    write_every_op(t, 0);
    // The largest 64-bit clock, 2^64 - 1, gives the longest clock field, 20 digits.
    write_every_op(t, 18446744073709551615u);
  }
  EXPECT_EQ(text,
            "0 cli\n0 in 0002 bf\n0 out 3fdb 06\n0 sti\n0 bios 0501 80\n0 getvec 08\n0 setvec 08 program\n"
            "0 setvec 08 own\n0 irq 0\n"
            "18446744073709551615 cli\n18446744073709551615 in 0002 bf\n18446744073709551615 out 3fdb 06\n"
            "18446744073709551615 sti\n18446744073709551615 bios 0501 80\n18446744073709551615 getvec 08\n"
            "18446744073709551615 setvec 08 program\n18446744073709551615 setvec 08 own\n"
            "18446744073709551615 irq 0\n");
}

TEST(Trace, FileAndStringAgreeAcrossManyBufferFills) {
  TempDir dir;
  const std::string path = dir.file("trace.txt");
  std::FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::string text;
  {
    TextTrace to_file(f);
    TextTrace to_text(&text);
    // The clock grows from 1 digit to 11 (19999 * 999983 = 19998660017, past 32 bits), so line
    // lengths vary and buffer fills cut lines at different places.
    for (std::uint64_t i = 0; i < 20000; ++i) {
      const std::uint64_t clock = i * 999983;
      to_file.out(clock, static_cast<std::uint16_t>(i), static_cast<std::uint8_t>(i * 7));
      to_text.out(clock, static_cast<std::uint16_t>(i), static_cast<std::uint8_t>(i * 7));
      to_file.irq(clock, 0);
      to_text.irq(clock, 0);
    }
    EXPECT_TRUE(to_file.flush());
  }
  std::fclose(f);
  EXPECT_GT(text.size(), 500000u);
  EXPECT_EQ(read_file(path), text);
  // The two lines of round 0 take 14 and 8 characters; the other 5 begin round 1's clock, 999983.
  EXPECT_EQ(text.substr(0, 27), "0 out 0000 00\n0 irq 0\n99998");
}

TEST(Trace, AFailedWriteIsReported) {
  // On Linux this device opens normally but fails writes with "no space left".
  std::FILE* full = std::fopen("/dev/full", "w");
  if (!full) GTEST_SKIP() << "no /dev/full";
  {
    TextTrace t(full);
    t.cli(0);
    EXPECT_FALSE(t.flush());
    t.sti(0);
    EXPECT_FALSE(t.flush()) << "a failure stays reported";
  }
  std::fclose(full);
}

}  // namespace
