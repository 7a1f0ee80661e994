#include "example_checks.h"

#include <cctype>

bool shows(const std::vector<std::string>& expected, std::string_view printed) {
  if (!printed.empty() && !printed.ends_with('\n')) return false;  // a shown line always ends
  const std::vector<std::string> lines = split_lines(printed);
  // match[e][p]: expected[e..] shows lines[p..].
  const std::size_t ne = expected.size(), np = lines.size();
  std::vector<std::vector<bool>> match(ne + 1, std::vector<bool>(np + 1, false));
  match[ne][np] = true;
  for (std::size_t e = ne; e-- > 0;) {
    for (std::size_t p = np + 1; p-- > 0;) {
      if (expected[e] == "...") match[e][p] = match[e + 1][p] || (p < np && match[e][p + 1]);
      else match[e][p] = p < np && expected[e] == lines[p] && match[e + 1][p + 1];
    }
  }
  return match[0][0];
}

namespace {

std::vector<std::string> words(std::string_view s) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while ((i = s.find_first_not_of(" \t", i)) != std::string_view::npos) {
    const std::size_t end = s.find_first_of(" \t", i);
    out.emplace_back(s.substr(i, end - i));
    i = end;
  }
  return out;
}

bool is_operator(std::string_view w) { return !w.empty() && w.find_first_not_of(";|&") == std::string_view::npos; }

// The words of a command line as the shell splits them, quotes aside: blanks
// separate, a run of ; | & is a word of its own (but & after < or > belongs
// to the redirection, as in 2>&1), and a redirection starts a word unless
// only its file descriptor's digits come before it.
std::vector<std::string> shell_words(std::string_view s) {
  std::vector<std::string> out;
  std::string word;
  auto end_word = [&] {
    if (!word.empty()) out.push_back(std::move(word));
    word.clear();
  };
  for (const char c : s) {
    const bool op = c == ';' || c == '|' || c == '&';
    if (c == ' ' || c == '\t') {
      end_word();
    } else if (op && !(c == '&' && (word.ends_with('>') || word.ends_with('<')))) {
      if (!is_operator(word)) end_word();
      word += c;
    } else {
      const bool redirect = c == '<' || c == '>';
      if (is_operator(word) ||
          (redirect && word.find_first_not_of("0123456789<>") != std::string::npos))
        end_word();
      word += c;
    }
  }
  end_word();
  return out;
}

bool is_assignment(std::string_view w) {
  const std::size_t eq = w.find('=');
  if (eq == 0 || eq == std::string_view::npos || std::isdigit(static_cast<unsigned char>(w[0]))) return false;
  for (char c : w.substr(0, eq))
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

bool is_redirection(std::string_view w) {
  const std::size_t start = !w.empty() && std::isdigit(static_cast<unsigned char>(w[0])) ? 1 : 0;
  return w.size() > start && (w[start] == '>' || w[start] == '<');
}

// The file snrl opens for a wave name: "\" separates folders as "/" does,
// and a final part with no dot gets ".DAT". Letter case may stay as written,
// since a name that does not exist as spelled matches one differing in case.
std::string wave_path(std::string name) {
  for (char& c : name)
    if (c == '\\') c = '/';
  const std::size_t part = name.rfind('/');
  if (name.find('.', part == std::string::npos ? 0 : part + 1) == std::string::npos) name += ".DAT";
  return name;
}

}  // namespace

std::vector<WaveFixture> wave_fixtures(const ExampleCommand& command) {
  constexpr std::size_t default_bytes = 22050;  // a second at the default 22.05 kHz
  std::size_t bytes = default_bytes;
  for (const std::string& line : command.output) {
    if (line.find("Error! file open failed.") != std::string::npos) return {};
    const std::size_t ok = line.find("OK(");
    if (ok == std::string::npos) continue;
    const std::size_t digits = ok + 3;
    const std::size_t end = line.find_first_not_of("0123456789", digits);
    if (end != digits && end != std::string::npos && line.compare(end, 6, "bytes)") == 0)
      bytes = std::stoul(line.substr(digits, end - digits));
  }

  std::vector<WaveFixture> out;
  bool command_word_next = true;
  bool reading_snrl = false;  // the arguments of an snrl command, until its wave name
  const std::vector<std::string> w = shell_words(command.command);
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (is_operator(w[i])) {
      command_word_next = true;
      reading_snrl = false;
    } else if (is_redirection(w[i])) {
      if (w[i].ends_with('>') || w[i].ends_with('<')) ++i;  // the target is the next word
    } else if (command_word_next) {
      if (is_assignment(w[i])) continue;
      command_word_next = false;
      reading_snrl = w[i] == "snrl" || w[i].ends_with("/snrl");
    } else if (reading_snrl) {
      if (w[i][0] == '-' || w[i][0] == '/') {
        if (w[i].find('?') != std::string::npos) reading_snrl = false;  // -? ends the reading
        continue;
      }
      out.push_back({wave_path(w[i]), bytes});
      reading_snrl = false;
    }
  }
  return out;
}

std::string wave_fixture_bytes(std::size_t bytes) {
  // A byte ramp: every level occurs, and 16-bit readings see varied samples.
  std::string out(bytes, '\0');
  for (std::size_t i = 0; i < bytes; ++i) out[i] = static_cast<char>((i * 7) & 0xFF);
  return out;
}

std::string example_name(const Example& example, int number) {
  constexpr std::size_t longest_words = 40;
  std::string name = example.document + "_" + std::to_string(number);
  std::vector<std::string> w = words(example.commands.front().command);
  std::size_t k = 0;
  while (k < w.size() && is_assignment(w[k])) ++k;
  std::string tail;
  for (; k < w.size(); ++k) {
    for (char c : w[k]) {
      if (std::isalnum(static_cast<unsigned char>(c))) tail += c;
      else if (!tail.empty() && tail.back() != '_') tail += '_';
    }
    if (!tail.empty() && tail.back() != '_') tail += '_';
  }
  while (!tail.empty() && tail.back() == '_') tail.pop_back();
  if (tail.size() > longest_words) {
    tail.resize(longest_words);
    if (const std::size_t cut = tail.rfind('_'); cut != std::string::npos) tail.resize(cut);
  }
  return tail.empty() ? name : name + "_" + tail;
}
