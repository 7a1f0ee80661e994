/*
 * Turns the text of a Markdown document or a man page into examples to run, and into the settings
 * that a section describes. The readers start from split_lines and walk the lines by index, so an
 * index plus one is the line number they report. The example readers gather a block of numbered
 * lines and hand it to add_if_session, which drops it unless it opens with a command. The man page
 * readers send the text they want through RoffReader, which needs its line number set beforehand
 * and adds what it cannot read to a problem list that its caller owns.
 */
#include "doc_readers.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace {

bool blank(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

bool is_session_command(std::string_view line) { return line.starts_with("$ "); }

// A numbered line of a code block or display.
using BlockLine = std::pair<int, std::string>;

// A block whose first line is a command is an example: each "$ " line a
// command, the lines up to the next one its output.
void add_if_session(const std::string& document, const std::vector<BlockLine>& block, Extraction& out) {
  // Past this check the first line is known to be a command, so commands.back() below has an
  // element when the first output line arrives.
  if (block.empty() || !is_session_command(block.front().second)) return;
  Example example{document, {}};
  for (const auto& [line, text] : block) {
    if (is_session_command(text)) {
      // The shown flag is true even if no lines follow: such a command is compared with an empty
      // output, unlike one from an indented display.
      example.commands.push_back({text.substr(2), line, {}, true});
    } else {
      example.commands.back().output.push_back(text);
    }
  }
  out.examples.push_back(std::move(example));
}

// --- Markdown ------------------------------------------------------------

bool indented_code(std::string_view line) { return line.starts_with("    ") || line.starts_with("\t"); }

// The marks that open a fence line, after at most three spaces, or an empty view. The result
// points into line, so a caller can compare its length and locate what follows it: "  ````sh"
// gives "````".
std::string_view fence_of(std::string_view line) {
  const std::size_t start = line.find_first_not_of(' ');
  if (start == std::string_view::npos || start > 3) return {};
  line.remove_prefix(start);
  const char mark = line[0];
  if (mark != '`' && mark != '~') return {};
  const std::size_t length = line.find_first_not_of(mark);
  return length >= 3 ? line.substr(0, length == std::string_view::npos ? line.size() : length) : std::string_view{};
}

}  // namespace

Extraction markdown_examples(const std::string& document, std::string_view text) {
  Extraction out;
  const std::vector<std::string> lines = split_lines(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::vector<BlockLine> block;
    if (const std::string_view fence = fence_of(lines[i]); !fence.empty()) {
      std::size_t j = i + 1;
      for (; j < lines.size(); ++j) {
        const std::string_view close = fence_of(lines[j]);
        // A closing fence has the opening mark, is at least as long, and has only blanks after it,
        // so a ``` line inside a ```` block stays content. As close is a view into lines[j], the
        // pointer difference is the offset of its first mark.
        if (!close.empty() && close[0] == fence[0] && close.size() >= fence.size() &&
            blank(std::string_view(lines[j]).substr(static_cast<std::size_t>(close.data() - lines[j].data()) +
                                                    close.size())))
          break;
        block.emplace_back(static_cast<int>(j + 1), lines[j]);
      }
      // An unclosed fence takes in the rest of the document. Its block is still offered as an
      // example below, beside the reported problem.
      if (j == lines.size()) out.problems.push_back("line " + std::to_string(i + 1) + ": code fence never closed");
      i = j;
    } else if (indented_code(lines[i]) && !blank(lines[i]) && (i == 0 || blank(lines[i - 1]))) {
      // An indented block runs through blank lines while indented lines follow.
      std::size_t j = i;
      for (; j < lines.size() && (indented_code(lines[j]) || blank(lines[j])); ++j) {
        const std::string& l = lines[j];
        // Only one level of indentation goes, so deeper indentation remains part of the output. A
        // line of blanks becomes empty, which also lets the loop below drop those that trail the
        // block.
        block.emplace_back(static_cast<int>(j + 1), blank(l) ? "" : l.substr(l[0] == '\t' ? 1 : 4));
      }
      while (!block.empty() && block.back().second.empty()) block.pop_back();
      // Line j ended the block but is not part of it, and may open a fence, so the outer loop's
      // increment must land on it.
      i = j - 1;
    }
    // Ordinary lines get here too, with an empty block that add_if_session ignores.
    add_if_session(document, block, out);
  }
  return out;
}

// --- man(7) roff ---------------------------------------------------------

namespace {

// Reads roff text for one document. The caller owns the problem list, and sets line before each
// line it passes in, or problems would carry a wrong number.
struct RoffReader {
  std::vector<std::string>& problems;
  int line = 0;

  void problem(const std::string& what) { problems.push_back("line " + std::to_string(line) + ": " + what); }

