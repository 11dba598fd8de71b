#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QImage>
#include <QString>

#include "imaging/contracts/head_measure.h"
#include "imaging/contracts/label_read.h"
#include "imaging/found_photo.h"
#include "pass/pass_settings.h"
#include "platform/pixel_rect.h"
#include "session/form/form_reading.h"
#include "session/saving/write_policy.h"

namespace zubrelt {

// What became of one photo of a sheet, or of a sheet with none.
enum class PhotoOutcome {
  Written,
  WouldWrite,  // a dry run
  Uncertain,   // the finder is not sure it is a photo
  NoLabel,
  LabelUnreadable,
  LabelNotInList,
  LabelFitsSeveral,
  TwoPhotosOneStudent,  // by their labels, or in two boxes of the class form
  FormNumberNotInList,  // its box on the class form names a number the list does not hold
  FormBoxUnread,        // its box's number could not be read, nor told by its place
  AlreadyHasPhoto,
  SizeOutOfRange,
  HeadOutsideRules,     // set head rules the print cannot meet, or no one face
  NoCut,                // the photo leaves no cut of the sheet
  BackdropNotMeasured,  // a backdrop rule is set, but the backdrop could not be measured
  BackdropOutsideRule,  // the backdrop is of no colour the rule allows
  NotPaired,
  WriteFailed,
  NoPhotos,     // the row of a sheet on which no photo was found
  SheetFailed,  // the row of a sheet the pass could not finish, and why
};

// The write policy's reason an outcome reports, for those that report one:
// the report reads its words from the policy.
std::optional<WriteReason> ReasonOf(PhotoOutcome outcome);

// One line of the pass's table.
struct PhotoRow {
  QString sheet;  // as named on the command line
  // 1 for the first in reading order; 0 for NoPhotos. For SheetFailed, the
  // photo it failed at, 0 when it failed before its photos were known.
  std::size_t position = 0;
  std::size_t count = 0;  // photos found on the sheet
  PixelRect box;
  // The read less its spaces; empty when nothing was read. For a print on
  // the class form, why its box pairs it ("按表格"), or the number its code
  // names when that pairs nobody.
  QString label;
  QByteArray entry;  // the student's list entry (GBK); empty for none
  QString student;   // the entry's number and name as the clerk reads them
  PhotoOutcome outcome = PhotoOutcome::NotPaired;
  QString file;   // the photo file it goes to, once it passed every check
  QString error;  // why the write failed, or the sheet
};

// Where the pass is, for a progress bar.
struct PassProgress {
  std::size_t sheet = 0;  // 0-based, of `sheets`
  std::size_t sheets = 0;
  std::size_t photo = 0;  // photos of this sheet done so far
  std::size_t photos = 0;
};

// The pass's hands, so the tests can give it a finder and a reader of their
// own and a disk that fails. Sheets are looked at on several threads at once:
// loadModules, loadSheet, readForm, findPhotos, readLabels, measureHead and
// photoExistsAhead are called from any of them, for different sheets at the
// same time; photoExists and writePhoto only from the thread that runs the
// pass, one sheet after another.
struct PassTools {
  // Run on each job's thread before its first sheet, for what the finder or
  // the reader needs set on a thread of its own; none: nothing.
  std::function<void()> startJob;
  // Makes sure the finder and the reader can be used; an Error from it is
  // no fault of a sheet's, and stops the pass. Asked once a sheet has been
  // read, before its photos are looked for; none: nothing to load.
  std::function<void()> loadModules;
  std::function<QImage(const std::string& fsPath)> loadSheet;
  // The sheet read as a page of the class form when it is one
  // (ReadFormPageIfAny); nothing for any other sheet, which is read by its
  // photos and labels. None: no sheet is taken for a form.
  std::function<std::optional<FormScanRead>(const QImage& sheet)> readForm;
  std::function<std::vector<FoundPhoto>(const QImage& sheet)> findPhotos;
  std::function<std::vector<LabelRead>(const QImage& sheet, const std::vector<FoundPhoto>& photos,
                                       const QString& alphabet)>
      readLabels;
  // The head in a print, as the window measures it; none: every photo is
  // cut as one without a face.
  std::function<HeadMeasure(const QImage& print)> measureHead;
  // All three take the path in the settings' encoding.
  std::function<bool(const QByteArray& gbkPath)> photoExists;
  std::function<void(const QByteArray& jpeg, const QByteArray& gbkPath)> writePhoto;
  // Asked by the jobs, ahead of the decision: a photo whose student has a
  // file already is not measured and cut ahead, as the decision will most
  // likely leave it. Only a saving: the decision asks photoExists, and a
  // photo it lets through that was not made ahead is made then. None: every
  // photo the pairing may let through is made ahead.
  std::function<bool(const QByteArray& gbkPath)> photoExistsAhead;
};

// The tools the program uses, but for the finder and the reader: the sheet
// read as a start-up reads it (a folder or a file of another kind refused
// with what the pass takes), the disk (asked ahead too), and a photo written
// as a save writes it.
PassTools DiskTools();

enum class PassStatus {
  AllWritten = 0,  // or all would be, in a dry run
  NeedsClerk = 1,
  Failed = 2,
};

// A sheet the pass did not finish: one that failed, or that a stop left.
struct SheetLeft {
  QString sheet;  // as named on the command line
  // The first of its photos not done (1-based), 0 when none of them was.
  std::size_t fromPhoto = 0;
  bool operator==(const SheetLeft&) const = default;
};

struct PassResult {
  PassStatus status = PassStatus::AllWritten;
  std::vector<PhotoRow> rows;
  // "<sheet>：<why>" for each sheet that failed and for what stopped the
  // pass, in the sheets' order; empty when nothing went wrong.
  std::vector<QString> errors;
  std::vector<SheetLeft> notDone;  // in the sheets' order
  bool stopped = false;            // an error ended the pass before its last sheet was done
  // When pages of the class form were among the sheets: the list's
  // students on none of them, as the clerk reads them ("1005 王五"), in
  // the list's order.
  std::optional<std::vector<QString>> studentsOnNoPage;
};

struct PassOptions {
  std::vector<std::string> sheets;  // file-system paths
  bool dryRun = false;
  std::size_t jobs = 1;  // sheets looked at at once, at most one a sheet
};

// The pass over the sheets. Each sheet's photos are found, their labels
// read, and the photos paired with the list by their labels alone; on a
// page of the class form its prints are those in its boxes, each paired by
// its box alone, and one student in boxes of two pages (a page scanned
// twice) pairs neither. A photo is written only when the write policy lets
// it be written now: its label (or its box) names one student of the list
// with confidence, that student has no photo yet, the finder is sure of it
// (a print in a box is a photo), its head meets the head rules and its file
// fits the size range. Anything else is left to the clerk, with the reason
// in its row.
//
// The pages of the form are paired together: from the first of them on,
// every later sheet is looked at before that page is decided.
//
// Up to `jobs` sheets are looked at at once, but every decision and every
// write is made on the calling thread in the sheets' order, so the rows, the
// files and what a student written from one sheet means for the next are
// those of one sheet after another, whatever finishes first. A sheet that
// fails (it cannot be read, the finder or the reader fails on it) is named
// in its row and the others are still done; a module that cannot be loaded,
// or a photo that cannot be written, a full disk above all, stops the pass,
// and what was not done is named. What was written stays written.
PassResult RunPass(const PassOptions& options, const PassSettings& settings, const PassTools& tools,
                   const std::function<void(const PassProgress&)>& progress = {});

}  // namespace zubrelt
