/*
 * Pins down which byte strings ParseSettingInt accepts as 32-bit integers and which it rejects
 * with an empty optional. One table feeds one parameterised test, so another input needs only a
 * row; the embedded NUL has its own test because a C string row would end at it.
 */
#include "platform/int_parse.h"

#include <cstdint>
#include <optional>

#include <gtest/gtest.h>

#include <QByteArray>

namespace zubrelt {
namespace {

struct IntCase {
  const char* text;
  // nullopt means the text was rejected, which keeps it apart from a parsed 0.
  std::optional<std::int32_t> expected;
};

class ParseSettingIntTest : public ::testing::TestWithParam<IntCase> {};

TEST_P(ParseSettingIntTest, ReadsLikeTheSettingsReader) {
  const IntCase& c = GetParam();
  EXPECT_EQ(ParseSettingInt(QByteArray(c.text)), c.expected) << "value \"" << c.text << "\"";
}

// Hexadecimal values are taken as a 32-bit pattern, so "$FFFFFFFF" is -1. At most eight digits
// pass: "$000000001" is rejected for its nine digits although its value is 1. Leading spaces are
// allowed before "$" but not before "0x".
INSTANTIATE_TEST_SUITE_P(
    Values, ParseSettingIntTest,
    ::testing::Values(
        // Plain decimal, with leading spaces and signs.
        IntCase{"144", 144}, IntCase{"  144", 144}, IntCase{"0", 0}, IntCase{"-30", -30},
        IntCase{"+5", 5}, IntCase{"007", 7}, IntCase{"-0", 0}, IntCase{"2147483647", 2147483647},
        IntCase{"-2147483648", INT32_MIN}, IntCase{"2147483648", std::nullopt},
        IntCase{"-2147483649", std::nullopt}, IntCase{"99999999999999999999", std::nullopt},
        // Hexadecimal forms.
        IntCase{"$90", 144}, IntCase{"0x90", 144}, IntCase{"0X90", 144}, IntCase{"x10", 16},
        IntCase{"X1f", 31}, IntCase{"$aBcD", 0xabcd}, IntCase{"  $90", 144},
        IntCase{"$7FFFFFFF", 2147483647}, IntCase{"$FFFFFFFF", -1}, IntCase{"$80000000", INT32_MIN},
        IntCase{"0xFFFFFFFE", -2}, IntCase{"$100000000", std::nullopt},
        IntCase{"$000000001", std::nullopt},
        // The 0x prefix is only rewritten on values longer than two bytes.
        IntCase{"0x", std::nullopt}, IntCase{"0X", std::nullopt},
        // A sign belongs to decimal numbers only; "$" needs digits.
        IntCase{"-$5", std::nullopt}, IntCase{"+$5", std::nullopt}, IntCase{"$", std::nullopt},
        IntCase{"x", std::nullopt}, IntCase{"-0x5", std::nullopt}, IntCase{"$-5", std::nullopt},
        // Anything left over makes the value unparsable.
        IntCase{"144px", std::nullopt}, IntCase{"1.5", std::nullopt}, IntCase{"90.0", std::nullopt},
        IntCase{"true", std::nullopt}, IntCase{"false", std::nullopt}, IntCase{"", std::nullopt},
        IntCase{"   ", std::nullopt}, IntCase{"-", std::nullopt}, IntCase{"+", std::nullopt},
        IntCase{"144 ", std::nullopt}, IntCase{"1 44", std::nullopt},
        IntCase{"\t144", std::nullopt}, IntCase{"$9G", std::nullopt},
        IntCase{"  0x90", std::nullopt}));

TEST(ParseSettingIntBytes, EmbeddedNulIsATrailingCharacter) {
  // The four bytes are 1, 2, NUL and 3. The literal is split because "\03" would be read as a
  // single octal escape.
  EXPECT_EQ(ParseSettingInt(QByteArray("12\0"
                                       "3",
                                       4)),
            std::nullopt);
}

}  // namespace
}  // namespace zubrelt
