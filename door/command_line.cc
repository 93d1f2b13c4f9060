/*
 * Turns the door's arguments into a CommandLine. SplitWords first breaks them at blanks, so one
 * quoted string and several arguments read the same. The first word is taken as LOCAL or the
 * configuration path, and the later ones pass upper-cased through a chain of tests in which
 * unknown words are ignored. Numbers go through LeadingNumber, and the environment is reached only
 * through the lookup passed in.
 */
#include "door/command_line.h"

#include <cstdlib>

namespace gabline {

namespace {

std::vector<std::string> SplitWords(const std::vector<std::string>& args) {
  std::vector<std::string> words;
  for (const std::string& arg : args) {
    std::string word;
    for (char c : arg) {
      if (c == ' ' || c == '\t') {
        if (!word.empty()) words.push_back(word);
        word.clear();
      } else {
        word += c;
      }
    }
    if (!word.empty()) words.push_back(word);
  }
  return words;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "/n", "/nn", "*n" or "*nn": the IRQ switch.
bool IsIrqWord(const std::string& w) {
  if (w.size() < 2 || w.size() > 3) return false;
  if (w[0] != '/' && w[0] != '*') return false;
  for (size_t i = 1; i < w.size(); ++i)
    if (!IsDigit(w[i])) return false;
  return true;
}

// "/NODE:n" with one to three digits.
bool IsNodeWord(const std::string& w) {
  const std::string prefix = "/NODE:";
  // The prefix is six characters, so only words of seven to nine pass. It is compared in capitals,
  // so the caller must upper-case the word first.
  if (w.size() <= prefix.size() || w.size() > prefix.size() + 3) return false;
  if (w.compare(0, prefix.size(), prefix) != 0) return false;
  for (size_t i = prefix.size(); i < w.size(); ++i)
    if (!IsDigit(w[i])) return false;
  return true;
}

}  // namespace

std::optional<std::string> ProcessEnv(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  // A variable that is set but empty gives an empty string, not nullopt.
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

int LeadingNumber(const std::string& text) {
  size_t i = text.find_first_not_of(' ');
  if (i == std::string::npos) return 0;
  bool negative = false;
  if (text[i] == '-' || text[i] == '+') {
    negative = text[i] == '-';
    ++i;
  }
  long value = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    value = value * 10 + (text[i] - '0');
    // Stopping here keeps value from overflowing on long digit runs and makes the result fit the
    // int16_t casts below.
    if (value > 32767) return negative ? -32768 : 32767;
  }
  return int(negative ? -value : value);
}

bool IsLocalStart(const std::vector<std::string>& words) {
  return !words.empty() && Upper(words.front()) == "LOCAL";
}

CommandLine ParseCommandLine(const std::vector<std::string>& args, const EnvLookup& env) {
  CommandLine line;
  line.Words = SplitWords(args);
  if (line.Words.empty()) return line;
  line.LocalStart = IsLocalStart(line.Words);
  if (!line.LocalStart) line.ConfigPath = line.Words.front();

  bool irq_from_env = false;
  bool irq_set = false;
  // Word 0 is the path or LOCAL and is never read as a switch. Of /TELNET and /RAW the last one
  // counts, but of plain IRQ numbers the first.
  for (size_t i = 1; i < line.Words.size(); ++i) {
    const std::string w = Upper(line.Words[i]);
    if (w == "/FD") {
      line.UseFossil = true;
    } else if (w == "/TELNET") {
      line.TelnetSwitch = 1;
    } else if (w == "/RAW") {
      line.TelnetSwitch = 0;
    } else if (w == "/UTF8" || w == "/UTF-8") {
      line.Utf8Output = true;
    } else if (IsNodeWord(w)) {
      line.NodeSwitch = LeadingNumber(w.substr(6));
    } else if (w.find("%IRQ%") != std::string::npos) {
      // The BBS's IRQ variable wins over a number written on the line.
      irq_from_env = true;
      // This overwrites an earlier number and blocks later ones: with IRQ=5, "/4 /%IRQ% /9" gives
      // 5. An unset variable gives 0.
      line.ComIrq = int16_t(LeadingNumber(env("IRQ").value_or("")));
    } else if (IsIrqWord(w) && !irq_set && !irq_from_env) {
      irq_set = true;
      line.ComIrq = int16_t(LeadingNumber(w.substr(1)));
    }
  }
  return line;
}

}  // namespace gabline