  std::string special(std::string_view name) {
    static const std::pair<std::string_view, std::string_view> table[] = {
        {"aq", "'"}, {"dq", "\""}, {"ti", "~"}, {"ha", "^"}, {"rs", "\\"}, {"ga", "`"}, {"at", "@"}, {"sh", "#"}};
    for (const auto& [n, s] : table)
      if (n == name) return std::string(s);
    // The unknown character is left out of the text, and the report tells that the text is
    // incomplete.
    problem("special character \\(" + std::string(name) + " is not read in an example");
    return {};
  }

  // The text roff prints for s: escapes replaced, font changes dropped.
  std::string text(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
      if (s[i] != '\\') {
        out += s[i];
        continue;
      }
      if (++i == s.size()) {
        problem("a line continued with \\ is not read in an example");
        break;
      }
      // Each case leaves i on the last character of its escape, since the loop's increment steps
      // past it.
      switch (const char c = s[i]) {
        case '-': out += '-'; break;
        case 'e':
        case '\\': out += '\\'; break;
        case '&':
        case '|':
        case '^':
        case 'c':
        case '%': break;
        case ' ':
        case '~':
        case '0': out += ' '; break;
        case '"': return out;  // a comment to the end of the line
        case 'f':
          // The three forms of a font name: \f(CW skips three characters from the f, \f[CB] runs
          // to the bracket, and \fB skips one.
          if (i + 1 < s.size() && s[i + 1] == '(') i += 3;
          else if (i + 1 < s.size() && s[i + 1] == '[') i = s.find(']', i);
          else ++i;
          // With no closing bracket, i is npos here, and the loop's increment would wrap it to 0
          // and read the line again from its start.
          if (i >= s.size()) i = s.size();
          break;
        case '(':
          out += special(s.substr(i + 1, 2));
          i += 2;
          break;
        case '[': {
          // Without a closing bracket the rest of the line is taken as the name, and reading stops
          // there.
          const std::size_t end = s.find(']', i);
          out += special(s.substr(i + 1, end == std::string_view::npos ? std::string_view::npos : end - i - 1));
          i = end == std::string_view::npos ? s.size() : end;
          break;
        }
        // Only the backslash and this character are dropped; what follows is read as plain text.
        default: problem(std::string("escape \\") + c + " is not read in an example");
      }
    }
    return out;
  }
};

// The arguments of a request: blank-separated, "..." quoting blanks ("" a
// quote), an escape kept whole so that "\ " does not separate.
std::vector<std::string> arguments(std::string_view s) {
  std::vector<std::string> args;
  std::size_t i = 0;
  for (;;) {
    while (i < s.size() && s[i] == ' ') ++i;
    if (i >= s.size()) break;
    std::string arg;
    // A quote opens a quoted argument only as its first character. Thus "say ""hi""" gives say
    // "hi", the doubled quotes each leaving one.
    const bool quoted = s[i] == '"';
    if (quoted) ++i;
    while (i < s.size()) {
      if (quoted && s[i] == '"') {
        if (i + 1 < s.size() && s[i + 1] == '"') {
          arg += '"';
          i += 2;
          continue;
        }
        ++i;
        break;
      }
      if (!quoted && s[i] == ' ') break;
      // Copying the backslash here and the next character below keeps an escaped blank or quote
      // from ending the argument.
      if (s[i] == '\\' && i + 1 < s.size()) arg += s[i++];
      arg += s[i++];
    }
    args.push_back(std::move(arg));
  }
  return args;
}

// The text of a font macro (.B, .BR, ...), nothing for another request.
std::optional<std::string> font_macro_text(RoffReader& roff, std::string_view name, std::string_view rest) {
  const std::vector<std::string> args = arguments(rest);
  std::string out;
  if (name == "B" || name == "I" || name == "R" || name == "SM" || name == "SB") {
    if (args.empty()) return std::nullopt;  // it sets the next line, which comes as text
    for (std::size_t k = 0; k < args.size(); ++k) out += (k ? " " : "") + roff.text(args[k]);
    return out;
  }
  // These set their arguments in two fonts by turns, with no blank between them: .BR snrl (1)
  // gives "snrl(1)", where .B snrl (1) gives "snrl (1)".
  for (std::string_view alternating : {"BR", "RB", "BI", "IB", "IR", "RI"}) {
    if (name != alternating) continue;
    for (const std::string& a : args) out += roff.text(a);
    return out;
  }
  return std::nullopt;
}

// The names must match those font_macro_text handles. One listed only here would vanish without a
// report; one missing here would be reported as an unread request inside a block.
bool is_font_macro(std::string_view name) {
  for (std::string_view m : {"B", "I", "R", "SM", "SB", "BR", "RB", "BI", "IB", "IR", "RI"})
    if (name == m) return true;
  return false;
}

}  // namespace

