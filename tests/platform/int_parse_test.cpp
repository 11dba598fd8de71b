/*
 * Checks ParseSettingInt against a table of texts, each paired with the 32-bit value it must give,
 * or nullopt where the whole text must be refused. One parameterized test runs once for each row.
 * A separate test builds its bytes with an explicit length, because the C strings of the table
 * cannot carry a NUL. The cases share no state, so another form is covered by adding a row.
 */
#include "platform/int_parse.h"

#include <cstdint>
#include <optional>

#include <gtest/gtest.h>

#include <QByteArray>

namespace zubrelt {
namespace {

struct IntCase {
  // A C string, so the text ends at its first NUL.
  const char* text;
  // nullopt is a refusal, which keeps it apart from a text that parses to 0.
  std::optional<std::int32_t> expected;
};

class ParseSettingIntTest : public ::testing::TestWithParam<IntCase> {};

TEST_P(ParseSettingIntTest, ReadsLikeTheSettingsReader) {
  const IntCase& c = GetParam();
  // The quotes in the message make leading and trailing spaces visible when a row fails.
  EXPECT_EQ(ParseSettingInt(QByteArray(c.text)), c.expected) << "value \"" << c.text << "\"";
}

// Hexadecimal digits give a 32-bit pattern read as signed, so $FFFFFFFF is -1, while decimal
// 2147483648 is out of range. More than eight hex digits are refused even when the value is small,
// as in $000000001. Leading spaces are taken before a decimal or a "$", but not before "0x".
const IntCase kValues[] = {
    // Plain decimal, with leading spaces and signs.
    {.text = "144", .expected = 144},
    {.text = "  144", .expected = 144},
    {.text = "0", .expected = 0},
    {.text = "-30", .expected = -30},
    {.text = "+5", .expected = 5},
    {.text = "007", .expected = 7},
    {.text = "-0", .expected = 0},
    {.text = "2147483647", .expected = 2147483647},
    {.text = "-2147483648", .expected = INT32_MIN},
    {.text = "2147483648", .expected = std::nullopt},
    {.text = "-2147483649", .expected = std::nullopt},
    {.text = "99999999999999999999", .expected = std::nullopt},
    // Hexadecimal forms.
    {.text = "$90", .expected = 144},
    {.text = "0x90", .expected = 144},
    {.text = "0X90", .expected = 144},
    {.text = "x10", .expected = 16},
    {.text = "X1f", .expected = 31},
    {.text = "$aBcD", .expected = 0xabcd},
    {.text = "  $90", .expected = 144},
    {.text = "$7FFFFFFF", .expected = 2147483647},
    {.text = "$FFFFFFFF", .expected = -1},
    {.text = "$80000000", .expected = INT32_MIN},
    {.text = "0xFFFFFFFE", .expected = -2},
    {.text = "$100000000", .expected = std::nullopt},
    {.text = "$000000001", .expected = std::nullopt},
    // The 0x prefix is only rewritten on values longer than two bytes.
    {.text = "0x", .expected = std::nullopt},
    {.text = "0X", .expected = std::nullopt},
    // A sign belongs to decimal numbers only; "$" needs digits.
    {.text = "-$5", .expected = std::nullopt},
    {.text = "+$5", .expected = std::nullopt},
    {.text = "$", .expected = std::nullopt},
    {.text = "x", .expected = std::nullopt},
    {.text = "-0x5", .expected = std::nullopt},
    {.text = "$-5", .expected = std::nullopt},
    // Anything left over makes the value unparsable.
    {.text = "144px", .expected = std::nullopt},
    {.text = "1.5", .expected = std::nullopt},
    {.text = "90.0", .expected = std::nullopt},
    {.text = "true", .expected = std::nullopt},
    {.text = "false", .expected = std::nullopt},
    {.text = "", .expected = std::nullopt},
    {.text = "   ", .expected = std::nullopt},
    {.text = "-", .expected = std::nullopt},
    {.text = "+", .expected = std::nullopt},
    {.text = "144 ", .expected = std::nullopt},
    {.text = "1 44", .expected = std::nullopt},
    {.text = "\t144", .expected = std::nullopt},
    {.text = "$9G", .expected = std::nullopt},
    {.text = "  0x90", .expected = std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Values, ParseSettingIntTest, ::testing::ValuesIn(kValues));

TEST(ParseSettingIntBytes, EmbeddedNulIsATrailingCharacter) {
  // The length of 4 keeps the bytes 1, 2, NUL, 3; without it QByteArray would stop at the NUL and
  // hold a valid 12. The literal is split because "\03" would be one octal escape.
  EXPECT_EQ(ParseSettingInt(QByteArray("12\0"
                                       "3",
                                       4)),
            std::nullopt);
}

}  // namespace
}  // namespace zubrelt
