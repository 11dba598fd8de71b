#pragma once

#include <vector>

#include <QImage>
#include <QString>

#include "imaging/contracts/label_read.h"
#include "imaging/found_photo.h"
#include "platform/run_time_module.h"

namespace zubrelt {

// The labels printed by the photos of a sheet, read by the label reader
// module that lies beside the program's real path
// (zubrelt_label_reader.so), loaded at the first call: one read for each
// photo, in their order. `alphabet` holds the characters the list's numbers
// use (NumberAlphabet); the reader looks for these only. Throws an Error
// naming the module when it cannot be loaded or is refused as one of another
// build, and "不能读标签：" with the reason when the reader fails.
std::vector<LabelRead> ReadLabelsWithModule(const QImage& sheet,
                                            const std::vector<FoundPhoto>& photos,
                                            const QString& alphabet);

// Loads the reader now, throwing as the first read would when it cannot be
// loaded; nothing when a reader is linked. Its engine is not started here:
// each read starts one of its own.
void LoadLabelReaderModule();

// A program linked with the reader itself (the tests) hands it over here, and
// no module is loaded.
using LinkedLabelReader = std::vector<LabelRead> (*)(const QImage& sheet,
                                                     const std::vector<FoundPhoto>& photos,
                                                     const QString& alphabet);
void UseLinkedLabelReader(LinkedLabelReader read);

// The same through the module given (the tests hand in one built apart);
// never calls a refused module.
std::vector<LabelRead> ReadLabelsThrough(const RunTimeEntry& module, const QImage& sheet,
                                         const std::vector<FoundPhoto>& photos,
                                         const QString& alphabet);

}  // namespace zubrelt
