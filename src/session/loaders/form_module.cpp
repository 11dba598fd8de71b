/*
 * Makes and reads form codes and reads whole form pages, each through a linked function if one was
 * handed over, else through an entry of the form module. The calls through the module share one
 * course: check that the entry is there, let it fill a result through a pointer, and turn an
 * outcome other than Done into an Error.
 */
#include "session/loaders/form_module.h"

#include <atomic>

#include "imaging/contracts/form_entry.h"
#include "imaging/contracts/module_contract.h"
#include "platform/error.h"
#include "platform/run_time_module.h"

namespace zubrelt {

namespace {

constexpr char kModuleName[] = "zubrelt_form.so";

std::atomic<CodeMatrix (*)(const CodeRequest&)> linkedEncode{nullptr};
std::atomic<CodeRead (*)(const QImage&)> linkedDecode{nullptr};
std::atomic<FormPageRead (*)(const FormPageRequest&)> linkedReadPage{nullptr};

// Loaded once and kept: a form has many codes, and may be written again.
const RunTimeEntry& EncodeModule() {
  // Each entry has its own static, set up at its first use, so encoding does not look up the
  // reading entries.
  static const RunTimeEntry module(ModuleBesideProgram(kModuleName), kEncodeCodeEntryName,
                                   kModuleStamp);
  return module;
}

const RunTimeEntry& DecodeModule() {
  static const RunTimeEntry module(ModuleBesideProgram(kModuleName), kDecodeCodeEntryName,
                                   kModuleStamp);
  return module;
}

const RunTimeEntry& ReadPageModule() {
  static const RunTimeEntry module(ModuleBesideProgram(kModuleName), kReadFormPageEntryName,
                                   kModuleStamp);
  return module;
}

// Whatever the module threw, its text is the clerk's: the codes fail only on
// a payload they cannot hold, which the module says in words.
void ThrowUnlessDone(const EntryOutcome& outcome) {
  if (outcome.status != EntryStatus::Done) throw Error(OutcomeText(outcome));
}

}  // namespace

void UseLinkedFormCodes(LinkedFormCodes codes) {
  // The three pointers are stored one by one, so a call running meanwhile may see only some of
  // them. A null one sends its calls to the module.
  linkedEncode.store(codes.encode);
  linkedDecode.store(codes.decode);
  linkedReadPage.store(codes.readPage);
}

CodeMatrix EncodeCodeWithModule(const CodeRequest& request) {
  // The pointer is loaded once, so the one tested is the one called even if another thread
  // replaces it.
  if (const auto linked = linkedEncode.load()) return linked(request);
  return EncodeCodeThrough(EncodeModule(), request);
}

CodeRead DecodeCodeWithModule(const QImage& crop) {
  if (const auto linked = linkedDecode.load()) return linked(crop);
  return DecodeCodeThrough(DecodeModule(), crop);
}

FormPageRead ReadFormPageWithModule(const FormPageRequest& request) {
  if (const auto linked = linkedReadPage.load()) return linked(request);
  return ReadFormPageThrough(ReadPageModule(), request);
}

CodeMatrix EncodeCodeThrough(const RunTimeEntry& entry, const CodeRequest& request) {
  // This check comes before the entry is cast and called, as a refused module must not run.
  entry.ThrowIfMissing();
  CodeMatrix matrix{0, {}};
  // On failure this throws, so a half-filled matrix never reaches the caller.
  ThrowUnlessDone(entry.As<EncodeCodeEntry>()(&request, &matrix));
  return matrix;
}

CodeRead DecodeCodeThrough(const RunTimeEntry& entry, const QImage& crop) {
  entry.ThrowIfMissing();
  CodeRead read{CodeKind::None, {}};
  ThrowUnlessDone(entry.As<DecodeCodeEntry>()(&crop, &read));
  return read;
}

FormPageRead ReadFormPageThrough(const RunTimeEntry& entry, const FormPageRequest& request) {
  entry.ThrowIfMissing();
  // The result starts as a page not read, with no code, until the entry fills it.
  FormPageRead read{false, {}, 0, CodeRead{CodeKind::None, {}}, {}};
  ThrowUnlessDone(entry.As<ReadFormPageEntry>()(&request, &read));
  return read;
}

}  // namespace zubrelt
