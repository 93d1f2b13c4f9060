/*
 * Applies a table of SettingKey rows to one section of a parsed INI file. ReadSettings first
 * gathers complaints about lines, foreign sections, unknown and repeated keys, and notes the last
 * line of each known key; it then converts those lines by type and hands good values to the rows'
 * setters. Complaints are sorted into the file's order at the end, and there the caller's
 * SettingFaults decides whether one becomes a notice or the reason to stop. SettingRule words what
 * a good value is.
 */
#include "settings/setting_keys.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>

namespace gabline {
namespace {

// One complaint before the file's rule decides what it does: `kept` says
// what a file that goes on does instead ("ignored", "it keeps its default
// (60)").
struct Complaint {
  int line = 0;  // where it stands, for the order; INT_MAX: the file as a whole
  std::string text;
  std::string kept;
  bool notice_only = false;  // never stops a file (a line too long)
};

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool HasControlCharacter(std::string_view text) {
  // The cast keeps bytes from 0x80 up, such as those of UTF-8 letters, from turning negative and
  // so falling below 32. A tab counts as a control character.
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 32 || c == 0x7F; });
}

// Digits only: no sign, no blank, no decimal point.
bool ReadNumber(std::string_view text, int64_t low, int64_t high, int64_t& out) {
  // all_of is true for empty text, so that is refused first. The digit test also keeps out "-5",
  // which from_chars would accept for a signed type.
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
      }))
    return false;
  int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A number too big for int64_t sets ec and is refused here rather than wrapped. `out` is written
  // only after the range test, so a refused "32768" with a high of 32767 leaves the caller's value
  // as it was.
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  if (value < low || value > high) return false;
  out = value;
  return true;
}

bool ReadSwitch(std::string_view text, bool& on) {
  const std::string v = Lower(text);
  for (const char* yes : {"on", "yes", "true", "1"})
    if (v == yes) {
      on = true;
      return true;
    }
  for (const char* no : {"off", "no", "false", "0"})
    if (v == no) {
      on = false;
      return true;
    }
  return false;
}

bool IsPlainFileName(std::string_view name) {
  return !name.empty() && name.find('/') == std::string_view::npos && name != "." && name != ".." &&
         !HasControlCharacter(name);
}

// The value of `key` read from `text`; false when it is not one.
bool ReadValue(const SettingKey& key, std::string_view text, SettingValue& value) {
  switch (key.type) {
    case SettingType::kNumber:
      return ReadNumber(text, key.low, key.high, value.number);
    case SettingType::kSwitch:
      return ReadSwitch(text, value.on);
    case SettingType::kChoice:
      // The match ignores case but the table's spelling is stored: "BBS-Only" in the file reaches
      // the setter as "bbs-only", so setters can compare exactly.
      for (std::string_view choice : key.choices)
        if (SameIniName(choice, text)) {
          value.text = std::string(choice);
          return true;
        }
      return false;
    case SettingType::kText:
      if ((key.high > 0 && text.size() > size_t(key.high)) || HasControlCharacter(text))
        return false;
      if (key.fits && !key.fits(text)) return false;
      value.text = std::string(text);
      return true;
    case SettingType::kFileName:
      if (!IsPlainFileName(text)) return false;
      value.text = std::string(text);
      return true;
  }
  return false;
}

std::string LineOf(std::string_view file, int line) {
  return std::string(file) + " line " + std::to_string(line);
}

std::string KeptDefault(const SettingKey& key) {
  return key.fallback.empty() ? "ignored"
                              : "it keeps its default (" + std::string(key.fallback) + ")";
}

// The complaints about the file's lines themselves.
void LineComplaints(const IniFile& ini, std::string_view file, std::vector<Complaint>& out) {
  for (const IniProblem& p : ini.problems) {
    const std::string at = LineOf(file, p.line);
    switch (p.fault) {
      case IniFault::kTooLong:
        out.push_back({p.line,
                       at + " is longer than " + std::to_string(kMaxIniLine) + " characters",
                       "ignored", true});
        break;
      case IniFault::kNotASetting:
        out.push_back({p.line, at + " is not a [section], key=value or comment", "ignored"});
        break;
      case IniFault::kNulByte:
        out.push_back({p.line, at + " holds a NUL byte", "the rest of the file is ignored"});
        break;
    }
  }
}

}  // namespace

