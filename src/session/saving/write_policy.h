#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>

#include <QByteArray>
#include <QString>

#include "imaging/contracts/head_measure.h"
#include "session/rules/backdrop_rule.h"

namespace zubrelt {

// The one policy on writing a student's photo: the single save, the board
// and the pass all ask it, and the board and the pass show its words. It
// errs towards not writing: a photo saved under another student's number is
// the worst fault there is, and a photo left for the clerk costs only a look.

// What the policy says of a photo about to be written under a number.
enum class WriteVerdict {
  Write,   // it may be written now
  Ask,     // only once a clerk has said yes to the reason; never unattended
  Refuse,  // it must not be written, whatever anybody answers
};

// Why a photo may not simply be written, in the order the policy checks
// them: the first that holds decides. The order is also the order in which
// the facts cost more to find (the find and its pairing, the head, the
// file, the disk), so a caller may decide on what it knows so far and find
// the next facts only when nothing before them stops the photo.
enum class WriteReason {
  // First: a label beside something that is no photo tells nothing.
  UncertainFind,        // the finder is not sure the print is a photo
  LabelUnreadable,      // a label is there but was not read with confidence
  LabelNotInList,       // read, but no number of the list
  LabelFitsSeveral,     // read, but several numbers of the list read alike
  TwoPhotosOneStudent,  // another photo's label names the same student
  NoLabel,              // the print carries no label to vouch for a number
  // A print in a box of the class form, whose box does not name one student
  // of today's list for sure.
  FormNumberNotInList,  // the box's code names a number the list does not hold
  FormBoxUnread,        // the box's number could not be read, nor told by its place
  NoStudent,            // there is no student of the list to write it under
  NumberNotAFileName,   // the number could name a file outside the photo folder
  HeadNotMeasured,      // head rules are set, but the head could not be measured
  NoFace,               // head rules are set, and the print shows no face
  SeveralFaces,         // head rules are set, and the print shows several
  HeadUnsure,           // the cut misses the head rules, or may: the chin is unsure
  HeadOutsideRules,     // the cut its head places cannot meet the head rules
  NoCut,                // the print leaves no cut of the sheet: no file to write
  OutsideSizeRange,     // the file's size is outside the office's range
  BackdropNotMeasured,  // a backdrop rule is set, but the backdrop could not be measured
  BackdropOutsideRule,  // the backdrop is of no colour the office's rule allows
  ExistingPhoto,        // the student has a photo file, which the write replaces
};

inline constexpr int kWriteReasonCount = static_cast<int>(WriteReason::ExistingPhoto) + 1;

// The head of a found print, judged only where the office's head rules are
// set.
struct HeadFacts {
  bool rulesSet = false;
  std::optional<HeadMeasure> measured{};  // nothing: it could not be measured
  bool meetsRules = true;                 // by the cut the head places
};

// What the policy looks at. A fact not found yet keeps its default, which
// stops nothing.
struct PhotoToWrite {
  QByteArray number{};  // the student's number (GBK); empty: no student
  // What the finder and the label leave in doubt, for a print found on a
  // sheet and paired with a student by its label or by list order.
  bool uncertainFind = false;
  bool labelUnreadable = false;
  bool labelNotInList = false;
  bool labelFitsSeveral = false;
  bool twoPhotosOneStudent = false;
  bool noLabel = false;
  // What the box leaves in doubt, for a print in a box of the class form.
  bool formNumberNotInList = false;
  bool formBoxUnread = false;
  HeadFacts head{};
  // The file it would write, and the one it would replace.
  bool emptyFile = false;
  bool outsideSizeRange = false;
  // The backdrop of the file as saved, judged only where the office's
  // backdrop rule is set; nothing: no rule.
  std::optional<BackdropVerdict> backdrop{};
  bool photoExists = false;
};

// A few reasons: those a clerk has said yes to.
class WriteReasons {
 public:
  constexpr WriteReasons() = default;
  constexpr WriteReasons(std::initializer_list<WriteReason> reasons) {
    for (const WriteReason reason : reasons) Add(reason);
  }
  constexpr bool Has(WriteReason reason) const { return (bits_ & Bit(reason)) != 0; }
  constexpr WriteReasons& Add(WriteReason reason) {
    bits_ |= Bit(reason);
    return *this;
  }
  constexpr WriteReasons Without(WriteReason reason) const {
    WriteReasons less = *this;
    less.bits_ &= ~Bit(reason);
    return less;
  }

 private:
  static constexpr std::uint32_t Bit(WriteReason reason) {
    return std::uint32_t{1} << static_cast<int>(reason);
  }
  std::uint32_t bits_ = 0;
};

struct WriteDecision {
  WriteVerdict verdict = WriteVerdict::Write;
  std::optional<WriteReason> reason;  // why, unless it may be written now
  friend bool operator==(const WriteDecision&, const WriteDecision&) = default;
};

// Whether the photo may be written now, must be asked about, or must not be
// written, and why: the first reason that holds, in WriteReason's order,
// and is not among `answered`, the reasons a clerk has said yes to (a reason
// to refuse cannot be answered). A caller with a clerk asks about the reason
// and, on a yes, decides again with it answered; a caller without one
// refuses what it would have to ask.
WriteDecision DecideWrite(const PhotoToWrite& photo, WriteReasons answered = {});

// The reason in a few words for the clerk, as the board and the pass show
// it: "找到的不确定", "标签读不清", "已有相片"...
QString WriteReasonText(WriteReason reason);

// Which of the head's reasons holds, if any: what the board tells of a head.
std::optional<WriteReason> HeadReasonOf(const HeadFacts& head);

}  // namespace zubrelt