Extraction man_page_examples(const std::string& document, std::string_view text) {
  Extraction out;
  RoffReader roff{out.problems};
  std::string section;
  bool in_block = false;  // inside .EX/.EE or .nf/.fi
  std::vector<BlockLine> block;
  int display_depth = 0;          // .RS nesting
  bool display_command = false;   // the display may yet be a command shown alone
  std::vector<BlockLine> display;
  const std::vector<std::string> lines = split_lines(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& raw = lines[i];
    roff.line = static_cast<int>(i + 1);
    // Comment lines go first, as they would otherwise count as an unknown request: a problem
    // inside a block, and the end of a possible display command.
    if (raw.starts_with(".\\\"") || raw.starts_with("'\\\"")) continue;
    // Text outside blocks and candidate displays is never decoded, so an escape there raises no
    // problem.
    const bool wanted = in_block || display_command;
    std::optional<std::string> line_text;
    if (!raw.empty() && (raw[0] == '.' || raw[0] == '\'')) {
      std::string_view request = std::string_view(raw).substr(1);
      request.remove_prefix(std::min(request.find_first_not_of(' '), request.size()));
      const std::string_view name = request.substr(0, request.find(' '));
      const std::string_view rest = request.substr(name.size());
      if (name == "SH" || name == "SS") {
        // A subsection's title replaces the section's, so a display counts only if the nearest
        // heading above it reads EXAMPLES.
        section.clear();
        for (const std::string& a : arguments(rest)) section += (section.empty() ? "" : " ") + a;
      } else if (name == "EX" || name == "nf") {
        // A second opening request is reported and starts the block afresh, and the first .EE or
        // .fi then closes it.
        if (in_block) roff.problem("." + std::string(name) + " inside an example block");
        in_block = true;
        block.clear();
        // A display that holds a block is not a lone command; the block's lines are judged on
        // their own.
        display_command = false;
      } else if (name == "EE" || name == "fi") {
        if (in_block) add_if_session(document, block, out);
        in_block = false;
      } else if (name == "RS") {
        // Only the outermost .RS starts a display and only its matching .RE concludes it; lines of
        // nested ones are gathered into the same display. An .RE without an .RS is ignored.
        if (display_depth++ == 0) {
          display_command = section == "EXAMPLES" && !in_block;
          display.clear();
        }
      } else if (name == "RE") {
        if (display_depth > 0 && --display_depth == 0) {
          // Exactly one line makes a command. It is taken whole, as there is no prompt to strip,
          // and the false marks its output as not shown.
          if (display_command && display.size() == 1)
            out.examples.push_back({document, {{display[0].second, display[0].first, {}, false}}});
          display_command = false;
        }
      } else if (is_font_macro(name)) {
        if (wanted) line_text = font_macro_text(roff, name, rest);
      } else if (in_block) {
        if (name == "sp") line_text = "";
        else if (name != "br") roff.problem("request ." + std::string(name) + " inside an example block");
      } else {
        display_command = false;  // a paragraph macro: the display is prose
      }
    } else if (wanted) {
      line_text = roff.text(raw);
    }
    // No value means no line at all, while an empty string is a blank line. It counts in a block's
    // output, and also makes a display longer than one line.
    if (!line_text) continue;
    if (in_block) block.emplace_back(roff.line, *line_text);
    else if (display_command) display.emplace_back(roff.line, *line_text);
  }
  // Unlike an open fence in Markdown, the unfinished block is dropped and only reported.
  if (in_block) out.problems.push_back("an example block is never closed");
  return out;
}

// A final newline adds no empty line: "a\n" gives one line, "a\n\nb" gives three, and an empty
// text gives none.
std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// --- The settings' descriptions ------------------------------------------

namespace {

// The words of text, blank-separated, each stripped of the quotes,
// brackets and punctuation around it ("`device:NAME`," is device:NAME,
// "(.wav)" is .wav, "1.9968." is 1.9968).
void add_words(std::string_view text, std::vector<std::string>& words) {
  // The dot and the colon are stripped only at the end, so .wav keeps its dot; marks within a word
  // stay. A word of nothing but such marks disappears.
  constexpr std::string_view before = "`([\"'*";
  constexpr std::string_view after = "`)]\"'*,;.:|";
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    std::size_t end = i;
    while (end < text.size() && text[end] != ' ' && text[end] != '\t') ++end;
    std::string_view word = text.substr(i, end - i);
    while (!word.empty() && before.find(word.front()) != std::string_view::npos) word.remove_prefix(1);
    while (!word.empty() && after.find(word.back()) != std::string_view::npos) word.remove_suffix(1);
    if (!word.empty()) words.emplace_back(word);
    i = end;
  }
}

