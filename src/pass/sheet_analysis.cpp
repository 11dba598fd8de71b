#include "pass/sheet_analysis.h"

#include <exception>
#include <optional>

#include <QImage>

#include "pass/form_pages.h"
#include "platform/error.h"
#include "session/form/form_number.h"
#include "session/form/form_pairing.h"
#include "session/found/found_photo_jpeg.h"
#include "session/found/placed_cut.h"
#include "session/found/upright_print.h"
#include "session/rules/backdrop_check.h"
#include "session/students/roster.h"
#include "session/students/student_entry.h"

namespace zubrelt {

namespace {

SheetAnalysis Failed(SheetAnalysis::Fault fault, const QString& why) {
  SheetAnalysis analysis;
  analysis.fault = fault;
  analysis.error = why;
  return analysis;
}

std::optional<HeadMeasure> HeadOf(const FoundPhoto& photo, const QImage& sheet,
                                  const PassSettings& settings, const PassTools& tools) {
  if (!tools.measureHead) return std::nullopt;
  try {
    return MeasureHeadOfPrint(photo, sheet, tools.measureHead);
  } catch (const Error&) {
    // Without rules on the head the window cuts such a photo as one without
    // a face, and so does the pass; with rules on the head or the backdrop
    // it cannot check them.
    if (settings.rules.head.Any() || settings.rules.backdrop.Set()) throw;
    return std::nullopt;
  }
}

// Prepares every photo whose pairing, were no student to have a photo yet,
// would let it through, but for those whose student has one by
// photoExistsAhead.
void PrepareAhead(SheetAnalysis& analysis, const SheetPairing& pairing, const QImage& sheet,
                  const PassSettings& settings, const PassTools& tools) {
  analysis.prepared.resize(analysis.photos.size());
  for (std::size_t i = 0; i < analysis.photos.size(); ++i) {
    const PhotoPairing& paired = pairing.Photos()[i];
    const PhotoToWrite facts = FactsOfPhoto(analysis, i, paired, settings);
    if (DecideWrite(facts).verdict != WriteVerdict::Write) continue;
    // A class passed through again finds its photos written: making each
    // ahead only for the decision to leave it would cost half the pass.
    if (tools.photoExistsAhead &&
        tools.photoExistsAhead(PhotoPathOf(
            settings.photoFolder, EntryNamedByLabel(paired, settings), settings.numberLength))) {
      continue;
    }
    analysis.prepared[i] = PreparePhoto(analysis.photos[i], facts, sheet, settings, tools,
                                        i < analysis.heads.size() ? &analysis.heads[i] : nullptr);
  }
}

bool NoPhotoYet(const QByteArray&) { return false; }

SheetAnalysis AnalyseFormPage(FormScanRead form, const QImage& sheet, const PassSettings& settings,
                              const PassTools& tools) {
  // Its marks were found, but without its page code its boxes are not
  // known: the prints on it are for the clerk to find.
  if (!form.pageCode) {
    return Failed(SheetAnalysis::Fault::Sheet,
                  QStringLiteral("认出是相片表格，但读不出它的页码。"));
  }
  SheetAnalysis analysis;
  analysis.photos = PrintsOnPage(form);
  // A print in a box may be glued any way up: its face tells, as in the
  // window.
  if (tools.measureHead) {
    for (FoundPhoto& print : analysis.photos) {
      UprightPrint upright = UprightByFace(
          print, [&](const FoundPhoto& turned) { return HeadOf(turned, sheet, settings, tools); });
      print = upright.print;
      analysis.heads.push_back(std::move(upright.head));
    }
  }
  const QList<QByteArray> numbers = FormNumbersOf(settings);
  // Here, while the sheet's pixels are at hand: the pages are paired
  // together only once every sheet is read.
  if (tools.readLabels) ReadPrintedNumbers(sheet, form, numbers, tools.readLabels);
  // Paired as though it were the only page: with the other pages a print
  // can only lose its student (one student in two boxes), never gain one.
  const SheetPairing pairing(PairFormPrints({form}, numbers), settings.students,
                             settings.numberLength, &NoPhotoYet);
  analysis.form = std::move(form);
  PrepareAhead(analysis, pairing, sheet, settings, tools);
  return analysis;
}

}  // namespace

PreparedPhoto PreparePhoto(const FoundPhoto& photo, PhotoToWrite facts, const QImage& sheet,
                           const PassSettings& settings, const PassTools& tools,
                           const std::optional<HeadMeasure>* measured) {
  PreparedPhoto prepared;
  prepared.made = true;
  try {
    const std::optional<HeadMeasure> head =
        measured ? *measured : HeadOf(photo, sheet, settings, tools);
    const FoundPhotoCut placed =
        PlacedCutOfFoundPhoto(photo, head, settings.ratio, sheet.size(), settings.rules);
    prepared.head = {settings.rules.head.Any(), head, placed.meetsHeadRules};
    facts.head = prepared.head;
    if (DecideWrite(facts).verdict != WriteVerdict::Write) return prepared;
    prepared.jpeg = FoundPhotoJpeg(sheet, placed.cut, settings.quality, settings.rules);
    if (settings.rules.backdrop.Set()) {
      const QSizeF cut(static_cast<double>(placed.cut.rect.Width()),
                       static_cast<double>(placed.cut.rect.Height()));
      prepared.backdrop =
          JudgeSavedBackdrop(prepared.jpeg, placed.headInCut, cut, settings.rules.backdrop).verdict;
    }
  } catch (const std::exception& error) {
    // Out of memory, or the head finder missing where the rules need it.
    prepared.error = ErrorText(error);
  }
  return prepared;
}

QString ErrorText(const std::exception& error) {
  if (const auto* own = dynamic_cast<const Error*>(&error)) return own->text();
  return QString::fromUtf8(error.what());
}

QByteArray EntryNamedByLabel(const PhotoPairing& pairing, const PassSettings& settings) {
  if (!pairing.student) return {};
  if (pairing.basis != PairingBasis::Label && pairing.basis != PairingBasis::Form) return {};
  return settings.students[*pairing.student];
}

PhotoToWrite FactsOfPairing(const FoundPhoto& photo, const LabelRead& label,
                            const PhotoPairing& pairing, const PassSettings& settings) {
  const PairingFlags& flags = pairing.flags;
  return {
      .number = StudentNumberOf(EntryNamedByLabel(pairing, settings), settings.numberLength),
      .uncertainFind = photo.Certainty == Certainty::Uncertain,
      .labelUnreadable = flags.labelUnreadable,
      .labelNotInList = flags.labelNotInList,
      .labelFitsSeveral = flags.labelFitsSeveral,
      .twoPhotosOneStudent = flags.twoPhotosOneStudent,
      .noLabel = label.state == LabelRead::State::Absent,
      .photoExists = flags.studentAlreadyHasPhoto,
  };
}

PhotoToWrite FactsOfFormPrint(const PhotoPairing& pairing, const PassSettings& settings) {
  const PairingFlags& flags = pairing.flags;
  return {
      .number = StudentNumberOf(EntryNamedByLabel(pairing, settings), settings.numberLength),
      .twoPhotosOneStudent = flags.twoPhotosOneStudent,
      .formNumberNotInList = flags.formNumberNotInList,
      .formBoxUnread = flags.formBoxUnread,
      .photoExists = flags.studentAlreadyHasPhoto,
  };
}

PhotoToWrite FactsOfPhoto(const SheetAnalysis& analysis, std::size_t photo,
                          const PhotoPairing& pairing, const PassSettings& settings) {
  if (analysis.form) return FactsOfFormPrint(pairing, settings);
  return FactsOfPairing(analysis.photos[photo], analysis.labels[photo], pairing, settings);
}

SheetAnalysis AnalyseSheet(const std::string& fsPath, const PassSettings& settings,
                           const PassTools& tools) {
  QImage sheet;
  try {
    sheet = tools.loadSheet(fsPath);
  } catch (const std::exception& error) {
    return Failed(SheetAnalysis::Fault::Sheet, ErrorText(error));
  }
  try {
    if (tools.loadModules) tools.loadModules();
  } catch (const std::exception& error) {
    return Failed(SheetAnalysis::Fault::Stop, ErrorText(error));
  }
  std::optional<FormScanRead> form;
  try {
    if (tools.readForm) form = tools.readForm(sheet);
  } catch (const std::exception& error) {
    return Failed(SheetAnalysis::Fault::Sheet, ErrorText(error));
  }
  if (form) return AnalyseFormPage(std::move(*form), sheet, settings, tools);
  SheetAnalysis analysis;
  try {
    analysis.photos = tools.findPhotos(sheet);
    analysis.labels = tools.readLabels(sheet, analysis.photos,
                                       NumberAlphabet(settings.students, settings.numberLength));
  } catch (const std::exception& error) {
    return Failed(SheetAnalysis::Fault::Sheet, ErrorText(error));
  }
  if (analysis.labels.size() != analysis.photos.size()) {
    return Failed(SheetAnalysis::Fault::Sheet, QStringLiteral("标签读取模块给的结果数目不对。"));
  }
  // The pairing the decision makes differs from this one only in which
  // students have a photo, the policy's last reason: every photo it lets
  // through, this one lets through too.
  const SheetPairing pairing(analysis.labels, settings.students, settings.numberLength, &NoPhotoYet,
                             kConfidentLabel);
  PrepareAhead(analysis, pairing, sheet, settings, tools);
  return analysis;
}

}  // namespace zubrelt
