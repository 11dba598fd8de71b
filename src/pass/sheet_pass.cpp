#include "pass/sheet_pass.h"

#include <optional>
#include <set>
#include <utility>

#include "platform/error.h"
#include "platform/gbk.h"
#include "platform/paths.h"
#include "session/found_photo_jpeg.h"
#include "session/placed_cut.h"
#include "session/roster.h"
#include "session/sheet_pairing.h"
#include "session/source_picture.h"
#include "session/student_entry.h"

namespace zubrelt {

PassTools DiskTools() {
  PassTools tools;
  tools.loadSheet = &LoadSheetFile;
  tools.photoExists = [](const QByteArray& gbkPath) { return FileExists(ToFsPath(gbkPath)); };
  tools.writePhoto = &WritePhotoFile;
  return tools;
}

namespace {

// Why a photo may not be written before its file is made, or nothing when
// its label pairs it with a student and nothing is flagged. The finder's
// doubt comes first: a label by something that is no photo tells nothing.
std::optional<PhotoOutcome> RefusalOf(const FoundPhoto& photo, const LabelRead& label,
                                      const PhotoPairing& pairing) {
  if (photo.Certainty == Certainty::Uncertain) return PhotoOutcome::Uncertain;
  const PairingFlags& flags = pairing.flags;
  if (flags.labelUnreadable) return PhotoOutcome::LabelUnreadable;
  if (flags.labelNotInList) return PhotoOutcome::LabelNotInList;
  if (flags.labelFitsSeveral) return PhotoOutcome::LabelFitsSeveral;
  if (flags.twoPhotosOneStudent) return PhotoOutcome::TwoPhotosOneStudent;
  if (flags.studentAlreadyHasPhoto) return PhotoOutcome::AlreadyHasPhoto;
  // Pairing by list order is for the board, where the clerk sees each pair
  // before it is saved; here it would be a guess.
  if (label.state == LabelRead::State::Absent) return PhotoOutcome::NoLabel;
  if (pairing.basis != PairingBasis::Label || !pairing.student) return PhotoOutcome::NotPaired;
  return std::nullopt;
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
  if (const auto refusal = RefusalOf(photo, label, pairing)) {
    row.outcome = *refusal;
    return true;
  }
  std::optional<HeadMeasure> head;
  QByteArray jpeg;
  try {
    head = HeadOf(photo);
    const FoundPhotoCut placed =
        PlacedCutOfFoundPhoto(photo, head, settings_.ratio, image_.size(), settings_.rules);
    if (!placed.meetsHeadRules) {
      row.outcome = PhotoOutcome::HeadOutsideRules;
      return true;
    }
    jpeg = FoundPhotoJpeg(image_, placed.cut, settings_.quality, settings_.rules);
  } catch (const Error& error) {
    // Out of memory, or the head finder missing where the rules need it.
    return Fail(error.text());
  }
  const QByteArray path = PathOf(row.entry);
  row.file = FromGbk(path);
  if (jpeg.isEmpty()) {
    row.outcome = PhotoOutcome::NoCut;
  } else if (!settings_.rules.InRange(jpeg.size())) {
    row.outcome = PhotoOutcome::SizeOutOfRange;
  } else if (taken_.count(path) > 0 || tools_.photoExists(path)) {
    // Made since the pairing asked, by another copy or the window.
    row.outcome = PhotoOutcome::AlreadyHasPhoto;
  } else if (options_.dryRun) {
    row.outcome = PhotoOutcome::WouldWrite;
    taken_.insert(path);
  } else {
    try {
      tools_.writePhoto(jpeg, path);
    } catch (const Error& error) {
      row.outcome = PhotoOutcome::WriteFailed;
      row.error = error.text();
      return Fail(error.text());
    }
    row.outcome = PhotoOutcome::Written;
    taken_.insert(path);
  }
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
