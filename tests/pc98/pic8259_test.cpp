// The 8259A's request latch, mask and in-service register, step by step.
#include "pc98/pic8259.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fault_check.h"

namespace {

struct Step {
  enum Op { rise, fall, mask, ack, eoi } op;
  int arg;          // rise, fall, ack: the line; mask: the new mask
  int irr, isr;     // the registers after the step
  int deliverable;  // the line the CPU would be given, -1 none
};

struct PicCase {
  const char* name;
  std::uint8_t imr;
  std::vector<Step> steps;
};

void PrintTo(const PicCase& c, std::ostream* os) { *os << c.name; }

const PicCase pic_cases[] = {
    {"RisingEdgeLatchesOnce",
     0x00,
     {{Step::rise, 0, 0x01, 0x00, 0},
      {Step::rise, 0, 0x01, 0x00, 0},  // still high: no new edge
      {Step::ack, 0, 0x00, 0x01, -1},
      {Step::rise, 0, 0x00, 0x01, -1},  // still high
      {Step::fall, 0, 0x00, 0x01, -1},
      {Step::eoi, 0, 0x00, 0x00, -1}}},
    {"MaskedRequestStaysPending",
     0x01,
     {{Step::rise, 0, 0x01, 0x00, -1},
      {Step::fall, 0, 0x01, 0x00, -1},
      {Step::rise, 0, 0x01, 0x00, -1},  // a second edge while masked adds nothing
      {Step::mask, 0xFE, 0x01, 0x00, 0},
      {Step::ack, 0, 0x00, 0x01, -1}}},
    {"NoSecondIrq0BeforeEoi",
     0x00,
     {{Step::rise, 0, 0x01, 0x00, 0},
      {Step::ack, 0, 0x00, 0x01, -1},
      {Step::fall, 0, 0x00, 0x01, -1},
      {Step::rise, 0, 0x01, 0x01, -1},
      {Step::eoi, 0, 0x01, 0x00, 0},
      {Step::ack, 0, 0x00, 0x01, -1},
      {Step::eoi, 0, 0x00, 0x00, -1}}},
    {"EoiClearsTheHighestInService",
     0x00,
     {{Step::rise, 3, 0x08, 0x00, 3},
      {Step::ack, 3, 0x00, 0x08, -1},
      {Step::rise, 0, 0x01, 0x08, 0},  // a higher line nests
      {Step::ack, 0, 0x00, 0x09, -1},
      {Step::eoi, 0, 0x00, 0x08, -1},
      {Step::eoi, 0, 0x00, 0x00, -1},
      {Step::eoi, 0, 0x00, 0x00, -1}}},  // nothing in service: no effect
    {"LowerLineWaitsForTheHigherInService",
     0x00,
     {{Step::rise, 0, 0x01, 0x00, 0},
      {Step::ack, 0, 0x00, 0x01, -1},
      {Step::rise, 5, 0x20, 0x01, -1},
      {Step::eoi, 0, 0x20, 0x00, 5}}},
};

class PicSteps : public testing::TestWithParam<PicCase> {};

TEST_P(PicSteps, RegistersAfterEachStep) {
  const PicCase& c = GetParam();
  Pic8259 pic(c.imr);
  int n = 0;
  for (const Step& s : c.steps) {
    switch (s.op) {
      case Step::rise: pic.set_input(s.arg, true); break;
      case Step::fall: pic.set_input(s.arg, false); break;
      case Step::mask: pic.write(1, static_cast<std::uint8_t>(s.arg)); break;
      case Step::ack: pic.acknowledge(s.arg); break;
      case Step::eoi: pic.write(0, 0x20); break;
    }
    ++n;
    EXPECT_EQ(pic.irr(), s.irr) << "IRR after step " << n;
    EXPECT_EQ(pic.isr(), s.isr) << "ISR after step " << n;
    EXPECT_EQ(pic.deliverable(), s.deliverable) << "after step " << n;
  }
}

INSTANTIATE_TEST_SUITE_P(Chip, PicSteps, testing::ValuesIn(pic_cases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The halt's single step for counter 0's pulse against the three calls it
// stands for, from states with IR0 high and no request of it latched: the
// registers, what is deliverable and IR0's level (a later rise latches
// nothing) come out the same.
TEST(Pic, PulseAcknowledgedIsFallRiseAcknowledge) {
  struct Start {
    std::uint8_t imr;
    int requested;   // a line raised first, -1 none
    int in_service;  // a line raised and acknowledged first, -1 none
  };
  for (const Start s : {Start{0x00, -1, -1}, Start{0xBE, 3, -1}, Start{0x00, -1, 5}, Start{0x00, 2, 0},
                        Start{0x01, 6, 1}}) {
    Pic8259 quick(s.imr, 0x01);
    Pic8259 steps(s.imr, 0x01);
    for (Pic8259* pic : {&quick, &steps}) {
      if (s.in_service >= 0) {
        pic->set_input(s.in_service, s.in_service == 0);  // IR0 is high already: fall first
        pic->set_input(s.in_service, true);
        pic->acknowledge(s.in_service);
      }
      if (s.requested >= 0) pic->set_input(s.requested, true);
    }
    quick.pulse_acknowledged(0);
    steps.set_input(0, false);
    steps.set_input(0, true);
    steps.acknowledge(0);
    const std::string what = "IMR " + std::to_string(s.imr) + ", requested " + std::to_string(s.requested) +
                             ", in service " + std::to_string(s.in_service);
    EXPECT_EQ(quick.irr(), steps.irr()) << what;
    EXPECT_EQ(quick.isr(), steps.isr()) << what;
    EXPECT_EQ(quick.deliverable(), steps.deliverable()) << what;
    quick.set_input(0, true);
    steps.set_input(0, true);
    EXPECT_EQ(quick.irr(), steps.irr()) << what << ": IR0 is left high";
  }
}

TEST(Pic, MaskReadsBack) {
  Pic8259 pic(0xBF);
  EXPECT_EQ(pic.read(1), 0xBF);
  pic.write(1, 0x5A);
  EXPECT_EQ(pic.read(1), 0x5A);
  EXPECT_EQ(pic.imr(), 0x5A);
}

TEST(Pic, CommandsOtherThanEoiAreRefused) {
  for (std::uint8_t command : {0x11, 0x0B, 0x60, 0x00, 0xA0}) {
    Pic8259 pic(0);
    const std::string fault = fault_of([&] { pic.write(0, command); });
    EXPECT_TRUE(matches(fault, "^error: internal error: 8259A command")) << int{command} << ": " << fault;
  }
  Pic8259 pic(0);
  const std::string fault = fault_of([&] { pic.read(0); });
  EXPECT_TRUE(matches(fault, "^error: internal error: reading the 8259A")) << fault;
}

}  // namespace

namespace {

// What the halts ask of the chip, line by line, against the priority the
// data sheet gives: a line is taken when it is unmasked and no line of
// equal or higher priority (a lower number) is in service.
TEST(Pic, CanTakeFollowsTheMaskAndThePriorityInService) {
  struct Case {
    std::uint8_t imr;
    int in_service;  // a line raised and acknowledged first, -1 none
    std::uint8_t taken;  // the lines can_take() holds true for
  };
  for (const Case c : {Case{0x00, -1, 0xFF}, Case{0xBF, -1, 0x40}, Case{0x00, 0, 0x00}, Case{0x00, 3, 0x07},
                       Case{0x01, 3, 0x06}, Case{0x00, 7, 0x7F}, Case{0xFE, 5, 0x01}}) {
    Pic8259 pic(c.imr);
    if (c.in_service >= 0) {
      pic.set_input(c.in_service, true);
      pic.acknowledge(c.in_service);
    }
    for (int line = 0; line < 8; ++line) {
      const std::string what = "IMR " + std::to_string(c.imr) + ", in service " + std::to_string(c.in_service) +
                               ", line " + std::to_string(line);
      EXPECT_EQ(pic.masked(line), (c.imr >> line & 1) != 0) << what;
      EXPECT_EQ(pic.held_by_service(line), c.in_service >= 0 && c.in_service <= line) << what;
      EXPECT_EQ(pic.can_take(line), (c.taken >> line & 1) != 0) << what;
      EXPECT_FALSE(pic.requested(line)) << what;
    }
  }
}

}  // namespace
