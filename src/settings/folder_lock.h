#pragma once

#include <string>

namespace zubrelt {

// An exclusive lock on the folder of a file, held for one read-edit-replace
// of it, so two copies of the tool writing at once do not undo each other's
// keys. Without the folder (the write then fails anyway) or without lock
// support it holds nothing.
class FolderLock {
 public:
  explicit FolderLock(const std::string& fileFsPath);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace zubrelt
