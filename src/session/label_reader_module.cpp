/*
 * Reads the labels of found photos through a function linked into the program or, when none was
 * handed over, through a shared library loaded at the first call that needs it. The outcome of
 * that load is kept for the life of the process.
 */
#include "session/label_reader_module.h"

#include <atomic>
#include <string>

#include <dlfcn.h>

#include "imaging/label_reader_entry.h"
#include "platform/error.h"
#include "platform/paths.h"

namespace zubrelt {

namespace {

constexpr char kModuleName[] = "zubrelt_label_reader.so";

std::atomic<LinkedLabelReader> linkedReader{nullptr};

struct LoadedModule {
  std::string path;
  ReadLabelsEntry entry = nullptr;
  std::string error;
};

const LoadedModule& Module() {
  // A failed load is remembered too, so later calls report the same error without trying again.
  static const LoadedModule module = [] {
    LoadedModule loaded;
    const QByteArray folder = ProgramFolder();
    // The "./" gives the path a slash; without one dlopen would search the system's library
    // folders.
    loaded.path = (folder.isEmpty() ? std::string("./") : folder.toStdString()) + kModuleName;
    void* handle = dlopen(loaded.path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      // dlerror may return null, which a std::string must not be built from.
      const char* why = dlerror();
      loaded.error = why != nullptr ? why : "";
      return loaded;
    }
    loaded.entry = reinterpret_cast<ReadLabelsEntry>(dlsym(handle, kReadLabelsEntryName));
    if (loaded.entry == nullptr) loaded.error = "no entry " + std::string(kReadLabelsEntryName);
    return loaded;
  }();
  return module;
}

}  // namespace

void UseLinkedLabelReader(LinkedLabelReader read) { linkedReader.store(read); }

std::vector<LabelRead> ReadLabelsWithModule(const QImage& sheet,
                                            const std::vector<FoundPhoto>& photos,
                                            const QString& alphabet) {
  if (const LinkedLabelReader linked = linkedReader.load()) return linked(sheet, photos, alphabet);
  const LoadedModule& module = Module();
  // The null entry marks the failure, since the error text may be empty.
  if (module.entry == nullptr) {
    throw Error(
        QStringLiteral("不能载入 %1：%2")
            .arg(QString::fromStdString(module.path), QString::fromStdString(module.error)));
  }
  std::vector<LabelRead> reads;
  module.entry(&sheet, &photos, &alphabet, &reads);
  return reads;
}

}  // namespace zubrelt
