#include "pass/sheet_pass.h"

#include <optional>
#include <set>
#include <utility>

#include "platform/error.h"
#include "platform/gbk.h"
#include "platform/paths.h"
#include "session/board/sheet_pairing.h"
#include "session/found/found_photo_jpeg.h"
#include "session/found/placed_cut.h"
#include "session/preview/source_picture.h"
#include "session/saving/photo_file.h"
#include "session/saving/write_policy.h"
#include "session/students/roster.h"
#include "session/students/student_entry.h"

namespace zubrelt {

PassTools DiskTools() {
  PassTools tools;
  tools.loadSheet = &LoadSheetFile;
  tools.photoExists = [](const QByteArray& gbkPath) { return FileExists(ToFsPath(gbkPath)); };
  tools.writePhoto = &WritePhotoFile;
  return tools;
}

namespace {

// The pass's outcome for each of the write policy's reasons, and the
// policy's reason an outcome reports.
struct ReasonOutcome {
  WriteReason reason;
  PhotoOutcome outcome;
};
constexpr ReasonOutcome kReasonOutcomes[] = {
    {WriteReason::UncertainFind, PhotoOutcome::Uncertain},
    {WriteReason::LabelUnreadable, PhotoOutcome::LabelUnreadable},
    {WriteReason::LabelNotInList, PhotoOutcome::LabelNotInList},
    {WriteReason::LabelFitsSeveral, PhotoOutcome::LabelFitsSeveral},
    {WriteReason::TwoPhotosOneStudent, PhotoOutcome::TwoPhotosOneStudent},
    {WriteReason::NoLabel, PhotoOutcome::NoLabel},
    {WriteReason::NoStudent, PhotoOutcome::NotPaired},
    {WriteReason::HeadOutsideRules, PhotoOutcome::HeadOutsideRules},
    {WriteReason::NoCut, PhotoOutcome::NoCut},
    {WriteReason::OutsideSizeRange, PhotoOutcome::SizeOutOfRange},
    {WriteReason::ExistingPhoto, PhotoOutcome::AlreadyHasPhoto},
};

PhotoOutcome OutcomeOf(WriteReason reason) {
  switch (reason) {
    case WriteReason::HeadNotMeasured:
    case WriteReason::NoFace:
    case WriteReason::SeveralFaces:
      // The report has one word for the head, whatever the rules fail on.
      return PhotoOutcome::HeadOutsideRules;
    case WriteReason::NumberNotAFileName:
      // Never met here: the pairing pairs no such number.
      return PhotoOutcome::NotPaired;
    default:
      break;
  }
  for (const ReasonOutcome& row : kReasonOutcomes) {
    if (row.reason == reason) return row.outcome;
  }
  return PhotoOutcome::NotPaired;
}

// What the pass knows of a photo before its file is made; `number` is that
// of the student its label names, if any. A photo is written under the
// number its label names or not at all: the student a photo without a label
// took by list order is for the board, where the clerk sees each pair
// before it is saved; here it would be a guess.
PhotoToWrite FactsOfPairing(const FoundPhoto& photo, const LabelRead& label,
                            const PhotoPairing& pairing, const QByteArray& number) {
  const PairingFlags& flags = pairing.flags;
  return {
      .number = number,
      .uncertainFind = photo.Uncertain,
      .labelUnreadable = flags.labelUnreadable,
      .labelNotInList = flags.labelNotInList,
      .labelFitsSeveral = flags.labelFitsSeveral,
      .twoPhotosOneStudent = flags.twoPhotosOneStudent,
      .noLabel = label.state == LabelRead::State::Absent,
      .photoExists = flags.studentAlreadyHasPhoto,
  };
}

// Unattended, the pass writes only what the policy lets be written now:
// what it would ask a clerk about is left to the clerk, the reason in its
// row. True when the photo is left.
bool Leaves(PhotoRow& row, const PhotoToWrite& facts) {
  const WriteDecision decision = DecideWrite(facts);
  if (decision.verdict == WriteVerdict::Write) return false;
  row.outcome = OutcomeOf(*decision.reason);
  return true;
}

class SheetRun {
 public:
  SheetRun(const PassOptions& options, const PassSettings& settings, const PassTools& tools,
           const std::function<void(const PassProgress&)>& progress, PassResult& result,
           std::set<QByteArray>& taken)
      : options_(options),
        settings_(settings),
        tools_(tools),
        progress_(progress),
        result_(result),
        taken_(taken) {}

