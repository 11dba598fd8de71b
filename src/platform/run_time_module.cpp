/*
 * Loads a module from the program's folder and looks up one symbol in it; a failure is kept as
 * text and thrown only when ThrowIfMissing is called.
 */
#include "platform/run_time_module.h"

#include <dlfcn.h>

#include <QString>

#include "platform/error.h"
#include "platform/paths.h"

namespace zubrelt {

RunTimeEntry::RunTimeEntry(const char* moduleName, const char* entryName) {
  const QByteArray folder = ProgramFolder();
  // The "./" keeps a slash in the path: dlopen would search the library directories for a bare
  // name.
  path_ = (folder.isEmpty() ? std::string("./") : folder.toStdString()) + moduleName;
  void* handle = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    error_ = why != nullptr ? why : "";
    return;
  }
  entry_ = dlsym(handle, entryName);
  if (entry_ == nullptr) error_ = "no entry " + std::string(entryName);
}

void RunTimeEntry::ThrowIfMissing() const {
  if (entry_ != nullptr) return;
  throw Error(QStringLiteral("不能载入 %1：%2")
                  .arg(QString::fromStdString(path_), QString::fromStdString(error_)));
}

}  // namespace zubrelt
