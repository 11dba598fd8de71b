#pragma once

#include <vector>

#include <QImage>
#include <QString>

#include "imaging/contracts/label_read.h"
#include "imaging/contracts/module_contract.h"
#include "imaging/found_photo.h"

// The label reader module's one C entry point, as the module exports it and
// the program's loader looks it up (see module_contract.h for the stamp and
// the outcome): the sheet, its photos in reading order and the characters the
// list's numbers use in; one read for each photo out, in the same order,
// filled only when done. A reader whose engine cannot start fails.

namespace zubrelt {

using ReadLabelsEntry = EntryOutcome (*)(const QImage* sheet, const std::vector<FoundPhoto>* photos,
                                         const QString* alphabet,
                                         std::vector<LabelRead>* reads) noexcept;
inline constexpr char kReadLabelsEntryName[] = "zubrelt_read_labels";

}  // namespace zubrelt
