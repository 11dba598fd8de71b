/*
 * Derives one display state for a photo from its pairing and whether it is saved, gives that state
 * its text, and steps through a list of states to the next or previous photo that still needs the
 * clerk. Nothing is stored here, so callers pass in current states each time.
 */
#include "session/board/photo_state.h"

namespace zubrelt {
namespace {

bool PairingDoubted(const PairingFlags& flags) {
  return flags.labelNotInList || flags.labelUnreadable || flags.labelFitsSeveral ||
         flags.twoPhotosOneStudent || flags.formNumberNotInList || flags.formBoxUnread;
}

// The photo `step` places round from `from` (a step of 1 or -1).
std::optional<std::size_t> RoundFrom(const std::vector<PhotoState>& states,
                                     std::optional<std::size_t> from, int step) {
  const std::size_t n = states.size();
  // Of five photos, a forward search starts at 4 and looks at 0 first; a backward one starts at 0
  // and looks at 4 first.
  if (n == 0) return std::nullopt;
  // With nothing to start from, the search starts just outside the ends.
  std::size_t at = from ? *from % n : (step > 0 ? n - 1 : 0);
  // The n-th step lands on the starting photo again, so it is returned when it is the only one
  // needing the clerk.
  for (std::size_t tried = 0; tried < n; ++tried) {
    // Adding n before taking 1 keeps the unsigned index from wrapping below zero: from 0 of 5,
    // back gives 4.
    at = step > 0 ? (at + 1) % n : (at + n - 1) % n;
    if (states[at] == PhotoState::NeedsClerk) return at;
  }
  return std::nullopt;
}

}  // namespace

PhotoState PhotoStateOf(const PhotoPairing& pairing, bool saved) {
  // The order of these tests decides: saved hides everything else, and left out hides a missing
  // student.
  if (saved) return PhotoState::Saved;
  if (pairing.leftOut) return PhotoState::LeftOut;
  if (!pairing.student) return PhotoState::NeedsClerk;
  switch (pairing.basis) {
    // The clerk's own pairing stands whatever flags are set; the other bases fall back to the
    // clerk when a flag casts doubt.
    case PairingBasis::Clerk:
      return PhotoState::PairedByHand;
    case PairingBasis::Label:
      return PairingDoubted(pairing.flags) ? PhotoState::NeedsClerk : PhotoState::PairedByLabel;
    case PairingBasis::ListOrder:
      return PairingDoubted(pairing.flags) ? PhotoState::NeedsClerk : PhotoState::PairedByOrder;
    case PairingBasis::Form:
      return PairingDoubted(pairing.flags) ? PhotoState::NeedsClerk : PhotoState::PairedByForm;
    case PairingBasis::None:
      break;
  }
  return PhotoState::NeedsClerk;
}

QString PhotoStateText(PhotoState state) {
  switch (state) {
    case PhotoState::PairedByLabel:
      return QStringLiteral("标签配对");
    case PhotoState::PairedByOrder:
      return QStringLiteral("顺序配对");
    case PhotoState::PairedByHand:
      return QStringLiteral("手工配对");
    case PhotoState::PairedByForm:
      return QStringLiteral("表格配对");
    case PhotoState::LeftOut:
      return QStringLiteral("不存");
    case PhotoState::NeedsClerk:
      return QStringLiteral("待配对");
    case PhotoState::Saved:
      return QStringLiteral("已存盘");
  }
  return {};
}

std::optional<std::size_t> NextNeedingClerk(const std::vector<PhotoState>& states,
                                            std::optional<std::size_t> after) {
  return RoundFrom(states, after, 1);
}

std::optional<std::size_t> PreviousNeedingClerk(const std::vector<PhotoState>& states,
                                                std::optional<std::size_t> before) {
  return RoundFrom(states, before, -1);
}

}  // namespace zubrelt
