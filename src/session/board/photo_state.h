#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include <QString>

#include "session/board/sheet_pairing.h"

namespace zubrelt {

// Where a photo of the board stands, read at a glance: how it is paired,
// that it waits for the clerk, or that it is done with.
enum class PhotoState {
  PairedByLabel,  // its label names its student
  PairedByOrder,  // it carries no label and took the next student without a photo
  PairedByHand,   // the clerk typed its number
  PairedByForm,   // its box on the class form names its student
  LeftOut,        // the clerk chose not to save it
  NeedsClerk,     // in, but a save would not write it: it has no student
  Saved,          // written by a save of this board
};

// The state of a photo from its pairing and whether this board saved it.
// Only a photo no save would write waits for the clerk: what a save asks
// about (a photo on the disk, the file's size) and what the flags tell of
// the print (the find, the head, the scan's edge) is shown beside the state
// and answered by the save. A pairing the flags doubt (a label not read, or
// naming nobody or more than one) waits for the clerk unless the clerk made
// it.
PhotoState PhotoStateOf(const PhotoPairing& pairing, bool saved);

// The word the board shows for the state: "标签配对", "顺序配对",
// "手工配对", "表格配对", "不存", "待配对", "已存盘".
QString PhotoStateText(PhotoState state);

// The first photo waiting for the clerk after `after` (from the first when
// nothing), going round from the last to the first; `after` itself comes
// last. Nothing when none waits.
std::optional<std::size_t> NextNeedingClerk(const std::vector<PhotoState>& states,
                                            std::optional<std::size_t> after);
// Likewise before `before` (from the last when nothing), going backwards.
std::optional<std::size_t> PreviousNeedingClerk(const std::vector<PhotoState>& states,
                                                std::optional<std::size_t> before);

}  // namespace zubrelt
