#include "session/photo_finder_module.h"

#include <atomic>
#include <climits>
#include <cstdlib>
#include <string>

#include <dlfcn.h>

#include "imaging/photo_finder_entry.h"
#include "platform/error.h"

namespace zubrelt {

namespace {

constexpr char kModuleName[] = "zubrelt_photo_finder.so";

std::atomic<LinkedPhotoFinder> linkedFinder{nullptr};

struct LoadedModule {
  std::string path;
  FindPhotosEntry entry = nullptr;
  std::string error;
};

// The folder of the program's real path, as for its settings: an installed
// program is started through a link.
std::string ProgramFolder() {
  char resolved[PATH_MAX];
  if (realpath("/proc/self/exe", resolved) == nullptr) return ".";
  std::string path(resolved);
  const std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
}

const LoadedModule& Module() {
  // Loaded once and kept: the search may run again on another sheet.
  static const LoadedModule module = [] {
    LoadedModule loaded;
    loaded.path = ProgramFolder() + "/" + kModuleName;
    void* handle = dlopen(loaded.path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* why = dlerror();
      loaded.error = why != nullptr ? why : "";
      return loaded;
    }
    loaded.entry = reinterpret_cast<FindPhotosEntry>(dlsym(handle, kFindPhotosEntryName));
    if (loaded.entry == nullptr) loaded.error = "no entry " + std::string(kFindPhotosEntryName);
    return loaded;
  }();
  return module;
}

}  // namespace

void UseLinkedPhotoFinder(LinkedPhotoFinder find) { linkedFinder.store(find); }

std::vector<FoundPhoto> FindPhotosWithModule(const QImage& sheet) {
  if (const LinkedPhotoFinder linked = linkedFinder.load()) return linked(sheet);
  const LoadedModule& module = Module();
  if (module.entry == nullptr) {
    throw Error(
        QStringLiteral("不能载入 %1：%2")
            .arg(QString::fromStdString(module.path), QString::fromStdString(module.error)));
  }
  std::vector<FoundPhoto> found;
  module.entry(&sheet, &found);
  return found;
}

}  // namespace zubrelt