std::string SettingRule(const SettingKey& key) {
  switch (key.type) {
    case SettingType::kNumber:
      return "a whole number from " + std::to_string(key.low) + " to " + std::to_string(key.high);
    case SettingType::kSwitch:
      return "on or off";
    case SettingType::kChoice: {
      std::string words;
      for (size_t i = 0; i < key.choices.size(); ++i) {
        if (i > 0) words += i + 1 == key.choices.size() ? " or " : ", ";
        words += key.choices[i];
      }
      return words;
    }
    case SettingType::kText:
      if (!key.rule.empty()) return std::string(key.rule);
      return "text of at most " + std::to_string(key.high) +
             " characters without control characters";
    case SettingType::kFileName:
      return "a file name in the door directory";
  }
  return "";
}

// Good values reach their setters even when the report ends with a reason to stop, so a caller
// using kStop must look at `stop` before using what the setters filled.
SettingsReport ReadSettings(const IniFile& ini, std::string_view file, std::string_view section,
                            const std::vector<SettingKey>& keys, SettingFaults faults) {
  std::vector<Complaint> complaints;
  LineComplaints(ini, file, complaints);
  const std::string own = "[" + std::string(section) + "]";
  for (const IniSection& s : ini.sections)
    if (!SameIniName(s.name, section))
      complaints.push_back({s.line,
                            LineOf(file, s.line) + ": section [" + s.name + "] is not " + own,
                            "its keys are ignored"});

  // The line of each key that counts: its last one.
  std::vector<const IniSetting*> last(keys.size(), nullptr);
  for (const IniSetting& s : ini.settings) {
    const std::string at = LineOf(file, s.line);
    if (s.section.empty()) {
      complaints.push_back({s.line, at + ": " + s.key + " stands before " + own, "ignored"});
      continue;
    }
    if (!SameIniName(s.section, section)) continue;  // its section was named
    auto row = std::find_if(keys.begin(), keys.end(),
                            [&](const SettingKey& k) { return SameIniName(k.name, s.key); });
    if (row == keys.end()) {
      // The value is left out, so a misspelt name for a secret key does not put its value in the
      // complaint.
      complaints.push_back({s.line, at + ": unknown key " + s.key + " in " + own, "ignored"});
      continue;
    }
    // A reference to the slot, so the assignment below stores this line in `last`. The pointers
    // lead into ini.settings, which must stay unchanged until the values are read.
    const IniSetting*& seen = last[size_t(row - keys.begin())];
    if (seen != nullptr)
      complaints.push_back(
          {s.line,
           at + ": " + s.key + " is set again (also on line " + std::to_string(seen->line) + ")",
           "line " + std::to_string(s.line) + " counts"});
    seen = &s;
  }

  for (size_t i = 0; i < keys.size(); ++i) {
    const SettingKey& key = keys[i];
    const IniSetting* s = last[i];
    // A blank last line wins over an earlier value: "LogMaxKB=5" followed by "LogMaxKB=" leaves
    // the key at its default.
    if (s == nullptr || s->value.empty()) {
      if (key.required)
        complaints.push_back({INT_MAX,
                              std::string(file) + ": " + own + " has no " + std::string(key.name),
                              "ignored"});
      continue;
    }
    SettingValue value;
    if (ReadValue(key, s->value, value)) {
      if (key.set) key.set(value);
      continue;
    }
    const std::string shown = key.secret ? s->key : s->key + "=" + s->value;
    complaints.push_back({s->line,
                          LineOf(file, s->line) + ": " + shown + " is not " + SettingRule(key) +
                              (key.secret ? " (the value is not shown)" : ""),
                          KeptDefault(key)});
  }

  // Complaints were gathered by kind, not by line, so they are put in the file's order here. A
  // missing required key carries INT_MAX and comes last, which lets an earlier faulty line be the
  // one that stops the file. Stable sorting keeps complaints about the same line in the order they
  // were found.
  std::stable_sort(complaints.begin(), complaints.end(),
                   [](const Complaint& a, const Complaint& b) { return a.line < b.line; });
  SettingsReport report;
  for (const Complaint& c : complaints) {
    // Under kStop the faults after the first are dropped and `kept` is not shown, because nothing
    // goes on in its place; a line too long still becomes a notice.
    if (faults == SettingFaults::kKeepDefault || c.notice_only) {
      report.notices.push_back(c.text + "; " + c.kept);
    } else if (report.stop.empty()) {
      report.stop = c.text;
    }
  }
  return report;
}

}  // namespace gabline
