// The class form's codes as a module the program loads when it first writes
// or reads a form: zxing-cpp is then neither loaded nor bound at start-up.

#include <type_traits>

#include <QImage>

#include "imaging/contracts/form_entry.h"
#include "imaging/contracts/module_contract.h"
#include "modules/form/form_codes.h"
#include "modules/form/form_page.h"

// Read by the loader before it looks any entry up.
extern "C" __attribute__((visibility("default"))) const zubrelt::ModuleStamp zubrelt_module_stamp =
    zubrelt::kModuleStamp;

// A payload too long for any QR code is the system's error, in the clerk's
// words.
extern "C" __attribute__((visibility("default"))) zubrelt::EntryOutcome zubrelt_encode_code(
    const zubrelt::CodeRequest* request, zubrelt::CodeMatrix* matrix) noexcept {
  return zubrelt::RunEntry([&] { *matrix = zubrelt::EncodeCode(*request); });
}

// The loader looks the entry up by name; its type must be the one it expects.
static_assert(std::is_same_v<decltype(&zubrelt_encode_code), zubrelt::EncodeCodeEntry>);

extern "C" __attribute__((visibility("default"))) zubrelt::EntryOutcome zubrelt_decode_code(
    const QImage* crop, zubrelt::CodeRead* read) noexcept {
  return zubrelt::RunEntry([&] { *read = zubrelt::DecodeCode(*crop); });
}

static_assert(std::is_same_v<decltype(&zubrelt_decode_code), zubrelt::DecodeCodeEntry>);

// A page with no marks is read as registered false; only a fault inside
// fails.
extern "C" __attribute__((visibility("default"))) zubrelt::EntryOutcome zubrelt_read_form_page(
    const zubrelt::FormPageRequest* request, zubrelt::FormPageRead* read) noexcept {
  return zubrelt::RunEntry([&] { *read = zubrelt::ReadFormPage(*request); });
}

static_assert(std::is_same_v<decltype(&zubrelt_read_form_page), zubrelt::ReadFormPageEntry>);
