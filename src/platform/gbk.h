#pragma once

#include <QByteArray>
#include <QString>

namespace zubrelt {

// GBK bytes to text for display. A byte sequence that is not GBK (a name cut
// inside a double-byte character) shows as U+FFFD and never fails.
QString FromGbk(const QByteArray& gbk);

// Text to GBK bytes; characters GBK lacks become "?".
QByteArray ToGbk(const QString& text);

}  // namespace zubrelt
