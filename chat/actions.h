// Actions: canned lines from the sysop's tables "action.dat" (to everybody,
// command "A") and "paction.dat" (to one node, command "K"), and the list of
// names (command "C").
#pragma once

#include <string>
#include <vector>

#include "chat/chat_state.h"

namespace gabline {

// One pair of an action table: the name the caller types and the template.
struct ActionPair {
  std::string name;
  std::string text;
};

// The pairs of a table in file order. `odd_name` is set when the table
// ends with a name line that has no template line.
struct ActionTable {
  std::vector<ActionPair> pairs;
  bool odd_name = false;
};

// Splits a table's text into pairs (CR LF or LF line ends).
ActionTable ParseActionTable(const std::string& data);

// The result of a search by the command typed.
enum class ActionSearch { kFound, kNotFound, kOddTable };

// Finds the first pair whose name line, upper-cased and without trailing
// blanks, equals `command` upper-cased (leading blanks count). Reaching a
// last name line without a template line is kOddTable.
ActionSearch FindAction(const ActionTable& table, const std::string& command, std::string& text);

// The template without trailing blanks, with "%" replaced by the alias
// (trailing blanks removed) and `mark` by `value`; every other character
// is kept.
std::string FillAction(const std::string& text, const std::string& alias, char mark,
                       const std::string& value);

// Where "C" shows the next name after the one at (row, col): down the
// column to row 15, then the top of the next column (1, 11, ... 61); the
// last column goes on downwards.
void NextActionCell(int& row, int& col);

// Command "A": an action to everybody who has not locked this node out.
void DoAction(ChatSession& chat);
// Command "K": an action to one node.
void DoNodeAction(ChatSession& chat);
// Command "C": the names of "action.dat" in columns.
void ListActions(ChatSession& chat);

}  // namespace gabline
