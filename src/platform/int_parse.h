#pragma once

#include <cstdint>
#include <optional>

#include <QByteArray>

namespace zubrelt {

// The lenient integer reading of settings values: leading spaces, an optional
// sign with decimal digits, or "$" / "0x" / "x" with up to 8 hex digits (the
// top bit set gives a negative value). Anything else gives nullopt.
std::optional<std::int32_t> ParseSettingInt(const QByteArray& value);

}  // namespace zubrelt
