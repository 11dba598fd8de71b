/*
 * Matches typed text against the start or end of each candidate's number, sorts the matches into
 * free and taken, and picks one when the typing settles it. The result holds indexes into the
 * candidates, not copies.
 */
#include "session/board/number_completion.h"

#include <algorithm>

namespace zubrelt {

TypedNumber CompleteTypedNumber(const std::vector<TypingCandidate>& candidates, std::size_t current,
                                const QString& typed) {
  TypedNumber named;
  const QString text = typed.trimmed().section(QLatin1Char(' '), 0, 0);
  // Every number starts with an empty text, so going on would offer the whole list.
  if (text.isEmpty()) return named;
  std::optional<std::size_t> whole;
  std::vector<std::size_t> others;
  std::size_t free = 0;
  for (std::size_t c = 0; c < candidates.size(); ++c) {
    const TypingCandidate& candidate = candidates[c];
    if (!candidate.number.startsWith(text) && !candidate.number.endsWith(text)) continue;
    if (!whole && candidate.number == text) whole = c;
    // The current photo's own student is no other photo's: typing them
    // again changes nothing another photo shows.
    const bool isFree =
        !candidate.hasPhoto && (!candidate.pairedPhoto || *candidate.pairedPhoto == current);
    if (isFree) {
      named.offered.push_back(c);
      ++free;
    } else {
      others.push_back(c);
    }
  }
  // An exact number wins over longer matches: "12" picks "12" even when "112" matches too.
  if (whole) {
    named.chosen = whole;
  } else if (free == 1) {
    named.chosen = named.offered.front();
  } else if (free == 0 && others.size() == 1) {
    named.chosen = others.front();
  }
  named.offered.insert(named.offered.end(), others.begin(), others.end());
  if (named.chosen) {
    const auto at = std::find(named.offered.begin(), named.offered.end(), *named.chosen);
    // Moves the chosen one to the front and keeps the others' order: 4, 7, 2 with 2 chosen becomes
    // 2, 4, 7.
    std::rotate(named.offered.begin(), at, at + 1);
  }
  return named;
}

}  // namespace zubrelt