// Adds the names in the order found, repeats included. With the prefix SNRL_, "SNRL_AUDIO=none"
// gives SNRL_AUDIO, as = ends the name.
void add_named(std::string_view text, std::string_view prefix, std::vector<std::string>& named) {
  for (std::size_t at = text.find(prefix); at != std::string_view::npos; at = text.find(prefix, at + 1)) {
    std::size_t end = at + prefix.size();
    while (end < text.size() && ((text[end] >= 'A' && text[end] <= 'Z') || (text[end] >= '0' && text[end] <= '9') ||
                                 text[end] == '_'))
      ++end;
    named.emplace_back(text.substr(at, end - at));
  }
}

}  // namespace

SettingsSection markdown_settings(std::string_view text, std::string_view heading, std::string_view prefix) {
  SettingsSection out;
  const std::vector<std::string> lines = split_lines(text);
  bool inside = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (line.starts_with("#")) {
      std::string_view title = line.substr(line.find_first_not_of('#'));
      title.remove_prefix(std::min(title.find_first_not_of(' '), title.size()));
      // Each heading decides anew, whatever its level, so a subheading with another title ends the
      // section. found stays true once the section has been seen.
      inside = title == heading;
      out.found = out.found || inside;
      continue;
    }
    if (!inside) continue;
    // Done before the table checks, so names in prose and in rows skipped below are recorded as
    // well.
    add_named(line, prefix, out.named);
    if (!line.starts_with("|")) continue;
    std::vector<std::string> cells;
    // Starts past the leading bar. "| a | b |" gives " a " and " b ", with no empty cell after the
    // last bar; a row without that bar ends its last cell at the line's end.
    for (std::size_t at = 1; at < line.size();) {
      const std::size_t bar = std::min(line.find('|', at), line.size());
      cells.emplace_back(line.substr(at, bar - at));
      at = bar + 1;
    }
    std::vector<std::string> first;
    if (!cells.empty()) add_words(cells[0], first);
    // This also drops a table's header and its row of dashes, whose first cells do not start with
    // the prefix.
    if (first.size() != 1 || !first[0].starts_with(prefix)) continue;
    DescribedSetting setting{first[0], static_cast<int>(i + 1), {}};
    for (std::size_t c = 1; c < cells.size(); ++c) add_words(cells[c], setting.words);
    out.settings.push_back(std::move(setting));
  }
  return out;
}

SettingsSection man_page_settings(std::string_view text, std::string_view section, std::string_view prefix) {
  SettingsSection out;
  std::vector<std::string> problems;  // escapes the examples' reader refuses are only words here
  RoffReader roff{problems};
  const std::vector<std::string> lines = split_lines(text);
  bool inside = false;
  bool tag_next = false;   // the line after .TP: the entry's tag
  bool in_entry = false;   // the text belongs to the last setting
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& raw = lines[i];
    roff.line = static_cast<int>(i + 1);
    if (raw.starts_with(".\\\"")) continue;
    std::optional<std::string> line_text;
    if (!raw.empty() && raw[0] == '.') {
      const std::string_view request = std::string_view(raw).substr(1);
      const std::string_view name = request.substr(0, request.find(' '));
      const std::string_view rest = request.substr(name.size());
      if (name == "SH") {
        std::string title;
        for (const std::string& a : arguments(rest)) title += (title.empty() ? "" : " ") + a;
        inside = title == section;
        out.found = out.found || inside;
        in_entry = false;
        continue;
      }
      if (!inside) continue;
      if (name == "TP") {
        tag_next = true;
        // Ends the previous entry at once, so the tag line is not added to its words.
        in_entry = false;
        continue;
      }
      // Other requests give no text and leave the state alone, so an entry carries on across a .PP
      // or .SS.
      if (is_font_macro(name)) line_text = font_macro_text(roff, name, rest);
    } else if (inside) {
      line_text = roff.text(raw);
    }
    if (!line_text) continue;
    add_named(*line_text, prefix, out.named);
    // The tag is the next line that yields text, not strictly the next line: a .B without
    // arguments is passed over and the text after it is the tag.
    if (tag_next) {
      tag_next = false;
      std::vector<std::string> tag;
      add_words(*line_text, tag);
      // An entry with any other tag leaves in_entry false, so its text is not credited to the
      // setting before it. When it is true, a setting has just been added, which back() below
      // relies on.
      in_entry = tag.size() == 1 && tag[0].starts_with(prefix);
      if (in_entry) out.settings.push_back({tag[0], roff.line, {}});
      continue;
    }
    if (in_entry) add_words(*line_text, out.settings.back().words);
  }
  return out;
}
