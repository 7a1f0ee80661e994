// The trace's lines, exactly, however its buffer fills, and a failed write
// of its stream.
#include "trace/text_trace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "trace/record_writer.h"
#include "support/string_stream.h"

namespace {

// Calls each operation in the order of the expected text, all at one clock, with setvec once per
// flag value: false prints "program", true prints "own".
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
  StringStream stream;
  {
    // No flush is called here, so the inner scope matters: the text is compared only after the
    // trace is destroyed.
    TextTrace t(stream);
    write_every_op(t, 0);
    // The largest 64-bit clock, 20 digits, gives the longest number a line can start with.
    write_every_op(t, 18446744073709551615u);
  }
  EXPECT_EQ(stream.text,
            "0 cli\n0 in 0002 bf\n0 out 3fdb 06\n0 sti\n0 bios 0501 80\n0 getvec 08\n0 setvec 08 program\n"
            "0 setvec 08 own\n0 irq 0\n"
            "18446744073709551615 cli\n18446744073709551615 in 0002 bf\n18446744073709551615 out 3fdb 06\n"
            "18446744073709551615 sti\n18446744073709551615 bios 0501 80\n18446744073709551615 getvec 08\n"
            "18446744073709551615 setvec 08 program\n18446744073709551615 setvec 08 own\n"
            "18446744073709551615 irq 0\n");
}

TEST(Trace, LinesStayWholeAcrossManyBufferFills) {
  StringStream stream;
  std::string expected;
  {
    TextTrace t(stream);
    for (std::uint64_t i = 0; i < 20000; ++i) {
      // Clocks grow from 1 digit to 11 (19998660017), so line lengths vary and line ends drift.
      const std::uint64_t clock = i * 999983;
      // The data byte wraps: i = 37 gives 259, written as 03, which the masks below reproduce.
      t.out(clock, static_cast<std::uint16_t>(i), static_cast<std::uint8_t>(i * 7));
      t.irq(clock, 0);
      // The longest pair of lines takes 42 characters, so nothing is cut off.
      char line[64];
      std::snprintf(line, sizeof line, "%llu out %04x %02x\n%llu irq 0\n", static_cast<unsigned long long>(clock),
                    static_cast<unsigned>(i & 0xFFFF), static_cast<unsigned>((i * 7) & 0xFF),
                    static_cast<unsigned long long>(clock));
      expected += line;
    }
    EXPECT_TRUE(t.finish(0));
  }
  EXPECT_GT(stream.text.size(), 500000u);
  EXPECT_EQ(stream.text, expected);
}

// A stream that refuses every write, and counts them.
struct RefusingStream final : ByteStream {
  int writes = 0;
  bool write(const char*, std::size_t) override {
    ++writes;
    return false;
  }
};

TEST(Trace, AFailedWriteIsReported) {
  RefusingStream full;
  TextTrace t(full);
  t.cli(0);
  EXPECT_FALSE(t.flush());
  // Gives the second flush something new to write, so a count of 1 shows the stream was left
  // alone.
  t.sti(0);
  EXPECT_FALSE(t.flush()) << "a failure stays reported";
  EXPECT_EQ(full.writes, 1) << "nothing more is written after a failure";
}

}  // namespace
