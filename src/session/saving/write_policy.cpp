#include "session/saving/write_policy.h"

#include <array>
#include <cstddef>

#include <QStringView>

#include "session/students/roster.h"

namespace zubrelt {
namespace {

struct ReasonRow {
  WriteReason reason;
  WriteVerdict verdict;
  QStringView text;
};

// Every reason, in the order the policy checks them; what it means for the
// write; its words. Only what no answer can mend is refused: a photo with
// no student or no file, a number that would write elsewhere, or a box of
// the class form naming a number the list does not hold (its print is
// nobody's of this list, whoever looks). Any doubt
// about the print or its pairing a clerk may settle by looking at it, and
// a replacement, a size outside the range or a backdrop of another colour
// (or one not measured) only the clerk may allow.
constexpr std::array<ReasonRow, kWriteReasonCount> kReasons = {{
    {WriteReason::UncertainFind, WriteVerdict::Ask, u"找到的不确定"},
    {WriteReason::LabelUnreadable, WriteVerdict::Ask, u"标签读不清"},
    {WriteReason::LabelNotInList, WriteVerdict::Ask, u"标签不在名单中"},
    {WriteReason::LabelFitsSeveral, WriteVerdict::Ask, u"标签可指几个学号"},
    {WriteReason::TwoPhotosOneStudent, WriteVerdict::Ask, u"两张相片同一学号"},
    {WriteReason::NoLabel, WriteVerdict::Ask, u"没有标签"},
    {WriteReason::FormNumberNotInList, WriteVerdict::Refuse, u"不在名单中"},
    {WriteReason::FormBoxUnread, WriteVerdict::Ask, u"框上的号码读不出"},
    {WriteReason::NoStudent, WriteVerdict::Refuse, u"没有配上学生"},
    {WriteReason::NumberNotAFileName, WriteVerdict::Refuse, u"学号不能用作文件名"},
    {WriteReason::HeadNotMeasured, WriteVerdict::Ask, u"量不了头"},
    {WriteReason::NoFace, WriteVerdict::Ask, u"没有找到人脸"},
    {WriteReason::SeveralFaces, WriteVerdict::Ask, u"不止一张人脸"},
    {WriteReason::HeadUnsure, WriteVerdict::Ask, u"头量不准"},
    {WriteReason::HeadOutsideRules, WriteVerdict::Ask, u"头不合规定"},
    {WriteReason::NoCut, WriteVerdict::Refuse, u"切不出相片"},
    {WriteReason::OutsideSizeRange, WriteVerdict::Ask, u"大小不符"},
    {WriteReason::BackdropNotMeasured, WriteVerdict::Ask, u"背景量不准"},
    {WriteReason::BackdropOutsideRule, WriteVerdict::Ask, u"背景不符"},
    {WriteReason::ExistingPhoto, WriteVerdict::Ask, u"已有相片"},
}};

constexpr bool RowsInReasonOrder() {
  for (std::size_t i = 0; i < kReasons.size(); ++i) {
    if (static_cast<std::size_t>(kReasons[i].reason) != i) return false;
  }
  return true;
}
static_assert(RowsInReasonOrder(), "one row for each reason, in the enum's order");

const ReasonRow& RowOf(WriteReason reason) { return kReasons[static_cast<std::size_t>(reason)]; }

bool Holds(WriteReason reason, const PhotoToWrite& photo) {
  switch (reason) {
    case WriteReason::UncertainFind:
      return photo.uncertainFind;
    case WriteReason::LabelUnreadable:
      return photo.labelUnreadable;
    case WriteReason::LabelNotInList:
      return photo.labelNotInList;
    case WriteReason::LabelFitsSeveral:
      return photo.labelFitsSeveral;
    case WriteReason::TwoPhotosOneStudent:
      return photo.twoPhotosOneStudent;
    case WriteReason::NoLabel:
      return photo.noLabel;
    case WriteReason::FormNumberNotInList:
      return photo.formNumberNotInList;
    case WriteReason::FormBoxUnread:
      return photo.formBoxUnread;
    case WriteReason::NoStudent:
      return photo.number.isEmpty();
    case WriteReason::NumberNotAFileName:
      // The settings file is writable by more people than the photo folder
      // is meant for.
      return !UsableAsPhotoName(photo.number);
    case WriteReason::HeadNotMeasured:
    case WriteReason::NoFace:
    case WriteReason::SeveralFaces:
    case WriteReason::HeadUnsure:
    case WriteReason::HeadOutsideRules:
      return HeadReasonOf(photo.head) == reason;
    case WriteReason::NoCut:
      return photo.emptyFile;
    case WriteReason::OutsideSizeRange:
      return photo.outsideSizeRange;
    case WriteReason::BackdropNotMeasured:
      return photo.backdrop == BackdropVerdict::Unsure;
    case WriteReason::BackdropOutsideRule:
      return photo.backdrop == BackdropVerdict::Outside;
    case WriteReason::ExistingPhoto:
      return photo.photoExists;
  }
  return false;
}

}  // namespace

WriteDecision DecideWrite(const PhotoToWrite& photo, WriteReasons answered) {
  for (const ReasonRow& row : kReasons) {
    if (row.verdict == WriteVerdict::Ask && answered.Has(row.reason)) continue;
    if (Holds(row.reason, photo)) return {row.verdict, row.reason};
  }
  return {};
}

QString WriteReasonText(WriteReason reason) { return RowOf(reason).text.toString(); }

std::optional<WriteReason> HeadReasonOf(const HeadFacts& head) {
  // The office's head rules judge faces; without them a print is not asked
  // to show one (the board also serves sheets of other pictures).
  if (!head.rulesSet) return std::nullopt;
  if (!head.measured) return WriteReason::HeadNotMeasured;
  if (head.measured->Faces == 0) return WriteReason::NoFace;
  if (head.measured->Faces > 1) return WriteReason::SeveralFaces;
  // A chin measured unsure is not said to miss the rules either: what the
  // clerk is asked is to look at the head.
  if (!head.meetsRules) {
    return head.measured->ChinSpread > 0 ? WriteReason::HeadUnsure : WriteReason::HeadOutsideRules;
  }
  return std::nullopt;
}

}  // namespace zubrelt
