/*
 * Feeds scripted keys to the console and checks the codes ReadKey returns, the waiting-key query
 * and the upper-casing.
 */
#include <gtest/gtest.h>

#include "console/console_bench.h"

namespace {

using console_test::Bench;

TEST(Keyboard, CharactersAsTheyAreKeysWithoutOneAsScanPlus128) {
  // The key script gives a byte from 80h up as scan code byte - 80h with no character.
  Bench b(std::string("a\x1B\r\x01\xC7\xD3\x9E\xBB", 8));
  // C7h in the script is scan code 47h without a character, and ReadKey adds the 80h back.
  constexpr std::uint8_t kExpected[] = {0x61, 0x1B, 0x0D, 0x01, 0xC7, 0xD3, 0x9E, 0xBB};
  for (std::uint8_t expected : kExpected) EXPECT_EQ(b.con.ReadKey(), expected);
}

TEST(Keyboard, KeyAvailableLeavesTheKeyWaiting) {
  Bench b("xy");
  EXPECT_TRUE(b.con.KeyAvailable());
  EXPECT_TRUE(b.con.KeyAvailable());
  EXPECT_EQ(b.con.ReadKey(), 'x');
  EXPECT_EQ(b.con.ReadKey(), 'y');
  EXPECT_FALSE(b.con.KeyAvailable());
}

TEST(Keyboard, UpperKeyChangesOnlyLowerCaseLetters) {
  EXPECT_EQ(console::UpperKey('o'), console::key::kYes);
  EXPECT_EQ(console::UpperKey('z'), 'Z');
  // 60h and 7Bh lie just outside 'a' to 'z', and E1h is 'a' plus 80h; none of them may change.
  EXPECT_EQ(console::UpperKey('`'), '`');
  EXPECT_EQ(console::UpperKey('{'), '{');
  EXPECT_EQ(console::UpperKey(0xE1), 0xE1);
}

}  // namespace
