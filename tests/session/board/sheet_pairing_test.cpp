/*
 * Checks how SheetPairing gives each photo of a sheet at most one student, from label reads or
 * from the boxes of a form, and how the clerk then changes the result. The constructor does the
 * whole pairing; PairWith and LeaveOut alter it afterwards, while Photos, Pairs and Reason report
 * it. Students are raw byte entries whose first bytes are the number, and a photo refers to its
 * student by index into that list. Tables of small sheets pin the single rules, and a randomised
 * test checks that they hold together. The two helpers that prepare label texts and the set of
 * number characters are tested as well.
 */
#include "session/board/sheet_pairing.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/gbk.h"

namespace zubrelt {
namespace {

// Each entry is a number of four bytes, a space and a name.
const QList<QByteArray> kStudents = {"1001 aa", "1002 bb", "1003 cc", "1004 dd"};
// Counted in bytes, not characters: a Chinese character in GBK takes two of them.
constexpr std::int32_t kNumberLength = 4;
// The limit itself is enough: 80.0 pairs and 79.9 does not.
constexpr double kThreshold = 80.0;

// The default read has the state Absent. Only such photos may take a student by list order.
LabelRead NoLabel() { return {}; }
// A label is there but gives no text, which must keep the photo out of the pairing by order.
LabelRead Unreadable() { return {LabelRead::State::Unreadable, {}, 0.0}; }
LabelRead Read(const char* text, double confidence = 95.0) {
  return {LabelRead::State::Read, QString::fromUtf8(text), confidence};
}

// Each constant sets one flag and leaves the others false, so a comparison with it also proves
// that no other flag was raised.
constexpr PairingFlags kClean{};
constexpr PairingFlags kNotInList{.labelNotInList = true};
constexpr PairingFlags kUnreadable{.labelUnreadable = true};
constexpr PairingFlags kFitsSeveral{.labelFitsSeveral = true};
constexpr PairingFlags kTwoForOne{.twoPhotosOneStudent = true};
constexpr PairingFlags kReplaces{.studentAlreadyHasPhoto = true};

// What one photo came to: the number of its student ("" for none), how, and
// what to look at.
struct Outcome {
  std::string number;
  PairingBasis basis = PairingBasis::None;
  PairingFlags flags;
  bool operator==(const Outcome&) const = default;
};

// Lets GoogleTest print an outcome when a comparison fails. The flags come out as five digits in
// the order written here, so a label pairing that replaces a photo ends in "flags 00001".
std::ostream& operator<<(std::ostream& out, const Outcome& o) {
  const auto& f = o.flags;
  return out << "{" << (o.number.empty() ? "-" : o.number) << " basis " << static_cast<int>(o.basis)
             << " flags " << f.labelNotInList << f.labelUnreadable << f.labelFitsSeveral
             << f.twoPhotosOneStudent << f.studentAlreadyHasPhoto << "}";
}

}  // namespace

// Read by GoogleTest when a list of pairs differs.
void PrintTo(const SheetPair& pair, std::ostream* out) {
  *out << "{photo " << pair.photo << ", " << pair.entry.toStdString() << "}";
}

namespace {

// The set is captured by value, so the function may outlive the caller's set. It looks for the
// whole entry: "1002 bb" is found, "1002" alone is not.
std::function<bool(const QByteArray&)> HavePhotos(std::set<QByteArray> entries) {
  return [entries](const QByteArray& entry) { return entries.count(entry) > 0; };
}

// The student index only makes sense in the list the pairing was built from, so the same list has
// to be passed here. Spaces that pad a short number are kept, as in "101 ".
std::vector<Outcome> OutcomesOf(const SheetPairing& pairing, const QList<QByteArray>& students,
                                std::int32_t numberLength = kNumberLength) {
  std::vector<Outcome> outcomes;
  for (const PhotoPairing& photo : pairing.Photos()) {
    Outcome o{"", photo.basis, photo.flags};
    if (photo.student) o.number = students[*photo.student].left(numberLength).toStdString();
    outcomes.push_back(o);
  }
  return outcomes;
}

// Each case lists the reads in photo order, the entries that already have a photo, and the outcome
// for each photo.
TEST(SheetPairing, PairsByLabelThenUnlabelledPhotosByListOrder) {
  using B = PairingBasis;
  // Labels are settled first; photos without a label then take the free students in list order. A
  // student named by an unsure or doubled label is held back from that order: when photos 0 and 2
  // both read 1002, neither is paired, and the three unlabelled ones get 1001, 1003 and 1004. An
  // unsure read does not compete with a sure one, so 1003 read at 95 and at 10 still pairs the
  // first photo. Students with a photo are skipped by order only; with 1001 and 1003 taken, three
  // unlabelled photos get 1002, 1004 and nobody.
  const struct {
    const char* what;
    std::vector<LabelRead> labels;
    std::set<QByteArray> withPhoto;
    std::vector<Outcome> expected;
  } cases[] = {
      {"every label read, sheet shuffled",
       {Read("1003"), Read("1001"), Read("1004"), Read("1002")},
       {},
       {{"1003", B::Label, kClean},
        {"1001", B::Label, kClean},
        {"1004", B::Label, kClean},
        {"1002", B::Label, kClean}}},
      {"no labels: list order",
       {NoLabel(), NoLabel(), NoLabel()},
       {},
       {{"1001", B::ListOrder, kClean},
        {"1002", B::ListOrder, kClean},
        {"1003", B::ListOrder, kClean}}},
      {"unlabelled photos take the students the labels left",
       {NoLabel(), Read("1001"), NoLabel(), Read("1003")},
       {},
       {{"1002", B::ListOrder, kClean},
        {"1001", B::Label, kClean},
        {"1004", B::ListOrder, kClean},
        {"1003", B::Label, kClean}}},
      {"spaces and line breaks in a read are dropped",
       {Read(" 10 02\n"), Read("\t1004 ")},
       {},
       {{"1002", B::Label, kClean}, {"1004", B::Label, kClean}}},
      {"confidence exactly at the threshold is enough",
       {Read("1002", kThreshold)},
       {},
       {{"1002", B::Label, kClean}}},
      {"a label not in the list pairs nobody and keeps its student from order",
       {Read("9999"), NoLabel()},
       {},
       {{"", B::None, kNotInList}, {"1001", B::ListOrder, kClean}}},
      {"look-alike characters are not corrected",
       {Read("1OO2"), Read("l003"), Read("1004.")},
       {},
       {{"", B::None, kNotInList}, {"", B::None, kNotInList}, {"", B::None, kNotInList}}},
      {"a read that is a longer or shorter number pairs nobody",
       {Read("10021"), Read("100")},
       {},
       {{"", B::None, kNotInList}, {"", B::None, kNotInList}}},
      {"a label there but unreadable is never paired by order",
       {Unreadable(), NoLabel()},
       {},
       {{"", B::None, kUnreadable}, {"1001", B::ListOrder, kClean}}},
      {"a read below the threshold is unreadable, and its student is not given by order",
       {Read("1001", 79.9), NoLabel(), NoLabel()},
       {},
       {{"", B::None, kUnreadable},
        {"1002", B::ListOrder, kClean},
        {"1003", B::ListOrder, kClean}}},
      {"a confidence that is no number is not confident",
       {Read("1001", std::numeric_limits<double>::quiet_NaN())},
       {},
       {{"", B::None, kUnreadable}}},
      {"a read of nothing but spaces is unreadable",
       {Read(" \n ", 99.0), NoLabel()},
       {},
       {{"", B::None, kUnreadable}, {"1001", B::ListOrder, kClean}}},
      {"two labels naming one student: neither paired, and order does not give it",
       {Read("1002"), NoLabel(), Read("1002"), NoLabel(), NoLabel()},
       {},
       {{"", B::None, kTwoForOne},
        {"1001", B::ListOrder, kClean},
        {"", B::None, kTwoForOne},
        {"1003", B::ListOrder, kClean},
        {"1004", B::ListOrder, kClean}}},
      {"two labels naming one student, one of them written with spaces",
       {Read("1004"), Read("10 04")},
       {},
       {{"", B::None, kTwoForOne}, {"", B::None, kTwoForOne}}},
      {"a confident and an unconfident label naming one student",
       {Read("1003"), Read("1003", 10.0)},
       {},
       {{"1003", B::Label, kClean}, {"", B::None, kUnreadable}}},
      {"a label of a student with a photo pairs and is flagged",
       {Read("1002")},
       {"1002 bb"},
       {{"1002", B::Label, kReplaces}}},
      {"order skips the students with a photo",
       {NoLabel(), NoLabel(), NoLabel()},
       {"1001 aa", "1003 cc"},
       {{"1002", B::ListOrder, kClean}, {"1004", B::ListOrder, kClean}, {"", B::None, kClean}}},
      {"more photos than students: the last stay unpaired",
       {NoLabel(), Read("1002"), NoLabel(), NoLabel(), NoLabel(), NoLabel()},
       {},
       {{"1001", B::ListOrder, kClean},
        {"1002", B::Label, kClean},
        {"1003", B::ListOrder, kClean},
        {"1004", B::ListOrder, kClean},
        {"", B::None, kClean},
        {"", B::None, kClean}}},
      {"fewer photos than students", {NoLabel()}, {}, {{"1001", B::ListOrder, kClean}}},
      {"no photos", {}, {}, {}},
  };
  for (const auto& c : cases) {
    const SheetPairing pairing(c.labels, kStudents, kNumberLength, HavePhotos(c.withPhoto),
                               kThreshold);
    EXPECT_EQ(OutcomesOf(pairing, kStudents), c.expected) << c.what;
  }
}

// The number is cut from the entry by bytes, but compared with its spaces dropped, because a read
// loses its spaces too. "101 " therefore matches the read "101", while "1 02" and "10 2" both
// become "102" and cannot be told apart.
TEST(SheetPairing, NumbersOfTheListAreMatchedAsTheyAreWritten) {
  const QList<QByteArray> students = {
      ToGbk(QStringLiteral("甲01 张三")),  // a GBK number, 4 bytes
      "101  li",                           // a short number, padded with a space
      "1 02 wu",
      "10 2 ma",  // two numbers that read alike
      "a033 x",
      "a033 y",  // one number twice in the list
  };
  const std::vector<LabelRead> labels = {
      {LabelRead::State::Read, QStringLiteral("甲01"), 90.0},
      Read("101"),
      Read("102"),
      Read("a033"),
      Read("A033"),  // letters keep their case
      NoLabel(),
  };
  const SheetPairing pairing(labels, students, 4, HavePhotos({}), kThreshold);
  // The last photo has no label and still gets nobody: three numbers are paired, both forms of 102
  // are held back, and the second a033 repeats a number already used. The first literal is split
  // because a hex escape would otherwise take in the digits 01 that follow it.
  const std::vector<Outcome> expected = {
      {"\xbc\xd7"
       "01",
       PairingBasis::Label, kClean},
      {"101 ", PairingBasis::Label, kClean},
      {"", PairingBasis::None, kFitsSeveral},
      {"a033", PairingBasis::Label, kClean},
      {"", PairingBasis::None, kNotInList},
      // Neither number that "102" could be is given by order.
      {"", PairingBasis::None, kClean},
  };
  EXPECT_EQ(OutcomesOf(pairing, students), expected);
  // The student is an index: entries 4 and 5 both begin with a033, and the earlier one wins.
  EXPECT_EQ(pairing.Photos()[3].student, 4) << "the first entry with the number";
}

// Three photos meet four entries, but only two numbers are usable. The second 1001 would write to
// the same file as the first, and the slash in 10/2 would be taken as a folder separator, so the
// third photo stays without a student.
TEST(SheetPairing, OrderNeverGivesANumberTwiceOrOneThatCannotNameAFile) {
  const QList<QByteArray> students = {"1001 aa", "1001 bb", "10/2 cc", "1002 dd"};
  const SheetPairing pairing({NoLabel(), NoLabel(), NoLabel()}, students, 4, HavePhotos({}),
                             kThreshold);
  const std::vector<Outcome> expected = {
      {"1001", PairingBasis::ListOrder, kClean},
      {"1002", PairingBasis::ListOrder, kClean},
      {"", PairingBasis::None, kClean},
  };
  EXPECT_EQ(OutcomesOf(pairing, students), expected);
}

// The reason follows the read and not the success of the pairing: 9999 and the doubled 1004 are
// shown although they pair nobody. The text is shown as it was matched, so " 1003" loses its
// space.
TEST(SheetPairing, ReasonSaysWhatWasReadOrThatTheListDecided) {
  const SheetPairing pairing({Read(" 1003"), NoLabel(), Read("9999"), Read("1002", 20.0),
                              Unreadable(), Read("1004"), Read("1004")},
                             kStudents, kNumberLength, HavePhotos({}), kThreshold);
  const QString expected[] = {
      QStringLiteral("读到 1003"),
      QStringLiteral("按顺序"),
      QStringLiteral("读到 9999"),
      {},  // an unconfident read is not shown as read
      {},
      QStringLiteral("读到 1004"),
      QStringLiteral("读到 1004"),
  };
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(pairing.Reason(i), expected[i]) << "photo " << i;
  }
}

// Whatever the sheet, no number has two photos, no photo whose label is there
// goes by order, and a photo paired by its label is paired with exactly the
// number it reads.
TEST(SheetPairing, ShuffledSheetsNeverPairAPhotoWithAnotherStudent) {
  // A fixed seed, so that a failing round can be run again.
  std::mt19937 random(20261217);
  QList<QByteArray> students;
  // The numbers run from 2000 to 2029, all four digits long, to fit the length of 4 given below.
  for (int n = 0; n < 30; ++n) students.push_back(QByteArray::number(2000 + n) + " name");
  for (int round = 0; round < 300; ++round) {
    std::vector<int> order(students.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    std::shuffle(order.begin(), order.end(), random);
    // Between 0 and 35 photos for 30 students, so some sheets have more photos than the list has
    // names.
    const std::size_t photos = random() % 36;
    std::vector<LabelRead> labels;
    for (std::size_t i = 0; i < photos; ++i) {
      // From the 31st photo on the order starts over, which produces labels that name a student a
      // second time.
      const QByteArray truth = QByteArray::number(2000 + order[i % order.size()]);
      // Of six kinds, one has no label, one is unreadable, one has a confidence anywhere from 0 to
      // 99, and three are confident at 80 to 99.
      const auto kind = random() % 6;
      if (kind == 0) labels.push_back(NoLabel());
      if (kind == 1) labels.push_back(Unreadable());
      if (kind == 2) labels.push_back(Read(truth.constData(), static_cast<double>(random() % 100)));
      if (kind >= 3)
        labels.push_back(Read(truth.constData(), static_cast<double>(80 + random() % 20)));
    }
    std::set<QByteArray> withPhoto;
    for (const QByteArray& entry : students) {
      // About one student in four already has a photo.
      if (random() % 4 == 0) withPhoto.insert(entry);
    }
    const SheetPairing pairing(labels, students, 4, HavePhotos(withPhoto), kThreshold);
    // Counts only the reads that reach the threshold, since an unsure read does not stop a sure
    // one from pairing.
    std::map<QString, int> confidentReads;
    for (const LabelRead& label : labels) {
      if (label.state == LabelRead::State::Read && label.confidence >= kThreshold) {
        ++confidentReads[label.text];
      }
    }
    std::set<qsizetype> paired;
    for (std::size_t i = 0; i < photos; ++i) {
      const PhotoPairing& photo = pairing.Photos()[i];
      const bool readable =
          labels[i].state == LabelRead::State::Read && labels[i].confidence >= kThreshold;
      // A number read with confidence exactly once must pair, even when its student already has a
      // photo. With two such reads the photo may stay empty, so nothing is asked of it here.
      if (readable && confidentReads[labels[i].text] == 1) {
        EXPECT_TRUE(photo.student.has_value()) << "a label read with confidence pairs";
      }
      if (!photo.student) continue;
      // The insert fails when the index is already in the set, that is, when an earlier photo of
      // this round has the same student.
      EXPECT_TRUE(paired.insert(*photo.student).second) << "two photos for one student";
      const QString number = QString::fromLatin1(students[*photo.student].left(4));
      // Only list order can have paired a photo without a label, and order must pass over students
      // who have a photo.
      if (labels[i].state == LabelRead::State::Absent) {
        EXPECT_EQ(photo.basis, PairingBasis::ListOrder);
        EXPECT_EQ(withPhoto.count(students[*photo.student]), 0u);
      } else {
        // An unreadable label that got a student would fail here too, since it carries no text and
        // a confidence of 0.
        EXPECT_EQ(photo.basis, PairingBasis::Label);
        EXPECT_EQ(number, labels[i].text);
        EXPECT_GE(labels[i].confidence, kThreshold);
      }
    }
  }
}

// Starts with photo 0 on 1001 by its label, photo 1 on 1002 by order and photo 2 without a
// student, then moves students about. PairWith is given the number alone, while Pairs gives back
// the whole entry.
TEST(SheetPairing, TheClerkPairsAPhotoAndTakesTheStudentFromAnyOther) {
  SheetPairing pairing({Read("1001"), NoLabel(), Read("9999")}, kStudents, kNumberLength,
                       HavePhotos({"1004 dd"}), kThreshold);
  ASSERT_EQ(pairing.Pairs(), (std::vector<SheetPair>{{0, "1001 aa"}, {1, "1002 bb"}}));

  ASSERT_TRUE(pairing.PairWith(2, "1002"));
  EXPECT_EQ(pairing.Photos()[2].basis, PairingBasis::Clerk);
  EXPECT_EQ(pairing.Photos()[1].student, std::nullopt) << "taken from the photo that had it";
  EXPECT_EQ(pairing.Photos()[1].basis, PairingBasis::None);
  EXPECT_EQ(pairing.Photos()[2].flags, kNotInList) << "the label's flag stays a fact";
  EXPECT_EQ(pairing.Reason(2), QStringLiteral("读到 9999"));
  EXPECT_EQ(pairing.Pairs(), (std::vector<SheetPair>{{0, "1001 aa"}, {2, "1002 bb"}}));

  // 1004 has a photo on the disk, so the flag is raised by the clerk's pairing just as by a
  // label's.
  ASSERT_TRUE(pairing.PairWith(1, "1004"));
  EXPECT_TRUE(pairing.Photos()[1].flags.studentAlreadyHasPhoto);
  // Photo 0 gives up 1001 when it takes 1003. 1001 then stays free and is not handed to another
  // photo.
  ASSERT_TRUE(pairing.PairWith(0, "1003"));
  EXPECT_EQ(pairing.Pairs(),
            (std::vector<SheetPair>{{0, "1003 cc"}, {1, "1004 dd"}, {2, "1002 bb"}}));
  // Photo 1 loses 1004 and ends with no student, so it drops out of the pairs.
  ASSERT_TRUE(pairing.PairWith(2, "1004")) << "a photo may move to another student";
  EXPECT_FALSE(pairing.Photos()[1].flags.studentAlreadyHasPhoto) << "the flag went with them";
  EXPECT_TRUE(pairing.Photos()[2].flags.studentAlreadyHasPhoto);
  EXPECT_EQ(pairing.Pairs(), (std::vector<SheetPair>{{0, "1003 cc"}, {2, "1004 dd"}}));
}

TEST(SheetPairing, TheClerkCannotPairWithANumberTheListLacks) {
  const QList<QByteArray> students = {"1001 aa", "10/2 bb"};
  SheetPairing pairing({NoLabel(), NoLabel()}, students, 4, HavePhotos({}), kThreshold);
  // The number has to match exactly: neither a trailing space nor a shortened number is accepted.
  // 10/2 is in the list but refused all the same, because it cannot name a file.
  for (const QByteArray& number : {QByteArray("9999"), QByteArray("1001 "), QByteArray("100"),
                                   QByteArray(), QByteArray("10/2")}) {
    EXPECT_FALSE(pairing.PairWith(1, number)) << number.constData();
  }
  // The refused calls changed nothing: photo 0 keeps the student that order gave it, and photo 1
  // never had one.
  EXPECT_EQ(pairing.Pairs(), (std::vector<SheetPair>{{0, "1001 aa"}}));
}

TEST(SheetPairing, APhotoLeftOutIsNotSavedAndFreesItsStudent) {
  SheetPairing pairing({Read("1002"), NoLabel()}, kStudents, kNumberLength, HavePhotos({}),
                       kThreshold);
  // Photo 0 held 1002 by its label. Leaving it out frees 1002, but photo 1 keeps 1001 until the
  // clerk moves it.
  pairing.LeaveOut(0);
  EXPECT_TRUE(pairing.Photos()[0].leftOut);
  EXPECT_EQ(pairing.Pairs(), (std::vector<SheetPair>{{1, "1001 aa"}}));
  ASSERT_TRUE(pairing.PairWith(1, "1002")) << "the student left with the photo";
  EXPECT_EQ(pairing.Pairs(), (std::vector<SheetPair>{{1, "1002 bb"}}));
  ASSERT_TRUE(pairing.PairWith(0, "1003")) << "pairing takes it back in";
  EXPECT_FALSE(pairing.Photos()[0].leftOut);
  EXPECT_EQ(pairing.Pairs(), (std::vector<SheetPair>{{0, "1003 cc"}, {1, "1002 bb"}}));
}

// The characters come sorted by code and without the padding space, so "A-17", "b9  " and "2001"
// give "-01279Ab". The length cuts bytes before the text is decoded: four bytes hold the two-byte
// 甲 and the digits 01. With a length of 2, only "10" is taken from the entry, and the names never
// add a character.
TEST(NumberAlphabet, IsTheCharactersOfTheNumbersOnce) {
  const struct {
    QList<QByteArray> students;
    std::int32_t numberLength;
    QString alphabet;
  } cases[] = {
      {{"1001 aa", "1010 bb", "1002 cc"}, 4, QStringLiteral("012")},
      {{"A-17 x", "b9   y", "2001 z"}, 4, QStringLiteral("-01279Ab")},  // no space
      {{ToGbk(QStringLiteral("甲01 张三")), "1102 x"}, 4, QStringLiteral("012甲")},
      {{"1001 names are not numbers"}, 2, QStringLiteral("01")},
      {{}, 4, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NumberAlphabet(c.students, c.numberLength), c.alphabet) << c.alphabet.toStdString();
  }
}

// Line breaks, tabs and the ideographic space count as spaces, inside the text as well as at its
// ends. A letter O, a small l or a full stop stays, so a misread label finds no student and is not
// turned into somebody else's number.
TEST(LabelTextToMatch, DropsSpacesAndChangesNothingElse) {
  const struct {
    const char* raw;
    const char* matched;
  } cases[] = {
      {"1003", "1003"},
      {" 10 03\n", "1003"},
      {"\t1003\r\n", "1003"},
      {"1O03", "1O03"},
      {"l003", "l003"},
      {"1003.", "1003."},
      {"   ", ""},
      {"", ""},
      {"甲 01", "甲01"},
      {"1003\xe3\x80\x80", "1003"},  // an ideographic space
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LabelTextToMatch(QString::fromUtf8(c.raw)), QString::fromUtf8(c.matched)) << c.raw;
  }
}

}  // namespace
}  // namespace zubrelt

