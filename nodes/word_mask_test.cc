#include "nodes/word_mask.h"

#include <gtest/gtest.h>

namespace gabline {
namespace {

TEST(WordMaskTest, WholeWordsInAnyCaseBecomeStars) {
  const std::vector<std::string> words = {"ass", "darn", "bad word"};
  const struct {
    const char* text;
    const char* masked;
  } cases[] = {
      {"you ass", "you ***"},
      {"ASS! and Ass?", "***! and ***?"},
      {"a class act, assume nothing", "a class act, assume nothing"},
      {"darn darn", "**** ****"},
      {"darned", "darned"},
      {"ass-darn", "***-****"},
      {"a BAD WORD here", "a *** **** here"},
      {"bad words", "bad words"},
      {"~ass~ colours", "~***~ colours"},
      {"", ""},
      {"\x82"
       "ass",
       "\x82"
       "ass"},  // an accented letter is part of the word
      {"ass2", "ass2"},
      // Markup cannot hide a word from the mask: the markers stay, the
      // letters become stars.
      {"d|a|rn", "*|*|**"},
      {"D~a~R`n`!", "*~*~*`*`!"},
      {"*|d|arn", "*|*|***"},
      {"%{bad} ^word^", "%{***} ^****^"},
      {"|x|darn", "|x|darn"},  // "xdarn" on the screen: no whole word
      {"da*rn", "*****"},
  };
  for (const auto& c : cases) EXPECT_EQ(MaskWords(c.text, words), c.masked) << c.text;
}

TEST(WordMaskTest, NoWordsOrEmptyEntriesChangeNothing) {
  EXPECT_EQ(MaskWords("anything at all", {}), "anything at all");
  EXPECT_EQ(MaskWords("anything at all", {""}), "anything at all");
}

}  // namespace
}  // namespace gabline
