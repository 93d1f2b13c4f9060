/*
 * Turns the configuration file into fields of the session record and door settings. ReadDoorConfig
 * reads the text, splits it into lines, expands the tokens of the first line and logs why any came
 * out empty, then hands the raw lines back through `lines`.
 */
#include "door/door_config.h"

#include "session/file_failure.h"
#include "session/sysop_log.h"
#include "sys/door_error.h"
#include "sys/file_services.h"

namespace gabline {

// Order matters: expansion walks this table over the growing result, so a value that itself
// contains a later token gets that one expanded too. An empty variable name marks the token fed by
// the node switch.
const std::vector<PathToken>& PathTokens() {
  static const std::vector<PathToken> tokens = {
      {"%PCBDRIVE%", "PCBDRIVE"}, {"%PCBDIR%", "PCBDIR"},
      {"%PCBNODE%", "PCBNODE"},   {"%WCNODEID%", "WCNODEID"},
      {"%SBBSNODE%", "SBBSNODE"}, {"%SBBSNNUM%", "SBBSNNUM"},
      {"%SBBSCTRL%", "SBBSCTRL"}, {"%NODE%", ""},
  };
  return tokens;
}

std::string ExpandPathTokens(const std::string& path, const EnvLookup& env, int node_switch,
                             std::vector<std::string>* empty_tokens) {
  std::string result = path;
  for (const PathToken& t : PathTokens()) {
    const std::string token = t.token;
    // Searched afresh for each token, since earlier replacements move the text. The position is
    // used on the original-case string, so Upper must keep the length.
    size_t at = Upper(result).find(token);
    if (at == std::string::npos) continue;
    std::string value;
    std::string why;
    if (*t.variable != '\0') {
      const std::optional<std::string> set = env(t.variable);
      value = set.value_or("");
      why = std::string("the variable ") + t.variable + (set ? " is empty" : " is not set");
    } else if (node_switch > 0) {
      value = std::to_string(node_switch);
    } else if (node_switch == 0) {
      why = "/NODE:0 names no node (node numbers start at 1)";
    } else {
      why = "the command line has no /NODE:n word";
    }
    // For variables `why` is filled even when a value was found; only an empty value makes it
    // count.
    if (value.empty() && empty_tokens != nullptr)
      empty_tokens->push_back("the token " + token + " is empty: " + why);
    // With node 7, "/bbs/n%NODE%/DOOR32.SYS" has its 6 characters at offset 6 replaced, giving
    // "/bbs/n7/DOOR32.SYS".
    result.replace(at, token.size(), value);
  }
  return result;
}

// For "a\r\n\r\n" the first pass yields "a" and moves to 3, the second yields "" and moves to 5,
// the size, which ends the loop with two lines.
std::vector<std::string> SplitTextLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    std::string line =
        text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

void ReadDoorConfig(Door& door, const std::string& config_path, const EnvLookup& env,
                    int node_switch, std::vector<std::string>& lines, int location) {
  std::string path = ResolvePath(door.files.fs(), config_path);
  std::string text;
  // The file is small; anything past a few kilobytes is not a configuration.
  int err = door.files.fs().ReadFile(path, text, 64 * 1024);
  if (err != 0) FileFailure(door, err, location, "read", path);
  lines = SplitTextLines(text);
  if (lines.size() > 6) lines.resize(6);
  // Counts from 1, and a line the file does not have reads as empty.
  auto line = [&](size_t n) { return n <= lines.size() ? TrimBlanks(lines[n - 1]) : ""; };

  SessionRecord& s = door.session;
  std::vector<std::string> empty_tokens;
  std::string drop = ExpandPathTokens(line(1), env, node_switch, &empty_tokens);
  for (const std::string& why : empty_tokens) SysopLog(door, why);
  // Trimmed again because a variable's value may bring blanks of its own.
  s.DropFileOpenPath = TrimBlanks(drop);
  s.DropFilePath = Upper(s.DropFileOpenPath);
  door.settings.ConfigBbsName = line(2);
  s.SysopFirstName = line(3);
  s.SysopLastName = line(4);
  s.SysopName = s.SysopFirstName + " " + s.SysopLastName;
}

}  // namespace gabline
