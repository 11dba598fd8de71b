#include "platform/run_time_module.h"

#include <dlfcn.h>

#include <cstring>
#include <utility>

#include <QString>

#include "platform/error.h"
#include "platform/paths.h"

namespace zubrelt {

namespace {

// Why a module that loaded is not one to call, or an empty text when it is.
QString RefusalOf(void* handle, const ModuleStamp& expected) {
  const auto* stamp = static_cast<const ModuleStamp*>(dlsym(handle, kModuleStampName));
  if (stamp == nullptr) {
    return QStringLiteral("不是本程序的模块（没有 %1）").arg(QLatin1String(kModuleStampName));
  }
  if (stamp->contractVersion != expected.contractVersion) {
    return QStringLiteral("模块的接口版本是 %1，程序的是 %2")
        .arg(stamp->contractVersion)
        .arg(expected.contractVersion);
  }
  const char* build = stamp->build != nullptr ? stamp->build : "";
  if (std::strcmp(build, expected.build) != 0) {
    return QStringLiteral("模块和程序不是同一次构建的（模块：%1；程序：%2）")
        .arg(QString::fromUtf8(build), QString::fromUtf8(expected.build));
  }
  return QString();
}

}  // namespace

std::string ModuleBesideProgram(const char* moduleName) {
  const QByteArray folder = ProgramFolder();
  return (folder.isEmpty() ? std::string("./") : folder.toStdString()) + moduleName;
}

RunTimeEntry::RunTimeEntry(std::string path, const char* entryName, const ModuleStamp& expected)
    : path_(std::move(path)) {
  void* handle = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    error_ = why != nullptr ? why : "";
    return;
  }
  // A refused module stays loaded, never called: its initialisers have run
  // already, and unloading it would run more of its code.
  const QString refusal = RefusalOf(handle, expected);
  if (!refusal.isEmpty()) {
    error_ = refusal.toStdString();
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
