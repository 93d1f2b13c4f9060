// The help screens the door ships for sysops to start from (pHELP.ans and
// pHELP.asc, wherever the source tree holds a copy): T is there only where
// the Lovelink door is installed, so a shipped screen does not offer it; the
// README says how a sysop who installs Lovelink adds it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace gabline {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> ShippedHelpScreens() {
  std::vector<fs::path> found;
  const fs::path root(GABLINE_SOURCE_DIR);
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string name = it->path().filename().string();
    if (it->is_directory() && (name.rfind("build", 0) == 0 || name.front() == '.')) {
      it.disable_recursion_pending();
      continue;
    }
    std::string lower = name;
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "phelp.ans" || lower == "phelp.asc") found.push_back(it->path());
  }
  return found;
}

// The text of a screen line: colour sequences, the frame and blanks left out
// at its start.
std::string Shown(const std::string& line) {
  std::string text;
  for (size_t k = 0; k < line.size(); ++k) {
    if (line[k] == '\x1b') {
      while (k < line.size() && !std::isalpha(static_cast<unsigned char>(line[k]))) ++k;
      continue;
    }
    text += line[k];
  }
  const size_t start = text.find_first_not_of(" |+-\r\xba\xb3\xc9\xc8\xcd\xbb\xbc");
  return start == std::string::npos ? "" : text.substr(start);
}

TEST(HelpScreensTest, NoShippedHelpScreenOffersTheTelegram) {
  const std::vector<fs::path> screens = ShippedHelpScreens();
  ASSERT_GE(screens.size(), 2u);  // the demo's, ANSI and plain
  for (const fs::path& path : screens) {
    SCOPED_TRACE(path.string());
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    std::string line;
    bool lists_commands = false;
    for (std::istringstream lines(all.str()); std::getline(lines, line);) {
      const std::string text = Shown(line);
      if (text.rfind("E  ", 0) == 0) lists_commands = true;
      EXPECT_NE(text.rfind("T  ", 0), 0u) << line;
      EXPECT_EQ(text.find("Lovelink"), std::string::npos) << line;
    }
    EXPECT_TRUE(lists_commands);
  }
}

}  // namespace
}  // namespace gabline
