/*
 * Holds one scanned sheet as a row of finished photo files, each matched to a student, and carries
 * them from pairing to disk. Found prints first become board photos with their bytes and flags,
 * then a label or form pairing ties each to an entry of the student list, and the clerk's
 * corrections change only that pairing. A save runs in two halves: planning asks every question
 * and yields a list of files, and the writing, on this thread or another, works from that list.
 * Only when the writing's result is taken in are photos marked saved, so a later plan passes over
 * them. Texts are built afresh from the pairing and the photos at each call.
 */
#include "session/board/sheet_board.h"

#include <cmath>
#include <map>
#include <numbers>
#include <set>
#include <utility>

#include "platform/files.h"
#include "platform/gbk.h"
#include "platform/paths.h"
#include "session/board/number_completion.h"
#include "session/found/found_photo_jpeg.h"
#include "session/found/placed_cut.h"
#include "session/prompts.h"
#include "session/rules/backdrop_check.h"
#include "session/saving/photo_file.h"
#include "session/saving/write_policy.h"
#include "session/students/roster.h"
#include "session/students/student_entry.h"

namespace zubrelt {
namespace {

// A print whose corner lies within this of the scan's border may run off it:
// what the board shows could then lack a strip of the print.
constexpr double kEdgeMargin = 2.0;

// Judged from the photo's centre, sides and turn, from which its cut is
// taken too.
bool TouchesEdge(const FoundPhoto& photo, QSize sheet) {
  const double turn = photo.AngleDegrees * std::numbers::pi / 180;
  const double c = std::cos(turn), s = std::sin(turn);
  // Half the upright box around the turned print. A print 100 wide and 150 high turned by 90
  // degrees has a cosine of about 0 and a sine of 1, so it reaches 75 across and 50 down from its
  // centre.
  const double halfAcross = (std::abs(photo.Width * c) + std::abs(photo.Height * s)) / 2;
  const double halfDown = (std::abs(photo.Width * s) + std::abs(photo.Height * c)) / 2;
  // The comparisons are strict: a side exactly 2 from the border does not count as touching. With
  // the half width of 75 above, a centre at X 76 leaves 1 and is flagged, one at X 77 is not.
  return photo.Centre.X - halfAcross < kEdgeMargin || photo.Centre.Y - halfDown < kEdgeMargin ||
         photo.Centre.X + halfAcross > sheet.width() - kEdgeMargin ||
         photo.Centre.Y + halfDown > sheet.height() - kEdgeMargin;
}

// What a save of the board answers for the clerk. The board shows each
// photo with its student, why it is paired and its flags, so a clerk who
// presses Enter has seen every doubt about the print and its pairing; a
// replacement, a size outside the range and a backdrop the rule does not
// vouch for it asks about, once for all.
constexpr WriteReasons kAnsweredBySave = {
    WriteReason::UncertainFind,       WriteReason::LabelUnreadable,
    WriteReason::LabelNotInList,      WriteReason::LabelFitsSeveral,
    WriteReason::TwoPhotosOneStudent, WriteReason::NoLabel,
    WriteReason::HeadNotMeasured,     WriteReason::NoFace,
    WriteReason::SeveralFaces,        WriteReason::HeadUnsure,
    WriteReason::HeadOutsideRules,    WriteReason::ExistingPhoto,
    WriteReason::OutsideSizeRange,    WriteReason::BackdropOutsideRule,
    WriteReason::BackdropNotMeasured};

HeadFacts HeadFactsOf(const BoardPhoto& photo, const PhotoRules& rules) {
  return {rules.head.Any(), photo.head, photo.meetsHeadRules};
}

std::optional<BackdropVerdict> BackdropVerdictOf(const BoardPhoto& photo) {
  // Nothing here means that no backdrop rule was set when the photo was made, which differs from a
  // verdict of Unsure, where a rule was set but the backdrop could not be judged.
  if (!photo.backdrop) return std::nullopt;
  return photo.backdrop->verdict;
}

QString StudentLine(const QByteArray& entry, std::int32_t numberLength) {
  const QString number = FromGbk(StudentNumberOf(entry, numberLength));
  const QString name = FromGbk(StudentNameOf(entry, numberLength)).trimmed();
  // The number comes first, followed by a space, so PairWith, which takes the first word, can read
  // a number back out of such a line.
  return name.isEmpty() ? number : number + QLatin1Char(' ') + name;
}

}  // namespace

BoardPhoto BoardPhotoOf(const QImage& sheet, const FoundPhoto& found,
                        const std::optional<HeadMeasure>& head, std::optional<LockRatio> ratio,
                        int quality, const PhotoRules& rules) {
  BoardPhoto photo;
  photo.found = found;
  photo.head = head;
  // One placed cut serves the head rules, the file and the backdrop alike, so all three speak of
  // the same picture. The head must be in the photo before this call, which reads it from there.
  const FoundPhotoCut placed = PlacedCutOfFoundPhoto(found, photo.head, ratio, sheet.size(), rules);
  photo.meetsHeadRules = placed.meetsHeadRules;
  photo.jpeg = FoundPhotoJpeg(sheet, placed.cut, quality, rules);
  // Measured on the finished file in bytes, so it has to follow the encoding. Without a range in
  // the rules no size is flagged.
  photo.sizeOutsideRange = rules.HasRange() && !rules.InRange(photo.jpeg.size());
  if (rules.backdrop.Set()) {
    const QSizeF cut(static_cast<double>(placed.cut.rect.Width()),
                     static_cast<double>(placed.cut.rect.Height()));
    // Judges the encoded file rather than the sheet, so the verdict is about the very bytes a save
    // writes.
    photo.backdrop = JudgeSavedBackdrop(photo.jpeg, placed.headInCut, cut, rules.backdrop);
  }
  photo.touchesEdge = TouchesEdge(found, sheet.size());
  return photo;
}

// Settings and rules are kept as references and must outlive the board. The pairing is built from
// the member hasPhoto_, since the parameter has been moved from by then; this relies on hasPhoto_
// being declared before pairing_ in the class.
SheetBoard::SheetBoard(std::vector<BoardPhoto> photos, const std::vector<LabelRead>& labels,
                       const StartupSettings& settings, const PhotoRules& rules, HasPhoto hasPhoto)
    : settings_(settings),
      rules_(rules),
      hasPhoto_(std::move(hasPhoto)),
      photos_(std::move(photos)),
      pairing_(labels, settings.students, settings.numberLength, hasPhoto_, kConfidentLabel) {}

SheetBoard::SheetBoard(std::vector<BoardPhoto> photos, FormSheet form,
                       const StartupSettings& settings, const PhotoRules& rules, HasPhoto hasPhoto)
    : settings_(settings),
      rules_(rules),
      hasPhoto_(std::move(hasPhoto)),
      photos_(std::move(photos)),
      pairing_(form.pairings, settings.students, settings.numberLength, hasPhoto_),
      form_(std::move(form)) {}

// The finder's doubt that a print is a photo; a print in a box of the form
// is one by the form's making.
bool SheetBoard::DoubtedFind(std::size_t i) const {
  // Both Flags and ToWrite ask here, so what the clerk is shown and what the write policy is told
  // agree.
  return !form_ && photos_[i].found.Certainty == Certainty::Uncertain;
}

QByteArray SheetBoard::EntryOf(std::size_t i) const {
  const PhotoPairing& pairing = Pairing(i);
  // An unpaired photo gives an empty entry, so callers that need a real student check the pairing
  // first, as CompleteNumber does before NumberOf.
  return pairing.student ? settings_.students[*pairing.student] : QByteArray();
}

QByteArray SheetBoard::NumberOf(std::size_t i) const {
  return StudentNumberOf(EntryOf(i), settings_.numberLength);
}

QString SheetBoard::StudentText(std::size_t i) const {
  // Tested before the student, so a photo left out reads the same whether or not its pairing still
  // names one.
  if (Pairing(i).leftOut) return QStringLiteral("不存");
  if (!Pairing(i).student) return QStringLiteral("未配对");
  return StudentLine(EntryOf(i), settings_.numberLength);
}

QString SheetBoard::Reason(std::size_t i) const {
  if (Pairing(i).basis == PairingBasis::Clerk) return QStringLiteral("手工配对");
  return pairing_.Reason(i);
}

QStringList SheetBoard::Flags(std::size_t i) const {
  const PairingFlags& flags = Pairing(i).flags;
  const BoardPhoto& photo = photos_[i];
  QStringList texts;
  if (photo.saved) texts << QStringLiteral("已存盘");
  // The condition tests whether an index is there, not its value, so photo 0 counts too. Indexes
  // start at 0 and the clerk counts from 1: index 12 is shown as 第 13 张.
  if (const auto given = Pairing(i).studentGivenTo) {
    texts << QStringLiteral("学生已配给第 %1 张").arg(*given + 1);
  }
  if (flags.labelNotInList) texts << WriteReasonText(WriteReason::LabelNotInList);
  if (flags.labelUnreadable) texts << WriteReasonText(WriteReason::LabelUnreadable);
  if (flags.labelFitsSeveral) texts << WriteReasonText(WriteReason::LabelFitsSeveral);
  if (flags.twoPhotosOneStudent) texts << WriteReasonText(WriteReason::TwoPhotosOneStudent);
  if (flags.formNumberNotInList) texts << WriteReasonText(WriteReason::FormNumberNotInList);
  if (flags.formBoxUnread) texts << WriteReasonText(WriteReason::FormBoxUnread);
  // Once this board has saved the photo, the student's file is this photo, and a warning about
  // overwriting would mislead.
  if (flags.studentAlreadyHasPhoto && !photo.saved) {
    texts << WriteReasonText(WriteReason::ExistingPhoto) + QStringLiteral("，存盘将覆盖");
  }
  if (photo.sizeOutsideRange) {
    texts << WriteReasonText(WriteReason::OutsideSizeRange) +
                 QStringLiteral("（%1）").arg(KilobyteText(photo.jpeg.size()));
  }
  if (photo.touchesEdge) texts << QStringLiteral("碰到纸边");
  if (DoubtedFind(i)) texts << WriteReasonText(WriteReason::UncertainFind);
  // Over its code, most often: its hidden side was placed by the print's size.
  if (form_ && photo.found.Certainty == Certainty::Uncertain) texts << QStringLiteral("相片超出框");
  // Built from the same facts ToWrite hands to the policy. At most one head reason comes back, so
  // the photo carries at most one head flag.
  if (const auto head = HeadReasonOf(HeadFactsOf(photo, rules_))) texts << WriteReasonText(*head);
  if (photo.backdrop && photo.backdrop->verdict == BackdropVerdict::Outside) {
    texts << WriteReasonText(WriteReason::BackdropOutsideRule) +
                 QStringLiteral("（%1）").arg(photo.backdrop->seen);
  } else if (photo.backdrop && photo.backdrop->verdict == BackdropVerdict::Unsure) {
    texts << WriteReasonText(WriteReason::BackdropNotMeasured);
  }
  return texts;
}

BoardTyping SheetBoard::CompleteNumber(std::size_t i, const QString& typed) const {
  std::map<QByteArray, std::size_t> pairedPhotos;
  for (std::size_t k = 0; k < Count(); ++k) {
    // Emplace keeps the first photo met, so if two photos hold one number the earlier one in
    // reading order is named as its holder.
    if (Pairing(k).student) pairedPhotos.emplace(NumberOf(k), k);
  }
  // Only numbers the clerk can pair with, each once: PairWith takes the
  // first entry of a number.
  std::vector<TypingCandidate> candidates;
  // Runs parallel to candidates: both grow only after the same test, so one index finds a
  // candidate and its list entry. Adding to one without the other would put wrong names on the
  // choices.
  std::vector<QByteArray> entries;
  std::set<QByteArray> seen;
  for (const QByteArray& entry : settings_.students) {
    const QByteArray number = StudentNumberOf(entry, settings_.numberLength);
    // The order matters: a number that cannot name a file never enters the set, and a second entry
    // with a number already seen is skipped.
    if (!UsableAsPhotoName(number) || !seen.insert(number).second) continue;
    const auto paired = pairedPhotos.find(number);
    candidates.push_back(
        {FromGbk(number),
         paired == pairedPhotos.end() ? std::nullopt : std::optional<std::size_t>(paired->second),
         hasPhoto_(entry)});
    entries.push_back(entry);
  }
  const TypedNumber named = CompleteTypedNumber(candidates, i, typed);
  // Turns an index into candidates, which is what the completion returns, into the text shown. The
  // photo being typed on is not reported as a holder of its own student; another photo and an
  // existing file are joined in one pair of brackets.
  const auto choice = [&](std::size_t c) {
    QStringList holds;
    const TypingCandidate& candidate = candidates[c];
    if (candidate.pairedPhoto && *candidate.pairedPhoto != i) {
      holds << QStringLiteral("第 %1 张的学生").arg(*candidate.pairedPhoto + 1);
    }
    if (candidate.hasPhoto) holds << WriteReasonText(WriteReason::ExistingPhoto);
    const QString line = StudentLine(entries[c], settings_.numberLength);
    if (holds.isEmpty()) return line;
    return line + QStringLiteral("（") + holds.join(QStringLiteral("，")) + QStringLiteral("）");
  };
  BoardTyping typing;
  for (const std::size_t c : named.offered) typing.offered << choice(c);
  // When nobody is singled out both texts stay empty, and PairWith turns an empty number down.
  if (named.chosen) {
    typing.number = candidates[*named.chosen].number;
    typing.chosen = choice(*named.chosen);
  }
  return typing;
}

bool SheetBoard::PairWith(std::size_t i, const QString& typed) {
  // Trimming has to come first: with a leading space the first section would be empty. " 1003 张三"
  // becomes "1003".
  const QString number = typed.trimmed().section(QLatin1Char(' '), 0, 0);
  if (number.isEmpty()) return false;
  // The student list holds GBK bytes, so the typed number is converted before it is compared with
  // them.
  return pairing_.PairWith(i, ToGbk(number));
}

void SheetBoard::LeaveOut(std::size_t i) { pairing_.LeaveOut(i); }

// A photo to write, its file, and what the write policy looks at.
struct SheetBoard::Write {
  // Index into photos_, carried along because dropping writes shifts their positions in the list.
  std::size_t photo = 0;
  QByteArray path;
  PhotoToWrite facts;
};

std::vector<SheetBoard::Write> SheetBoard::ToWrite() const {
  std::vector<Write> writes;
  for (const SheetPair& pair : pairing_.Pairs()) {
    const std::size_t i = pair.photo;
    // Makes a repeated save write only what is still left, for instance after the clerk stopped
    // the one before.
    if (photos_[i].saved) continue;
    const PhotoPairing& pairing = Pairing(i);
    const PairingFlags& flags = pairing.flags;
    Write write{i, PhotoPathOf(settings_.photoFolder, pair.entry, settings_.numberLength), {}};
    const QByteArray number = StudentNumberOf(pair.entry, settings_.numberLength);
    // Whether a file exists is looked up on the disk at this moment instead of being taken from
    // the pairing's flag, and only for a number that can name a file.
    write.facts = {
        .number = number,
        .uncertainFind = DoubtedFind(i),
        .labelUnreadable = flags.labelUnreadable,
        .labelNotInList = flags.labelNotInList,
        .labelFitsSeveral = flags.labelFitsSeveral,
        .twoPhotosOneStudent = flags.twoPhotosOneStudent,
        // A label read with confidence leaves its text, one read without
        // it the flag: a print with neither carries none.
        .noLabel = pairing.labelText.isEmpty() && !flags.labelUnreadable,
        .head = HeadFactsOf(photos_[i], rules_),
        .emptyFile = photos_[i].jpeg.isEmpty(),
        .outsideSizeRange = photos_[i].sizeOutsideRange,
        .backdrop = BackdropVerdictOf(photos_[i]),
        .photoExists = UsableAsPhotoName(number) && FileExists(ToFsPath(write.path)),
    };
    // Every reason the board can answer for is passed as answered, so a refusal here is one no
    // question could lift. Such a photo drops out of the plan without a prompt; the others go on
    // to the questions.
    if (DecideWrite(write.facts, kAnsweredBySave).verdict != WriteVerdict::Refuse) {
      writes.push_back(std::move(write));
    }
  }
  return writes;
}

// Asks once about the writes the policy would ask `reason` about, whatever
// the other question's answer, naming their numbers: No drops them, Cancel
// every write. False after Cancel.
bool SheetBoard::AskLeaveOut(Prompts& prompts, std::vector<Write>& writes, WriteReason reason,
                             const QString& question) const {
  // Takes just this reason out of the answered ones, so other doubts cannot hide it: a photo that
  // replaces a file and also has a wrong size can be named in both questions.
  const auto concerned = [&](const Write& write) {
    return DecideWrite(write.facts, kAnsweredBySave.Without(reason)).reason == reason;
  };
  QStringList numbers;
  for (const Write& write : writes) {
    if (concerned(write)) numbers << FromGbk(write.facts.number);
  }
  if (numbers.isEmpty()) return true;
  const Answer answer = prompts.AskYesNoCancel(question.arg(numbers.join(QStringLiteral("、"))));
  if (answer == Answer::Yes) return true;
  // Whatever is neither Yes nor No counts as Cancel, so an answer that is not a clear choice
  // writes nothing.
  if (answer != Answer::No) {
    writes.clear();
    return false;
  }
  // Uses the same test that listed the numbers, so exactly the photos named in the question are
  // dropped, and later questions no longer mention them.
  std::erase_if(writes, concerned);
  return true;
}

BoardSavePlan SheetBoard::PlanSave(Prompts& prompts) const {
  std::vector<Write> writes = ToWrite();
  // The chain stops at the first Cancel, and each question sees only the writes the earlier ones
  // left. Questions that concern no photo pass without a prompt.
  const bool go = AskLeaveOut(prompts, writes, WriteReason::ExistingPhoto,
                              QStringLiteral("这些学生原来已有相片：%1。是否用新的相片覆盖？"
                                             "（是：覆盖；否：只存其他相片；取消：都不存）")) &&
                  AskLeaveOut(prompts, writes, WriteReason::OutsideSizeRange,
                              QStringLiteral("这些相片文件不符合规定的大小（") + RangeText(rules_) +
                                  QStringLiteral("）：%1。是否仍然存盘？"
                                                 "（是：存盘；否：只存其他相片；取消：都不存）")) &&
                  AskLeaveOut(prompts, writes, WriteReason::BackdropOutsideRule,
                              QStringLiteral("这些相片的背景不符合规定的颜色（") +
                                  BackdropRuleText(rules_.backdrop) +
                                  QStringLiteral("）：%1。是否仍然存盘？"
                                                 "（是：存盘；否：只存其他相片；取消：都不存）")) &&
                  AskLeaveOut(prompts, writes, WriteReason::BackdropNotMeasured,
                              QStringLiteral("这些相片的背景量不准，不能确定是否符合规定的颜色（") +
                                  BackdropRuleText(rules_.backdrop) +
                                  QStringLiteral("）：%1。是否仍然存盘？"
                                                 "（是：存盘；否：只存其他相片；取消：都不存）"));
  BoardSavePlan plan;
  if (!go) return plan;
  for (const Write& write : writes) {
    // The photo's index travels with its file, so TakeIn can mark the right photo once the writing
    // is over.
    plan.files.push_back({write.photo, write.facts.number, photos_[write.photo].jpeg, write.path});
  }
  return plan;
}

// No photo is marked saved here; the marks and the outcome wait for FinishWriting.
void SheetBoard::WriteLater(BoardSavePlan plan, std::function<void()> finished) {
  writing_.Start(std::move(plan), std::move(finished));
}

void SheetBoard::FinishWriting(BoardSaveOutcome& outcome) {
  // With no writing under way the outcome is left untouched, so calling this once too often does
  // no harm.
  if (!writing_.Underway()) return;
  BoardSavePlan plan;
  // Take also hands back the plan that was written, which TakeIn needs to match the count of
  // written files to photos.
  const BoardWritten written = writing_.Take(plan);
  TakeIn(plan, written, outcome);
}

void SheetBoard::Save(Prompts& prompts, const std::function<void(int, int)>& progress,
                      BoardSaveOutcome& outcome) {
  const BoardSavePlan plan = PlanSave(prompts);
  // The stop flag WriteBoardPlan asks for; on this path nothing sets it, so the clerk cannot stop
  // the writing.
  const std::atomic<bool> never = false;
  TakeIn(plan, WriteBoardPlan(plan, never, progress), outcome);
}

void SheetBoard::TakeIn(const BoardSavePlan& plan, const BoardWritten& written,
                        BoardSaveOutcome& outcome) {
  // Files are written in plan order, so a count tells which are done: with 5 files, 3 written and
  // a stop, the first 3 are marked saved and the last 2 listed as unsaved. After a failure without
  // a stop, the rest go into neither list.
  for (std::size_t k = 0; k < plan.files.size(); ++k) {
    const BoardSavePlan::File& file = plan.files[k];
    if (k < written.written) {
      photos_[file.photo].saved = true;
      outcome.savedNumbers << FromGbk(file.number);
    } else if (written.stopped) {
      outcome.unsavedNumbers << FromGbk(file.number);
    }
  }
  // Thrown last, so files written before the failure are already marked and named. The outcome is
  // a parameter for the same reason: a returned value would be lost with the throw.
  if (written.error) std::rethrow_exception(written.error);
}

QString SheetBoard::Summary(const BoardSaveOutcome& outcome) const {
  const QString saved = outcome.savedNumbers.join(QStringLiteral("、"));
  const QString unsaved = outcome.unsavedNumbers.join(QStringLiteral("、"));
  const qsizetype savedCount = outcome.savedNumbers.size();
  const qsizetype unsavedCount = outcome.unsavedNumbers.size();
  QString text;
  if (savedCount > 0) text = QStringLiteral("已存盘 %1 张相片：%2。").arg(savedCount).arg(saved);
  // Stopped partway, this sentence joins the one on saved photos; stopped before the first file,
  // the next branch stands alone. With both lists empty the text says nothing was saved.
  if (unsavedCount > 0 && savedCount > 0) {
    text +=
        QStringLiteral("已停止存盘，其余 %1 张相片没有存盘：%2。").arg(unsavedCount).arg(unsaved);
  } else if (unsavedCount > 0) {
    text = QStringLiteral("已停止存盘，%1 张相片都没有存盘：%2。").arg(unsavedCount).arg(unsaved);
  } else if (savedCount == 0) {
    text = QStringLiteral("没有存盘。");
  }
  text += FormSummary();
  QStringList without;
  // Goes through the whole student list, not just those paired here, so students from other sheets
  // are named as well.
  for (const QByteArray& entry : settings_.students) {
    if (!hasPhoto_(entry)) without << StudentLine(entry, settings_.numberLength);
  }
  text +=
      without.isEmpty()
          ? QStringLiteral("名单中的学生都已有相片。")
          : QStringLiteral("名单中还没有相片的学生：%1。").arg(without.join(QStringLiteral("、")));
  return text;
}

SheetGrid SheetBoard::Grid() const {
  // The test for fewer than one column also guards the divisions below; such a form is laid out
  // from where its prints lie.
  if (!form_ || form_->columns < 1) {
    std::vector<FoundPhoto> found;
    for (const BoardPhoto& photo : photos_) found.push_back(photo.found);
    return GridOf(found);
  }
  const int columns = form_->columns;
  // Rounds the rows up, so a last row that is only partly filled counts: 14 boxes in 4 columns
  // give (14 + 3) / 4 = 4 rows.
  SheetGrid grid{(form_->boxes + columns - 1) / columns, columns, {}};
  for (const FormPrintPairing& print : form_->pairings) {
    const int box = static_cast<int>(print.box);
    // Boxes count from 0, row by row: in 4 columns box 6 lies in row 1, column 2. Places follow
    // the order of the pairings, one for each print, so an empty box adds none.
    grid.places.push_back({box / columns, box % columns});
  }
  return grid;
}

// Whose box held no print, and who of the list is on no page of the scan:
// two different errands for the clerk (a print to glue, a page to scan).
QString SheetBoard::FormSummary() const {
  // Empty for a sheet without a form, so Summary can append the result unconditionally.
  if (!form_) return {};
  // Walks the student list and not the form's numbers, so names come in list order and a number
  // the list does not have is never named.
  const auto linesOf = [&](const auto& wanted) {
    QStringList lines;
    for (const QByteArray& entry : settings_.students) {
      if (wanted(StudentNumberOf(entry, settings_.numberLength))) {
        lines << StudentLine(entry, settings_.numberLength);
      }
    }
    return lines.join(QStringLiteral("、"));
  };
  QString text;
  const QString empty =
      linesOf([&](const QByteArray& number) { return form_->emptyBoxes.contains(number); });
  if (!empty.isEmpty()) text += QStringLiteral("框里没有相片的学生：%1。").arg(empty);
  // Unset means it is not known who is on the scanned pages, and nothing is said; an empty set
  // would instead report every student as missing.
  if (form_->onPage) {
    const QString missing =
        linesOf([&](const QByteArray& number) { return !form_->onPage->contains(number); });
    if (!missing.isEmpty()) text += QStringLiteral("不在扫描的表格上的学生：%1。").arg(missing);
  }
  return text;
}

}  // namespace zubrelt
