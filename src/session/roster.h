#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include <QByteArray>
#include <QList>

namespace zubrelt {

// The photo file of a list entry: the photo folder, the entry's number and
// ".jpg", GBK bytes.
QByteArray PhotoPathOf(const QByteArray& photoFolder, const QByteArray& entry,
                       std::int32_t numberLength);

// The first entry after `current` in list order, going round to the top,
// that has no photo; `current` itself (-1 for none) comes last. Nothing when
// every entry has one.
std::optional<qsizetype> NextWithoutPhoto(const QList<QByteArray>& students, qsizetype current,
                                          const std::function<bool(const QByteArray&)>& hasPhoto);

}  // namespace zubrelt
