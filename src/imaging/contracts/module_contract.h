#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include <QString>
#include <QtGlobal>

#include "imaging/contracts/contract_digest.h"
#include "platform/error.h"
#include "platform/run_time_module.h"

// What every entry point of a module shares with the program's loader: the
// stamp the loader checks before it looks an entry up, and the outcome each
// entry returns in place of throwing.
//
// The entries pass C++ objects (QImage, std::vector, the contract's structs)
// by pointer. That is safe only between a program and a module of one build,
// which is what the stamp settles: the same contract headers, compiler and Qt
// on both sides. An exception never crosses: each entry catches everything
// and returns it as an outcome.

namespace zubrelt {

// Bumped whenever an entry's name, its arguments or their meaning, or the
// outcome changes.
inline constexpr std::uint32_t kModuleContractVersion = 1;

// A module of the same contract version but built from other contract
// headers, by another compiler or against another Qt is refused too.
#if defined(__clang__)
#define ZUBRELT_COMPILER "clang " __clang_version__
#elif defined(__GNUC__)
#define ZUBRELT_COMPILER "GCC " __VERSION__
#else
#define ZUBRELT_COMPILER __VERSION__
#endif
inline constexpr char kModuleBuild[] =
    ZUBRELT_CONTRACT_DIGEST " " ZUBRELT_COMPILER " Qt " QT_VERSION_STR;
#undef ZUBRELT_COMPILER

inline constexpr ModuleStamp kModuleStamp{kModuleContractVersion, kModuleBuild};

enum class EntryStatus : std::int32_t {
  Done = 0,
  // The module threw the system's Error: the text is the clerk's as it stands.
  Error = 1,
  // Any other exception: the text is its what(), or says it had none.
  Exception = 2,
};

// What an entry returns; plain C, as the entries are (no member
// initialisers, which would make it a C++ type).
struct EntryOutcome {
  EntryStatus status;
  // UTF-8, NUL-terminated; null when done. It lives in the module until the
  // module's next failure on the same thread, so the loader copies it at once.
  const char* text;
};

// For the loader: a failed outcome's text.
inline QString OutcomeText(const EntryOutcome& outcome) {
  return outcome.text != nullptr ? QString::fromUtf8(outcome.text) : QString();
}

namespace contract_detail {

inline EntryOutcome Failed(EntryStatus status, const char* text) noexcept {
  thread_local std::string kept;
  try {
    kept = text;
    return {status, kept.c_str()};
  } catch (...) {
    return {status, "out of memory while reporting an exception"};
  }
}

}  // namespace contract_detail

// For a module's entry: runs `work` and turns whatever it throws into the
// outcome, so that no exception leaves the module.
template <typename Work>
EntryOutcome RunEntry(Work&& work) noexcept {
  try {
    work();
    return {EntryStatus::Done, nullptr};
  } catch (const Error& error) {
    return contract_detail::Failed(EntryStatus::Error, error.what());
  } catch (const std::exception& exception) {
    return contract_detail::Failed(EntryStatus::Exception, exception.what());
  } catch (...) {
    return contract_detail::Failed(EntryStatus::Exception, "an exception of unknown type");
  }
}

}  // namespace zubrelt
