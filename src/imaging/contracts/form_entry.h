#pragma once

#include <cstdint>
#include <vector>

#include <QByteArray>
#include <QImage>

#include "imaging/contracts/module_contract.h"

// The class form module's C entry points, as the module exports them and the
// program's loader looks them up (see module_contract.h for the stamp and
// the outcome): a 2-D code's modules made from a payload, for the form the
// program draws, and the code in one crop of a scan read back. Each fills
// its out-argument only when done. What the payloads say is the session's
// (session/form/form_payload.h); the module only carries bytes.

namespace zubrelt {

enum class CodeKind : std::int32_t {
  None = 0,
  QrCode = 1,
  DataMatrix = 2,
};

// A QR code's error correction: the share of its code words that may be
// lost, about 7, 15, 25 and 30 per cent.
enum class CodeCorrection : std::int32_t { Low = 0, Medium = 1, Quartile = 2, High = 3 };

struct CodeRequest {
  CodeKind kind;  // QrCode only
  CodeCorrection correction;
  // The payload: printable ASCII, as the form's payloads all are.
  QByteArray text;
};

// A code's modules without their quiet zone: side x side, row by row from
// the top-left, 1 for a dark module. The smallest version that holds the
// payload at the correction asked for.
struct CodeMatrix {
  std::int32_t side;
  std::vector<std::uint8_t> dark;
};

// What one crop held: the first QR code or Data Matrix found in it, in any
// of the four quarter turns or mirrored, and its bytes as they were encoded.
// `kind` None: none was found (no failure: a print may cover the code).
struct CodeRead {
  CodeKind kind;
  QByteArray text;
};

// A payload the code cannot hold, or a kind it does not write, fails.
using EncodeCodeEntry = EntryOutcome (*)(const CodeRequest* request, CodeMatrix* matrix) noexcept;
inline constexpr char kEncodeCodeEntryName[] = "zubrelt_encode_code";

// A crop in any format QImage converts to grey; a null crop holds no code.
using DecodeCodeEntry = EntryOutcome (*)(const QImage* crop, CodeRead* read) noexcept;
inline constexpr char kDecodeCodeEntryName[] = "zubrelt_decode_code";

}  // namespace zubrelt
