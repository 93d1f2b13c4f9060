/*
 * Turns an action name typed by the caller into a filled line and hands it to delivery, and lists
 * the available names. The two sending commands share one path: ask for the name, read the table
 * from disk, search it, then ask for the target and fill the template. Each answer arrives in
 * chat.door.input.KeyString, which the next prompt reuses, so an entry is copied or consumed
 * before asking again. A table that cannot be read, or a search that runs into a last name without
 * a template, ends in an exception instead of a message.
 */
#include "chat/actions.h"

#include <cerrno>

#include "chat/chat_io.h"
#include "chat/public_lines.h"
#include "display/clear_screen.h"
#include "display/display.h"
#include "nodes/delivery.h"
#include "nodes/line_shapes.h"
#include "nodes/line_text.h"
#include "nodes/node_files.h"
#include "nodes/word_mask.h"
#include "session/file_failure.h"
#include "session/sysop_log.h"
#include "sys/door_error.h"
#include "sys/file_services.h"
#include "sys/sysop_file_links.h"

namespace gabline {
namespace {

constexpr int16_t kActionNameLength = 15;
constexpr int16_t kTargetLength = 40;
// With the start in row 4, the first column holds 12 names (rows 4 to 15); the later ones start in
// row 1 and hold 15.
constexpr int kLastRow = 15;
constexpr int kFirstRow = 4;

// The columns of the "C" listing, each with the one after it.
struct ColumnStep {
  int col;
  int next;
};
// Column 61 has no step of its own: that is what makes NextActionCell keep going down it.
constexpr ColumnStep kColumnSteps[] = {{1, 11}, {11, 21}, {21, 31}, {31, 41}, {41, 51}, {51, 61}};

// The two tables and where their failures are reported.
struct TableFile {
  const char* name;
  int location;
};
constexpr TableFile kActionFile{"action.dat", kLocActionTable};
constexpr TableFile kNodeActionFile{"paction.dat", kLocNodeActionTable};

// The table is read again on each call, so a changed file counts from the next command on.
ActionTable LoadTable(ChatSession& chat, const TableFile& file) {
  FileSystem& fs = *chat.door.io.fs;
  const std::string path = FindInDir(fs, chat.door.door_dir, file.name);
  std::string data;
  // This comes before the read, so the contents of a refused link never reach the parser.
  if (!LinkOwnerTrusted(fs, path)) {
    SysopLog(chat.door, "Action table " + path + " is a link another account made: not read");
    ThrowErrno(EACCES, file.location, std::string("cannot read ") + file.name);
  }
  if (int err = fs.ReadFile(path, data); err != 0) {
    // With an empty path the report names the place where the table was expected.
    FileFailure(chat.door, err, file.location, "read",
                path.empty() ? chat.door.door_dir + "/" + file.name : path);
  }
  return ParseActionTable(data);
}

// Asks for the action name and finds it in the table; false (after the
// message) when the table does not have it.
bool AskAction(ChatSession& chat, const TableFile& file, std::string& text) {
  NewLines(chat.door, 1);
  ChatPrint(chat, "Input Action (including the /) : ", 13, false);
  ChatInput(chat, kActionNameLength);
  const std::string command = Upper(chat.door.input.KeyString);
  // The table is loaded only after the entry, so a missing file shows up once the caller has typed
  // a name.
  ActionTable table = LoadTable(chat, file);
  switch (FindAction(table, command, text)) {
    case ActionSearch::kFound:
      return true;
    case ActionSearch::kOddTable:
      throw DoorError(kErrInputPastEnd, file.location,
                      std::string(file.name) + " ends with a name without a text line");
    case ActionSearch::kNotFound:
      break;
  }
  ChatPrint(chat, "That Action is NOT Available!", 12);
  return false;
}

}  // namespace

ActionTable ParseActionTable(const std::string& data) {
  std::vector<std::string> lines = SplitLines(data);
  ActionTable table;
  size_t i = 0;
  for (; i + 1 < lines.size(); i += 2) table.pairs.push_back({lines[i], lines[i + 1]});
  if (i < lines.size()) {
    table.odd_name = true;
    table.pairs.push_back({lines[i], ""});
  }
  return table;
}

ActionSearch FindAction(const ActionTable& table, const std::string& command, std::string& text) {
  const std::string wanted = Upper(command);
  for (size_t i = 0; i < table.pairs.size(); ++i) {
    // The last name of an odd table has no template to read with it.
    if (table.odd_name && i + 1 == table.pairs.size()) return ActionSearch::kOddTable;
    // Only the table's side is trimmed here, so a command ending in a blank matches nothing.
    if (Upper(RTrim(table.pairs[i].name)) == wanted) {
      text = table.pairs[i].text;
      return ActionSearch::kFound;
    }
  }
  return ActionSearch::kNotFound;
}

std::string FillAction(const std::string& text, const std::string& alias, char mark,
                       const std::string& value) {
  const std::string name = RTrim(alias);
  std::string out;
  // One pass over the template: inserted names are not scanned again, so a "%" or mark inside an
  // alias stays as typed.
  for (char c : RTrim(text)) {
    if (c == '%') {
      out += name;
    } else if (c == mark) {
      out += value;
    } else {
      out += c;
    }
  }
  return out;
}

// From (15, 1) the row becomes 16, the step for column 1 is found and the result is (1, 11). From
// (15, 61) no step matches and (16, 61) stands.
void NextActionCell(int& row, int& col) {
  ++row;
  if (row <= kLastRow) return;
  for (const ColumnStep& step : kColumnSteps) {
    if (step.col == col) {
      col = step.next;
      row = 1;
      return;
    }
  }
}

void DoAction(ChatSession& chat) {
  std::string text;
  if (!AskAction(chat, kActionFile, text)) return;
  ChatPrint(chat, "Enter NAME (Not Node #) of Person Action is Directed: ", 9, false);
  ChatInput(chat, kTargetLength);
  // Only the typed target is masked here; the sysop's template goes out as written.
  const std::string target = MaskWords(chat.door.input.KeyString, chat.door.sysop.MaskedWords);
  DeliverAction(chat, ActionLine(chat.Node(), FillAction(text, chat.Alias, '~', target)));
}

void DoNodeAction(ChatSession& chat) {
  std::string text;
  if (!AskAction(chat, kNodeActionFile, text)) return;
  ChatPrint(chat, "Enter NODE NUMBER that the action is Directed: ", 9, false);
  ChatInput(chat, kTargetLength);
  const std::string target = chat.door.input.KeyString;
  // The entry becomes part of file names: only a plain node number is used.
  if (!NamesANode(target) || !IsPresent(chat, target)) {
    ChatPrint(chat, "No One On That Node!", 12);
    return;
  }
  // "#" stands for the sender's node, not the target's, so the receiver can see where the action
  // came from.
  const std::string self = std::to_string(chat.Node());
  std::string filled = FillAction(text, chat.Alias, '#', self);
  // A locked-out sender gets no message, unlike one who names an absent node.
  if (HasLockedOut(chat, target, self)) return;
  DeliverTo(chat, target, {filled}, MessageKind::kOther);
}

void ListActions(ChatSession& chat) {
  ClearScreen(chat.door);
  TitleBar(chat, "Action Commands Available");
  NewLines(chat.door, 2);
  ActionTable table = LoadTable(chat, kActionFile);
  int row = kFirstRow, col = 1;
  for (size_t i = 0; i < table.pairs.size(); ++i) {
    // A last name without its text line is not shown.
    if (table.odd_name && i + 1 == table.pairs.size()) break;
    ColorPrint(chat.door, RTrim(table.pairs[i].name),
               {.fore = 11, .row = int16_t(row), .col = int16_t(col), .markup = 1});
    // The cell advances after printing, so the first name lands on (4, 1).
    NextActionCell(row, col);
  }
  NewLines(chat.door, 1);
}

}  // namespace gabline
