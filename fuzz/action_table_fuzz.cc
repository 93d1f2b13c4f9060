// The sysop's action tables on any text: parsed into pairs, searched by any
// command, the found template filled with any alias and value, and the
// delivered line built. Every pair's own name finds a pair of that name.
#include "chat/actions.h"
#include "dropfiles/drop_text.h"
#include "fuzz/fuzz_target.h"
#include "nodes/line_shapes.h"

namespace gabline::fuzz {
namespace {

std::string RTrimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

int ActionTableOne(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  const std::string command(in.Take(in.Byte() % 32));
  const std::string alias(in.Take(in.Byte() % 48));
  const char mark = char(in.Byte());
  const std::string value(in.Take(in.Byte() % 48));
  const ActionTable table = ParseActionTable(std::string(in.Rest()));

  std::string text;
  if (FindAction(table, Upper(command), text) == ActionSearch::kFound) {
    const std::string filled = FillAction(text, alias, mark, value);
    const std::string line = ActionLine(int(uint8_t(mark)) % 100 + 1, filled);
    Require(line.size() >= filled.size());
  }
  for (const ActionPair& pair : table.pairs) {
    std::string found;
    const ActionSearch result = FindAction(table, Upper(RTrimmed(pair.name)), found);
    // The last name of an odd table may be reached before a complete pair.
    Require(result == ActionSearch::kFound ||
            (table.odd_name && result == ActionSearch::kOddTable));
  }
  return 0;
}

}  // namespace
}  // namespace gabline::fuzz

GABLINE_FUZZ_TARGET(action_table, gabline::fuzz::ActionTableOne)
