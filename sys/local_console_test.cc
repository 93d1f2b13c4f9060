/*
 * Checks that one flush discards an ordinary key and an extended key waiting together, leaving
 * none.
 */
#include "sys/local_console.h"

#include <gtest/gtest.h>

#include "tests/support/fake_console.h"

namespace gabline {
namespace {

TEST(FlushKeyboard, DiscardsWaitingKeys) {
  FakeConsole console;
  console.Press('a');
  console.PressExtended(68);
  FlushKeyboard(console);
  EXPECT_FALSE(console.KeyWaiting());
}

}  // namespace
}  // namespace gabline
