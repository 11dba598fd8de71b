/*
 * Checks two plain functions from tables of cases. PhotoStateOf turns a pairing and a saved mark
 * into one state, and the tables show which fact wins when several hold. NextNeedingClerk and
 * PreviousNeedingClerk then search a list of such states for NeedsClerk, forwards and backwards,
 * wrapping at the ends. PhotoStateText gives the word for a state, and its test pins the seven
 * words.
 */
#include "session/board/photo_state.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "session/board/sheet_pairing.h"

// A photo's state on the board, from its pairing and the saved set: waiting
// for the clerk exactly while no save would write it, whatever the flags
// that the save asks about or that tell of the print; and the way round the
// sheet to the next photo waiting.

namespace zubrelt {
namespace {

// An empty student means nobody is paired; 0 is a real one, the first of the list, so the two must
// not be mixed up. The defaults describe a photo with no pairing, which waits for the clerk.
struct StateCase {
  const char* what = "";
  std::optional<qsizetype> student = {};
  PairingBasis basis = PairingBasis::None;
  PairingFlags flags = {};
  bool leftOut = false;
  bool saved = false;
  PhotoState state = PhotoState::NeedsClerk;
};

// Saved and left out win over an unread label. A flag that doubts the label undoes a pairing by
// label, yet the clerk's own pairing stands with labelUnreadable still set. studentAlreadyHasPhoto
// is no such doubt, so its photo stays PairedByLabel. A student whose basis is None does not count
// as paired.
const StateCase kStates[] = {
    {.what = "its label names its student",
     .student = 0,
     .basis = PairingBasis::Label,
     .state = PhotoState::PairedByLabel},
    {.what = "a photo on the disk to replace is asked about by the save",
     .student = 2,
     .basis = PairingBasis::Label,
     .flags = {.studentAlreadyHasPhoto = true},
     .state = PhotoState::PairedByLabel},
    {.what = "no label, the next student by list order",
     .student = 1,
     .basis = PairingBasis::ListOrder,
     .state = PhotoState::PairedByOrder},
    {.what = "an unread label waits for the clerk",
     .flags = {.labelUnreadable = true},
     .state = PhotoState::NeedsClerk},
    {.what = "a label naming nobody of the list",
     .flags = {.labelNotInList = true},
     .state = PhotoState::NeedsClerk},
    {.what = "a label that fits several numbers",
     .flags = {.labelFitsSeveral = true},
     .state = PhotoState::NeedsClerk},
    {.what = "two labels naming one student",
     .flags = {.twoPhotosOneStudent = true},
     .state = PhotoState::NeedsClerk},
    {.what = "a photo whose student another photo took", .state = PhotoState::NeedsClerk},
    {.what = "the unread label's student typed by the clerk",
     .student = 3,
     .basis = PairingBasis::Clerk,
     .flags = {.labelUnreadable = true},
     .state = PhotoState::PairedByHand},
    {.what = "a label's pairing the flags doubt is no pairing by label",
     .student = 0,
     .basis = PairingBasis::Label,
     .flags = {.labelFitsSeveral = true},
     .state = PhotoState::NeedsClerk},
    {.what = "a student with no reason is no pairing",
     .student = 0,
     .state = PhotoState::NeedsClerk},
    {.what = "its box on the form names its student",
     .student = 1,
     .basis = PairingBasis::Form,
     .state = PhotoState::PairedByForm},
    {.what = "a form's box whose code names nobody of the list",
     .flags = {.formNumberNotInList = true},
     .state = PhotoState::NeedsClerk},
    {.what = "a form's box whose code could not be read",
     .flags = {.formBoxUnread = true},
     .state = PhotoState::NeedsClerk},
    {.what = "left out", .leftOut = true, .state = PhotoState::LeftOut},
    {.what = "left out with its label unread",
     .flags = {.labelUnreadable = true},
     .leftOut = true,
     .state = PhotoState::LeftOut},
    {.what = "saved after hand pairing, the label still unread",
     .student = 3,
     .basis = PairingBasis::Clerk,
     .flags = {.labelUnreadable = true},
     .saved = true,
     .state = PhotoState::Saved},
    {.what = "saved by its label",
     .student = 0,
     .basis = PairingBasis::Label,
     .saved = true,
     .state = PhotoState::Saved},
};

TEST(PhotoStateTest, EachPairingHasTheStateTheClerkMustSee) {
  for (const StateCase& c : kStates) {
    SCOPED_TRACE(c.what);
    PhotoPairing pairing;
    pairing.student = c.student;
    pairing.basis = c.basis;
    pairing.flags = c.flags;
    pairing.leftOut = c.leftOut;
    EXPECT_EQ(PhotoStateOf(pairing, c.saved), c.state);
  }
}

// The words are compared as one joined string, so a changed, repeated or swapped word fails. The
// list of states is written by hand: a new state has to be added both there and, at the same
// place, in the string.
TEST(PhotoStateTest, EachStateHasAWordOfItsOwn) {
  const std::vector<PhotoState> states = {PhotoState::PairedByLabel, PhotoState::PairedByOrder,
                                          PhotoState::PairedByHand,  PhotoState::PairedByForm,
                                          PhotoState::LeftOut,       PhotoState::NeedsClerk,
                                          PhotoState::Saved};
  QStringList words;
  for (const PhotoState state : states) words << PhotoStateText(state);
  EXPECT_EQ(words.join(QLatin1Char(' ')),
            QString::fromUtf8("标签配对 顺序配对 手工配对 表格配对 不存 待配对 已存盘"));
}

// Of these three, W is the state the search stops at; L and S are passed over.
constexpr PhotoState W = PhotoState::NeedsClerk;
constexpr PhotoState L = PhotoState::PairedByLabel;
constexpr PhotoState S = PhotoState::Saved;

// Positions count from 0. An empty from means that no photo is current, and an empty next or
// previous that no photo waits.
struct RoundCase {
  const char* what = "";
  std::vector<PhotoState> states = {};
  std::optional<std::size_t> from = {};
  std::optional<std::size_t> next = {};
  std::optional<std::size_t> previous = {};
};

// The search starts beside the current photo and looks at that photo last. In L W L W L from 1,
// forwards passes 2 and stops at 3, while backwards passes 0, wraps to 4 and stops at 3 as well.
// In L W S from 1, both ways come back to 1. With none waiting the search must end after one
// round, and an empty list must give nothing.
const RoundCase kRounds[] = {
    {.what = "from nothing: the first, and backwards the last",
     .states = {L, W, L, W, L},
     .from = std::nullopt,
     .next = 1,
     .previous = 3},
    {.what = "on to the next after the current one",
     .states = {L, W, L, W, L},
     .from = 1,
     .next = 3,
     .previous = 3},
    {.what = "round from the last to the first",
     .states = {W, L, L, W, S},
     .from = 3,
     .next = 0,
     .previous = 0},
    {.what = "the current one alone waits: it comes last",
     .states = {L, W, S},
     .from = 1,
     .next = 1,
     .previous = 1},
    {.what = "from a photo that does not wait",
     .states = {W, L, L, W},
     .from = 2,
     .next = 3,
     .previous = 0},
    {.what = "none waits", .states = {L, S, L}, .from = 0},
    {.what = "no photos", .states = {}, .from = std::nullopt},
};

// Both directions run on the same row, so a mistake in wrapping at one end shows up beside the
// other direction's result.
TEST(PhotoStateTest, TheNextPhotoWaitingForTheClerkGoesRoundTheSheet) {
  for (const RoundCase& c : kRounds) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(NextNeedingClerk(c.states, c.from), c.next);
    EXPECT_EQ(PreviousNeedingClerk(c.states, c.from), c.previous);
  }
}

}  // namespace
}  // namespace zubrelt
