#pragma once

#include <cstdint>
#include <optional>

#include <QByteArray>
#include <QList>

#include "session/form/form_layout.h"

// What the class form's codes say, written and read back: plain ASCII in
// the QR code's alphanumeric set where the numbers allow, so the codes stay
// small. docs/form.md gives both formats with examples.

namespace zubrelt {

inline constexpr std::int32_t kFormVersion = 1;
// Pages a form may have: two digits in the page code.
inline constexpr std::int32_t kMostFormPages = 99;

// The check digit of a student number: Damm's algorithm over the number's
// digits, where each byte that is an ASCII digit gives itself and any other
// byte the three decimal digits of its value (000-255). It catches every
// single wrong digit and every swap of two neighbours.
char NumberCheckDigit(const QByteArray& number);

// A box's code: "ZS1:" + the number + ":" + its check digit. In the number
// the bytes 0-9, A-Z and a-z stand as they are and every other byte as "%"
// and two upper-case hex digits, so any GBK number comes back byte for
// byte. "ZS1:1001:9", "ZS1:G11010120080101123X:8", "ZS1:%D5%C5%C8%FD:7"
// (the GBK bytes of 张三).
QByteArray BoxPayload(const QByteArray& number);

// The number a box's code holds: nothing unless the payload is exactly what
// BoxPayload makes of some number (version, escapes, check digit and all),
// so a damaged or foreign code never names a student.
std::optional<QByteArray> NumberFromBoxPayload(const QByteArray& payload);

// The first 12 upper-case hex digits of the SHA-256 of the page's numbers in
// order, each followed by a line feed (0x0A): which students, and in which
// boxes.
QByteArray PageDigest(const QList<QByteArray>& numbers);

// What a page's code says.
struct PageCode {
  std::int32_t version = kFormVersion;
  std::int32_t page = 1;  // 1-based
  std::int32_t pages = 1;
  std::int32_t boxes = 0;  // on this page
  FormShape shape;
  QByteArray digest;  // PageDigest of this page's numbers
  friend bool operator==(const PageCode&, const PageCode&) = default;
};

// "ZF1:<page>:<pages>:<boxes>:<print width>:<print height>:<code modules>:
// <digest>", the numbers in decimal without leading zeros, the print's
// sides in tenths of a millimetre: "ZF1:1:2:20:250:350:21:936301178787" (the
// first page of 20240001 to 20240040).
QByteArray PagePayload(const PageCode& code);

// The page code a payload says, checked as strictly as the box's: a version
// this program knows, 1 <= page <= pages <= kMostFormPages, 1 <= boxes <= 99, the
// print's sides within the form's bounds, the code's side that of a QR
// version up to the largest a box keeps room for, and 12 hex digits.
std::optional<PageCode> PageCodeFromPayload(const QByteArray& payload);

}  // namespace zubrelt
