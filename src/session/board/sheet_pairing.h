#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QList>
#include <QString>

#include "imaging/contracts/label_read.h"
#include "session/form/form_pairing.h"

namespace zubrelt {

// Why a photo is paired with its student.
enum class PairingBasis {
  None,       // not paired
  Label,      // its label names the student
  ListOrder,  // it carries no label and took the next student without a photo
  Clerk,      // the clerk typed the number
  // Its box on the class form names the student: by the box's own code, or
  // by the box's place on a page whose code proves it holds today's list.
  Form,
};

// What the clerk must look at before a photo is saved. Each says why; none of
// them is ever settled by guessing.
struct PairingFlags {
  bool labelNotInList = false;          // read with confidence, but no number of the list
  bool labelUnreadable = false;         // there, but not read with confidence
  bool labelFitsSeveral = false;        // read, but several numbers of the list read alike
  bool twoPhotosOneStudent = false;     // another photo's label names the same student
  bool studentAlreadyHasPhoto = false;  // saving it would replace a photo on the disk
  // A box of the class form whose code names a number the list does not
  // hold: never written under it.
  bool formNumberNotInList = false;
  // A box of the class form whose code could not be read, on a page whose
  // place cannot be trusted (or whose code and place disagree).
  bool formBoxUnread = false;
  bool operator==(const PairingFlags&) const = default;
};

struct PhotoPairing {
  std::optional<qsizetype> student;  // an index into the student list
  PairingBasis basis = PairingBasis::None;
  // The label's text as matched, when it was read with confidence; shown
  // also when it paired nobody, so the clerk sees what was read.
  QString labelText;
  PairingFlags flags;
  bool leftOut = false;  // the clerk chose not to save it
  // The photo the clerk gave this photo's student to, while it holds them:
  // the photo is then unpaired, and must say why.
  std::optional<std::size_t> studentGivenTo;
};

// A photo to save and the list entry it goes to.
struct SheetPair {
  std::size_t photo = 0;
  QByteArray entry;
  bool operator==(const SheetPair&) const = default;
};

// The reader's confidence (0 to 100) at and above which a label read pairs
// its photo; below it the photo stays unpaired and flagged.
inline constexpr double kConfidentLabel = 80.0;

// The characters the list's numbers are written with, each once, in code
// order: the label reader looks for these only. Spaces are left out, as they
// never decide a match.
QString NumberAlphabet(const QList<QByteArray>& students, std::int32_t numberLength);
// The same of numbers themselves (GBK), each a number a label may name.
QString AlphabetOfNumbers(const QList<QByteArray>& numbers);

// The text a raw read is matched with: the read less every space, tab or line
// break, which a reader puts where a label's characters stand apart. No
// character is ever changed for one it resembles ("O" for "0", "l" for "1"):
// a reader that took a glyph for the wrong shape could as well have misread a
// neighbouring digit, so the correction would be a guess, and a guess can put
// a photo under another student's number. Such a read stays unmatched and
// flagged, and costs the clerk one typed number.
QString LabelTextToMatch(const QString& rawRead);

// The photos of one sheet paired with the student list.
//
// A label read with confidence at or above the threshold pairs its photo with
// the student whose number it is exactly. Then the photos that carry no label
// at all, in reading order, take the students still without a photo, in list
// order. A label that is there but not read with confidence never pairs: its
// photo stays unpaired and flagged, as it might be anybody's. No student ever
// has two photos: two labels naming one student pair neither photo.
class SheetPairing {
 public:
  // `labels` in the photos' reading order; `students` are entries of the
  // list, the first `numberLength` bytes of each its number; `hasPhoto` says
  // whether an entry's photo is on the disk, asked once for each entry.
  SheetPairing(const std::vector<LabelRead>& labels, const QList<QByteArray>& students,
               std::int32_t numberLength, const std::function<bool(const QByteArray&)>& hasPhoto,
               double confidenceThreshold);

  // The prints of a page of the class form, paired by their boxes: one
  // FormPrintPairing a photo, in the photos' order (PairFormPrints). Never by
  // label or by order: a box that names nobody for sure leaves its print
  // for the clerk, and one student in two boxes pairs neither.
  SheetPairing(const std::vector<FormPrintPairing>& form, const QList<QByteArray>& students,
               std::int32_t numberLength, const std::function<bool(const QByteArray&)>& hasPhoto);

  const std::vector<PhotoPairing>& Photos() const { return photos_; }
  // Why the photo is paired, as the board shows it: "读到 1003", "按顺序",
  // "按表格";
  // a read label that paired nobody still says what was read. Empty when
  // there is nothing to tell.
  QString Reason(std::size_t photo) const;

  // The clerk pairs the photo with the student of `number` (the first entry
  // with it), taking that student from any other photo, which then tells
  // where they went, and takes a photo left out back in. False, changing
  // nothing, when no student of the list has that number or it cannot name
  // a photo file.
  bool PairWith(std::size_t photo, const QByteArray& number);
  // The clerk leaves the photo out: it is not saved and frees its student.
  void LeaveOut(std::size_t photo);

  // What a save writes: every paired photo that is in, in reading order.
  std::vector<SheetPair> Pairs() const;

 private:
  void LearnStudents(const std::function<bool(const QByteArray&)>& hasPhoto,
                     std::int32_t numberLength);
  void PairByForm(const std::vector<FormPrintPairing>& form);
  void PairByLabel(const std::vector<LabelRead>& labels, double confidenceThreshold);
  void PairByListOrder(const std::vector<LabelRead>& labels);
  std::optional<qsizetype> StudentOfKey(const QString& key, PhotoPairing& photo) const;
  void Pair(PhotoPairing& photo, qsizetype student, PairingBasis basis) const;
  bool NumberTaken(const QByteArray& number) const;
  // The photos that gave their student to `photo` no longer tell so.
  void ForgetGivenTo(std::size_t photo);

  QList<QByteArray> students_;
  std::vector<QByteArray> numbers_;  // one for each entry of the list
  std::vector<bool> hasPhoto_;       // one for each entry of the list
  // A number's matching text to the first entry with that number, or to
  // nothing when several different numbers share that text.
  std::map<QString, std::optional<qsizetype>> byKey_;
  std::vector<PhotoPairing> photos_;
};

}  // namespace zubrelt
