#pragma once

#include <exception>
#include <optional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QImage>
#include <QString>

#include "imaging/contracts/label_read.h"
#include "imaging/found_photo.h"
#include "pass/pass_settings.h"
#include "pass/sheet_pass.h"
#include "session/board/sheet_pairing.h"
#include "session/form/form_reading.h"
#include "session/saving/write_policy.h"

namespace zubrelt {

// What the pass can find out about a sheet on its own, on any thread: its
// photos, their labels and, for each photo its label may let through, the
// head, the cut and the file. Nothing here asks the disk about a student or
// writes: that is decided later, one sheet after another (sheet_pass.cpp).

// What an exception met on a sheet says: an Error's text, another's what().
QString ErrorText(const std::exception& error);

// The list entry whose number a photo's label names, or its box on the
// class form, or empty: a photo is written under the number its label or
// its box names or not at all. The student a photo without a label took by
// list order is for the board, where the clerk sees each pair before it is
// saved; here it would be a guess.
QByteArray EntryNamedByLabel(const PhotoPairing& pairing, const PassSettings& settings);

// What the pass knows of a photo before its file is made, from its pairing.
PhotoToWrite FactsOfPairing(const FoundPhoto& photo, const LabelRead& label,
                            const PhotoPairing& pairing, const PassSettings& settings);

// The same of a print in a box of the class form, paired by its box. A
// print glued in its box is a photo whatever the finder would say of it,
// and it carries no label: only what the box leaves in doubt holds, then
// the head, the file and the disk as for any photo.
PhotoToWrite FactsOfFormPrint(const PhotoPairing& pairing, const PassSettings& settings);

// The head, the cut and the file of one photo, made ahead of the decision.
struct PreparedPhoto {
  bool made = false;  // looked at: its pairing may let it through
  HeadFacts head;
  QByteArray jpeg;  // empty when the head already leaves it
  // The file's backdrop, judged where the office's backdrop rule is set.
  std::optional<BackdropVerdict> backdrop;
  QString error;  // what making them met; the sheet fails there
};

// The head, the cut and the file of a photo whose pairing gives `facts`:
// each found only when those before it leave the photo in, as the policy
// checks them. `measured`, when given, is the head as HeadOf measured it
// already, and is not measured again. Throws nothing.
PreparedPhoto PreparePhoto(const FoundPhoto& photo, PhotoToWrite facts, const QImage& sheet,
                           const PassSettings& settings, const PassTools& tools,
                           const std::optional<HeadMeasure>* measured = nullptr);

struct SheetAnalysis {
  enum class Fault {
    None,
    Sheet,  // the sheet, the finder or the reader failed on it
    Stop,   // a module cannot be loaded: no sheet can be done
  };
  Fault fault = Fault::None;
  QString error;  // why, for a fault
  std::vector<FoundPhoto> photos;
  std::vector<LabelRead> labels;        // one for each photo; none on a form page
  std::vector<PreparedPhoto> prepared;  // one for each photo
  // The sheet read as a page of the class form, when it is one: its photos
  // are then the prints in its boxes (PrintsOnPage), and no label is read.
  std::optional<FormScanRead> form;
  // On a page of the form, one for each photo: its head, measured as its
  // way up was told; empty on any other sheet.
  std::vector<std::optional<HeadMeasure>> heads;
};

// What the pass knows of photo `photo` of the sheet before its file is
// made: FactsOfFormPrint on a page of the form, else FactsOfPairing.
PhotoToWrite FactsOfPhoto(const SheetAnalysis& analysis, std::size_t photo,
                          const PhotoPairing& pairing, const PassSettings& settings);

// Reads the sheet, finds its photos (the prints in its boxes, on a page of
// the class form, each paired by its box as though it were the only page),
// reads their labels and prepares every
// photo whose pairing, were no student to have a photo yet, would let it
// through, but for those whose student has one by photoExistsAhead: the
// photos the decision will ask for, whatever the earlier sheets write, but
// for one whose file went since. The sheet's pixels are not kept. Throws
// nothing.
SheetAnalysis AnalyseSheet(const std::string& fsPath, const PassSettings& settings,
                           const PassTools& tools);

}  // namespace zubrelt
