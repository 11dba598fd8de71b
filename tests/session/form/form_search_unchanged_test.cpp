#include <memory>
#include <vector>

#include <QDir>
#include <QString>

#include <gtest/gtest.h>

#include "modules/form/form_codes.h"
#include "modules/form/form_page.h"
#include "modules/label_reader/label_reader.h"
#include "session/board/sheet_board.h"
#include "session/loaders/form_module.h"
#include "session/loaders/label_reader_module.h"
#include "session/photo_session.h"
#include "support/photo_sheet.h"
#include "support/program_folder.h"
#include "support/scripted_prompts.h"
#include "support/test_support.h"

// A sheet that is no page of the class form, with the form module there to
// read it and without: the search finds the same photos, Ctrl+N cuts and
// tells the same, and the board pairs by the same labels and writes the
// same bytes. The form changes nothing of any other sheet.

namespace zubrelt::test {
namespace {

std::vector<LabelRead> FourLabels(const QImage&, const std::vector<FoundPhoto>& photos,
                                  const QString&) {
  std::vector<LabelRead> reads(photos.size());
  for (std::size_t i = 0; i < photos.size(); ++i) {
    // The third label unread: its photo waits for the clerk either way.
    reads[i] = i == 2 ? LabelRead{LabelRead::State::Unreadable, QString(), 0.0}
                      : LabelRead{LabelRead::State::Read, QString::number(1004 - i), 95.0};
  }
  return reads;
}

// What one session on the sheet shows and writes.
struct SessionSeen {
  std::vector<FoundPhoto> photos;
  bool form = true;
  QStringList notices;
  std::vector<TurnedCut> cuts;
  QStringList tiles;
  std::vector<QByteArray> files;
  QString summary;
  QByteArray settings;
};

SessionSeen SessionOn(const QImage& sheet) {
  ProgramFolder folder;
  ScriptedPrompts prompts;
  PhotoSession session(prompts, folder.ProgDirBytes());
  SessionSeen seen;
  folder.WriteSheet(sheet);
  folder.WriteSettingsText(
      QStringLiteral("[student]\n1001 张三=\n1002 李四=\n1003 王五=\n"
                     "1004 赵六=\n[xppath]\npathx=") +
      folder.PhotoDir() +
      QStringLiteral("\n[position]\nxhrightlenx=4\n[compres]\ncomprerate=20\n"));
  EXPECT_TRUE(QDir().mkpath(folder.PhotoDir()));
  session.Start();
  session.FindPhotosLater(nullptr);
  session.FinishPhotoSearch();
  session.CollectFoundPhotos();
  if (session.Found().List()) seen.photos = *session.Found().List();
  seen.form = session.Found().Form().has_value();
  for (std::size_t k = 0; k <= seen.photos.size(); ++k) {
    session.TakeFoundPhoto(1);
    seen.notices << session.Notice();
    seen.cuts.push_back(session.CutOnSheet());
  }
  std::unique_ptr<SheetBoard> board = session.OpenBoard();
  EXPECT_TRUE(board);
  if (!board) return seen;
  EXPECT_FALSE(board->OfForm());
  for (std::size_t i = 0; i < board->Count(); ++i) {
    seen.tiles << board->StudentText(i) + QLatin1Char('|') + board->Reason(i) + QLatin1Char('|') +
                      board->Flags(i).join(QLatin1Char(','));
  }
  BoardSaveOutcome outcome;
  board->Save(prompts, nullptr, outcome);
  seen.summary = board->Summary(outcome);
  for (const QString& name : EntriesOf(folder.PhotoDir())) {
    seen.files.push_back(ReadFileBytes(folder.PhotoDir() + name));
  }
  session.FinishSettingsWrites();
  // Each session has a folder of its own.
  seen.settings = folder.SettingsBytes().replace(folder.PhotoDir().toLocal8Bit(), "PHOTOS/");
  return seen;
}

void ExpectSamePhotos(const std::vector<FoundPhoto>& a, const std::vector<FoundPhoto>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].Centre.X, b[i].Centre.X) << i;
    EXPECT_EQ(a[i].Centre.Y, b[i].Centre.Y) << i;
    EXPECT_EQ(a[i].Width, b[i].Width) << i;
    EXPECT_EQ(a[i].Height, b[i].Height) << i;
    EXPECT_EQ(a[i].AngleDegrees, b[i].AngleDegrees) << i;
    EXPECT_EQ(a[i].Box, b[i].Box) << i;
    EXPECT_EQ(a[i].Certainty, b[i].Certainty) << i;
  }
}

TEST(FormSearchUnchangedTest, ASheetThatIsNoFormIsSearchedAndBoardedAsWithoutTheFormModule) {
  UseLinkedLabelReader(&FourLabels);
  const QImage sheet = FourPhotoSheet().image;
  const SessionSeen withForm = SessionOn(sheet);
  // No codes linked, and no module beside the tests: no sheet is a form.
  UseLinkedFormCodes({nullptr, nullptr, nullptr});
  const SessionSeen without = SessionOn(sheet);
  // As the tests' main links them.
  UseLinkedFormCodes({&EncodeCode, &DecodeCode, &ReadFormPage});
  UseLinkedLabelReader(&ReadLabels);

  EXPECT_FALSE(withForm.form);
  EXPECT_FALSE(without.form);
  ASSERT_EQ(without.photos.size(), 4u);
  ExpectSamePhotos(withForm.photos, without.photos);
  EXPECT_EQ(withForm.notices, without.notices);
  EXPECT_EQ(withForm.cuts, without.cuts);
  EXPECT_EQ(withForm.tiles, without.tiles);
  EXPECT_EQ(without.tiles.filter(QStringLiteral("读到")).size(), 3);
  EXPECT_EQ(withForm.files, without.files);
  EXPECT_EQ(without.files.size(), 3u);
  EXPECT_EQ(withForm.summary, without.summary);
  EXPECT_EQ(withForm.settings, without.settings);
}

}  // namespace
}  // namespace zubrelt::test
