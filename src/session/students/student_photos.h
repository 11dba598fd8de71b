#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <QByteArray>

#include "session/rules/photo_rules.h"
#include "settings/startup_settings.h"

namespace zubrelt {

class JpegPicture;
class Prompts;
enum class WriteReason;

enum class AfterSave { KeepWindowOpen, CloseWindow };

// The student last chosen, as the file label shows them.
struct ShownStudent {
  QByteArray name;    // at most 8 bytes, possibly cut inside a character
  QByteArray number;  // the photo's file name without ".jpg"
};

// Saving: the student chosen from the list and the photo they already have,
// the preview written as their photo (asking before one is replaced, and
// before a photo outside the size range is kept) or, in conversion mode,
// beside the source; and the roster, which entries have a photo.
class StudentPhotos {
 public:
  // `settings` is the session's, read at each start-up; it outlives this.
  StudentPhotos(Prompts& prompts, const StartupSettings& settings)
      : prompts_(prompts), settings_(settings) {}

  // An entry of the student list, or empty for no choice. Shows the
  // student's photo when they have one.
  void Choose(const QByteArray& entry);
  const QByteArray& ChosenEntry() const { return chosenEntry_; }
  const std::optional<ShownStudent>& Shown() const { return shown_; }
  // The chosen student's photo on the disk, or the one just saved.
  const std::shared_ptr<JpegPicture>& ExistingPhoto() const { return existingPhoto_; }

  // Called when a save is about to ask about the photo it would replace, so
  // the clerk sees that photo while the question is open.
  void SetBeforeAskingListener(std::function<void()> listener) {
    beforeAsking_ = std::move(listener);
  }
  // Writes `preview` as the chosen student's photo or, in conversion mode,
  // beside the source, and then asks for the window to close. With a size
  // range in `rules`, a photo outside it is saved only after the clerk
  // confirms; with a backdrop rule, so is one whose `backdrop` (the
  // preview's, judged by the rule) is of another colour or was not measured.
  AfterSave Save(const std::shared_ptr<JpegPicture>& preview, const PhotoRules& rules,
                 const std::optional<BackdropJudgement>& backdrop = std::nullopt);
  // Photos (or converted pictures) the saves have written so far.
  int PhotosWritten() const { return photosWritten_; }
  // Chooses the next student in list order, after the chosen one, without a
  // photo; false when every student has one.
  bool ChooseNextWithoutPhoto();

  // The roster: whether an entry's photo file exists, and how many do.
  bool HasPhoto(const QByteArray& entry) const;
  int PhotoCount() const;

 private:
  void Write(const std::shared_ptr<JpegPicture>& preview, const QByteArray& gbkPath);
  // What the write policy refuses, told; what it asks about, asked. True on
  // the clerk's yes.
  void TellRefusal(WriteReason reason, const QByteArray& number);
  bool Confirm(WriteReason reason, const JpegPicture* preview, const PhotoRules& rules,
               const std::optional<BackdropJudgement>& backdrop, const QByteArray& target);

  Prompts& prompts_;
  const StartupSettings& settings_;
  QByteArray chosenEntry_;
  std::optional<ShownStudent> shown_;
  std::shared_ptr<JpegPicture> existingPhoto_;
  std::function<void()> beforeAsking_;
  int photosWritten_ = 0;
};

}  // namespace zubrelt
