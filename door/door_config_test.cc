/*
 * Checks the sentences ExpandPathTokens collects for tokens that came out empty; the expanded path
 * itself is ignored here.
 */
#include "door/door_config.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace gabline {
namespace {

TEST(PathTokensTest, EveryEmptyTokenSaysWhy) {
  // Gives the three states a variable can have: set but empty, set with a value, and not set.
  const EnvLookup env = [](const std::string& name) -> std::optional<std::string> {
    if (name == "PCBNODE") return "";
    if (name == "PCBDIR") return "/pcb/";
    return std::nullopt;
  };
  struct Case {
    std::string in;
    int node;
    std::vector<std::string> why;
  };
  // A node of 0 adds no sentence in rows without %NODE%, as the switch is looked at only when its
  // token occurs.
  const Case cases[] = {
      {"%SBBSNODE%DOOR.SYS",
       0,
       {"the token %SBBSNODE% is empty: the variable SBBSNODE is not set"}},
      {"/bbs/node%PCBNODE%/DOOR.SYS",
       0,
       {"the token %PCBNODE% is empty: the variable PCBNODE is empty"}},
      {"/bbs/n%NODE%/DOOR32.SYS",
       kNoNodeSwitch,
       {"the token %NODE% is empty: the command line has no /NODE:n word"}},
      {"/bbs/n%NODE%/DOOR32.SYS",
       0,
       {"the token %NODE% is empty: /NODE:0 names no node (node numbers start at 1)"}},
      {"/bbs/n%NODE%/DOOR32.SYS", 2, {}},
      {"%PCBDIR%DOOR.SYS", 0, {}},
      {"/bbs/DOOR.SYS", 0, {}},
  };
  for (const Case& c : cases) {
    // Fresh for each row, because the function appends and does not clear.
    std::vector<std::string> why;
    ExpandPathTokens(c.in, env, c.node, &why);
    EXPECT_EQ(why, c.why) << c.in;
  }
}

}  // namespace
}  // namespace gabline
