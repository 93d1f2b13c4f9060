/*
 * Maps the numbers of activities and line types to their names through two tables, with every
 * lookup passing a range check that turns unknown numbers into kUnknown.
 */
#include "session/node_activity.h"

#include <array>

namespace gabline {
namespace {

// Indexed by the enum's number: rows must stay in enum order, and a new activity needs its row
// here.
constexpr std::array<ValueNames, 10> kActivityNames = {{
    {"unknown", "?"},
    {"starting", "joining"},
    {"prompt", "at the prompt"},
    {"public", "typing public"},
    {"private", "typing private"},
    {"reading", "reading screen"},
    {"command", "in a command"},
    {"sysop_chat", "in sysop chat"},
    {"sysop_shell", "sysop in shell"},
    {"leaving", "leaving"},
}};

constexpr std::array<ValueNames, 5> kLineNames = {{
    {"unknown", "?"},
    {"local", "local"},
    {"stdio", "std I/O"},
    {"socket", "socket"},
    {"serial", "serial"},
}};

}  // namespace

NodeActivity ActivityOfByte(uint8_t value) {
  // 9 gives kLeaving; 10, one past the table, gives kUnknown.
  return value < kActivityNames.size() ? NodeActivity(value) : NodeActivity::kUnknown;
}

CallerLineType LineTypeOfByte(uint8_t value) {
  return value < kLineNames.size() ? CallerLineType(value) : CallerLineType::kUnknown;
}

ValueNames NamesOf(NodeActivity activity) {
  // The enum type can hold a byte that none of its names has, so the number is checked again
  // before it indexes the table.
  return kActivityNames[size_t(ActivityOfByte(uint8_t(activity)))];
}

ValueNames NamesOf(CallerLineType line) {
  return kLineNames[size_t(LineTypeOfByte(uint8_t(line)))];
}

}  // namespace gabline
