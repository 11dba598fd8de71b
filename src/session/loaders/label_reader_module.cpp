#include "session/loaders/label_reader_module.h"

#include <atomic>
#include <exception>

#include "imaging/contracts/label_reader_entry.h"
#include "imaging/contracts/module_contract.h"
#include "platform/error.h"
#include "platform/run_time_module.h"

namespace zubrelt {

namespace {

std::atomic<LinkedLabelReader> linkedReader{nullptr};

const RunTimeEntry& Module() {
  // Loaded once and kept: labels may be read again on another sheet.
  static const RunTimeEntry module(ModuleBesideProgram("zubrelt_label_reader.so"),
                                   kReadLabelsEntryName, kModuleStamp);
  return module;
}

// The reader fails with a standard exception when its engine cannot start:
// no label could be read at all, which the clerk must be told rather than
// find every photo unreadable.
Error CannotReadLabels(const QString& why) {
  return Error(QStringLiteral("不能读标签：%1").arg(why));
}

}  // namespace

void UseLinkedLabelReader(LinkedLabelReader read) { linkedReader.store(read); }

void LoadLabelReaderModule() {
  if (linkedReader.load() == nullptr) Module().ThrowIfMissing();
}

std::vector<LabelRead> ReadLabelsWithModule(const QImage& sheet,
                                            const std::vector<FoundPhoto>& photos,
                                            const QString& alphabet) {
  const LinkedLabelReader linked = linkedReader.load();
  if (linked == nullptr) return ReadLabelsThrough(Module(), sheet, photos, alphabet);
  try {
    return linked(sheet, photos, alphabet);
  } catch (const Error&) {
    throw;
  } catch (const std::exception& e) {
    throw CannotReadLabels(QString::fromUtf8(e.what()));
  }
}

std::vector<LabelRead> ReadLabelsThrough(const RunTimeEntry& module, const QImage& sheet,
                                         const std::vector<FoundPhoto>& photos,
                                         const QString& alphabet) {
  module.ThrowIfMissing();
  std::vector<LabelRead> reads;
  const EntryOutcome outcome = module.As<ReadLabelsEntry>()(&sheet, &photos, &alphabet, &reads);
  if (outcome.status == EntryStatus::Done) return reads;
  if (outcome.status == EntryStatus::Error) throw Error(OutcomeText(outcome));
  throw CannotReadLabels(OutcomeText(outcome));
}

}  // namespace zubrelt
