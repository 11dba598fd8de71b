#include "pass/sheet_pass.h"

#include <exception>
#include <optional>
#include <set>
#include <utility>

#include "pass/form_pages.h"
#include "pass/sheet_analysis.h"
#include "pass/sheet_file.h"
#include "pass/sheet_workers.h"
#include "platform/error.h"
#include "platform/gbk.h"
#include "platform/paths.h"
#include "session/board/sheet_pairing.h"
#include "session/saving/photo_file.h"
#include "session/saving/write_policy.h"
#include "session/students/roster.h"
#include "session/students/student_entry.h"

namespace zubrelt {

PassTools DiskTools() {
  PassTools tools;
  tools.loadSheet = &LoadPassSheet;
  tools.photoExists = [](const QByteArray& gbkPath) { return FileExists(ToFsPath(gbkPath)); };
  tools.photoExistsAhead = tools.photoExists;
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
    {WriteReason::FormNumberNotInList, PhotoOutcome::FormNumberNotInList},
    {WriteReason::FormBoxUnread, PhotoOutcome::FormBoxUnread},
    {WriteReason::NoStudent, PhotoOutcome::NotPaired},
    {WriteReason::HeadOutsideRules, PhotoOutcome::HeadOutsideRules},
    {WriteReason::NoCut, PhotoOutcome::NoCut},
    {WriteReason::OutsideSizeRange, PhotoOutcome::SizeOutOfRange},
    {WriteReason::BackdropNotMeasured, PhotoOutcome::BackdropNotMeasured},
    {WriteReason::BackdropOutsideRule, PhotoOutcome::BackdropOutsideRule},
    {WriteReason::ExistingPhoto, PhotoOutcome::AlreadyHasPhoto},
};

PhotoOutcome OutcomeOf(WriteReason reason) {
  switch (reason) {
    case WriteReason::HeadNotMeasured:
    case WriteReason::NoFace:
    case WriteReason::SeveralFaces:
    case WriteReason::HeadUnsure:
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

// Unattended, the pass writes only what the policy lets be written now:
// what it would ask a clerk about is left to the clerk, the reason in its
// row. True when the photo is left.
bool Leaves(PhotoRow& row, const PhotoToWrite& facts) {
  const WriteDecision decision = DecideWrite(facts);
  if (decision.verdict == WriteVerdict::Write) return false;
  row.outcome = OutcomeOf(*decision.reason);
  return true;
}

// What became of a photo, for the sheet it is on and for the pass.
enum class Settled {
  Done,         // written, or left for the clerk
  SheetFailed,  // its head or its file could not be made
  Stop,         // its write failed: no later write is tried
};

// The decisions and the writes, one sheet after another on the pass's own
// thread, from what the workers found on each.
class SheetRun {
 public:
  SheetRun(const PassOptions& options, const PassSettings& settings, const PassTools& tools,
           const std::function<void(const PassProgress&)>& progress, PassResult& result)
      : options_(options),
        settings_(settings),
        tools_(tools),
        progress_(progress),
        result_(result) {}

  // Before the sheet's analysis is waited for.
  void Begin(std::size_t index) {
    sheet_ = index;
    sheetAgain_ = QImage();
    Report(0, 0);
  }
  // False when the pass must stop.
  bool Run(const SheetAnalysis& analysis);
  // The pages of the class form among the sheets, paired together: known
  // before the first of them is run, and kept until the pass ends.
  void UseFormPages(const FormPages* pages) { formPages_ = pages; }

 private:
  QString Name(std::size_t index) const { return FsPathForDisplay(options_.sheets[index]); }
  void Report(std::size_t photo, std::size_t photos) const;
  bool HasPhoto(const QByteArray& entry) const;
  QByteArray PathOf(const QByteArray& entry) const;
  SheetPairing PairingOf(const SheetAnalysis& analysis);
  PhotoRow RowOf(const SheetAnalysis& analysis, std::size_t photo,
                 const SheetPairing& pairing) const;
  Settled Settle(PhotoRow& row, PhotoToWrite facts, const FoundPhoto& photo,
                 const PreparedPhoto& prepared);
  PreparedPhoto PrepareNow(const FoundPhoto& photo, const PhotoToWrite& facts);
  Settled Write(PhotoRow& row, const QByteArray& jpeg, const QByteArray& path);
  // The sheet's row saying why it was not finished, from `photo` on (1-based;
  // 0 before its photos were known).
  void FailSheet(const QString& why, std::size_t photo, std::size_t photos);
  // This sheet from `photo` on and every later one are not done.
  void Stop(const QString& why, std::size_t photo);

  const PassOptions& options_;
  const PassSettings& settings_;
  const PassTools& tools_;
  const std::function<void(const PassProgress&)>& progress_;
  PassResult& result_;
  // The photo files this pass has written, or would have in a dry run: a
  // student written from one sheet has a photo for the next.
  std::set<QByteArray> taken_;
  std::size_t sheet_ = 0;
  QImage sheetAgain_;  // the sheet read again for PrepareNow, once a sheet
  const FormPages* formPages_ = nullptr;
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

void SheetRun::FailSheet(const QString& why, std::size_t photo, std::size_t photos) {
  PhotoRow row;
  row.sheet = Name(sheet_);
  row.position = photo;
  row.count = photos;
  row.outcome = PhotoOutcome::SheetFailed;
  row.error = why;
  result_.rows.push_back(std::move(row));
  result_.errors.push_back(Name(sheet_) + QStringLiteral("：") + why);
  result_.notDone.push_back({Name(sheet_), photo});
}

void SheetRun::Stop(const QString& why, std::size_t photo) {
  result_.errors.push_back(Name(sheet_) + QStringLiteral("：") + why);
  result_.stopped = true;
  result_.notDone.push_back({Name(sheet_), photo});
  for (std::size_t later = sheet_ + 1; later < options_.sheets.size(); ++later) {
    result_.notDone.push_back({Name(later), 0});
  }
}

Settled SheetRun::Settle(PhotoRow& row, PhotoToWrite facts, const FoundPhoto& photo,
                         const PreparedPhoto& prepared) {
  // Each fact is looked at only when those before it leave the photo in, as
  // the policy checks them: the pairing, the head, the file, the disk.
  if (Leaves(row, facts)) return Settled::Done;
  PreparedPhoto late;
  if (!prepared.made) late = PrepareNow(photo, facts);
  const PreparedPhoto& made = prepared.made ? prepared : late;
  if (!made.error.isEmpty()) {
    row.error = made.error;
    return Settled::SheetFailed;
  }
  facts.head = made.head;
  if (Leaves(row, facts)) return Settled::Done;
  const QByteArray path = PathOf(row.entry);
  row.file = FromGbk(path);
  facts.emptyFile = made.jpeg.isEmpty();
  facts.outsideSizeRange = !settings_.rules.InRange(made.jpeg.size());
  facts.backdrop = made.backdrop;
  if (Leaves(row, facts)) return Settled::Done;
  // Asked again just before the write: a photo made since the pairing
  // asked, by another copy or the window, is not replaced.
  facts.photoExists = taken_.count(path) > 0 || tools_.photoExists(path);
  if (Leaves(row, facts)) return Settled::Done;
  if (options_.dryRun) {
    row.outcome = PhotoOutcome::WouldWrite;
    taken_.insert(path);
    return Settled::Done;
  }
  return Write(row, made.jpeg, path);
}

PreparedPhoto SheetRun::PrepareNow(const FoundPhoto& photo, const PhotoToWrite& facts) {
  // Its file went after the job looked: the sheet is read again, here.
  if (sheetAgain_.isNull()) {
    try {
      sheetAgain_ = tools_.loadSheet(options_.sheets[sheet_]);
    } catch (const std::exception& error) {
      PreparedPhoto failed;
      failed.made = true;
      failed.error = ErrorText(error);
      return failed;
    }
  }
  return PreparePhoto(photo, facts, sheetAgain_, settings_, tools_);
}

Settled SheetRun::Write(PhotoRow& row, const QByteArray& jpeg, const QByteArray& path) {
  try {
    tools_.writePhoto(jpeg, path);
  } catch (const DiskFullError&) {
    // Every later write would fail the same way, each leaving the clerk to
    // find out why.
    row.outcome = PhotoOutcome::WriteFailed;
    row.error = QStringLiteral("磁盘已满，不能写入 %1，不再写别的相片。").arg(row.file);
    return Settled::Stop;
  } catch (const Error& error) {
    row.outcome = PhotoOutcome::WriteFailed;
    row.error = error.text();
    return Settled::Stop;
  }
  row.outcome = PhotoOutcome::Written;
  taken_.insert(path);
  return Settled::Done;
}

SheetPairing SheetRun::PairingOf(const SheetAnalysis& analysis) {
  const auto hasPhoto = [this](const QByteArray& entry) { return HasPhoto(entry); };
  if (analysis.form) {
    return SheetPairing(formPages_->Of(sheet_), settings_.students, settings_.numberLength,
                        hasPhoto);
  }
  return SheetPairing(analysis.labels, settings_.students, settings_.numberLength, hasPhoto,
                      kConfidentLabel);
}

PhotoRow SheetRun::RowOf(const SheetAnalysis& analysis, std::size_t photo,
                         const SheetPairing& pairing) const {
  PhotoRow row;
  row.sheet = Name(sheet_);
  row.position = photo + 1;
  row.count = analysis.photos.size();
  row.box = analysis.photos[photo].Box;
  if (analysis.form) {
    row.label = pairing.Reason(photo);
  } else if (const LabelRead& label = analysis.labels[photo];
             label.state == LabelRead::State::Read) {
    row.label = LabelTextToMatch(label.text);
  }
  // A student taken by list order is not shown: the pass does not pair so.
  row.entry = EntryNamedByLabel(pairing.Photos()[photo], settings_);
  if (!row.entry.isEmpty()) {
    row.student = FromGbk(StudentNumberOf(row.entry, settings_.numberLength)) + QLatin1Char(' ') +
                  FromGbk(StudentNameOf(row.entry, settings_.numberLength)).trimmed();
  }
  return row;
}

bool SheetRun::Run(const SheetAnalysis& analysis) {
  if (analysis.fault == SheetAnalysis::Fault::Stop) {
    Stop(analysis.error, 0);
    return false;
  }
  if (analysis.fault == SheetAnalysis::Fault::Sheet) {
    FailSheet(analysis.error, 0, 0);
    return true;
  }
  const std::size_t photos = analysis.photos.size();
  if (photos == 0) {
    PhotoRow row;
    row.sheet = Name(sheet_);
    row.outcome = PhotoOutcome::NoPhotos;
    result_.rows.push_back(std::move(row));
    return true;
  }
  Report(0, photos);
  const SheetPairing pairing = PairingOf(analysis);
  for (std::size_t i = 0; i < photos; ++i) {
    PhotoRow row = RowOf(analysis, i, pairing);
    const PhotoToWrite facts = FactsOfPhoto(analysis, i, pairing.Photos()[i], settings_);
    switch (Settle(row, facts, analysis.photos[i], analysis.prepared[i])) {
      case Settled::Done:
        result_.rows.push_back(std::move(row));
        Report(i + 1, photos);
        break;
      case Settled::SheetFailed:
        FailSheet(row.error, i + 1, photos);
        return true;
      case Settled::Stop:
        result_.rows.push_back(row);
        Stop(row.error, i + 1);
        return false;
    }
  }
  return true;
}

// The pages of the form: `first`'s and those of the sheets after it.
FormPages PairFormPages(std::size_t first, const SheetAnalysis& analysis,
                        const std::vector<std::optional<SheetAnalysis>>& later,
                        const PassSettings& settings) {
  std::vector<std::pair<std::size_t, const FormScanRead*>> pages = {{first, &*analysis.form}};
  for (std::size_t sheet = first + 1; sheet < later.size(); ++sheet) {
    if (later[sheet] && later[sheet]->form) pages.emplace_back(sheet, &*later[sheet]->form);
  }
  return FormPages(pages, settings);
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
  SheetRun run(options, settings, tools, progress, result);
  SheetWorkers workers(
      options.sheets.size(), options.jobs,
      [&](std::size_t sheet) { return AnalyseSheet(options.sheets[sheet], settings, tools); },
      tools.startJob);
  // From the first page of the class form on, every sheet is taken before
  // it is run, so that the pages are paired together.
  std::vector<std::optional<SheetAnalysis>> held(options.sheets.size());
  std::optional<FormPages> formPages;
  for (std::size_t i = 0; i < options.sheets.size(); ++i) {
    run.Begin(i);
    SheetAnalysis analysis = held[i] ? std::move(*held[i]) : workers.Take(i);
    held[i].reset();
    if (analysis.form && !formPages) {
      for (std::size_t later = i + 1; later < held.size(); ++later) {
        held[later] = workers.Take(later);
      }
      formPages = PairFormPages(i, analysis, held, settings);
      run.UseFormPages(&*formPages);
      result.studentsOnNoPage = formPages->StudentsOnNoPage();
    }
    if (!run.Run(analysis)) break;
  }
  workers.Stop();
  if (!result.errors.empty()) {
    result.status = PassStatus::Failed;
    return result;
  }
  for (const PhotoRow& row : result.rows) {
    if (row.outcome != PhotoOutcome::Written && row.outcome != PhotoOutcome::WouldWrite) {
      result.status = PassStatus::NeedsClerk;
    }
  }
  return result;
}

}  // namespace zubrelt
