/*
 * Matches the photos of one sheet to entries of a student list, first automatically in a
 * constructor and then by the clerk's corrections. Both constructors begin by building per-entry
 * tables of numbers and existing photos plus an index by matching text, which the pairing passes
 * read. One then pairs by labels and by list order, the other by form boxes. The results sit in
 * one vector indexed like the input, which the clerk's calls change in place and the save list is
 * drawn from.
 */
#include "session/board/sheet_pairing.h"

#include <set>

#include "platform/gbk.h"
#include "session/students/roster.h"
#include "session/students/student_entry.h"

namespace zubrelt {
namespace {

// The text a label must read to name this number, or nothing when no label
// may name it: a number cut inside a double-byte character has no text to
// compare, and one that cannot name a photo file can never be saved.
std::optional<QString> MatchTextOfNumber(const QByteArray& number) {
  if (!UsableAsPhotoName(number)) return std::nullopt;
  const QString text = FromGbk(number);
  if (text.contains(QChar::ReplacementCharacter)) return std::nullopt;
  // The list's numbers go through the same stripping as the label reads, so spaces on either side
  // cannot keep the two apart: "10 03" and "1003" give one key.
  QString key = LabelTextToMatch(text);
  if (key.isEmpty()) return std::nullopt;
  return key;
}

}  // namespace

QString NumberAlphabet(const QList<QByteArray>& students, std::int32_t numberLength) {
  QList<QByteArray> numbers;
  for (const QByteArray& entry : students) numbers << StudentNumberOf(entry, numberLength);
  return AlphabetOfNumbers(numbers);
}

QString AlphabetOfNumbers(const QList<QByteArray>& numbers) {
  // The set both drops repeats and sorts by character code: the numbers "1003" and "1020" give
  // "0123".
  std::set<char16_t> characters;
  for (const QByteArray& number : numbers) {
    const auto key = MatchTextOfNumber(number);
    if (!key) continue;
    for (const QChar c : *key) characters.insert(c.unicode());
  }
  QString alphabet;
  for (const char16_t c : characters) alphabet.append(QChar(c));
  return alphabet;
}

QString LabelTextToMatch(const QString& rawRead) {
  QString text;
  text.reserve(rawRead.size());
  for (const QChar c : rawRead) {
    if (!c.isSpace()) text.append(c);
  }
  return text;
}

SheetPairing::SheetPairing(const std::vector<LabelRead>& labels, const QList<QByteArray>& students,
                           std::int32_t numberLength,
                           const std::function<bool(const QByteArray&)>& hasPhoto,
                           double confidenceThreshold)
    : students_(students), photos_(labels.size()) {
  // The order matters: both passes look students up in the tables filled here, and the list-order
  // pass must see the label pairs already made to skip those students.
  LearnStudents(hasPhoto, numberLength);
  PairByLabel(labels, confidenceThreshold);
  PairByListOrder(labels);
}

SheetPairing::SheetPairing(const std::vector<FormPrintPairing>& form,
                           const QList<QByteArray>& students, std::int32_t numberLength,
                           const std::function<bool(const QByteArray&)>& hasPhoto)
    : students_(students), photos_(form.size()) {
  LearnStudents(hasPhoto, numberLength);
  PairByForm(form);
}

void SheetPairing::LearnStudents(const std::function<bool(const QByteArray&)>& hasPhoto,
                                 std::int32_t numberLength) {
  for (qsizetype entry = 0; entry < students_.size(); ++entry) {
    const QByteArray number = StudentNumberOf(students_[entry], numberLength);
    // Both vectors are filled before the key is tested, so an entry no label can name still has
    // its slot and the indexes stay in step with students_.
    numbers_.push_back(number);
    hasPhoto_.push_back(hasPhoto(students_[entry]));
    const auto key = MatchTextOfNumber(number);
    if (!key) continue;
    // An existing key is left as it is and comes back in `known`, so the first entry of a repeated
    // number keeps the text.
    const auto [known, added] = byKey_.emplace(*key, entry);
    // A second entry with the very same number names the same photo file:
    // the first entry stands for both. A different number that reads alike
    // makes the text name nobody.
    if (!added && known->second && numbers_[static_cast<std::size_t>(*known->second)] != number) {
      // This is final: a later entry with the first number finds no value here and cannot claim
      // the text back.
      known->second = std::nullopt;
    }
  }
}

void SheetPairing::PairByForm(const std::vector<FormPrintPairing>& form) {
  for (std::size_t i = 0; i < form.size(); ++i) {
    const FormPrintPairing& box = form[i];
    PhotoPairing& photo = photos_[i];
    // Set before the cases are told apart, so Reason can show the box's number even when the box
    // pairs nobody.
    if (box.number) photo.labelText = FromGbk(*box.number);
    switch (box.how) {
      case FormPairing::ByCode:
      case FormPairing::ByPlace:
      case FormPairing::ByPrintedNumber:
        // These three cases need a box that carries a number. It is compared byte for byte, not by
        // matching text, so a space counts here, and the first entry with the number wins.
        for (std::size_t e = 0; e < numbers_.size(); ++e) {
          if (numbers_[e] != *box.number) continue;
          Pair(photo, static_cast<qsizetype>(e), PairingBasis::Form);
          break;
        }
        // The form was printed from another list: its number names nobody
        // now.
        if (!photo.student) photo.flags.formNumberNotInList = true;
        break;
      case FormPairing::NotInList:
        photo.flags.formNumberNotInList = true;
        break;
      case FormPairing::Twice:
        photo.flags.twoPhotosOneStudent = true;
        break;
      case FormPairing::Unpaired:
        photo.flags.formBoxUnread = true;
        break;
    }
  }
}

void SheetPairing::PairByLabel(const std::vector<LabelRead>& labels, double confidenceThreshold) {
  // Two passes are needed, because whether a label may pair depends on the labels after it. If
  // photos 0 and 2 both read "1003", its claims reach 2 and both are flagged; pairing at once
  // would have given photo 0 the student. Only confident reads count as claims.
  std::vector<std::optional<qsizetype>> named(labels.size());
  std::map<QByteArray, int> claims;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const LabelRead& label = labels[i];
    PhotoPairing& photo = photos_[i];
    if (label.state == LabelRead::State::Absent) continue;
    const QString key = LabelTextToMatch(label.text);
    // Written so that a confidence that is no number (NaN) is not confident.
    const bool confident = label.confidence >= confidenceThreshold;
    if (label.state == LabelRead::State::Unreadable || !confident || key.isEmpty()) {
      photo.flags.labelUnreadable = true;
      continue;
    }
    photo.labelText = key;
    named[i] = StudentOfKey(key, photo);
    if (named[i]) ++claims[numbers_[static_cast<std::size_t>(*named[i])]];
  }
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (!named[i]) continue;
    if (claims[numbers_[static_cast<std::size_t>(*named[i])]] > 1) {
      photos_[i].flags.twoPhotosOneStudent = true;
    } else {
      Pair(photos_[i], *named[i], PairingBasis::Label);
    }
  }
}

