/*
 * Tests the pairing rules on readings built in memory, with no picture scanned. ReadPage makes the
 * flawless reading of a printed page, a case's function then damages it the way a scan might, and
 * PairFormPrints matches the outcome with today's list. A case names only the boxes that depart
 * from pairing by code; the test body works out what to expect of the others from the codes
 * themselves. The last test checks on its own how the list is cut into pages.
 */
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QDate>
#include <QList>

#include <gtest/gtest.h>

#include "modules/form/form_codes.h"
#include "session/form/form_pairing.h"
#include "session/form/form_payload.h"
#include "session/form/form_plan.h"
#include "session/rules/photo_rules.h"

// Pairing the prints of a scanned form with today's list: by the box's
// code, by its place only on a page proved to be today's, else not at all.

namespace zubrelt::test {
namespace {

QList<QByteArray> Numbers(int first, int count) {
  QList<QByteArray> numbers;
  for (int i = 0; i < count; ++i) numbers << QByteArray::number(first + i);
  return numbers;
}

// Page `page` of the form printed for `printed`, read perfectly: every box
// with a print and its code.
FormScanRead ReadPage(const QList<QByteArray>& printed, std::size_t page) {
  std::vector<FormStudent> students;
  for (const QByteArray& number : printed) students.push_back({number, "name"});
  // The page codes come from the real planner and encoder, so whether a page proves to be today's
  // is decided on a genuine code and not on one made up for the test.
  const FormPlan plan = MakeFormPlan(students, PhotoRules{}, QDate(2027, 1, 4), &EncodeCode);
  FormScanRead read;
  read.registered = true;
  read.pageCode = plan.pages[page].code;
  for (const FormStudent& student : plan.pages[page].students) {
    // An empty FoundPhoto is enough: the test asks only whether a box has a print, not what the
    // print looks like.
    read.boxes.push_back({BoxPayload(student.number), FoundPhoto{}, 0, std::nullopt});
  }
  return read;
}

// What one box must come to. Page and box are indexes from 0 into the scan as damaged, not the
// page numbers from 1 that TodaysPage takes.
struct Expected {
  std::size_t page;
  std::size_t box;
  FormPairing how;
  std::optional<QByteArray> number;
};

struct Case {
  const char* name;
  // What was printed, and today's list.
  QList<QByteArray> printed;
  // Where this differs from the printed list, in members or in order, the form is out of date and
  // a box's place may belong to someone else.
  QList<QByteArray> today;
  // How the scan's pages were read, from the form's pages read perfectly.
  std::function<std::vector<FormScanRead>(std::vector<FormScanRead>)> scanned;
  // The pairings of the boxes named; every other box with a print is
  // paired by its code.
  std::vector<Expected> expected;
};

// Drops all but the first page; there must be at least one.
std::vector<FormScanRead> FirstPage(std::vector<FormScanRead> pages) { return {pages[0]}; }

class FormPairingTest : public ::testing::TestWithParam<Case> {};

TEST_P(FormPairingTest, EachPrintGoesToItsOwnStudentOrToNobody) {
  const Case& c = GetParam();
  std::vector<FormScanRead> perfect;
  // Rounded up at the default shape's 20 boxes a page, so 25 numbers give 44 / 20 = 2 pages. The
  // 20 has to match the planner's page, or ReadPage would be asked for a page the plan lacks, or a
  // page would be left out.
  const std::size_t pages = static_cast<std::size_t>((c.printed.size() + 19) / 20);
  for (std::size_t p = 0; p < pages; ++p) perfect.push_back(ReadPage(c.printed, p));
  // The function gets its own copy of the pages, so a case may change them freely.
  const std::vector<FormScanRead> scan = c.scanned(perfect);
  const std::vector<FormPrintPairing> pairings = PairFormPrints(scan, c.today);

  std::size_t prints = 0;
  for (const FormScanRead& page : scan) {
    for (const FormBoxFound& box : page.boxes) prints += box.print ? 1 : 0;
  }
  // One pairing for each print and none for an empty box. Without this check a result that came
  // back empty would pass, as the loop below would have nothing to compare.
  ASSERT_EQ(pairings.size(), prints);
  for (const FormPrintPairing& pairing : pairings) {
    const auto& code = scan[pairing.page].boxes[pairing.box].codeText;
    // The default for a box no case row names: paired by code, with the number its own code gives.
    // A row for the same page and box replaces it as a whole.
    Expected expected{pairing.page, pairing.box, FormPairing::ByCode,
                      code ? NumberFromBoxPayload(*code) : std::nullopt};
    for (const Expected& named : c.expected) {
      if (named.page == pairing.page && named.box == pairing.box) expected = named;
    }
    EXPECT_EQ(pairing.how, expected.how) << pairing.page << "/" << pairing.box;
    EXPECT_EQ(pairing.number, expected.number) << pairing.page << "/" << pairing.box;
    // Of the outcomes in these cases only two may be written. Unpaired, NotInList and Twice must
    // not be, even where the pairing carries a number.
    EXPECT_EQ(pairing.Written(),
              expected.how == FormPairing::ByCode || expected.how == FormPairing::ByPlace);
  }
}

// The case names become part of the test names, so each must be unique and made of letters and
// digits, without spaces.
INSTANTIATE_TEST_SUITE_P(
    Scans, FormPairingTest,
    ::testing::Values(Case{"EveryCodeRead",
                           Numbers(20240001, 25),
                           Numbers(20240001, 25),
                           [](std::vector<FormScanRead> pages) { return pages; },
                           {}},
                      Case{"ACodeUnderItsPrintIsPairedByPlaceOnTodaysPage",
                           Numbers(1001, 20),
                           Numbers(1001, 20),
                           [](std::vector<FormScanRead> pages) {
                             // Box 3 is the fourth place on the page, so its number is 1001 + 3 =
                             // 1004. Printed list and today's list agree here, and the place can
                             // stand in for the lost code.
                             pages[0].boxes[3].codeText.reset();
                             // A damaged code (its check digit wrong) names nobody.
                             pages[0].boxes[4].codeText = QByteArray("ZS1:1005:0");
                             return pages;
                           },
                           {{0, 3, FormPairing::ByPlace, QByteArray("1004")},
                            {0, 4, FormPairing::ByPlace, QByteArray("1005")}}},
                      Case{"AListChangedSinceThePrintLeavesUnreadBoxesUnpaired",
                           Numbers(1001, 20),
                           QList<QByteArray>{"1001", "1002", "1000"} + Numbers(1003, 18),
                           [](std::vector<FormScanRead> pages) {
                             // Today 1000 stands third, so the fourth place now belongs to 1003,
                             // while the print in box 3 is that of 1004. Going by place would give
                             // the photo to the wrong student. The codes that were read still
                             // pair, wherever their numbers have moved to.
                             pages[0].boxes[3].codeText.reset();
                             pages[0].boxes[4].codeText = QByteArray("ZS1:1005:0");
                             return pages;
                           },
                           {{0, 3, FormPairing::Unpaired, std::nullopt},
                            {0, 4, FormPairing::Unpaired, std::nullopt}}},
                      Case{"NoPageCodeNoPlaceAndNeverByOrder",
                           Numbers(1001, 6),
                           Numbers(1001, 6),
                           [](std::vector<FormScanRead> pages) {
                             // The lists are the same, but with no page code nothing proves it.
                             // Box 2 pairs by its own code, and that one good read must not be
                             // used to count off its neighbours.
                             pages[0].pageCode.reset();
                             for (FormBoxFound& box : pages[0].boxes) box.codeText.reset();
                             pages[0].boxes[2].codeText = BoxPayload("1003");
                             return pages;
                           },
                           {{0, 0, FormPairing::Unpaired, std::nullopt},
                            {0, 1, FormPairing::Unpaired, std::nullopt},
                            {0, 3, FormPairing::Unpaired, std::nullopt},
                            {0, 4, FormPairing::Unpaired, std::nullopt},
                            {0, 5, FormPairing::Unpaired, std::nullopt}}},
                      Case{"ANumberNoLongerInTheListIsNeverWritten",
                           Numbers(1001, 6),
                           QList<QByteArray>{"1001", "1002", "1004", "1005", "1006"},
                           [](std::vector<FormScanRead> pages) { return pages; },
                           {{0, 2, FormPairing::NotInList, QByteArray("1003")}}},
                      Case{"APageScannedTwiceWritesNeither",
                           Numbers(1001, 4),
                           Numbers(1001, 4),
                           [](std::vector<FormScanRead> pages) {
                             // Copied before the prints are taken out, so each removal touches one
                             // page only. That leaves 1001 with a print on the first page alone
                             // and 1003 on the second alone, and both pair by code though their
                             // codes appear twice. 1002 and 1004 have a print on both pages, and
                             // since nothing says which one counts, all four are flagged.
                             pages.push_back(pages[0]);
                             pages[1].boxes[0].print.reset();
                             pages[0].boxes[2].print.reset();
                             return pages;
                           },
                           {{0, 1, FormPairing::Twice, QByteArray("1002")},
                            {0, 3, FormPairing::Twice, QByteArray("1004")},
                            {1, 1, FormPairing::Twice, QByteArray("1002")},
                            {1, 3, FormPairing::Twice, QByteArray("1004")}}},
                      Case{"OneNumberTwiceInTheListIsFlagged",
                           QList<QByteArray>{"1001", "1002", "1001"},
                           QList<QByteArray>{"1001", "1002", "1001"},
                           &FirstPage,
                           {{0, 0, FormPairing::Twice, QByteArray("1001")},
                            {0, 2, FormPairing::Twice, QByteArray("1001")}}},
                      Case{"ACodeThatDisagreesWithItsTrustedPlaceNamesNobody",
                           Numbers(1001, 5),
                           Numbers(1001, 5),
                           [](std::vector<FormScanRead> pages) {
                             // Box 1 now reads 1003 and box 2 reads 1002, while the proven page
                             // puts them the other way round. Both numbers are in the list, so
                             // only the comparison with the place brings the conflict to light.
                             std::swap(pages[0].boxes[1].codeText, pages[0].boxes[2].codeText);
                             return pages;
                           },
                           {{0, 1, FormPairing::Unpaired, std::nullopt},
                            {0, 2, FormPairing::Unpaired, std::nullopt}}},
                      // As a registration a box off would read it: then no
                      // place on the page is trusted for an unread code.
                      Case{"ACodeOutOfPlaceLeavesNoPlaceOfThePageTrusted",
                           Numbers(1001, 5),
                           Numbers(1001, 5),
                           [](std::vector<FormScanRead> pages) {
                             // Boxes 1 and 2 now both read 1003. Box 2 agrees with its place and
                             // stays paired by code, not flagged as a double; box 1 does not and
                             // names nobody. The unread box 3 would have gone by place on this
                             // page, but the one conflict rules that out.
                             pages[0].boxes[1].codeText = BoxPayload("1003");
                             pages[0].boxes[3].codeText.reset();
                             return pages;
                           },
                           {{0, 1, FormPairing::Unpaired, std::nullopt},
                            {0, 3, FormPairing::Unpaired, std::nullopt}}},
                      Case{"AnEmptyBoxPairsNothing",
                           Numbers(1001, 5),
                           Numbers(1001, 5),
                           [](std::vector<FormScanRead> pages) {
                             // The page still proves to be today's, so the place could name 1002,
                             // but with no print there is nothing to pair. Four pairings are
                             // expected for the five boxes.
                             pages[0].boxes[1].print.reset();
                             pages[0].boxes[1].codeText.reset();
                             return pages;
                           },
                           {}}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

// Pages count from 1 and hold 20 numbers in the default shape, so page 3 of 45 starts at the 41st
// and has 5. A page past the end, or page 0, gives an empty list and not a slice from somewhere
// else.
TEST(FormPairingTest, TodaysPageIsTheListsSliceForThatPage) {
  const QList<QByteArray> numbers = Numbers(1, 45);
  EXPECT_EQ(TodaysPage(numbers, FormShape{}, 1), Numbers(1, 20));
  EXPECT_EQ(TodaysPage(numbers, FormShape{}, 3), Numbers(41, 5));
  EXPECT_TRUE(TodaysPage(numbers, FormShape{}, 4).isEmpty());
  EXPECT_TRUE(TodaysPage(numbers, FormShape{}, 0).isEmpty());
}

}  // namespace
}  // namespace zubrelt::test
