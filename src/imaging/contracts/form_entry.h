#pragma once

#include <array>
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

// Reading one scanned page of the class form. The module knows no layout:
// the session says where the marks and the page code lie, in millimetres
// from the page's top-left corner, and lays the boxes out from the page
// code the module read, so writer and reader share one geometry.
struct FormRectMm {
  double left;
  double top;
  double width;
  double height;
};

// Where a box's parts lie on the page.
struct FormBoxCells {
  FormRectMm inside;    // the tint a print is glued on
  FormRectMm print;     // the print's place, which gives its size
  FormRectMm codeCell;  // the box's code with its quiet zone
};

// The boxes of the page a page code names; false when the code names no
// page of a form this program lays out (the page is then read no further).
using BoxesOfPageCode = bool (*)(const QByteArray* pageCode, std::vector<FormBoxCells>* boxes,
                                 void* context) noexcept;

struct FormPageRequest {
  const QImage* scan;
  double pageWidth;
  double pageHeight;
  // Each corner mark's bounds: top-left, top-right, bottom-left,
  // bottom-right; the bottom-right one alone has the key square.
  std::array<FormRectMm, 4> marks;
  double markLine;
  FormRectMm key;
  // The page code centred in its cell with a quiet zone of four modules;
  // a code's module, in millimetres.
  FormRectMm pageCodeCell;
  double codeModule;
  BoxesOfPageCode boxesOf;
  void* context;
};

// A print found inside a box, in the scan's pixels: its corners as it lies
// on the page, top-left, top-right, bottom-right, bottom-left (the page's
// top being up), and its turn from the page's axes in degrees, positive
// clockwise as the page is seen upright.
struct FormPrint {
  std::array<double, 8> corners;  // x0, y0, x1, y1, ...
  double pageAngleDegrees;
  // Part of it lies outside the box's inside (over the frame or the code)
  // and its edge was not seen there: the hidden side was placed by the
  // print's size alone.
  bool runsOutOfBox;
};

struct FormBoxRead {
  CodeRead code;
  bool hasPrint;
  FormPrint print;
};

// registered: the marks were found and the page's turn told; `toScan` then
// maps millimetres to the scan's pixels (x' = m[0] x + m[1] y + m[2],
// y' = m[3] x + m[4] y + m[5]) and `quarterTurns` says how the page lay
// (0-3, clockwise). The boxes are read only when the page code was read
// and named a page.
struct FormPageRead {
  bool registered;
  std::array<double, 6> toScan;
  std::int32_t quarterTurns;
  CodeRead pageCode;
  std::vector<FormBoxRead> boxes;
};

// A scan in which no mark is found is no failure: `registered` false.
using ReadFormPageEntry = EntryOutcome (*)(const FormPageRequest* request,
                                           FormPageRead* read) noexcept;
inline constexpr char kReadFormPageEntryName[] = "zubrelt_read_form_page";

}  // namespace zubrelt
