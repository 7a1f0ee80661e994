// The machine's settings as the user documents describe them, against the
// table the hosts read them by: every setting of the table is described
// with its values and its default, and no other is named.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "doc_readers.h"
#include "hosts/common/settings.h"
#include "support/run_binary.h"

namespace {

// Checks two documents, the README and the manual page, against the settings table in both
// directions. Each test has a reader turn its document into a section of described settings and
// bare names, and one shared check compares that section with the table.
constexpr std::string_view PREFIX = "SNRL_";

// Cuts the value list at each " | ". For "a | b" the first cut ends at 1, the next starts at 4 and
// runs to the end. Text without a separator, even empty text, gives one value.
std::vector<std::string> values_of(const Setting& setting) {
  std::vector<std::string> values;
  const std::string_view all(setting.values);
  for (std::size_t at = 0; at <= all.size();) {
    const std::size_t end = std::min(all.find(" | ", at), all.size());
    values.emplace_back(all.substr(at, end - at));
    at = end + 3;
  }
  return values;
}

bool table_has(std::string_view name) {
  for (const Setting& setting : machine_settings_table())
    if (name == setting.name) return true;
  return false;
}

void expect_described_as_in_table(const std::string& document, const SettingsSection& section) {
  ASSERT_TRUE(section.found) << document << ": no settings section";
  for (const Setting& setting : machine_settings_table()) {
    // Looked up by exact name, so a difference in letter case counts as not described.
    const auto described = std::find_if(section.settings.begin(), section.settings.end(),
                                        [&](const DescribedSetting& d) { return d.name == setting.name; });
    if (described == section.settings.end()) {
      ADD_FAILURE() << document << " does not describe " << setting.name;
      // There is no entry to read words from, so go on to the next setting and report every gap in
      // one run.
      continue;
    }
    const std::vector<std::string>& words = described->words;
    std::vector<std::string> wanted = values_of(setting);
    wanted.emplace_back(setting.default_value);
    // The default is looked for like a value, as a whole word.
    for (const std::string& word : wanted)
      EXPECT_NE(std::find(words.begin(), words.end(), word), words.end())
          << document << " line " << described->line << ": " << setting.name << " without " << word;
  }
  // The other direction: a name the document describes or merely mentions must be in the table,
  // which catches a setting left behind after its removal.
  for (const DescribedSetting& d : section.settings)
    EXPECT_TRUE(table_has(d.name)) << document << " line " << d.line << " describes " << d.name << ", not a setting";
  for (const std::string& name : section.named)
    EXPECT_TRUE(table_has(name)) << document << " names " << name << ", not a setting";
}

TEST(SettingsDocs, TheReadmeDescribesEverySettingOfTheTableAndNoOther) {
  expect_described_as_in_table("README",
                               markdown_settings(read_file(SNRL_README), "Settings of the emulated machine", PREFIX));
}

TEST(SettingsDocs, TheManualDescribesEverySettingOfTheTableAndNoOther) {
  expect_described_as_in_table("man", man_page_settings(read_file(SNRL_MANPAGE), "ENVIRONMENT", PREFIX));
}

}  // namespace
