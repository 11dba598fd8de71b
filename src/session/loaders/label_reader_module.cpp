#include "session/loaders/label_reader_module.h"

#include <atomic>
#include <exception>

#include "imaging/contracts/label_reader_entry.h"
#include "platform/error.h"
#include "platform/run_time_module.h"

namespace zubrelt {

namespace {

std::atomic<LinkedLabelReader> linkedReader{nullptr};

const RunTimeEntry& Module() {
  // Loaded once and kept: labels may be read again on another sheet.
  static const RunTimeEntry module("zubrelt_label_reader.so", kReadLabelsEntryName);
  return module;
}

}  // namespace

void UseLinkedLabelReader(LinkedLabelReader read) { linkedReader.store(read); }

std::vector<LabelRead> ReadLabelsWithModule(const QImage& sheet,
                                            const std::vector<FoundPhoto>& photos,
                                            const QString& alphabet) {
  const LinkedLabelReader linked = linkedReader.load();
  const RunTimeEntry* module = nullptr;
  if (linked == nullptr) {
    module = &Module();
    module->ThrowIfMissing();
  }
  // The reader throws a standard exception when its engine cannot start: no
  // label could be read at all, which the clerk must be told rather than
  // find every photo unreadable.
  try {
    if (linked != nullptr) return linked(sheet, photos, alphabet);
    std::vector<LabelRead> reads;
    module->As<ReadLabelsEntry>()(&sheet, &photos, &alphabet, &reads);
    return reads;
  } catch (const Error&) {
    throw;
  } catch (const std::exception& e) {
    throw Error(QStringLiteral("不能读标签：%1").arg(QString::fromUtf8(e.what())));
  }
}

}  // namespace zubrelt
