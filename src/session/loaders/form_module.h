#pragma once

#include <QImage>

#include "imaging/contracts/form_entry.h"
#include "platform/run_time_module.h"

namespace zubrelt {

// The class form's codes, made and read by the form module that lies beside
// the program's real path (zubrelt_form.so), loaded at the first call. Each
// throws an Error naming the module when it cannot be loaded or is refused
// as one of another build, and the module's own error otherwise.
//
// The modules of the code for `request` (see form_entry.h).
CodeMatrix EncodeCodeWithModule(const CodeRequest& request);
// The code in one crop of a scan; kind None when it holds none.
CodeRead DecodeCodeWithModule(const QImage& crop);

// One scanned page of the class form read (see form_entry.h).
FormPageRead ReadFormPageWithModule(const FormPageRequest& request);

// A program linked with the codes itself (the tests, the benchmarks) hands
// them over here, and no module is loaded.
struct LinkedFormCodes {
  CodeMatrix (*encode)(const CodeRequest& request);
  CodeRead (*decode)(const QImage& crop);
  FormPageRead (*readPage)(const FormPageRequest& request);
};
void UseLinkedFormCodes(LinkedFormCodes codes);

// The same through the module's entries given (the tests hand in one built
// apart); never calls a refused module.
CodeMatrix EncodeCodeThrough(const RunTimeEntry& entry, const CodeRequest& request);
CodeRead DecodeCodeThrough(const RunTimeEntry& entry, const QImage& crop);
FormPageRead ReadFormPageThrough(const RunTimeEntry& entry, const FormPageRequest& request);

}  // namespace zubrelt
