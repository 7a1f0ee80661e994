// OUT of counters 0 and 1 against the 8253 data sheet, in this machine's
// timing convention (pit8253.h).
#include "pc98/pit8253.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "fault_check.h"

namespace {

struct Edge {
  std::uint64_t clock;
  bool level;
  bool operator==(const Edge&) const = default;
};

void PrintTo(const Edge& e, std::ostream* os) { *os << e.clock << (e.level ? " high" : " low"); }

// The OUT listener of the tests: each counter's edges in their own log.
struct Recorder {
  std::vector<Edge> edges[Pit8253::COUNTERS];
  void operator()(int counter, std::uint64_t clock, bool level) { edges[counter].push_back({clock, level}); }
};

constexpr int CONTROL = 3;
constexpr int COUNT = -1;  // offset placeholder: the counter under test

// A write at a clock; offset COUNT stands for the counter's own port, and a
// control word is given for counter 0 (the counter is or-ed in).
struct Write {
  std::uint64_t clock;
  int offset;
  std::uint8_t data;
};

struct OutCase {
  const char* name;
  std::vector<Write> writes;
  std::uint64_t until;
  std::vector<Edge> edges;
};

void PrintTo(const OutCase& c, std::ostream* os) { *os << c.name; }

const OutCase out_cases[] = {
    {"Mode0CountFive", {{0, CONTROL, 0x30}, {10, COUNT, 5}, {10, COUNT, 0}}, 100, {{0, false}, {15, true}}},
    {"Mode0LowByteStopsTheCount",
     {{0, CONTROL, 0x30}, {0, COUNT, 100}, {0, COUNT, 0}, {50, COUNT, 10}, {60, COUNT, 0}},
     200,
     {{0, false}, {70, true}}},
    {"Mode0RewriteAfterTerminalCount",
     {{0, CONTROL, 0x30}, {0, COUNT, 5}, {0, COUNT, 0}, {20, COUNT, 3}, {20, COUNT, 0}},
     100,
     {{0, false}, {5, true}, {20, false}, {23, true}}},
    {"Mode0RewriteAtTheClockItRunsOut",
     {{0, CONTROL, 0x30}, {0, COUNT, 4}, {0, COUNT, 0}, {4, COUNT, 4}, {4, COUNT, 0}},
     100,
     {{0, false}, {4, true}, {4, false}, {8, true}}},
    {"Mode0ZeroIs65536", {{0, CONTROL, 0x30}, {0, COUNT, 0}, {0, COUNT, 0}}, 70000, {{0, false}, {65536, true}}},
    {"Mode3EvenCount",
     {{0, CONTROL, 0x36}, {0, COUNT, 4}, {0, COUNT, 0}},
     12,
     {{2, false}, {4, true}, {6, false}, {8, true}, {10, false}, {12, true}}},
    {"Mode3OddCountHighLonger",
     {{0, CONTROL, 0x36}, {7, COUNT, 5}, {7, COUNT, 0}},
     17,
     {{10, false}, {12, true}, {15, false}, {17, true}}},
    {"Mode3ReloadAtTheEndOfTheHalfCycle",
     {{0, CONTROL, 0x36}, {0, COUNT, 10}, {0, COUNT, 0}, {3, COUNT, 4}, {3, COUNT, 0}},
     13,
     {{5, false}, {7, true}, {9, false}, {11, true}, {13, false}}},
    {"Mode3ReloadAtAnEdgeWaitsForTheNextOne",
     {{0, CONTROL, 0x36}, {0, COUNT, 10}, {0, COUNT, 0}, {5, COUNT, 4}, {5, COUNT, 0}},
     14,
     {{5, false}, {10, true}, {12, false}, {14, true}}},
    {"ControlWordStopsMode3",
     {{0, CONTROL, 0x36}, {0, COUNT, 4}, {0, COUNT, 0}, {7, CONTROL, 0x36}},
     100,
     {{2, false}, {4, true}, {6, false}, {7, true}}},
    {"Mode0ThenMode3SetsOutHigh",
     {{0, CONTROL, 0x30}, {0, COUNT, 50}, {0, COUNT, 0}, {9, CONTROL, 0x36}, {9, COUNT, 6}, {9, COUNT, 0}},
     21,
     {{0, false}, {9, true}, {12, false}, {15, true}, {18, false}, {21, true}}},
};

class PitOut : public testing::TestWithParam<std::tuple<OutCase, int>> {};

TEST_P(PitOut, EdgesAtTheirClocks) {
  const auto& [c, counter] = GetParam();
  Pit8253 pit;
  Recorder out;
  for (const Write& w : c.writes) {
    pit.run_until(w.clock, out);
    if (w.offset == CONTROL) {
      pit.write(CONTROL, static_cast<std::uint8_t>(w.data | counter << 6), w.clock, out);
    } else {
      pit.write(counter, w.data, w.clock, out);
    }
    // The machine relies on this: its devices stay caught up between halts.
    EXPECT_FALSE(pit.due(w.clock)) << "a write scheduled an edge at its own clock " << w.clock;
  }
  pit.run_until(c.until, out);
  EXPECT_EQ(out.edges[counter], c.edges);
  EXPECT_TRUE(out.edges[1 - counter].empty()) << "the other counter was never programmed";
}

INSTANTIATE_TEST_SUITE_P(Modes, PitOut, testing::Combine(testing::ValuesIn(out_cases), testing::Values(0, 1)),
                         [](const auto& param_info) {
                           return std::string(std::get<0>(param_info.param).name) + "Counter" +
                                  std::to_string(std::get<1>(param_info.param));
                         });

TEST(Pit, NextRiseSeesAPendingReload) {
  Pit8253 pit;
  Recorder out;
  pit.write(CONTROL, 0x36, 0, out);
  EXPECT_EQ(pit.next_rise(0), Pit8253::NEVER) << "stopped until a count is written";
  pit.write(0, 10, 0, out);
  EXPECT_EQ(pit.next_rise(0), Pit8253::NEVER) << "the low byte alone loads nothing";
  pit.write(0, 0, 0, out);
  EXPECT_EQ(pit.next_rise(0), 10u);
  pit.write(0, 4, 3, out);
  pit.write(0, 0, 3, out);
  EXPECT_EQ(pit.next_rise(0), 7u) << "falls at 5 with the new count, low for 2";
  pit.run_until(7, out);
  EXPECT_EQ(pit.next_rise(0), 11u);
  EXPECT_EQ(pit.count_register(0), 4);
  EXPECT_EQ(pit.mode(0), 3);
}

TEST(Pit, Mode0RisesOnce) {
  Pit8253 pit;
  Recorder out;
  pit.write(CONTROL, 0x70, 0, out);
  pit.write(1, 3, 0, out);
  pit.write(1, 0, 0, out);
  EXPECT_EQ(pit.next_rise(1), 3u);
  pit.run_until(3, out);
  EXPECT_TRUE(pit.out(1));
  EXPECT_EQ(pit.next_rise(1), Pit8253::NEVER);
  EXPECT_EQ(pit.next_edge(1), Pit8253::NEVER);
}

// counting() through the two bytes of a count: in mode 0 the low byte stops
// the count until the high byte, whether the last count ran out (at 10) or
// not (at 12); in mode 3 a new count's low byte leaves the count going.
TEST(Pit, CountingAcrossTheTwoBytes) {
  struct Step {
    std::uint64_t clock;
    int offset;
    std::uint8_t data;
    bool counting;  // after the write
  };
  const Step steps[] = {{0, CONTROL, 0x70, false}, {0, 1, 5, false},        {0, 1, 0, true},
                        {10, 1, 3, false},        {10, 1, 0, true},         {12, 1, 9, false},
                        {12, 1, 0, true},         {30, CONTROL, 0x76, false}, {30, 1, 4, false},
                        {30, 1, 0, true},         {31, 1, 6, true},         {31, 1, 0, true},
                        {40, CONTROL, 0x70, false}};
  Pit8253 pit;
  Recorder out;
  for (const Step& s : steps) {
    pit.run_until(s.clock, out);
    pit.write(s.offset, s.data, s.clock, out);
    EXPECT_EQ(pit.counting(1), s.counting) << "after writing " << int{s.data} << " at " << s.clock;
  }
  EXPECT_FALSE(pit.counting(0)) << "counter 0 was never programmed";
}

// The counters run independently: counter 1's edges do not disturb counter 0.
TEST(Pit, CountersRunIndependently) {
  Pit8253 pit;
  Recorder out;
  std::vector<Edge>& e0 = out.edges[0];
  std::vector<Edge>& e1 = out.edges[1];
  pit.write(CONTROL, 0x36, 0, out);
  pit.write(0, 6, 0, out);
  pit.write(0, 0, 0, out);
  pit.write(CONTROL, 0x76, 0, out);
  pit.write(1, 4, 0, out);
  pit.write(1, 0, 0, out);
  pit.run_until(12, out);
  EXPECT_EQ(e0, (std::vector<Edge>{{3, false}, {6, true}, {9, false}, {12, true}}));
  EXPECT_EQ(e1, (std::vector<Edge>{{2, false}, {4, true}, {6, false}, {8, true}, {10, false}, {12, true}}));
}

// Where run_until stops must not move an edge: a mode 3 cycle is stepped
// fall and rise together, and a stop between the two, at either of them or
// many cycles on gives the same edges, also across a reload.
TEST(Pit, RunsCutAnywhereGiveTheSameEdges) {
  auto play = [](std::uint64_t chunk) {
    Pit8253 pit;
    Recorder out;
    pit.write(CONTROL, 0x36, 0, out);
    pit.write(0, 7, 0, out);
    pit.write(0, 0, 0, out);
    pit.write(CONTROL, 0x76, 0, out);
    pit.write(1, 4, 0, out);
    pit.write(1, 0, 0, out);
    std::uint64_t t = 0;
    for (; t + chunk <= 40; t += chunk) pit.run_until(t + chunk, out);
    pit.run_until(40, out);
    pit.write(0, 10, 40, out);  // waits for the end of counter 0's half cycle
    pit.write(0, 0, 40, out);
    for (t = 40; t + chunk <= 100; t += chunk) pit.run_until(t + chunk, out);
    pit.run_until(100, out);
    return out;
  };
  const Recorder whole = play(100);
  EXPECT_EQ(whole.edges[0].size(), 23u);
  EXPECT_EQ(whole.edges[0][11], (Edge{42, true})) << "the reload is taken at the edge after the write";
  EXPECT_EQ(whole.edges[0][12], (Edge{47, false}));
  for (std::uint64_t chunk = 1; chunk <= 17; ++chunk) {
    const Recorder cut = play(chunk);
    EXPECT_EQ(cut.edges[0], whole.edges[0]) << "chunk " << chunk;
    EXPECT_EQ(cut.edges[1], whole.edges[1]) << "chunk " << chunk;
  }
}

// The halt's shortcut: while a counter repeats as programmed, run_cycle
// gives the edges and the state that running to its next rise gives, and
// repeating_as_programmed() is true exactly while no reload waits, OUT is
// high and mode 3 counts. Two chips
// get the same writes; one is stepped as a halt steps counter 0, the other
// to each next rise in the general way.
TEST(Pit, CycleStepsMatchTheGeneralRun) {
  struct Step {
    const char* what;
    std::vector<Write> writes;  // at the clock the step starts, before it
    bool cycling;               // after the writes
  };
  const std::vector<Step> steps = {
      {"count loaded", {{0, CONTROL, 0x36}, {0, COUNT, 7}, {0, COUNT, 0}}, true},
      {"odd count, next cycle", {}, true},
      {"low byte of a new count only", {{0, COUNT, 10}}, true},
      {"reload waiting", {{0, COUNT, 0}}, false},
      {"reload taken at the fall", {}, true},
      {"count of 0 is 65536", {{0, COUNT, 0}, {0, COUNT, 0}}, false},
      {"65536 taken", {}, true},
      {"control word stops it", {{0, CONTROL, 0x36}}, false},
      {"restarted", {{0, COUNT, 2}, {0, COUNT, 0}}, true},
      {"mode 0 never cycles", {{0, CONTROL, 0x30}, {0, COUNT, 9}, {0, COUNT, 0}}, false},
  };
  Pit8253 quick;
  Pit8253 general;
  Recorder quick_out;
  Recorder general_out;
  std::uint64_t now = 0;
  for (const Step& step : steps) {
    for (const Write& w : step.writes) {
      const int offset = w.offset == CONTROL ? CONTROL : 0;
      quick.write(offset, w.data, now, quick_out);
      general.write(offset, w.data, now, general_out);
    }
    ASSERT_EQ(quick.repeating_as_programmed(0), step.cycling) << step.what;
    const std::uint64_t rise = general.next_rise(0);
    if (rise == Pit8253::NEVER) continue;  // stopped: a halt would end the program
    if (quick.repeating_as_programmed(0)) {
      EXPECT_EQ(quick.cycle_rise(0), rise) << step.what;
      quick.run_cycle(0, quick_out);
    } else {
      quick.run_counter_until(0, rise, quick_out);
    }
    general.run_counter_until(0, rise, general_out);
    now = rise;
    EXPECT_EQ(quick_out.edges[0], general_out.edges[0]) << step.what;
    EXPECT_EQ(quick.next_edge(0), general.next_edge(0)) << step.what;
    EXPECT_EQ(quick.next_rise(0), general.next_rise(0)) << step.what;
    EXPECT_TRUE(quick.out(0)) << step.what;
  }
  EXPECT_TRUE(quick_out.edges[1].empty());
}

struct Refused {
  const char* name;
  std::uint8_t control;
  int offset;
  const char* message;
};

void PrintTo(const Refused& r, std::ostream* os) { *os << r.name; }

const Refused refused[] = {
    {"Counter2", 0xB6, CONTROL, "counter 2"},
    {"ReadBackSelect", 0xF6, CONTROL, "counter 3"},
    {"LatchCommand", 0x06, CONTROL, "latch command"},
    {"LowByteOnly", 0x16, CONTROL, "one-byte access"},
    {"HighByteOnly", 0x26, CONTROL, "one-byte access"},
    {"Mode1", 0x32, CONTROL, "mode 1"},
    {"Mode2", 0x34, CONTROL, "mode 2"},
    {"Mode5", 0x3A, CONTROL, "mode 5"},
    {"Mode3Alias", 0x3E, CONTROL, "mode 7"},
    {"Bcd", 0x37, CONTROL, "BCD"},
    {"Counter2Port", 0x00, 2, "counter 2 is not wired"},
};

class PitRefuses : public testing::TestWithParam<Refused> {};

TEST_P(PitRefuses, AnAccessThePlayerNeverMakes) {
  const Refused& r = GetParam();
  Pit8253 pit;
  Recorder out;
  const std::string fault = fault_of([&] { pit.write(r.offset, r.control, 0, out); });
  EXPECT_TRUE(matches(fault, std::string("^error: internal error: 8253 .*") + r.message)) << fault;
}

INSTANTIATE_TEST_SUITE_P(Internal, PitRefuses, testing::ValuesIn(refused),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(PitRefuses, CountOfOneInMode3) {
  Pit8253 pit;
  Recorder out;
  pit.write(CONTROL, 0x36, 0, out);
  pit.write(0, 1, 0, out);
  const std::string fault = fault_of([&] { pit.write(0, 0, 0, out); });
  EXPECT_TRUE(matches(fault, "^error: internal error: .*count of 1 in mode 3")) << fault;
}

}  // namespace