  // False when an error stopped the pass.
  bool Run(std::size_t index);

 private:
  void Report(std::size_t photo, std::size_t photos) const;
  bool HasPhoto(const QByteArray& entry) const;
  QByteArray PathOf(const QByteArray& entry) const;
  // False when the write failed.
  std::optional<HeadMeasure> HeadOf(const FoundPhoto& photo);
  bool Settle(PhotoRow& row, const FoundPhoto& photo, const LabelRead& label,
              const PhotoPairing& pairing);
  bool Fail(const QString& why);

  const PassOptions& options_;
  const PassSettings& settings_;
  const PassTools& tools_;
  const std::function<void(const PassProgress&)>& progress_;
  PassResult& result_;
  // The photo files this pass has written, or would have in a dry run: a
  // student written from one sheet has a photo for the next.
  std::set<QByteArray>& taken_;
  std::size_t sheet_ = 0;
  QImage image_;
};

void SheetRun::Report(std::size_t photo, std::size_t photos) const {
  if (progress_) progress_({sheet_, options_.sheets.size(), photo, photos});
}

QByteArray SheetRun::PathOf(const QByteArray& entry) const {
  return PhotoPathOf(settings_.photoFolder, entry, settings_.numberLength);
}

bool SheetRun::HasPhoto(const QByteArray& entry) const {
  if (!UsableAsPhotoName(StudentNumberOf(entry, settings_.numberLength))) return false;
  const QByteArray path = PathOf(entry);
  return taken_.count(path) > 0 || tools_.photoExists(path);
}

bool SheetRun::Fail(const QString& why) {
  result_.status = PassStatus::Failed;
  result_.error = FsPathForDisplay(options_.sheets[sheet_]) + QStringLiteral("：") + why;
  return false;
}

std::optional<HeadMeasure> SheetRun::HeadOf(const FoundPhoto& photo) {
  if (!tools_.measureHead) return std::nullopt;
  try {
    return MeasureHeadOfPrint(photo, image_, tools_.measureHead);
  } catch (const Error&) {
    // Without rules on the head the window cuts such a photo as one without
    // a face, and so does the pass; with rules it cannot check them.
    if (settings_.rules.head.Any()) throw;
    return std::nullopt;
  }
}

bool SheetRun::Settle(PhotoRow& row, const FoundPhoto& photo, const LabelRead& label,
                      const PhotoPairing& pairing) {
  // Each fact is found only when those before it leave the photo in, as the
  // policy checks them: the pairing, the head, the file, the disk.
  PhotoToWrite facts =
      FactsOfPairing(photo, label, pairing, StudentNumberOf(row.entry, settings_.numberLength));
  if (Leaves(row, facts)) return true;
  QByteArray jpeg;
  try {
    const std::optional<HeadMeasure> head = HeadOf(photo);
    const FoundPhotoCut placed =
        PlacedCutOfFoundPhoto(photo, head, settings_.ratio, image_.size(), settings_.rules);
    facts.head = {settings_.rules.head.Any(), head, placed.meetsHeadRules};
    if (Leaves(row, facts)) return true;
    jpeg = FoundPhotoJpeg(image_, placed.cut, settings_.quality, settings_.rules);
  } catch (const Error& error) {
    // Out of memory, or the head finder missing where the rules need it.
    return Fail(error.text());
  }
  const QByteArray path = PathOf(row.entry);
  row.file = FromGbk(path);
  facts.emptyFile = jpeg.isEmpty();
  facts.outsideSizeRange = !settings_.rules.InRange(jpeg.size());
  if (Leaves(row, facts)) return true;
  // Asked again just before the write: a photo made since the pairing
  // asked, by another copy or the window, is not replaced.
  facts.photoExists = taken_.count(path) > 0 || tools_.photoExists(path);
  if (Leaves(row, facts)) return true;
  if (options_.dryRun) {
    row.outcome = PhotoOutcome::WouldWrite;
    taken_.insert(path);
    return true;
  }
  try {
    tools_.writePhoto(jpeg, path);
  } catch (const Error& error) {
    row.outcome = PhotoOutcome::WriteFailed;
    row.error = error.text();
    return Fail(error.text());
  }
  row.outcome = PhotoOutcome::Written;
  taken_.insert(path);
  return true;
}

bool SheetRun::Run(std::size_t index) {
  sheet_ = index;
  const QString name = FsPathForDisplay(options_.sheets[index]);
  Report(0, 0);
  std::vector<FoundPhoto> photos;
  std::vector<LabelRead> labels;
  try {
    image_ = tools_.loadSheet(options_.sheets[index]);
    photos = tools_.findPhotos(image_);
    Report(0, photos.size());
    labels = tools_.readLabels(image_, photos,
                               NumberAlphabet(settings_.students, settings_.numberLength));
  } catch (const Error& error) {
    return Fail(error.text());
  }
  if (labels.size() != photos.size()) {
    return Fail(QStringLiteral("标签读取模块给的结果数目不对。"));
  }
  if (photos.empty()) {
    PhotoRow row;
    row.sheet = name;
    row.outcome = PhotoOutcome::NoPhotos;
    result_.rows.push_back(std::move(row));
    return true;
  }
  const SheetPairing pairing(
      labels, settings_.students, settings_.numberLength,
      [this](const QByteArray& entry) { return HasPhoto(entry); }, kConfidentLabel);
  for (std::size_t i = 0; i < photos.size(); ++i) {
    const PhotoPairing& paired = pairing.Photos()[i];
    PhotoRow row;
    row.sheet = name;
    row.position = i + 1;
    row.count = photos.size();
    row.box = photos[i].Box;
    if (labels[i].state == LabelRead::State::Read) row.label = LabelTextToMatch(labels[i].text);
    // A student taken by list order is not shown: the pass does not pair so.
    if (paired.student && paired.basis == PairingBasis::Label) {
      row.entry = settings_.students[*paired.student];
      row.student = FromGbk(StudentNumberOf(row.entry, settings_.numberLength)) + QLatin1Char(' ') +
                    FromGbk(StudentNameOf(row.entry, settings_.numberLength)).trimmed();
    }
    const bool goOn = Settle(row, photos[i], labels[i], paired);
    result_.rows.push_back(std::move(row));
    if (!goOn) return false;
    Report(i + 1, photos.size());
  }
  return true;
}

}  // namespace

std::optional<WriteReason> ReasonOf(PhotoOutcome outcome) {
  for (const ReasonOutcome& row : kReasonOutcomes) {
    if (row.outcome == outcome) return row.reason;
  }
  return std::nullopt;
}

PassResult RunPass(const PassOptions& options, const PassSettings& settings, const PassTools& tools,
                   const std::function<void(const PassProgress&)>& progress) {
  PassResult result;
  std::set<QByteArray> taken;
  SheetRun run(options, settings, tools, progress, result, taken);
  for (std::size_t i = 0; i < options.sheets.size(); ++i) {
    if (!run.Run(i)) return result;
  }
  for (const PhotoRow& row : result.rows) {
    if (row.outcome != PhotoOutcome::Written && row.outcome != PhotoOutcome::WouldWrite) {
      result.status = PassStatus::NeedsClerk;
    }
  }
  return result;
}

}  // namespace zubrelt
