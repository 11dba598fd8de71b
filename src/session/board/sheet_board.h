#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include "imaging/contracts/head_measure.h"
#include "imaging/contracts/label_read.h"
#include "imaging/found_photo.h"
#include "session/board/board_writing.h"
#include "session/board/form_sheet.h"
#include "session/board/photo_state.h"
#include "session/board/sheet_grid.h"
#include "session/board/sheet_pairing.h"
#include "session/cut/cut_steps.h"
#include "session/rules/backdrop_rule.h"
#include "session/rules/photo_rules.h"
#include "settings/startup_settings.h"

namespace zubrelt {

class Prompts;
enum class WriteReason;

// A found photo as the board shows it: the file a save writes and what the
// clerk must look at that the pairing does not tell.
struct BoardPhoto {
  FoundPhoto found;
  QByteArray jpeg;  // exactly what Ctrl+N and a save would write
  bool sizeOutsideRange = false;
  bool touchesEdge = false;  // the print may run off the scan
  // The head measured in the print, when the head finder could measure it;
  // and whether the cut meets the office's head rules.
  std::optional<HeadMeasure> head;
  bool meetsHeadRules = true;
  // The backdrop of the file, judged where the office's backdrop rule is
  // set; nothing without one.
  std::optional<BackdropJudgement> backdrop;
  bool saved = false;  // written by a save of this board
  // The sheet's pixels the label was read from (LabelRead::strip), for the
  // clerk to read beside what was read; null when no label was found. On a
  // page of the form, the number and name printed under the print's box,
  // upright.
  QImage labelStrip;
};

// The photo a found photo becomes on the board: its file from the cut its
// head places (see PlacedCutOfFoundPhoto), and its flags. Reads the sheet
// only, so it may be made off the event loop.
BoardPhoto BoardPhotoOf(const QImage& sheet, const FoundPhoto& found,
                        const std::optional<HeadMeasure>& head, std::optional<LockRatio> ratio,
                        int quality, const PhotoRules& rules);

// What a save of the board wrote, in reading order, and what it was to
// write but did not, as the clerk stopped it.
struct BoardSaveOutcome {
  QStringList savedNumbers;
  QStringList unsavedNumbers;
};

// What the clerk's typing names on the board (SheetBoard::CompleteNumber).
struct BoardTyping {
  // The number Enter pairs the photo with, and its choice as the clerk
  // sees it; empty when the typing singles out nobody.
  QString number;
  QString chosen;
  // Every student it may name, as choices, those it completes to first.
  QStringList offered;
};

// The whole sheet at once: every found photo, as the photo it would save,
// paired with its student by its label or by list order, with the reasons
// and the flags; the clerk's corrections; and saving every pair in one go.
class SheetBoard {
 public:
  using HasPhoto = std::function<bool(const QByteArray& entry)>;

  // `photos` in reading order (BoardPhotoOf each) with one label read each.
  SheetBoard(std::vector<BoardPhoto> photos, const std::vector<LabelRead>& labels,
             const StartupSettings& settings, const PhotoRules& rules, HasPhoto hasPhoto);
  // A page of the class form: `photos` its prints in the boxes' order, each
  // paired by its box (FormSheetOf), no label read. A print in its box is a
  // photo by the form's making, so the finder's doubt is none of a save's
  // reasons; one that runs out of its box says so in its flags.
  SheetBoard(std::vector<BoardPhoto> photos, FormSheet form, const StartupSettings& settings,
             const PhotoRules& rules, HasPhoto hasPhoto);

  std::size_t Count() const { return photos_.size(); }
  const BoardPhoto& Photo(std::size_t i) const { return photos_[i]; }
  const PhotoPairing& Pairing(std::size_t i) const { return pairing_.Photos()[i]; }
  // "1003 张三", or "未配对"; "不存" when left out.
  QString StudentText(std::size_t i) const;
  // Why it is paired: "读到 1003", "按顺序", "手工配对", or what was read.
  QString Reason(std::size_t i) const;
  // Every flag the photo carries, each a short text for the clerk.
  QStringList Flags(std::size_t i) const;
  // Where the photo stands: paired and how, left out, waiting for the
  // clerk, or saved.
  PhotoState State(std::size_t i) const { return PhotoStateOf(Pairing(i), photos_[i].saved); }
  // What `typed` completes to on photo `i` (see CompleteTypedNumber): the
  // students the board has not paired and who have no photo first; one
  // paired with another photo or with a photo file only with that said on
  // its choice ("20230720 孙乐军（第 13 张的学生）").
  BoardTyping CompleteNumber(std::size_t i, const QString& typed) const;

  // The clerk pairs the photo with the student whose number is `typed` (its
  // first word); false when no student of the list has it. A photo it takes
  // the student from says so in its flags.
  bool PairWith(std::size_t i, const QString& typed);
  void LeaveOut(std::size_t i);

  // The first half of a save, every question of it: which pairs are in, not
  // written yet and not refused by the write policy, in reading order.
  // Photos that would replace a photo on the disk are asked about once,
  // listing their numbers: Yes replaces them, No saves the others only,
  // Cancel saves nothing; photos outside the size range, then those whose
  // backdrop is of no colour the rule allows, then those whose backdrop
  // could not be measured, are asked about likewise. Gives the files to
  // write, none after Cancel.
  BoardSavePlan PlanSave(Prompts& prompts) const;
  // The second half, off the event loop: writes the plan (WriteBoardPlan).
  // `finished` runs on the writing's thread once it is over. Nothing while a
  // writing is under way.
  void WriteLater(BoardSavePlan plan, std::function<void()> finished);
  // From WriteLater until FinishWriting.
  bool Writing() const noexcept { return writing_.Underway(); }
  // The writing stops after the file it is writing.
  void StopWriting() noexcept { writing_.Stop(); }
  BoardWriteProgress WriteProgress() const noexcept { return writing_.Progress(); }
  // Waits for the writing to end and takes in what it did: the files
  // written are marked saved and named in `outcome`, and, when the clerk
  // stopped it, those left as well; then throws a failed write's error.
  void FinishWriting(BoardSaveOutcome& outcome);
  // Both halves on the calling thread, for a caller with no window to keep
  // painting: `progress(done, total)` before each write and after the last.
  void Save(Prompts& prompts, const std::function<void(int, int)>& progress,
            BoardSaveOutcome& outcome);
  // After a save: what it wrote, and who of the list still has no photo;
  // on a page of the form also whose box holds no print, and who of the list
  // is on no page of the scan.
  QString Summary(const BoardSaveOutcome& outcome) const;
  // Where the board lays each photo out: as the sheet has the photos
  // (GridOf), or on a page of the form where its box lies, an empty box
  // leaving its place empty.
  SheetGrid Grid() const;
  // Whether the board is of a page of the class form.
  bool OfForm() const { return form_.has_value(); }

 private:
  struct Write;
  std::vector<Write> ToWrite() const;
  bool AskLeaveOut(Prompts& prompts, std::vector<Write>& writes, WriteReason reason,
                   const QString& question) const;
  QByteArray EntryOf(std::size_t i) const;
  QByteArray NumberOf(std::size_t i) const;
  bool DoubtedFind(std::size_t i) const;
  QString FormSummary() const;
  void TakeIn(const BoardSavePlan& plan, const BoardWritten& written, BoardSaveOutcome& outcome);

  const StartupSettings& settings_;
  const PhotoRules& rules_;
  HasPhoto hasPhoto_;
  std::vector<BoardPhoto> photos_;
  SheetPairing pairing_;
  std::optional<FormSheet> form_;
  BoardWriting writing_;
};

}  // namespace zubrelt
