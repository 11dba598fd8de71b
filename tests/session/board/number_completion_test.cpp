/*
 * Feeds lists of candidates and typed text to CompleteTypedNumber and checks two results: the
 * candidate chosen, if there is one, and the candidates offered, in order. Both are indices into
 * the list passed in, not student numbers. The photo on which the clerk types is passed as well,
 * since a student that photo holds counts as free there. Most cases share one class list, so its
 * order is part of what they expect.
 */
#include "session/board/number_completion.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// What the clerk's typing on the board completes to: the free students
// first, a student another photo holds only when no free one matches, the
// last digits as good as the first, and never a pick between two.

namespace zubrelt {
namespace {

TypingCandidate Free(const char* number) { return {QString::fromLatin1(number), std::nullopt}; }
// The photo is an index from 0, so 12 stands for the 13th photo. It is compared with the current
// photo and has nothing to do with the candidate's place in the list.
TypingCandidate PairedWith(const char* number, std::size_t photo) {
  return {QString::fromLatin1(number), photo};
}
TypingCandidate WithPhoto(const char* number) {
  return {QString::fromLatin1(number), std::nullopt, true};
}

// A class: 20230720 held by the 13th photo, two free students, one with a
// photo file, one held by the 4th photo.
const std::vector<TypingCandidate> kClass = {PairedWith("20230720", 12), Free("20230725"),
                                             Free("20230714"), WithPhoto("20230830"),
                                             PairedWith("20230930", 3)};

// The new student goes at the end, as index 5, so indices 0 to 4 mean the same as in kClass. Two
// free numbers now end in 25.
std::vector<TypingCandidate> WithAnother25() {
  std::vector<TypingCandidate> list = kClass;
  list.push_back(Free("20231025"));
  return list;
}

// With current left at 0 every pairing in kClass belongs to another photo, as its holders are 12
// and 3. A case that leaves chosen empty expects no pick, though it may still expect offers.
struct CompletionCase {
  const char* name;
  std::vector<TypingCandidate> candidates = kClass;
  std::size_t current = 0;
  const char* typed = "";
  std::optional<std::size_t> chosen{};
  std::vector<std::size_t> offered{};
};

class CompleteTypedNumberTest : public ::testing::TestWithParam<CompletionCase> {};

TEST_P(CompleteTypedNumberTest, NamesWhoTheTypingLeavesNoChoiceAbout) {
  const CompletionCase& c = GetParam();
  const TypedNumber named =
      CompleteTypedNumber(c.candidates, c.current, QString::fromUtf8(c.typed));
  EXPECT_EQ(named.chosen, c.chosen);
  EXPECT_EQ(named.offered, c.offered);
}

// Typing 2023072 begins both 20230720 and 20230725: with current 0 the second is the one free
// match and is chosen, but with current 12 both are free and nobody is. Typing 30 finds one
// student with a file and one held, and two such matches give no choice either. A whole number
// goes before this ranking, so 725 picks the held 725 over the free 20230725. 3072 lies inside
// 20230720 but neither begins nor ends it, so it matches nobody.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompleteTypedNumberTest,
    ::testing::Values(
        CompletionCase{.name = "last_digits_of_the_one_free_student",
                       .typed = "25",
                       .chosen = 1,
                       .offered = {1}},
        CompletionCase{.name = "first_digits_pass_over_the_student_another_photo_holds",
                       .typed = "2023072",
                       .chosen = 1,
                       .offered = {1, 0}},
        CompletionCase{.name = "two_free_students_ending_alike_complete_to_nobody",
                       .candidates = WithAnother25(),
                       .typed = "25",
                       .offered = {1, 5}},
        CompletionCase{.name = "more_digits_single_one_out",
                       .candidates = WithAnother25(),
                       .typed = "1025",
                       .chosen = 5,
                       .offered = {5}},
        CompletionCase{.name = "a_student_another_photo_holds_when_no_free_one_matches",
                       .typed = "0720",
                       .chosen = 0,
                       .offered = {0}},
        CompletionCase{.name = "the_current_photos_own_student_counts_as_free",
                       .current = 12,
                       .typed = "2023072",
                       .offered = {0, 1}},
        CompletionCase{.name = "two_held_students_and_no_free_one_complete_to_nobody",
                       .typed = "30",
                       .offered = {3, 4}},
        CompletionCase{.name = "a_common_start_offers_the_free_first_in_list_order",
                       .typed = "2023",
                       .offered = {1, 2, 0, 3, 4}},
        CompletionCase{.name = "a_whole_number_names_its_student_whatever_holds_them",
                       .typed = "20230830",
                       .chosen = 3,
                       .offered = {3}},
        CompletionCase{.name = "a_whole_number_beats_a_free_student_it_begins_or_ends",
                       .candidates = {Free("20230725"), PairedWith("725", 7)},
                       .typed = "725",
                       .chosen = 1,
                       .offered = {1, 0}},
        CompletionCase{.name = "the_first_word_is_the_number",
                       .typed = " 25 雷可",
                       .chosen = 1,
                       .offered = {1}},
        CompletionCase{.name = "digits_in_the_middle_match_nobody", .typed = "3072"},
        CompletionCase{.name = "a_number_the_list_lacks", .typed = "99"},
        CompletionCase{.name = "nothing_typed", .typed = "  "}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace zubrelt
