#include <optional>
#include <string>

#include <QByteArray>
#include <QList>

#include <gtest/gtest.h>

#include "platform/gbk.h"
#include "session/form/form_payload.h"

// What the form's codes say: a box's number with its check digit, exactly
// and only as written, and a page's place in the form with the digest of
// its students.

namespace zubrelt::test {
namespace {

QByteArray B(const char* text) { return QByteArray(text); }

TEST(FormPayloadTest, TheCheckDigitIsDammsOverTheNumbersDigits) {
  struct Case {
    QByteArray number;
    char check;
  };
  // Worked out apart from the program (Damm's own example first).
  const Case cases[] = {
      {B("572"), '4'},
      {B("1001"), '9'},
      {B("1002"), '4'},
      {B("20240001"), '3'},
      {B("G11010120080101123X"), '8'},
      {ToGbk(QStringLiteral("张三")), '7'},
      {B("A-1"), '4'},
  };
  for (const Case& c : cases) EXPECT_EQ(NumberCheckDigit(c.number), c.check) << c.number.data();
}

TEST(FormPayloadTest, TheCheckDigitCatchesEveryWrongDigitAndEverySwapOfNeighbours) {
  for (int n = 0; n < 100000; n += 7) {
    const QByteArray number = QByteArray::number(10000000 + n * 13);
    const char check = NumberCheckDigit(number);
    for (qsizetype i = 0; i < number.size(); ++i) {
      for (char digit = '0'; digit <= '9'; ++digit) {
        if (digit == number[i]) continue;
        QByteArray wrong = number;
        wrong[i] = digit;
        ASSERT_NE(NumberCheckDigit(wrong), check) << number.data() << " " << wrong.data();
      }
      if (i + 1 < number.size() && number[i] != number[i + 1]) {
        QByteArray swapped = number;
        std::swap(swapped[i], swapped[i + 1]);
        ASSERT_NE(NumberCheckDigit(swapped), check) << number.data() << " " << swapped.data();
      }
    }
  }
}

TEST(FormPayloadTest, ABoxCodeGivesBackItsNumberByteForByte) {
  struct Case {
    QByteArray number;
    QByteArray payload;
  };
  const Case cases[] = {
      {B("1001"), B("ZS1:1001:9")},
      {B("20240001"), B("ZS1:20240001:3")},
      {B("G11010120080101123X"), B("ZS1:G11010120080101123X:8")},
      {ToGbk(QStringLiteral("张三")), B("ZS1:%D5%C5%C8%FD:7")},
      {B("A-1"), B("ZS1:A%2D1:4")},
      {B("a:b%c d"), B("ZS1:a%3Ab%25c%20d:") + NumberCheckDigit(B("a:b%c d"))},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BoxPayload(c.number), c.payload) << c.number.data();
    EXPECT_EQ(NumberFromBoxPayload(c.payload), std::optional<QByteArray>(c.number))
        << c.payload.data();
  }
}

TEST(FormPayloadTest, NoOtherTextNamesAStudent) {
  for (const char* text : {
           "",                                   // nothing
           "1001",                               // a bare number
           "ZS1:1001:4",                         // the wrong check digit
           "ZS1:1001:",                          // no check digit
           "ZS1:1001",                           // no separator
           "ZS1::0",                             // no number
           "ZS2:1001:9",                         // another version
           "zs1:1001:9",                         // another tag
           "ZS1:10%301:9",                       // a digit escaped: never written so
           "ZS1:%d5%c5%c8%fd:7",                 // lower-case hex
           "ZS1:%D5%C5%C8%F:7",                  // an escape cut short
           "ZS1:10 01:9",                        // a bare byte that is always escaped
           "ZS1:1001:9 ",                        // anything after the check digit
           "ZF1:1:1:1:250:350:21:AAA2B6A1BD05",  // a page's code
       }) {
    EXPECT_EQ(NumberFromBoxPayload(B(text)), std::nullopt) << text;
  }
}

TEST(FormPayloadTest, ThePageDigestIsTheTruncatedSha256OfTheNumbersEachOnALine) {
  // From Python's hashlib on the same bytes.
  EXPECT_EQ(PageDigest({B("1001"), B("1002")}), B("AAA2B6A1BD05"));
  EXPECT_EQ(PageDigest({B("20240001")}), B("6E607EB40D90"));
  EXPECT_EQ(PageDigest({ToGbk(QStringLiteral("张三"))}), B("973E78B033E6"));
  // The order counts, and so does where one number ends.
  EXPECT_NE(PageDigest({B("1002"), B("1001")}), PageDigest({B("1001"), B("1002")}));
  EXPECT_NE(PageDigest({B("10"), B("01")}), PageDigest({B("100"), B("1")}));
}

TEST(FormPayloadTest, APageCodeSaysItsPlaceItsShapeAndItsDigestAndNothingElseIsOne) {
  const PageCode code{1, 2, 3, 20, FormShape{250, 350, 25}, B("AAA2B6A1BD05")};
  EXPECT_EQ(PagePayload(code), B("ZF1:2:3:20:250:350:25:AAA2B6A1BD05"));
  EXPECT_EQ(PageCodeFromPayload(PagePayload(code)), std::optional<PageCode>(code));
  const PageCode longest{1, 99, 99, 99, FormShape{900, 900, 57}, B("0123456789AB")};
  EXPECT_EQ(PagePayload(longest).size(), 36);
  EXPECT_EQ(PageCodeFromPayload(PagePayload(longest)), std::optional<PageCode>(longest));
  for (const char* text : {
           "ZF1:2:3:20:250:350:25:AAA2B6A1BD0",     // a digit short
           "ZF1:2:3:20:250:350:25:aaa2b6a1bd05",    // lower-case hex
           "ZF1:4:3:20:250:350:25:AAA2B6A1BD05",    // past the last page
           "ZF1:0:3:20:250:350:25:AAA2B6A1BD05",    // page 0
           "ZF1:1:100:20:250:350:25:AAA2B6A1BD05",  // too many pages
           "ZF1:02:3:20:250:350:25:AAA2B6A1BD05",   // a leading zero
           "ZF1:2:3:0:250:350:25:AAA2B6A1BD05",     // no box
           "ZF1:2:3:100:250:350:25:AAA2B6A1BD05",   // more boxes than a page holds
           "ZF1:2:3:20:99:350:25:AAA2B6A1BD05",     // a print too small
           "ZF1:2:3:20:250:901:25:AAA2B6A1BD05",    // a print too large
           "ZF1:2:3:20:250:350:23:AAA2B6A1BD05",    // no QR code's side
           "ZF1:2:3:20:250:350:61:AAA2B6A1BD05",    // a code larger than a box keeps room for
           "ZF1:2:3:20:250:350:25",                 // no digest
           "ZF1:2:3:20:250:350:25:AAA2B6A1BD05:",   // a field more
           "ZF2:2:3:20:250:350:25:AAA2B6A1BD05",    // another version
           "ZF1:+2:3:20:250:350:25:AAA2B6A1BD05",   // a sign
           "ZS1:1001:9",                            // a box's code
       }) {
    EXPECT_EQ(PageCodeFromPayload(B(text)), std::nullopt) << text;
  }
}

}  // namespace
}  // namespace zubrelt::test