namespace zubrelt {
namespace {

// A null number leaves the box without one, which differs from a box whose number was read but is
// not in the list.
FormPrintPairing Box(FormPairing how, const char* number) {
  FormPrintPairing box;
  box.how = how;
  if (number) box.number = QByteArray(number);
  return box;
}

// Uses the constructor for form boxes, which takes no threshold: how the box was read already
// decides whether it may pair. A box without a student stays empty even when students are free,
// unlike a photo without a label.
TEST(SheetPairing, AFormPairsByItsBoxesOnlyAndNeverByOrder) {
  using B = PairingBasis;
  using F = FormPairing;
  // Only forms raise these two flags in the tests here: one for a number that was read but is not
  // in the list, one for a box that gave no number.
  constexpr PairingFlags kNotInForm{.formNumberNotInList = true};
  constexpr PairingFlags kBoxUnread{.formBoxUnread = true};
  const struct {
    const char* what;
    std::vector<FormPrintPairing> boxes;
    std::set<QByteArray> withPhoto;
    std::vector<Outcome> expected;
  } cases[] = {
      {"by code, by place and by the printed number, in the boxes' order",
       {Box(F::ByCode, "1003"), Box(F::ByPlace, "1001"), Box(F::ByPrintedNumber, "1004")},
       {},
       {{"1003", B::Form, kClean}, {"1001", B::Form, kClean}, {"1004", B::Form, kClean}}},
      {"a box read for nobody takes no student by order, though some are free",
       {Box(F::Unpaired, nullptr), Box(F::ByCode, "1002")},
       {},
       {{"", B::None, kBoxUnread}, {"1002", B::Form, kClean}}},
      {"a number the list does not hold",
       {Box(F::NotInList, "9999")},
       {},
       {{"", B::None, kNotInForm}}},
      {"one student in two boxes pairs neither",
       {Box(F::Twice, "1004"), Box(F::Twice, "1004")},
       {},
       {{"", B::None, kTwoForOne}, {"", B::None, kTwoForOne}}},
      {"a student with a photo on the disk is paired and told",
       {Box(F::ByCode, "1001")},
       {"1001 aa"},
       {{"1001", B::Form, kReplaces}}},
      // The pairing's list and the board's are one; a number that still
      // names nobody is not written under anybody.
      {"a paired number the list lost", {Box(F::ByCode, "1005")}, {}, {{"", B::None, kNotInForm}}},
  };
  for (const auto& c : cases) {
    const SheetPairing pairing(c.boxes, kStudents, kNumberLength, HavePhotos(c.withPhoto));
    EXPECT_EQ(OutcomesOf(pairing, kStudents), c.expected) << c.what;
    for (std::size_t i = 0; i < c.boxes.size(); ++i) {
      const bool paired = pairing.Photos()[i].student.has_value();
      // A paired box gives the fixed text for forms and not its number. An unpaired one shows the
      // number it read, so 9999 and the doubled 1004 appear, and a box with no number gives an
      // empty reason.
      EXPECT_EQ(pairing.Reason(i),
                paired ? QStringLiteral("按表格")
                       : (c.boxes[i].number
                              ? QStringLiteral("读到 ") + QString::fromLatin1(*c.boxes[i].number)
                              : QString()))
          << c.what << " photo " << i;
    }
  }
}

// The second box was read for nobody, and the clerk gives it the student of the first. The first
// photo then has no student but remembers in studentGivenTo the index of the photo that took it,
// here 1.
TEST(SheetPairing, AFormPhotoTheClerkRepairsTakesItsStudentFromTheOtherBox) {
  SheetPairing pairing({Box(FormPairing::ByCode, "1001"), Box(FormPairing::Unpaired, nullptr)},
                       kStudents, kNumberLength, HavePhotos({}));
  ASSERT_TRUE(pairing.PairWith(1, "1001"));
  EXPECT_FALSE(pairing.Photos()[0].student.has_value());
  EXPECT_EQ(pairing.Photos()[0].studentGivenTo, std::optional<std::size_t>(1));
  EXPECT_EQ(pairing.Photos()[1].basis, PairingBasis::Clerk);
  EXPECT_EQ(pairing.Pairs(), (std::vector<SheetPair>{{1, "1001 aa"}}));
}

}  // namespace
}  // namespace zubrelt
