#pragma once

#include <string>

namespace zubrelt {

// One entry point of a module the program loads at run time, found beside
// the program's real path (in the working directory when that path cannot
// be read). A module whose libraries are costly to load and bind stays out
// of the start this way.
class RunTimeEntry {
 public:
  // Loads the module and looks the entry up, once; the module is kept
  // loaded to the end, as its entry may be called again.
  RunTimeEntry(const char* moduleName, const char* entryName);

  // Null when the module or the entry could not be found.
  template <typename Entry>
  Entry As() const {
    return reinterpret_cast<Entry>(entry_);
  }

  // Throws the Error the user reads when the entry is missing: the module's
  // path and the loader's own reason.
  void ThrowIfMissing() const;

 private:
  std::string path_;
  void* entry_ = nullptr;
  std::string error_;
};

}  // namespace zubrelt
