#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include <QString>

namespace zubrelt {

// A student of the list as the clerk's typing on the board may name them.
struct TypingCandidate {
  QString number;                          // as the list writes it
  std::optional<std::size_t> pairedPhoto;  // the photo the board pairs them with
  bool hasPhoto = false;                   // their photo file is on the disk
};

// What a typed number names: the candidate Enter pairs with, if it leaves no
// choice, and every candidate it may name, in the order they are offered.
struct TypedNumber {
  std::optional<std::size_t> chosen;
  std::vector<std::size_t> offered;
  bool operator==(const TypedNumber&) const = default;
};

// Which candidates the clerk's typing (its first word) names on the photo
// `current`. A number matches when it begins or ends with what was typed:
// the clerk types a number from its start, or only its last digits, which
// on a class list are the ones that differ. Offered first are the free
// students, paired with no other photo and without a photo file; then the
// others; each group in list order. The typing completes on its own only
// where it leaves no choice: to the one free student it matches, or,
// matching no free student, to the one other. Two matches in that group
// complete to nobody, as taking either would be a guess, and a student
// another photo holds is never taken while a free one matches. A whole
// number typed names its student whatever holds them: the clerk said who.
// The one it completes to is offered first.
TypedNumber CompleteTypedNumber(const std::vector<TypingCandidate>& candidates, std::size_t current,
                                const QString& typed);

}  // namespace zubrelt
