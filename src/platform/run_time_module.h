#pragma once

#include <cstdint>
#include <string>

namespace zubrelt {

// What a module says it was built against, read before anything else of it
// is used. Its layout is plain C and never changes, so that a program of any
// build can read the stamp of a module of any other and refuse it.
struct ModuleStamp {
  std::uint32_t contractVersion;
  // NUL-terminated; equal on both sides only when built from the same
  // contract by the same compiler against the same Qt.
  const char* build;
};

// Every module exports its stamp as a constant of this name: reading it runs
// none of the module's code.
inline constexpr char kModuleStampName[] = "zubrelt_module_stamp";

// Where a module of the program lies: beside the program's real path (in
// the working directory when that path cannot be read).
std::string ModuleBesideProgram(const char* moduleName);

// One entry point of a module the program loads at run time. A module whose
// libraries are costly to load and bind stays out of the start this way.
class RunTimeEntry {
 public:
  // Loads the module at `path`, checks its stamp against `expected` and
  // looks the entry up, once; the module is kept loaded to the end, as its
  // entry may be called again. A module of another contract or build is
  // refused: its entry is never looked up, so it cannot be called.
  RunTimeEntry(std::string path, const char* entryName, const ModuleStamp& expected);

  // Null when the module could not be loaded, was refused, or lacks the
  // entry.
  template <typename Entry>
  Entry As() const {
    return reinterpret_cast<Entry>(entry_);
  }

  // Throws the Error the user reads when the entry is missing: the module's
  // path and the reason it was not loaded, refused or incomplete.
  void ThrowIfMissing() const;

 private:
  std::string path_;
  void* entry_ = nullptr;
  // The loader's own reason (in the system's words), or ours for a refusal.
  std::string error_;
};

}  // namespace zubrelt
