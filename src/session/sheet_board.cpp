/*
 * Holds the photos found on one scanned sheet, pairs them with students and saves them. The
 * constructor cuts and encodes each photo once, and the flags, the questions and the files written
 * all come from that stored result. Photos, their pairings and the board's methods share one
 * index, the photo's place in the list of found photos. The clerk may change pairings until Save,
 * which asks about doubtful writes, writes the rest and marks each as saved; Summary then reports
 * on the outcome Save filled in.
 */
#include "session/sheet_board.h"

#include <cmath>
#include <numbers>
#include <utility>

#include "platform/files.h"
#include "platform/gbk.h"
#include "platform/paths.h"
#include "session/found_photo_jpeg.h"
#include "session/placed_cut.h"
#include "session/prompts.h"
#include "session/roster.h"
#include "session/student_entry.h"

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
  // Half the width and height of the upright box around the turned photo. A photo 300 wide and 400
  // high turned by 90 degrees reaches 200 to each side of its centre and 150 up and down.
  const double halfAcross = (std::abs(photo.Width * c) + std::abs(photo.Height * s)) / 2;
  const double halfDown = (std::abs(photo.Width * s) + std::abs(photo.Height * c)) / 2;
  return photo.Centre.X - halfAcross < kEdgeMargin || photo.Centre.Y - halfDown < kEdgeMargin ||
         photo.Centre.X + halfAcross > sheet.width() - kEdgeMargin ||
         photo.Centre.Y + halfDown > sheet.height() - kEdgeMargin;
}

QString StudentLine(const QByteArray& entry, std::int32_t numberLength) {
  const QString number = FromGbk(StudentNumberOf(entry, numberLength));
  const QString name = FromGbk(StudentNameOf(entry, numberLength)).trimmed();
  return name.isEmpty() ? number : number + QLatin1Char(' ') + name;
}

}  // namespace

// pairing_ is given the member hasPhoto_, because the parameter has been moved from by then.
// Members are initialised in the order the class declares them, so hasPhoto_ must stay declared
// before pairing_.
SheetBoard::SheetBoard(const QImage& sheet, const std::vector<FoundPhoto>& photos,
                       const std::vector<LabelRead>& labels, const StartupSettings& settings,
                       const PhotoRules& rules, std::optional<LockRatio> ratio, int quality,
                       HasPhoto hasPhoto, const std::vector<std::optional<HeadMeasure>>& heads)
    : settings_(settings),
      rules_(rules),
      hasPhoto_(std::move(hasPhoto)),
      pairing_(labels, settings.students, settings.numberLength, hasPhoto_, kConfidentLabel) {
  photos_.reserve(photos.size());
  for (std::size_t i = 0; i < photos.size(); ++i) {
    const FoundPhoto& found = photos[i];
    BoardPhoto photo;
    photo.found = found;
    // The list of heads may be shorter than that of photos; a photo beyond its end counts as one
    // whose head was not measured.
    if (i < heads.size()) photo.head = heads[i];
    const FoundPhotoCut placed =
        PlacedCutOfFoundPhoto(found, photo.head, ratio, sheet.size(), rules);
    photo.meetsHeadRules = placed.meetsHeadRules;
    // Save writes these very bytes, so the size judged on the next line is the size of the file on
    // disk.
    photo.jpeg = FoundPhotoJpeg(sheet, placed.cut, quality, rules);
    photo.sizeOutsideRange = rules.HasRange() && !rules.InRange(photo.jpeg.size());
    photo.touchesEdge = TouchesEdge(found, sheet.size());
    photos_.push_back(std::move(photo));
  }
}

QByteArray SheetBoard::EntryOf(std::size_t i) const {
  // An unpaired photo gives an empty entry, which NumberOf passes on to StudentNumberOf.
  const PhotoPairing& pairing = Pairing(i);
  return pairing.student ? settings_.students[*pairing.student] : QByteArray();
}

QByteArray SheetBoard::NumberOf(std::size_t i) const {
  return StudentNumberOf(EntryOf(i), settings_.numberLength);
}

QString SheetBoard::StudentText(std::size_t i) const {
  // Being left out is tested first, so that a photo the clerk set aside does not read as one still
  // waiting for a student.
  if (Pairing(i).leftOut) return QStringLiteral("不存");
  if (!Pairing(i).student) return QStringLiteral("未配对");
  return StudentLine(EntryOf(i), settings_.numberLength);
}

QString SheetBoard::Reason(std::size_t i) const {
  // Once the clerk has paired a photo, the pairing's own reason no longer explains the choice and
  // is not shown.
  if (Pairing(i).basis == PairingBasis::Clerk) return QStringLiteral("手工配对");
  return pairing_.Reason(i);
}

QStringList SheetBoard::Flags(std::size_t i) const {
  const PairingFlags& flags = Pairing(i).flags;
  const BoardPhoto& photo = photos_[i];
  QStringList texts;
  if (photo.saved) texts << QStringLiteral("已存盘");
  if (flags.labelNotInList) texts << QStringLiteral("标签不在名单中");
  if (flags.labelUnreadable) texts << QStringLiteral("标签读不清");
  if (flags.labelFitsSeveral) texts << QStringLiteral("标签可指几个学号");
  if (flags.twoPhotosOneStudent) texts << QStringLiteral("两张相片同一学号");
  // After a save the warning about overwriting would speak of the photo this board has just
  // written, so it is dropped.
  if (flags.studentAlreadyHasPhoto && !photo.saved) {
    texts << QStringLiteral("已有相片，存盘将覆盖");
  }
  if (photo.sizeOutsideRange) {
    texts << QStringLiteral("大小不符（%1）").arg(KilobyteText(photo.jpeg.size()));
  }
  if (photo.touchesEdge) texts << QStringLiteral("碰到纸边");
  if (photo.found.Certainty == Certainty::Uncertain) texts << QStringLiteral("找到的不确定");
  // The office's head rules judge faces; without them a print is not asked
  // to show one (the board also serves sheets of other pictures).
  if (!rules_.head.Any()) return texts;
  // The order matters: the head must exist before its faces are counted, and only a print with a
  // single face is told that it misses the rules. At most one of these texts is added.
  if (!photo.head) {
    texts << QStringLiteral("量不了头");
  } else if (photo.head->Faces == 0) {
    texts << QStringLiteral("没有找到人脸");
  } else if (photo.head->Faces > 1) {
    texts << QStringLiteral("不止一张人脸");
  } else if (!photo.meetsHeadRules) {
    texts << QStringLiteral("头不合规定");
  }
  return texts;
}

