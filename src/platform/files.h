#pragma once

#include <exception>
#include <functional>
#include <string>

#include <ctime>

#include <QByteArray>

namespace zubrelt {

// Where a replacement of a file can fail; the fault seam names the stage.
enum class WriteStage { Create, Write, Flush, Rename };

// What a replacement must survive. A durable file (the settings file, a photo,
// a converted picture) is flushed to the disk before the rename and its folder
// after it, so after a crash the new file is there. A scratch file (the
// preview, rewritten at every step of the slider) is still renamed into place
// whole, so no reader ever sees half of it, but it is not flushed: a crash may
// leave it empty or lose it, and each write saves two waits for the disk.
enum class Durability { Durable, Scratch };

// Replaces a file atomically: a sibling temporary file is created, written,
// flushed and renamed over the target, which keeps its permission bits. On any
// failure the temporary file is removed and the target is left as it was.
//
// Use: construct (creates the temporary file), Write(), Commit(). The
// destructor of an uncommitted writer removes the temporary file.
class AtomicFileWriter {
 public:
  // Returns normally only if the temporary file could be created; throws
  // WriteFailure(WriteStage::Create) otherwise.
  explicit AtomicFileWriter(std::string fsPath, Durability durability = Durability::Durable);
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  void Write(const QByteArray& bytes);
  // Replaces all that was written with bytes, in the same temporary file:
  // a version overtaken before its commit is written over, where a new one
  // would cost a file's creation, lock and removal. To the fault seam it is
  // a new file created and written: a fault it reports leaves the writer as
  // it was. A failing disk throws and leaves no temporary file (Open() is
  // then false).
  void Rewrite(const QByteArray& bytes);
  void Commit();
  // Whether the temporary file is there to write and commit.
  bool Open() const { return fd_ >= 0; }

 private:
  // Writes bytes at the file's offset; a failure throws WriteFailure(Write)
  // and removes the temporary file.
  void WriteAll(const QByteArray& bytes);
  [[noreturn]] void Fail(WriteStage stage, int error);

  std::string target_;
  std::string temp_;
  Durability durability_;
  int fd_ = -1;
  int lockFd_ = -1;
  bool committed_ = false;
};

// What AtomicFileWriter throws; callers turn it into the user's message.
class WriteFailure : public std::exception {
 public:
  WriteFailure(WriteStage stage, int error) : stage_(stage), error_(error) {}

  WriteStage stage() const noexcept { return stage_; }
  int error() const noexcept { return error_; }  // errno
  const char* what() const noexcept override;

 private:
  WriteStage stage_;
  int error_;
};

// Convenience: the whole replacement in one call.
void WriteFileAtomic(const std::string& fsPath, const QByteArray& bytes,
                     Durability durability = Durability::Durable);

// Reads a whole file. Returns false when it cannot be opened or read.
bool ReadWholeFile(const std::string& fsPath, QByteArray& out);

// Test seam: when set, it is asked before each stage of every atomic write and
// may return an errno value to make that stage fail (0 lets it proceed).
using WriteFaultInjector = std::function<int(WriteStage, const std::string& target)>;
void SetWriteFaultInjector(WriteFaultInjector injector);

// Removes from a folder the temporary files that replacements of a process
// killed before its rename left behind: those whose target name isOurs
// accepts, last written before `before` (CLOCK_REALTIME_COARSE, the clock of
// file times; a file younger than that may still be on its way) and that no living writer holds.
// Returns how many went.
int RemoveStaleTemporaryFiles(const std::string& folder,
                              const std::function<bool(const std::string& target)>& isOurs,
                              const timespec& before);

}  // namespace zubrelt
