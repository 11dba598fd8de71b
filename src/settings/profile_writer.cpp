#include "settings/profile_writer.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <set>
#include <utility>

#include <sys/stat.h>

#include "platform/files.h"
#include "settings/folder_lock.h"
#include "settings/profile.h"

namespace zubrelt {

namespace {

std::mutex& LiveWritersMutex() {
  static std::mutex mutex;
  return mutex;
}

std::set<ProfileWriter*>& LiveWriters() {
  static std::set<ProfileWriter*> writers;
  return writers;
}

}  // namespace

ProfileWriter::ProfileWriter(std::string fsPath) : path_(std::move(fsPath)) {
  const std::lock_guard<std::mutex> hold(LiveWritersMutex());
  LiveWriters().insert(this);
}

void ProfileWriter::WaitForAll() {
  const std::lock_guard<std::mutex> hold(LiveWritersMutex());
  for (ProfileWriter* writer : LiveWriters()) writer->WaitUntilIdle();
}

void ProfileWriter::WaitUntilIdle() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock,
                [this] { return !next_ && !committing_ && (!awaitingFolder_ || folderWaitTold_); });
}

ProfileWriter::~ProfileWriter() {
  {
    const std::lock_guard<std::mutex> hold(LiveWritersMutex());
    LiveWriters().erase(this);
  }
  Finish();
  {
    const std::lock_guard<std::mutex> hold(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
  const std::lock_guard<std::mutex> hold(mutex_);
  ReleaseFolderLocked();
}

void ProfileWriter::SetLateFailureListener(std::function<void(LateFailure)> listener) {
  const std::lock_guard<std::mutex> hold(mutex_);
  lateFailure_ = std::move(listener);
}

bool ProfileWriter::Set(const QByteArray& section, const QByteArray& key, const QByteArray& value) {
  return Set({ProfileChange{section, key, value}});
}

bool ProfileWriter::Set(const std::vector<ProfileChange>& changes) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
  std::vector<Edit> edits;
  edits.reserve(changes.size());
  for (const ProfileChange& c : changes)
    edits.push_back(Edit{c.section, c.key, c.value, nextSerial_++});
  if (TakeFolderLocked()) return PrepareLocked(std::move(edits));
  // Kept for the writer's thread, which writes them once the folder is free.
  for (Edit& e : edits) unsaved_.push_back(std::move(e));
  return true;
}

bool ProfileWriter::WaitsForFolder() {
  const std::lock_guard<std::mutex> hold(mutex_);
  return awaitingFolder_;
}

// Never waits: while another writer holds the folder, the writer's thread
// waits for it instead.
bool ProfileWriter::TakeFolderLocked() {
  if (folderLock_) return true;
  if (awaitingFolder_) return false;
  auto folder = std::make_unique<FolderLock>(path_);
  if (folder->Taken()) {
    folderLock_ = std::move(folder);
    content_.reset();
    return true;
  }
  awaitingFolder_ = true;
  folderWaitBegan_ = std::chrono::steady_clock::now();
  changed_.notify_all();
  return false;
}

void ProfileWriter::ReleaseFolderLocked() {
  folderLock_.reset();
  content_.reset();
}

bool ProfileWriter::PrepareLocked(std::vector<Edit> edits) {
  auto fail = [this] {
    if (!next_ && !committing_) ReleaseFolderLocked();
    return false;
  };
  // Whatever stands in the file's place must not be replaced blindly.
  struct stat info;
  const bool exists = stat(path_.c_str(), &info) == 0;
  if (exists ? !S_ISREG(info.st_mode) : errno != ENOENT) return fail();
  if (!content_) {
    QByteArray onDisk;
    if (exists && !ReadWholeFile(path_, onDisk)) return fail();
    for (const Edit& kept : unsaved_) {
      onDisk = SetProfileValue(onDisk, kept.section, kept.key, kept.value);
    }
    content_ = std::move(onDisk);
  }
  QByteArray version = *content_;
  for (const Edit& e : edits) version = SetProfileValue(version, e.section, e.key, e.value);
  try {
    if (next_) {
      // An older version still waiting is overtaken: written over, it goes
      // unflushed. A disk that fails the rewrite takes it away; its edits
      // are still unsaved and go into the next version.
      next_->Rewrite(version);
    } else {
      auto writer = std::make_unique<AtomicFileWriter>(path_, Durability::Durable);
      writer->Write(version);
      next_ = std::move(writer);
    }
  } catch (const WriteFailure&) {
    if (next_ && !next_->Open()) next_.reset();
    return fail();
  }
  for (Edit& e : edits) unsaved_.push_back(std::move(e));
  nextHolds_ = unsaved_.empty() ? 0 : unsaved_.back().serial;
  content_ = std::move(version);
  changed_.notify_all();
  return true;
}

// Finish() reports what is still not in the file itself. The listener runs
// without the mutex, so it may call the writer. One that throws must not end
// the writer's thread: the edits are still unsaved, and Finish() says so.
void ProfileWriter::Tell(std::unique_lock<std::mutex>& lock, LateFailure failure) {
  if (finishing_ || !lateFailure_) return;
  const std::function<void(LateFailure)> listener = lateFailure_;
  lock.unlock();
  try {
    listener(failure);
  } catch (const std::exception&) {
  }
  lock.lock();
}

void ProfileWriter::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return next_ || awaitingFolder_ || stopping_; });
    if (next_) {
      Commit(lock);
    } else if (awaitingFolder_ && !stopping_) {
      AwaitFolder(lock);
    } else {
      return;
    }
  }
}