QStringList SheetBoard::StudentChoices() const {
  QStringList choices;
  for (const QByteArray& entry : settings_.students) {
    choices << StudentLine(entry, settings_.numberLength);
  }
  return choices;
}

bool SheetBoard::PairWith(std::size_t i, const QString& typed) {
  // Takes the text up to the first space, so a whole line from StudentChoices works as well as a
  // bare number: "1024 name" gives "1024".
  const QString number = typed.trimmed().section(QLatin1Char(' '), 0, 0);
  if (number.isEmpty()) return false;
  return pairing_.PairWith(i, ToGbk(number));
}

void SheetBoard::LeaveOut(std::size_t i) { pairing_.LeaveOut(i); }

std::vector<std::size_t> SheetBoard::ToWrite() const {
  std::vector<std::size_t> writes;
  for (const SheetPair& pair : pairing_.Pairs()) {
    // Skipping saved photos lets Save be called again without writing them twice; an empty JPEG
    // means there is no picture to write.
    if (!photos_[pair.photo].saved && !photos_[pair.photo].jpeg.isEmpty()) {
      writes.push_back(pair.photo);
    }
  }
  return writes;
}

// Asks once about the writes `concerned` picks, naming their numbers: No
// drops them, Cancel every write. False after Cancel.
bool SheetBoard::AskLeaveOut(Prompts& prompts, std::vector<std::size_t>& writes,
                             const QString& question,
                             const std::function<bool(std::size_t)>& concerned) const {
  QStringList numbers;
  for (const std::size_t i : writes) {
    if (concerned(i)) numbers << FromGbk(NumberOf(i));
  }
  // With no write concerned the clerk is not asked at all.
  if (numbers.isEmpty()) return true;
  const Answer answer = prompts.AskYesNoCancel(question.arg(numbers.join(QStringLiteral("、"))));
  if (answer == Answer::Yes) return true;
  // Any answer but Yes or No counts as Cancel, so an unexpected one writes nothing.
  if (answer != Answer::No) {
    writes.clear();
    return false;
  }
  std::erase_if(writes, concerned);
  return true;
}

void SheetBoard::Save(Prompts& prompts, const std::function<void(int, int)>& progress,
                      BoardSaveOutcome& outcome) {
  std::vector<std::size_t> writes = ToWrite();
  const auto target = [&](std::size_t i) {
    return PhotoPathOf(settings_.photoFolder, EntryOf(i), settings_.numberLength);
  };
  // The first question may shorten `writes`, so the second names only photos still to be written.
  // A Cancel at the first ends the chain and the second is never asked.
  const bool go = AskLeaveOut(prompts, writes,
                              QStringLiteral("这些学生原来已有相片：%1。是否用新的相片覆盖？"
                                             "（是：覆盖；否：只存其他相片；取消：都不存）"),
                              [&](std::size_t i) { return FileExists(ToFsPath(target(i))); }) &&
                  AskLeaveOut(prompts, writes,
                              QStringLiteral("这些相片文件不符合规定的大小（") + RangeText(rules_) +
                                  QStringLiteral("）：%1。是否仍然存盘？"
                                                 "（是：存盘；否：只存其他相片；取消：都不存）"),
                              [&](std::size_t i) { return photos_[i].sizeOutsideRange; });
  if (!go) return;
  const int total = static_cast<int>(writes.size());
  for (int done = 0; done < total; ++done) {
    if (progress) progress(done, total);
    const std::size_t i = writes[static_cast<std::size_t>(done)];
    // A failed write throws out of the loop. The photo is marked and its number added only after
    // the write, so `outcome`, which belongs to the caller, then names just the photos that were
    // written, and a later Save takes up the others.
    WritePhotoFile(photos_[i].jpeg, target(i));
    photos_[i].saved = true;
    outcome.savedNumbers << FromGbk(NumberOf(i));
  }
  // The calls in the loop count finished photos before each write, so this last one is what
  // reports completion; with nothing to write it reports 0 of 0.
  if (progress) progress(total, total);
}

QString SheetBoard::Summary(const BoardSaveOutcome& outcome) const {
  QString text = outcome.savedNumbers.isEmpty()
                     ? QStringLiteral("没有存盘。")
                     : QStringLiteral("已存盘 %1 张相片：%2。")
                           .arg(outcome.savedNumbers.size())
                           .arg(outcome.savedNumbers.join(QStringLiteral("、")));
  QStringList without;
  for (const QByteArray& entry : settings_.students) {
    // Asked anew for each student at every call, not worked out from `outcome`, so students whose
    // photos did not come from this board are judged too.
    if (!hasPhoto_(entry)) without << StudentLine(entry, settings_.numberLength);
  }
  text +=
      without.isEmpty()
          ? QStringLiteral("名单中的学生都已有相片。")
          : QStringLiteral("名单中还没有相片的学生：%1。").arg(without.join(QStringLiteral("、")));
  return text;
}

}  // namespace zubrelt