std::optional<qsizetype> SheetPairing::StudentOfKey(const QString& key, PhotoPairing& photo) const {
  const auto found = byKey_.find(key);
  // An unknown text and a text shared by different numbers both return nothing; the flag set on
  // the photo is what tells them apart.
  if (found == byKey_.end()) {
    photo.flags.labelNotInList = true;
    return std::nullopt;
  }
  if (!found->second) photo.flags.labelFitsSeveral = true;
  return found->second;
}

void SheetPairing::PairByListOrder(const std::vector<LabelRead>& labels) {
  // A student whose number any label on the sheet reads, with confidence or
  // without, is not given away by order: their photo is likely among those
  // the labels name, and an unlabelled photo given to them would be the
  // second, or the wrong one.
  std::set<QString> readTexts;
  for (const LabelRead& label : labels) {
    if (label.state == LabelRead::State::Read) readTexts.insert(LabelTextToMatch(label.text));
  }
  const auto available = [&](std::size_t entry) {
    const QByteArray& number = numbers_[entry];
    // Asking by number rather than by entry also passes over a second entry of a student already
    // paired.
    if (hasPhoto_[entry] || !UsableAsPhotoName(number) || NumberTaken(number)) return false;
    const auto key = MatchTextOfNumber(number);
    // A number without matching text cannot be named by any label, so the reads say nothing
    // against it.
    return !key || readTexts.count(*key) == 0;
  };
  // Moves only forward, as an entry once unavailable stays so during this pass. With 1001 already
  // on the disk and 1003 read from a label, two unlabelled photos take 1002 and 1004 from the list
  // 1001 to 1004. When the list runs out, the remaining photos stay unpaired without a flag.
  std::size_t next = 0;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (labels[i].state != LabelRead::State::Absent) continue;
    while (next < numbers_.size() && !available(next)) ++next;
    if (next == numbers_.size()) return;
    Pair(photos_[i], static_cast<qsizetype>(next), PairingBasis::ListOrder);
    ++next;
  }
}

