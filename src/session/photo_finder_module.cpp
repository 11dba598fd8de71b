#include "session/photo_finder_module.h"

#include <atomic>
#include <string>

#include <dlfcn.h>

#include "imaging/photo_finder_entry.h"
#include "platform/error.h"
#include "platform/paths.h"

namespace zubrelt {

namespace {

constexpr char kModuleName[] = "zubrelt_photo_finder.so";

std::atomic<LinkedPhotoFinder> linkedFinder{nullptr};

struct LoadedModule {
  std::string path;
  FindPhotosEntry entry = nullptr;
  std::string error;
};

// The module lies beside the program's real file, in the working directory
// when that path cannot be read.
std::string ModulePath() {
  const QByteArray folder = ProgramFolder();
  return (folder.isEmpty() ? std::string("./") : folder.toStdString()) + kModuleName;
}

const LoadedModule& Module() {
  // Loaded once and kept: the search may run again on another sheet.
  static const LoadedModule module = [] {
    LoadedModule loaded;
    loaded.path = ModulePath();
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