void ProfileWriter::Commit(std::unique_lock<std::mutex>& lock) {
  // Edits come in bursts (a slider held down, a key repeating): a pause
  // after each replacement lets the rest of the burst join the next one,
  // where the disk would otherwise flush once a step, and the flushes
  // compete with the steps for the processor. Finishing cuts it short.
  changed_.wait_until(lock, lastCommitEnd_ + kCommitSpacing,
                      [this] { return finishing_ || stopping_; });
  // A rewrite the disk failed meanwhile took the version away.
  if (!next_) return;
  std::unique_ptr<AtomicFileWriter> version = std::move(next_);
  const std::uint64_t holds = nextHolds_;
  committing_ = true;
  lock.unlock();
  bool placed = true;
  try {
    version->Commit();
  } catch (const WriteFailure&) {
    placed = false;
  }
  version.reset();
  lock.lock();
  lastCommitEnd_ = std::chrono::steady_clock::now();
  if (placed) {
    lateFailureTold_ = false;
    unsaved_.erase(std::remove_if(unsaved_.begin(), unsaved_.end(),
                                  [holds](const Edit& e) { return e.serial <= holds; }),
                   unsaved_.end());
  }
  // One failure is told once, however many versions of a burst it meets,
  // until a version goes in again. The version counts as on its way until
  // it is told, so whoever waits for the writer finds it told.
  if (!placed && !finishing_ && !lateFailureTold_ && lateFailure_) {
    lateFailureTold_ = true;
    Tell(lock, LateFailure::kWrite);
  }
  committing_ = false;
  // Nothing newer on its way: let the other copies of the tool in. After a
  // failure the file is read again at the next edit, the kept edits on top.
  if (!next_) ReleaseFolderLocked();
  changed_.notify_all();
}

// Another writer holds the folder: try again every little while, with the
// mutex let go between tries, so that the caller's edits keep coming in;
// tell once when the patience is out and go on trying, so that the edits
// still go in once the folder is free.
void ProfileWriter::AwaitFolder(std::unique_lock<std::mutex>& lock) {
  auto folder = std::make_unique<FolderLock>(path_);
  const auto tellAt = folderWaitBegan_ + FolderLock::kPatience;
  while (!folder->TryAgain()) {
    if (stopping_) return;
    const bool patienceOut = std::chrono::steady_clock::now() >= tellAt;
    if (patienceOut && finishing_ && !finishGaveUp_) {
      finishGaveUp_ = true;
      changed_.notify_all();
    }
    if (patienceOut && !folderWaitTold_) {
      Tell(lock, LateFailure::kFolderBusy);
      // Told before it counts as told, as for a failed version.
      folderWaitTold_ = true;
      changed_.notify_all();
      continue;
    }
    changed_.wait_for(lock, FolderLock::kRetryPause, [this] { return stopping_; });
  }
  awaitingFolder_ = false;
  folderWaitTold_ = false;
  folderLock_ = std::move(folder);
  content_.reset();
  if (!PrepareLocked({}) && !finishing_ && !lateFailureTold_ && lateFailure_) {
    lateFailureTold_ = true;
    Tell(lock, LateFailure::kWrite);
  }
  changed_.notify_all();
}

bool ProfileWriter::AwaitSettled(std::unique_lock<std::mutex>& lock) {
  changed_.wait(lock,
                [this] { return !next_ && !committing_ && (!awaitingFolder_ || finishGaveUp_); });
  return !awaitingFolder_;
}

bool ProfileWriter::Finish() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!thread_.joinable()) return unsaved_.empty();
  finishing_ = true;
  finishGaveUp_ = false;
  changed_.notify_all();
  // What a late failure kept back is tried once more.
  if (AwaitSettled(lock) && !unsaved_.empty() && (!TakeFolderLocked() || PrepareLocked({}))) {
    AwaitSettled(lock);
  }
  finishing_ = false;
  return unsaved_.empty();
}

}  // namespace zubrelt