// Sets student, basis and the replacement warning together so they cannot disagree. Other flags
// keep what the earlier passes found, even after the clerk pairs the photo.
void SheetPairing::Pair(PhotoPairing& photo, qsizetype student, PairingBasis basis) const {
  photo.student = student;
  photo.basis = basis;
  photo.flags.studentAlreadyHasPhoto = hasPhoto_[static_cast<std::size_t>(student)];
}

bool SheetPairing::NumberTaken(const QByteArray& number) const {
  for (const PhotoPairing& photo : photos_) {
    if (photo.student && numbers_[static_cast<std::size_t>(*photo.student)] == number) {
      return true;
    }
  }
  return false;
}

QString SheetPairing::Reason(std::size_t photo) const {
  const PhotoPairing& pairing = photos_.at(photo);
  // Order and form are tested before the text, since a form photo may carry a number too. A photo
  // the clerk paired still shows what its label read, not the number typed.
  if (pairing.basis == PairingBasis::ListOrder) return QStringLiteral("按顺序");
  if (pairing.basis == PairingBasis::Form) return QStringLiteral("按表格");
  if (!pairing.labelText.isEmpty()) return QStringLiteral("读到 ") + pairing.labelText;
  return {};
}

namespace {

void Unpair(PhotoPairing& photo) {
  photo.student = std::nullopt;
  photo.basis = PairingBasis::None;
  photo.flags.studentAlreadyHasPhoto = false;
}

}  // namespace

bool SheetPairing::PairWith(std::size_t photo, const QByteArray& number) {
  PhotoPairing& chosen = photos_.at(photo);
  std::optional<std::size_t> entry;
  for (std::size_t e = 0; e < numbers_.size() && !entry; ++e) {
    if (numbers_[e] == number) entry = e;
  }
  if (!entry || !UsableAsPhotoName(number)) return false;
  const bool same = chosen.student && numbers_[static_cast<std::size_t>(*chosen.student)] == number;
  // Must come before the loop below, which sets new marks pointing to this photo that would
  // otherwise be wiped. If photo 2 took 1003 from photo 0 and now gets 1004, photo 0 stops
  // pointing to it; typing 1003 again keeps the mark.
  if (!same) ForgetGivenTo(photo);
  for (std::size_t other = 0; other < photos_.size(); ++other) {
    PhotoPairing& taken = photos_[other];
    if (other != photo && taken.student &&
        numbers_[static_cast<std::size_t>(*taken.student)] == number) {
      Unpair(taken);
      taken.studentGivenTo = photo;
    }
  }
  Pair(chosen, static_cast<qsizetype>(*entry), PairingBasis::Clerk);
  chosen.leftOut = false;
  chosen.studentGivenTo = std::nullopt;
  return true;
}

void SheetPairing::LeaveOut(std::size_t photo) {
  PhotoPairing& left = photos_.at(photo);
  // Photos that lost this student to the photo drop their mark but do not get the student back.
  ForgetGivenTo(photo);
  Unpair(left);
  left.leftOut = true;
  left.studentGivenTo = std::nullopt;
}

void SheetPairing::ForgetGivenTo(std::size_t photo) {
  for (PhotoPairing& other : photos_) {
    if (other.studentGivenTo == photo) other.studentGivenTo = std::nullopt;
  }
}

std::vector<SheetPair> SheetPairing::Pairs() const {
  std::vector<SheetPair> pairs;
  for (std::size_t i = 0; i < photos_.size(); ++i) {
    const PhotoPairing& photo = photos_[i];
    if (photo.leftOut || !photo.student) continue;
    // Gives the whole list entry, not just its number. Flags do not hold a pair back, so one that
    // would replace a photo on the disk is included.
    pairs.push_back({i, students_[*photo.student]});
  }
  return pairs;
}

}  // namespace zubrelt
