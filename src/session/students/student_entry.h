#pragma once

#include <cstdint>

#include <QByteArray>

namespace zubrelt {

// Sub-string by a 1-based start byte and a byte count: a start before 1
// counts from 1; a start past the end or a negative count gives "", a count
// running past the end stops there.
QByteArray CopyBytes(const QByteArray& s, std::int64_t start, std::int64_t count);

// Compatibility: an entry is "number name" as the records application writes
// it, cut by bytes, never by characters, so a name may end inside a
// double-byte character; the photo files already named depend on it.
//
// The student number: the first numLen bytes of the entry.
QByteArray StudentNumberOf(const QByteArray& entry, std::int32_t numLen);
// The name: 8 bytes from byte numLen + 2.
QByteArray StudentNameOf(const QByteArray& entry, std::int32_t numLen);
// The stem of a conversion source: the name less its last 4 bytes.
QByteArray ConversionStem(const QByteArray& sourceName);

}  // namespace zubrelt
