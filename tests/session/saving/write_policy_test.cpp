/*
 * Pins down DecideWrite, which takes the facts about one photo and the reasons the clerk has
 * already said yes to, and returns a verdict with the reason behind it. The first table sets
 * several facts at once to fix the order of the reasons and the effect of an answer. The second
 * takes the reasons one at a time, with and without an answer, and counts them so that none is
 * left out. The last does the same for the words shown with each reason.
 */
#include "session/saving/write_policy.h"

#include <set>
#include <string>

#include <QString>

#include <gtest/gtest.h>

#include "session/form/form_pairing.h"

// The one write policy: which reason decides when several hold, what each
// reason means for the write, what a clerk's yes mends and what it cannot,
// and the words the board and the pass show for each.

namespace zubrelt {
namespace {

using R = WriteReason;
using V = WriteVerdict;

// A decision left at its defaults means the photo may be written, so that default must not change
// without the tests.
constexpr WriteDecision kWrite{};
constexpr WriteDecision Ask(R reason) { return {V::Ask, reason}; }
constexpr WriteDecision Refuse(R reason) { return {V::Refuse, reason}; }

// Sets the count alone; the other measures keep their defaults, which raise no doubt of their own.
HeadMeasure Faces(int faces) {
  HeadMeasure head;
  head.Faces = faces;
  return head;
}

// One face whose chin the finder could not place surely.
HeadMeasure UnsureChin() {
  HeadMeasure head = Faces(1);
  // This spread is what parts HeadUnsure from HeadOutsideRules in the second table: both have one
  // face and fail the rules, and only the spread differs.
  head.ChinSpread = 6;
  return head;
}

// The office's head rules are set, and the head measured is `head`.
HeadFacts HeadRules(std::optional<HeadMeasure> head, bool meets = true) {
  // Meeting the rules is the default, so a case that wants a head doubt has to pass false. With no
  // rules set, even a photo without a face is written, as the third case below shows.
  return {.rulesSet = true, .measured = head, .meetsRules = meets};
}

const QByteArray kNumber = "1003";

// Order matters because the clerk sees one reason at a time. A doubt that explains a missing
// number has to come before NoStudent: an unread form box leaves no number, and asking about the
// box says more than refusing for want of a student. Answered reasons are skipped and the search
// goes on, so a yes to the size leads on to the question about the existing photo.
TEST(WritePolicy, TheFirstReasonThatHoldsAndIsNotAnsweredDecides) {
  const struct {
    const char* what;
    // Facts not named keep their defaults. An absent number therefore means no student, which is
    // why cases about other things carry kNumber.
    PhotoToWrite photo;
    // Reasons the clerk has said yes to. A yes covers that one reason: allowing a backdrop outside
    // the rule does not allow one that could not be measured. Listing a refusal here changes
    // nothing.
    WriteReasons answered;
    WriteDecision expected;
  } cases[] = {
      {"nothing in doubt", {.number = kNumber}, {}, kWrite},
      {"one face, the head rules met",
       {.number = kNumber, .head = HeadRules(Faces(1))},
       {},
       kWrite},
      {"no head rules: a print need show no face",
       {.number = kNumber, .head = {.measured = Faces(0)}},
       {},
       kWrite},

      // Several at once: the first in the policy's order decides.
      {"the finder's doubt before the label's: a label by no photo tells nothing",
       {.uncertainFind = true, .labelUnreadable = true},
       {},
       Ask(R::UncertainFind)},
      {"the finder's doubt before the photo on the disk",
       {.number = kNumber, .uncertainFind = true, .photoExists = true},
       {},
       Ask(R::UncertainFind)},
      {"the label's doubt before the missing student it leaves",
       {.labelNotInList = true},
       {},
       Ask(R::LabelNotInList)},
      {"no label before no student", {.noLabel = true}, {}, Ask(R::NoLabel)},
      {"a form's box naming a number the list lacks is refused, not merely unpaired",
       {.formNumberNotInList = true},
       {},
       Refuse(R::FormNumberNotInList)},
      {"a form's box unread is asked about before the missing student it leaves",
       {.formBoxUnread = true},
       {},
       Ask(R::FormBoxUnread)},
      {"one student in two boxes before the photo on the disk",
       {.twoPhotosOneStudent = true, .photoExists = true},
       {},
       Ask(R::TwoPhotosOneStudent)},
      {"an empty number is no student, not a bad file name",
       {.number = ""},
       {},
       Refuse(R::NoStudent)},
      {"no student before the size and the disk",
       {.outsideSizeRange = true, .photoExists = true},
       {},
       Refuse(R::NoStudent)},
      {"a bad file name before the disk is asked",
       {.number = "a/b", .photoExists = true},
       {},
       Refuse(R::NumberNotAFileName)},
      {"the head before the cut",
       {.number = kNumber, .head = HeadRules(Faces(0), false), .emptyFile = true},
       {},
       Ask(R::NoFace)},
      {"no cut before its size",
       {.number = kNumber, .emptyFile = true, .outsideSizeRange = true},
       {},
       Refuse(R::NoCut)},
      {"the size before the photo it would replace",
       {.number = kNumber, .outsideSizeRange = true, .photoExists = true},
       {},
       Ask(R::OutsideSizeRange)},
      {"the size before the backdrop: both of the file, the size costs nothing",
       {.number = kNumber, .outsideSizeRange = true, .backdrop = BackdropVerdict::Outside},
       {},
       Ask(R::OutsideSizeRange)},
      {"the backdrop before the photo it would replace",
       {.number = kNumber, .backdrop = BackdropVerdict::Outside, .photoExists = true},
       {},
       Ask(R::BackdropOutsideRule)},
      {"a backdrop not measured is asked about, never taken as meeting the rule",
       {.number = kNumber, .backdrop = BackdropVerdict::Unsure},
       {},
       Ask(R::BackdropNotMeasured)},
      {"no backdrop rule: nothing to ask",
       {.number = kNumber, .backdrop = std::nullopt},
       {},
       kWrite},
      {"a backdrop that meets the rule stops nothing",
       {.number = kNumber, .backdrop = BackdropVerdict::Meets},
       {},
       kWrite},
      {"no cut before its backdrop",
       {.number = kNumber, .emptyFile = true, .backdrop = BackdropVerdict::Unsure},
       {R::BackdropNotMeasured},
       Refuse(R::NoCut)},

      // What a clerk's yes mends.
      {"the size allowed, the replacement still to ask",
       {.number = kNumber, .outsideSizeRange = true, .photoExists = true},
       {R::OutsideSizeRange},
       Ask(R::ExistingPhoto)},
      {"both allowed",
       {.number = kNumber, .outsideSizeRange = true, .photoExists = true},
       {R::OutsideSizeRange, R::ExistingPhoto},
       kWrite},
      {"the backdrop allowed, the replacement still to ask",
       {.number = kNumber, .backdrop = BackdropVerdict::Outside, .photoExists = true},
       {R::BackdropOutsideRule},
       Ask(R::ExistingPhoto)},
      {"a yes to a backdrop of another colour does not answer one not measured",
       {.number = kNumber, .backdrop = BackdropVerdict::Unsure},
       {R::BackdropOutsideRule},
       Ask(R::BackdropNotMeasured)},
      {"a yes to another question mends nothing",
       {.number = kNumber, .outsideSizeRange = true},
       {R::ExistingPhoto},
       Ask(R::OutsideSizeRange)},
      {"the doubts seen on the board, the replacement asked",
       {.number = kNumber, .uncertainFind = true, .noLabel = true, .photoExists = true},
       {R::UncertainFind, R::NoLabel},
       Ask(R::ExistingPhoto)},
      {"a yes to every doubt still leaves no student",
       {.labelUnreadable = true},
       {R::LabelUnreadable},
       Refuse(R::NoStudent)},
      {"a refusal cannot be answered", {}, {R::NoStudent}, Refuse(R::NoStudent)},
      {"nor a file name", {.number = ".."}, {R::NumberNotAFileName}, Refuse(R::NumberNotAFileName)},
      {"nor a box naming a number the list lacks",
       {.formNumberNotInList = true},
       {R::FormNumberNotInList, R::NoStudent},
       Refuse(R::FormNumberNotInList)},
      {"a yes to an unread box still leaves no student",
       {.formBoxUnread = true},
       {R::FormBoxUnread},
       Refuse(R::NoStudent)},
      {"nor a missing cut",
       {.number = kNumber, .emptyFile = true},
       {R::NoCut, R::OutsideSizeRange},
       Refuse(R::NoCut)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const WriteDecision decision = DecideWrite(c.photo, c.answered);
    // Verdict and reason are compared apart, so a failure shows which of them is wrong.
    EXPECT_EQ(decision.verdict, c.expected.verdict);
    EXPECT_EQ(decision.reason, c.expected.reason);
  }
}

// The line between the two verdicts is whether a yes leaves something to write. Without a student,
// a usable file name or a cut there is nothing to write or nowhere to put it, and a form box
// naming a number outside the list is refused as well. The rest are questions.
TEST(WritePolicy, EveryDoubtAClerkMaySettleIsAskedAndOnlyWhatNoAnswerMendsIsRefused) {
  // Each reason alone, with the verdict it gives.
  const struct {
    // Each photo has one thing wrong and is sound otherwise, or an earlier reason would hide the
    // one meant. The head cases all fail the rules; the measure tells them apart: none taken, no
    // face, three faces, an unsure chin, or one clear face.
    PhotoToWrite photo;
    R reason;
    V verdict;
  } cases[] = {
      {{.number = kNumber, .uncertainFind = true}, R::UncertainFind, V::Ask},
      {{.number = kNumber, .labelUnreadable = true}, R::LabelUnreadable, V::Ask},
      {{.number = kNumber, .labelNotInList = true}, R::LabelNotInList, V::Ask},
      {{.number = kNumber, .labelFitsSeveral = true}, R::LabelFitsSeveral, V::Ask},
      {{.number = kNumber, .twoPhotosOneStudent = true}, R::TwoPhotosOneStudent, V::Ask},
      {{.number = kNumber, .noLabel = true}, R::NoLabel, V::Ask},
      {{.number = kNumber, .formNumberNotInList = true}, R::FormNumberNotInList, V::Refuse},
      {{.number = kNumber, .formBoxUnread = true}, R::FormBoxUnread, V::Ask},
      {{}, R::NoStudent, V::Refuse},
      {{.number = "a:b"}, R::NumberNotAFileName, V::Refuse},
      {{.number = ".."}, R::NumberNotAFileName, V::Refuse},
      {{.number = kNumber, .head = HeadRules(std::nullopt, false)}, R::HeadNotMeasured, V::Ask},
      {{.number = kNumber, .head = HeadRules(Faces(0), false)}, R::NoFace, V::Ask},
      {{.number = kNumber, .head = HeadRules(Faces(3), false)}, R::SeveralFaces, V::Ask},
      {{.number = kNumber, .head = HeadRules(UnsureChin(), false)}, R::HeadUnsure, V::Ask},
      {{.number = kNumber, .head = HeadRules(Faces(1), false)}, R::HeadOutsideRules, V::Ask},
      {{.number = kNumber, .emptyFile = true}, R::NoCut, V::Refuse},
      {{.number = kNumber, .outsideSizeRange = true}, R::OutsideSizeRange, V::Ask},
      {{.number = kNumber, .backdrop = BackdropVerdict::Unsure}, R::BackdropNotMeasured, V::Ask},
      {{.number = kNumber, .backdrop = BackdropVerdict::Outside}, R::BackdropOutsideRule, V::Ask},
      {{.number = kNumber, .photoExists = true}, R::ExistingPhoto, V::Ask},
  };
  // Collects the reasons tried. Two rows share NumberNotAFileName, so counting rows would not show
  // whether a reason had been left out.
  std::set<R> seen;
  for (const auto& c : cases) {
    // The reason is traced as a number, its place in the enum.
    SCOPED_TRACE(static_cast<int>(c.reason));
    EXPECT_EQ(DecideWrite(c.photo), (WriteDecision{c.verdict, c.reason}));
    // An Ask answered lets the photo be written; a refusal stays.
    const WriteDecision answered = DecideWrite(c.photo, {c.reason});
    // With its only reason answered, an Ask must turn into a write with no other reason coming up
    // behind it. A refusal has to come back with the same verdict and the same reason.
    EXPECT_EQ(answered, c.verdict == V::Ask ? kWrite : (WriteDecision{c.verdict, c.reason}));
    seen.insert(c.reason);
  }
  // Ties the table to the enum: a reason added to kWriteReasonCount fails here until it has a row
  // and a verdict.
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kWriteReasonCount));  // one case each at least
}

// The clerk has only these words to go by, so close cases need to read differently: a head that
// could not be measured at all is 量不了头, one measured without certainty is 头量不准.
TEST(WritePolicy, EachReasonHasItsOwnWordsAsTheBoardAndThePassShowThem) {
  const struct {
    R reason;
    const char* text;
  } words[] = {
      {R::UncertainFind, "找到的不确定"},
      {R::LabelUnreadable, "标签读不清"},
      {R::LabelNotInList, "标签不在名单中"},
      {R::LabelFitsSeveral, "标签可指几个学号"},
      {R::TwoPhotosOneStudent, "两张相片同一学号"},
      {R::NoLabel, "没有标签"},
      {R::FormNumberNotInList, "不在名单中"},
      {R::FormBoxUnread, "框上的号码读不出"},
      {R::NoStudent, "没有配上学生"},
      {R::NumberNotAFileName, "学号不能用作文件名"},
      {R::HeadNotMeasured, "量不了头"},
      {R::NoFace, "没有找到人脸"},
      {R::SeveralFaces, "不止一张人脸"},
      {R::HeadUnsure, "头量不准"},
      {R::HeadOutsideRules, "头不合规定"},
      {R::NoCut, "切不出相片"},
      {R::OutsideSizeRange, "大小不符"},
      {R::BackdropNotMeasured, "背景量不准"},
      {R::BackdropOutsideRule, "背景不符"},
      {R::ExistingPhoto, "已有相片"},
  };
  // Two reasons sharing one text would leave the set smaller than the number of reasons. The same
  // count catches a reason missing from the table.
  std::set<QString> texts;
  for (const auto& w : words) {
    EXPECT_EQ(WriteReasonText(w.reason), QString::fromUtf8(w.text)) << w.text;
    texts.insert(WriteReasonText(w.reason));
  }
  EXPECT_EQ(texts.size(), static_cast<std::size_t>(kWriteReasonCount));
  // The form's pairing and the policy say one thing of a foreign number.
  EXPECT_EQ(WriteReasonText(R::FormNumberNotInList), QString::fromUtf16(kNotInListText));
}

}  // namespace
}  // namespace zubrelt
