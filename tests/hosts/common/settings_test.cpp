// The machine's settings: every accepted form and every bad value.
#include "hosts/common/settings.h"

#include <gtest/gtest.h>

#include "support/settings_text.h"

namespace {

// A null text stands for a variable that isn't set, and SettingsText{} has nothing set. That is
// distinct from an empty string, which the bad values below expect to be refused as "set but
// empty".
TEST(Settings, DefaultsWhenNothingIsSet) {
  MachineSettings s;
  std::string error;
  // ASSERT rather than EXPECT: after a failed parse the fields below would say nothing about the
  // defaults, so the test ends here with the parser's message.
  ASSERT_TRUE(parse_settings(SettingsText{}, s, error)) << error;
  EXPECT_EQ(s.audio, MachineSettings::Audio::device);
  EXPECT_EQ(s.device_name, "");
  EXPECT_EQ(s.clock_hz, 2457600u);
  EXPECT_EQ(s.rate, 48000u);
  EXPECT_EQ(s.trace_path, "");
  EXPECT_TRUE(s.progress);
}

// One accepted row: the texts as given, then the fields they must produce. The texts go by
// position: audio, clock, rate, trace, progress, speaker. Swapping two members of SettingsText
// would still compile and silently feed each text to the wrong setting.
struct Good {
  SettingsText text;
  MachineSettings::Audio audio;
  const char* device_name;
  const char* audio_path;
  std::uint32_t clock_hz;
  std::uint32_t rate;
  const char* trace;
  // The default lets a row stop after its trace; only rows that switch progress off spell it out.
  bool progress = true;
};

TEST(Settings, AcceptedValues) {
  using A = MachineSettings::Audio;
  // No row fills both the device name and the audio path: "device:" text goes to the first, a file
  // name to the second, and "device:?" leaves both empty because it asks for the list. "044100"
  // must come out as 44100, so a leading zero doesn't make the number octal.
  const Good good[] = {
      {{"none", nullptr, nullptr, nullptr}, A::none, "", "", 2457600, 48000, ""},
      {{"device", "1.9968", "8000", nullptr}, A::device, "", "", 1996800, 8000, ""},
      {{"device:USB Audio", "2.4576", "192000", "t.txt"}, A::device, "USB Audio", "", 2457600, 192000, "t.txt"},
      {{"out/a.wav", nullptr, "044100", nullptr}, A::file, "", "out/a.wav", 2457600, 44100, ""},
      {{"b.flac", nullptr, nullptr, "/tmp/x y"}, A::file, "", "b.flac", 2457600, 48000, "/tmp/x y"},
      // The extension in any case, as wave names are matched.
      {{"OUT.WAV", nullptr, nullptr, nullptr, "off"}, A::file, "", "OUT.WAV", 2457600, 48000, "", false},
      {{"x/Song.FlAc", nullptr, nullptr, nullptr, "on"}, A::file, "", "x/Song.FlAc", 2457600, 48000, ""},
      {{"a.ogg", nullptr, nullptr, nullptr}, A::file, "", "a.ogg", 2457600, 48000, ""},
      {{"b.Opus", nullptr, "22050", nullptr}, A::file, "", "b.Opus", 2457600, 22050, ""},
      {{"C.MP3", nullptr, nullptr, nullptr}, A::file, "", "C.MP3", 2457600, 48000, ""},
      {{"device:?", nullptr, nullptr, nullptr}, A::list_devices, "", "", 2457600, 48000, ""},
      // Keywords in any case; a device's name as it is given.
      {{"NONE", nullptr, nullptr, nullptr, "OFF"}, A::none, "", "", 2457600, 48000, "", false},
      {{"Device", nullptr, nullptr, nullptr, "On"}, A::device, "", "", 2457600, 48000, ""},
      {{"DEVICE:Speakers B", nullptr, nullptr, nullptr}, A::device, "Speakers B", "", 2457600, 48000, ""},
      {{"Device:?", nullptr, nullptr, nullptr}, A::list_devices, "", "", 2457600, 48000, ""},
  };
  for (const Good& g : good) {
    // Fresh settings for each row, so a field the parser failed to set can't pass on the value
    // left by the row before.
    MachineSettings s;
    std::string error;
    ASSERT_TRUE(parse_settings(g.text, s, error)) << error;
    EXPECT_EQ(s.audio, g.audio) << g.text.audio;
    EXPECT_EQ(s.device_name, g.device_name);
    EXPECT_EQ(s.audio_path, g.audio_path);
    EXPECT_EQ(s.clock_hz, g.clock_hz);
    EXPECT_EQ(s.rate, g.rate);
    EXPECT_EQ(s.trace_path, g.trace);
    EXPECT_EQ(s.progress, g.progress);
  }
}

// The expected error is either the whole message, ending in a newline, or only its beginning,
// which the test completes with the explanation that belongs to the variable.
struct Bad {
  SettingsText text;
  const char* error;
};

TEST(Settings, EveryBadValueIsOneLineNamingTheVariable) {
  const char* audio_why =
      ": expected device, device:NAME, device:?, none, or a file name ending in .wav, .flac, .ogg, .opus or .mp3\n";
  const char* rate_why = ": expected a whole number of samples per second from 8000 to 192000\n";
  const char* clock_why = ": expected 2.4576 or 1.9968 (the timer clock in MHz)\n";
  // Unlike the other explanations this has no leading colon, because the rows that use it already
  // end in ": ".
  const char* stream_why =
      "standard output and error carry the program's own lines, and an output is a file written beside its target "
      "and renamed over it; name a file\n";
  // Each row sets one variable, so the message can only be about that one. The numbers sit at the
  // edges: 7999 and 192001 are one outside the range, and 4294967296048000 is 1000000 * 2^32 +
  // 48000, which would look like a valid 48000 if it were cut to 32 bits. "2.45760" equals an
  // accepted clock as a number but is still refused, so the clock is matched by its spelling.
  const Bad bad[] = {
      {{"", nullptr, nullptr, nullptr}, "error: SNRL_AUDIO is set but empty\n"},
      {{"speaker", nullptr, nullptr, nullptr}, "error: SNRL_AUDIO=speaker"},
      {{"Device:", nullptr, nullptr, nullptr}, "error: SNRL_AUDIO=Device:: no device name after \"device:\"\n"},
      {{"out.aac", nullptr, nullptr, nullptr}, "error: SNRL_AUDIO=out.aac"},
      {{".wav", nullptr, nullptr, nullptr}, "error: SNRL_AUDIO=.wav"},
      {{".FLAC", nullptr, nullptr, nullptr}, "error: SNRL_AUDIO=.FLAC"},
      {{"dir/.flac", nullptr, nullptr, nullptr}, "error: SNRL_AUDIO=dir/.flac"},
      {{".mp3", nullptr, nullptr, nullptr}, "error: SNRL_AUDIO=.mp3"},
      {{"device:", nullptr, nullptr, nullptr}, "error: SNRL_AUDIO=device:: no device name after \"device:\"\n"},
      {{nullptr, "", nullptr, nullptr}, "error: SNRL_CLOCK is set but empty\n"},
      {{nullptr, "2.4", nullptr, nullptr}, "error: SNRL_CLOCK=2.4"},
      {{nullptr, "2.45760", nullptr, nullptr}, "error: SNRL_CLOCK=2.45760"},
      {{nullptr, "1996800", nullptr, nullptr}, "error: SNRL_CLOCK=1996800"},
      {{nullptr, nullptr, "", nullptr}, "error: SNRL_RATE is set but empty\n"},
      {{nullptr, nullptr, "7999", nullptr}, "error: SNRL_RATE=7999"},
      {{nullptr, nullptr, "192001", nullptr}, "error: SNRL_RATE=192001"},
      {{nullptr, nullptr, "48000.0", nullptr}, "error: SNRL_RATE=48000.0"},
      {{nullptr, nullptr, "-48000", nullptr}, "error: SNRL_RATE=-48000"},
      {{nullptr, nullptr, " 48000", nullptr}, "error: SNRL_RATE= 48000"},
      {{nullptr, nullptr, "48k", nullptr}, "error: SNRL_RATE=48k"},
      {{nullptr, nullptr, "4294967296048000", nullptr}, "error: SNRL_RATE=4294967296048000"},
      {{nullptr, nullptr, nullptr, ""}, "error: SNRL_TRACE is set but empty\n"},
      // The standard streams, both outputs alike.
      {{"-", nullptr, nullptr, nullptr}, "error: SNRL_AUDIO=-: "},
      {{"/dev/stdout", nullptr, nullptr, nullptr}, "error: SNRL_AUDIO=/dev/stdout: "},
      {{"/dev/stderr", nullptr, nullptr, nullptr}, "error: SNRL_AUDIO=/dev/stderr: "},
      {{nullptr, nullptr, nullptr, "-"}, "error: SNRL_TRACE=-: "},
      {{nullptr, nullptr, nullptr, "/dev/stdout"}, "error: SNRL_TRACE=/dev/stdout: "},
      {{nullptr, nullptr, nullptr, "/dev/stderr"}, "error: SNRL_TRACE=/dev/stderr: "},
      {{nullptr, nullptr, nullptr, nullptr, ""}, "error: SNRL_PROGRESS is set but empty\n"},
      {{nullptr, nullptr, nullptr, nullptr, "yes"}, "error: SNRL_PROGRESS=yes: expected on or off\n"},
      {{nullptr, nullptr, nullptr, nullptr, nullptr, ""}, "error: SNRL_SPEAKER is set but empty\n"},
  };
  for (const Bad& b : bad) {
    MachineSettings s;
    std::string error;
    EXPECT_FALSE(parse_settings(b.text, s, error)) << b.error;
    std::string expected = b.error;
    // A row without the final newline is a prefix: "error: SNRL_RATE=7999" gets the rate
    // explanation appended.
    if (expected.back() != '\n') {
      // The ": " ending has to be tested first, since "error: SNRL_AUDIO=-: " also starts with
      // SNRL_AUDIO and would otherwise get the list of audio forms. Whatever is left falls to the
      // clock, so a prefix row for a new variable needs its own branch here.
      const char* why = expected.ends_with(": ")                    ? stream_why
                        : expected.starts_with("error: SNRL_AUDIO") ? audio_why
                        : expected.starts_with("error: SNRL_RATE") ? rate_why
                                                                    : clock_why;
      expected += why;
    }
    // Compares the whole text, so a second line or a missing newline fails as well.
    EXPECT_EQ(error, expected);
  }
}

// A band written back as a filter list, to compare with the text.
std::string list_of(const SpeakerBand& band) {
  // A band without terms gives "", which is how the tests below write the line itself.
  std::string list;
  for (const SpeakerTerm& t : band.terms) {
    if (!list.empty()) list += "+";
    // The kind is written in lower case whatever the setting used, so "LP8@21600" is expected back
    // as "lp8@21600".
    list += t.kind == SpeakerTerm::Kind::low_pass ? "lp" : "hp";
    list += std::to_string(t.order) + "@" + std::to_string(t.hz);
  }
  return list;
}

TEST(Settings, SpeakerIsTheMachinesByDefaultTheLineWhenOffOrOnesOwnList) {
  struct Case {
    const char* rate;
    const char* speaker;
    const char* list;  // the band, written as a list; "" for the line itself
  };
  // Corners on the limits are accepted: 0.45 of the rate is 21600 at the default 48000, 3600 at
  // 8000 and 86400 at 192000, and 10 Hz is the lowest. Terms keep their order and are not merged,
  // as hp8@10+hp2@10 shows.
  const Case cases[] = {
      {nullptr, nullptr, "hp3@120+lp2@4800"},
      {nullptr, "on", "hp3@120+lp2@4800"},
      {nullptr, "ON", "hp3@120+lp2@4800"},
      // The default's low-pass lies above 0.45 of 8000 Hz: the filter takes
      // it at 3600 Hz; the setting is not refused.
      {"8000", "On", "hp3@120+lp2@4800"},
      {nullptr, "off", ""},
      {nullptr, "oFF", ""},
      {nullptr, "hp3@120+lp2@4800", "hp3@120+lp2@4800"},
      {nullptr, "LP8@21600", "lp8@21600"},
      {"8000", "lp1@3600+Hp8@10+hp2@10", "lp1@3600+hp8@10+hp2@10"},
      {"192000", "lp4@86400", "lp4@86400"},
  };
  for (const Case& c : cases) {
    MachineSettings s;
    std::string error;
    // Only the third and sixth texts are given, rate and speaker; the rate matters because it sets
    // the highest corner.
    ASSERT_TRUE(parse_settings(SettingsText{nullptr, nullptr, c.rate, nullptr, nullptr, c.speaker}, s, error)) << error;
    EXPECT_EQ(list_of(s.speaker), c.list) << (c.speaker ? c.speaker : "(not set)");
  }
  // A std::string, so that each row can join it to a literal with +; two literals could not be
  // added.
  const std::string syntax = ": expected on, off, or filters joined by + such as hp3@120+lp2@4800\n";
  struct BadList {
    const char* rate;
    const char* speaker;
    std::string error;
  };
  // Two kinds of refusal: text that isn't a filter list gets the syntax line, while a well-formed
  // term out of range is named by itself, even inside a longer list. So lp9 is told about the
  // order 1 to 8, but lp12 counts as bad syntax. At 11025 the limit is 0.45 * 11025 = 4961.25,
  // which makes 4962 the first whole corner refused.
  const BadList bad[] = {
      {nullptr, "yes", "error: SNRL_SPEAKER=yes" + syntax},
      {nullptr, "lp2@", "error: SNRL_SPEAKER=lp2@" + syntax},
      {nullptr, "lp@4800", "error: SNRL_SPEAKER=lp@4800" + syntax},
      {nullptr, "bp2@4800", "error: SNRL_SPEAKER=bp2@4800" + syntax},
      {nullptr, "lp2@4800+", "error: SNRL_SPEAKER=lp2@4800+" + syntax},
      {nullptr, "+lp2@4800", "error: SNRL_SPEAKER=+lp2@4800" + syntax},
      {nullptr, "lp2@4800++hp1@20", "error: SNRL_SPEAKER=lp2@4800++hp1@20" + syntax},
      {nullptr, "lp2@4800.5", "error: SNRL_SPEAKER=lp2@4800.5" + syntax},
      {nullptr, "lp2@ 4800", "error: SNRL_SPEAKER=lp2@ 4800" + syntax},
      {nullptr, "lp12@4800", "error: SNRL_SPEAKER=lp12@4800" + syntax},
      {nullptr, "lp2@48000000", "error: SNRL_SPEAKER=lp2@48000000" + syntax},
      {nullptr, "on+lp2@4800", "error: SNRL_SPEAKER=on+lp2@4800" + syntax},
      {nullptr, "lp0@4800", "error: SNRL_SPEAKER=lp0@4800: the order of lp0@4800 is not 1 to 8\n"},
      {nullptr, "hp1@50+lp9@4800", "error: SNRL_SPEAKER=hp1@50+lp9@4800: the order of lp9@4800 is not 1 to 8\n"},
      {nullptr, "hp3@9", "error: SNRL_SPEAKER=hp3@9: the corner of hp3@9 is not from 10 Hz to 0.45 of the output "
                         "rate (21600 Hz at 48000)\n"},
      {nullptr, "lp2@21601", "error: SNRL_SPEAKER=lp2@21601: the corner of lp2@21601 is not from 10 Hz to 0.45 of "
                             "the output rate (21600 Hz at 48000)\n"},
      // An explicit corner is checked against the rate asked for.
      {"8000", "hp3@120+lp2@4800", "error: SNRL_SPEAKER=hp3@120+lp2@4800: the corner of lp2@4800 is not from 10 Hz "
                                   "to 0.45 of the output rate (3600 Hz at 8000)\n"},
      {"11025", "lp1@4962", "error: SNRL_SPEAKER=lp1@4962: the corner of lp1@4962 is not from 10 Hz to 0.45 of the "
                            "output rate (4961.25 Hz at 11025)\n"},
  };
  for (const BadList& b : bad) {
    MachineSettings s;
    std::string error;
    EXPECT_FALSE(parse_settings(SettingsText{nullptr, nullptr, b.rate, nullptr, nullptr, b.speaker}, s, error)) << b.speaker;
    EXPECT_EQ(error, b.error);
  }
}

}  // namespace

// The banner's line 2 names every setting of the table, and a row more must
// not push it past the terminal's 80 columns.
TEST(Settings, TheNoticeNamesEverySettingInUnderEightyColumns) {
  const std::string notice = settings_notice();
  // At most 79 characters, which leaves the last column free.
  EXPECT_LT(notice.size(), 80u) << notice;
  // Takes the text between the braces and adds a comma, so that the last name ends like the
  // others. Without braces, find gives npos and the arithmetic wraps round to the whole notice;
  // nothing throws, and the prefix check below reports it.
  const std::string names = notice.substr(notice.find('{') + 1, notice.find('}') - notice.find('{') - 1) + ",";
  for (const Setting& setting : machine_settings_table()) {
    const std::string name(setting.name);
    // The part up to and including the first underscore must stand before the brace: SNRL_RATE
    // would need "SNRL_{" there. A setting with another prefix therefore fails here.
    EXPECT_TRUE(notice.starts_with("emulated PC-9800: " + name.substr(0, name.find('_') + 1) + "{")) << notice;
    // Commas on both sides make the match a whole name, so ",RATE," isn't found inside a longer
    // one.
    EXPECT_NE(("," + names).find("," + name.substr(name.find('_') + 1) + ","), std::string::npos) << name;
  }
}
