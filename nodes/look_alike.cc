/*
 * Reduces names to a comparable look and gathers the aliases of other present nodes to compare
 * against.
 */
#include "nodes/look_alike.h"

#include <cctype>
#include <cstring>

#include "nodes/line_shapes.h"
#include "nodes/node_files.h"

namespace gabline {

std::string LooksLike(std::string_view name) {
  std::string out;
  for (char c : name) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127 || std::strchr("~`@^|{}*%", c) != nullptr) continue;
    // Markers are skipped before this test, so "a ~ b" becomes "a b".
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out.push_back(char(std::tolower(u)));
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

bool LooksLikeAny(std::string_view name, const std::vector<std::string>& others) {
  const std::string looks = LooksLike(name);
  // Otherwise two names made only of markers would match each other.
  if (looks.empty()) return false;
  for (const std::string& other : others)
    if (LooksLike(other) == looks) return true;
  return false;
}

std::vector<std::string> PresentAliases(NodeSession& self) {
  std::vector<std::string> aliases;
  NodeDirectory dir(self);
  for (int k = 1; k <= kScanNodes; ++k) {
    if (k == self.Node() || !dir.IsPresent(k)) continue;
    std::string line;
    // A file that cannot be read, perhaps because its caller just left, is passed over.
    if (ReadFirstLine(self, dir.PresencePath(k), line) != 0) continue;
    aliases.push_back(PresenceAlias(line));
  }
  return aliases;
}

}  // namespace gabline
