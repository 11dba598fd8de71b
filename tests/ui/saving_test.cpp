/*
 * Drives the crop window through choosing a student and clicking the save button, then compares
 * the files on disk, the photo on show, the label and the recorded prompts with what is expected.
 * A test starts the window in student or conversion mode, puts photo files in place, picks a list
 * entry where one is needed, clicks save and reads the folder back. Scripted answers and write
 * faults must be set before the click, because the save runs inside it. The expected bytes come
 * from the preview, and from a separate JPEG encoder where the preview itself is checked. Several
 * failure tests then click save again in the same window to show that it still works.
 */
#include <cerrno>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <jerror.h>
#include <jpeglib.h>

#include "imaging/fit.h"
#include "imaging/jpeg_picture.h"
#include "platform/files.h"
#include "platform/gbk.h"
#include "session/prompts.h"
#include "ui/photo_view.h"
#include "ui/window_fixture.h"

namespace zubrelt::test {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Asks whether the new photo should overwrite the one this student already has, which is on show
// in the window.
const QString kAskText =
    QStringLiteral("在学籍库中，这个学生原来已有相片，并显示在界面中。是否用新的相片覆盖？");
// Tells the user to choose a student first, since the photo is saved under the student's number.
const QString kChooseText = QStringLiteral("请在界面中选择某个学生，因为要用学号来保存相片。");

// Takes GBK bytes, not text, so a name cut in the middle of a character goes through the same
// conversion as the expected label.
QString LabelFor(const QByteArray& name, const QByteArray& number) {
  return QStringLiteral("姓名：") + FromGbk(name) + QStringLiteral("  存放的文件名：") +
         FromGbk(number) + QStringLiteral(".jpg");
}

// Every entry of a folder, hidden ones included, so a temporary file left by
// a failed replacement shows up.
class SavingTest : public WindowFixture {
 protected:
  // The injector outlives the test body, and some tests install one that refers to their local
  // variables. By now those are gone, so it is removed before the base class does its own
  // clean-up.
  void TearDown() override {
    SetWriteFaultInjector(nullptr);
    WindowFixture::TearDown();
  }

  // Student mode on a sheet, with the given list (UTF-8, written as GBK).
  std::unique_ptr<CropWindow> StartStudents(const QStringList& students, int numLen = 4,
                                            const QString& photoDir = QString()) {
    // Made even when another photo folder is given, so that a test can check that nothing landed
    // here.
    EXPECT_TRUE(QDir().mkpath(PhotoDir()));
    // Only a null photoDir selects the standard folder; an empty but non-null string would be
    // written to the settings as it is.
    QString text = QStringLiteral("[xppath]\npathx=%1\n[position]\nxhrightlenx=%2\n[student]\n")
                       .arg(photoDir.isNull() ? PhotoDir() : photoDir)
                       .arg(numLen);
    // A student is a key with an empty value, so "0001 张三" becomes the line "0001 张三=".
    for (const QString& entry : students) text += entry + QStringLiteral("=\n");
    return StartStudentMode(sheet_, text);
  }

  // The user picks an entry of the list, as the list reports it.
  static void Choose(CropWindow& form, const QString& entry) {
    const int index = form.studentList->findText(entry);
    // A failed ASSERT leaves only this helper; the calling test runs on with nothing chosen.
    ASSERT_GE(index, 0) << entry.toStdString();
    form.studentList->setCurrentIndex(index);
    // Setting the index from code does not emit activated, which the combo box keeps for the
    // user's own actions, so it is sent by hand. It also goes out when the entry was already
    // current.
    emit form.studentList->activated(index);
  }

  // Gives the encoded bytes the view holds, not its pixels, so a photo can be compared with a
  // file. An empty array means that no photo is shown.
  static QByteArray ShownPhoto(CropWindow& form) {
    return form.existingPhotoView->HasPicture() ? form.existingPhotoView->Picture()->Data()
                                                : QByteArray();
  }

  const QImage sheet_ = MakeTestPicture(200, 250, 21);
  // A photo that no preview of the sheet can equal.
  const QByteArray oldPhoto_ = CjpegOracle(MakeTestPicture(60, 80, 99), 70);
};

// ---- the list ---------------------------------------------------------------

TEST_F(SavingTest, ListIsSortedByGbkBytesAndStartsWithNothingChosen) {
  // By code point 张 < 李 < 王; by GBK bytes 李 < 王 < 张.
  auto form = StartStudents(
      {U("0003 王五"), U("0001 张三"), U("0001 李四"), U("A01 王"), U("0002 赵六"), U("0001 王")});
  QStringList items;
  for (int i = 0; i < form->studentList->count(); ++i) items << form->studentList->itemText(i);
  // The three entries with number 0001 differ first in the name's lead byte: C0 for 李, CD for 王,
  // D5 for 张. A01 comes last because digits sort before letters.
  EXPECT_EQ(items, QStringList({U("0001 李四"), U("0001 王"), U("0001 张三"), U("0002 赵六"),
                                U("0003 王五"), U("A01 王")}));
  // A combo box normally selects its first entry when it is filled, so this holds only if the
  // window clears the choice afterwards.
  EXPECT_EQ(form->studentList->currentIndex(), -1);
  EXPECT_TRUE(form->studentList->currentText().isEmpty());
  // With nothing chosen the label is the bare prefix, without a name or ".jpg", which is why
  // LabelFor is not used here.
  EXPECT_EQ(form->fileNameLabel->text(), QStringLiteral("存放的文件名："));
  EXPECT_FALSE(form->existingPhotoView->HasPicture());
}

struct ChoiceCase {
  const char* name;
  // The number is the first numLen bytes of the entry; one separator byte is skipped, and up to 8
  // bytes after it are the name.
  int numLen;
  const char* entry;
  const char* number;    // UTF-8; its GBK bytes are the expected number
  const char* nameFrom;  // UTF-8; the name is the first nameBytes of its GBK bytes
  // Counted in GBK bytes, two for a Chinese character, so the cut may leave half a character at
  // the end.
  int nameBytes;
};

class ChoiceTest : public SavingTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(ChoiceTest, NameAndFileLabelFollowTheByteRule) {
  const ChoiceCase& c = GetParam();
  auto form = StartStudents({U(c.entry)}, c.numLen);
  Choose(*form, U(c.entry));
  // The expected values are cut as bytes, as the rule is; cutting the QString would count
  // characters and could not express half of one.
  const QByteArray number = ToGbk(U(c.number));
  const QByteArray name = ToGbk(U(c.nameFrom)).left(c.nameBytes);
  EXPECT_TRUE(prompts_.shown.empty());
  // Must stop the test when no student is shown, since the next line dereferences the result.
  ASSERT_TRUE(form->Session().Students().Shown());
  EXPECT_EQ(form->Session().Students().Shown()->name, name);
  EXPECT_EQ(form->fileNameLabel->text(), LabelFor(name, number));
  EXPECT_FALSE(form->existingPhotoView->HasPicture());
}

// Worked through: "a张三李四" takes 9 bytes, so 8 keep a, 张, 三, 李 and the lead byte of 四. With numLen
// 0 the number is empty and the name starts at the second byte, "001 张三", exactly 8 bytes. A
// negative numLen takes the name from the first byte. With the largest int the whole entry is the
// number, and adding one for the separator must not overflow.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChoiceTest,
    ::testing::Values(
        ChoiceCase{"plain", 4, "0001 张三", "0001", "张三", 4},
        ChoiceCase{"long_name_cut_at_8_bytes", 4, "0002 欧阳小明明", "0002", "欧阳小明", 8},
        ChoiceCase{"cut_inside_a_character", 4, "0003 a张三李四", "0003", "a张三李四", 8},
        ChoiceCase{"entry_of_numlen_plus_one", 4, "0004x", "0004", "", 0},
        ChoiceCase{"shorter_than_numlen", 10, "12345", "12345", "", 0},
        ChoiceCase{"numlen_zero", 0, "0001 张三", "", "001 张三", 8},
        ChoiceCase{"numlen_negative_names_from_byte_1", -3, "0001 张三", "", "0001 张三", 8},
        ChoiceCase{"numlen_largest", 2147483647, "0001 张三", "0001 张三", "", 0}),
    [](const ::testing::TestParamInfo<ChoiceCase>& tested) {
      return std::string(tested.param.name);
    });

TEST_F(SavingTest, ChoiceShowsTheExistingPhotoOrNothing) {
  auto form = StartStudents({U("0001 张三"), U("0002 李四")});
  WriteFileBytes(PhotoFile("0001"), oldPhoto_);
  // A folder in the photo's place counts as no photo.
  ASSERT_TRUE(QDir().mkpath(PhotoFile("0002")));
  Choose(*form, U("0001 张三"));
  EXPECT_EQ(ShownPhoto(*form), oldPhoto_);
  // The photo is 60 by 80, yet it is drawn at the preview's size.
  EXPECT_EQ(form->existingPhotoView->Rendered().size(), QSize(kPreviewWidth, kPreviewHeight));
  Choose(*form, U("0002 李四"));
  EXPECT_FALSE(form->existingPhotoView->HasPicture());
  Choose(*form, U("0001 张三"));
  EXPECT_EQ(ShownPhoto(*form), oldPhoto_);
  EXPECT_TRUE(prompts_.shown.empty());
}

TEST_F(SavingTest, ArrowKeysAndTypingOnTheListRunTheChangeHandler) {
  auto form = StartStudents({U("0001 张三"), U("0002 李四"), U("A001 王")});
  WriteFileBytes(PhotoFile("0001"), oldPhoto_);
  form->studentList->setFocus();
  // From no choice, index -1, Down goes to the first entry. The combo box sends its own signals
  // for real keys, so Choose is not used in this test.
  QTest::keyClick(form->studentList, Qt::Key_Down);
  EXPECT_EQ(form->studentList->currentText(), U("0001 张三"));
  EXPECT_EQ(form->fileNameLabel->text(), LabelFor(ToGbk(U("张三")), "0001"));
  EXPECT_EQ(ShownPhoto(*form), oldPhoto_);
  // Typing jumps to the entry that starts with the letter. A001 has no photo file, so the one
  // shown before must disappear.
  QTest::keyClicks(form->studentList, QStringLiteral("A"));
  EXPECT_EQ(form->studentList->currentText(), U("A001 王"));
  EXPECT_EQ(form->fileNameLabel->text(), LabelFor(ToGbk(U("王")), "A001"));
  EXPECT_FALSE(form->existingPhotoView->HasPicture());
}

struct BrokenPhoto {
  const char* name;
  QByteArray content;
  // The libjpeg message code, which the window puts into its error text.
  int code;
};

class BrokenPhotoTest : public SavingTest, public ::testing::WithParamInterface<BrokenPhoto> {};

TEST_P(BrokenPhotoTest, ChoiceReportsTheDecoderAndKeepsThePreviousPhotoAndLabel) {
  const BrokenPhoto& c = GetParam();
  auto form = StartStudents({U("0001 张三"), U("0002 李四"), U("0003 王五")});
  // Written after the window has started, since the photo is read when the student is chosen.
  WriteFileBytes(PhotoFile("0001"), oldPhoto_);
  WriteFileBytes(PhotoFile("0002"), c.content);
  Choose(*form, U("0001 张三"));
  // Taken while 0001 is shown, so that the check below has a real label to find unchanged, not the
  // empty one from start-up.
  const QString before = form->fileNameLabel->text();
  Choose(*form, U("0002 李四"));
  ASSERT_EQ(prompts_.shown.size(), 1u);
  EXPECT_EQ(prompts_.shown[0].kind, QStringLiteral("error"));
  EXPECT_EQ(prompts_.shown[0].text, QStringLiteral("JPEG error #%1.").arg(c.code));
  EXPECT_EQ(ShownPhoto(*form), oldPhoto_);
  EXPECT_EQ(form->fileNameLabel->text(), before);
  // The window goes on: the next choice works.
  Choose(*form, U("0003 王五"));
  EXPECT_FALSE(form->existingPhotoView->HasPicture());
  EXPECT_EQ(form->fileNameLabel->text(), LabelFor(ToGbk(U("王五")), "0003"));
}

TEST_P(BrokenPhotoTest, SaveReportsTheDecoderBeforeAskingAndWritesNothing) {
  const BrokenPhoto& c = GetParam();
  auto form = StartStudents({U("0001 张三")});
  Choose(*form, U("0001 张三"));
  // Broken only after the choice, which found no file, so the error must come from the save
  // reading the photo again.
  WriteFileBytes(PhotoFile("0001"), c.content);
  // This answer should stay unused. If the question were asked all the same, Yes would let the
  // broken file be overwritten and the checks below would fail.
  prompts_.confirmAnswers = {Answer::Yes};
  form->saveButton->click();
  ASSERT_EQ(prompts_.shown.size(), 1u);
  EXPECT_EQ(prompts_.shown[0].text, QStringLiteral("JPEG error #%1.").arg(c.code));
  EXPECT_EQ(ReadFileBytes(PhotoFile("0001")), c.content);
  EXPECT_EQ(EntriesOf(PhotoDir()), QStringList({QStringLiteral("0001.jpg")}));
  // Once the broken file is gone, the same window saves.
  QFile::remove(PhotoFile("0001"));
  form->saveButton->click();
  EXPECT_EQ(ReadFileBytes(PhotoFile("0001")), PreviewBytes());
}

// The codes are taken from libjpeg's own header. An empty file has no input at all, while a bitmap
// has data but lacks the marker that starts a JPEG.
INSTANTIATE_TEST_SUITE_P(Cases, BrokenPhotoTest,
                         ::testing::Values(BrokenPhoto{"empty", QByteArray(), JERR_INPUT_EMPTY},
                                           BrokenPhoto{"bitmap", MakeBmp24(MakeTestPicture(8, 8)),
                                                       JERR_NO_SOI}),
                         [](const ::testing::TestParamInfo<BrokenPhoto>& tested) {
                           return std::string(tested.param.name);
                         });

// ---- saving a student's photo -------------------------------------------------

TEST_F(SavingTest, NewPhotoIsTheStartupPreviewByteForByteAndTheWindowStaysOpen) {
  auto form = StartStudents({U("0001 张三"), U("0002 李四")});
  const QByteArray preview = PreviewBytes();
  // Ties the preview to an encoding at quality 100 made outside the window. Without this, the
  // later comparisons would only show that the saved file equals the preview, whatever that holds.
  ASSERT_EQ(preview, CjpegOracle(ExpectedCut(sheet_, 0, 0, 144, 192), 100));
  Choose(*form, U("0001 张三"));
  form->saveButton->click();
  EXPECT_TRUE(prompts_.shown.empty());
  EXPECT_EQ(ReadFileBytes(PhotoFile("0001")), preview);
  EXPECT_EQ(ShownPhoto(*form), preview);
  EXPECT_FALSE(form->Closed());

  Choose(*form, U("0002 李四"));
  form->saveButton->click();
  // The same bytes again: the first save neither changed nor used up the preview.
  EXPECT_EQ(ReadFileBytes(PhotoFile("0002")), preview);
  EXPECT_EQ(EntriesOf(PhotoDir()),
            QStringList({QStringLiteral("0001.jpg"), QStringLiteral("0002.jpg")}));
  EXPECT_EQ(form->studentList->count(), 2);
  EXPECT_TRUE(prompts_.shown.empty());
}

TEST_F(SavingTest, SaveWritesTheBytesThePreviewHoldsNeverAFreshEncoding) {
  auto form = StartStudents({U("0001 张三")});
  // The preview as last read, drawn once, so it holds a decoded picture too.
  const QByteArray held = PreviewBytes();
  ASSERT_EQ(form->previewView->Picture()->Data(), held);
  // Drawing makes the view decode its bytes, so a save that encoded the decoded picture again
  // would have one at hand.
  ASSERT_FALSE(form->previewView->Rendered().isNull());
  // What lies on disk now is no longer what the preview holds.
  WriteFileBytes(WorkFile("tempyy.jpg"), oldPhoto_);
  // Compared again at the end: equal bytes alone could also come from a repeated encoding with the
  // same result, an unchanged count could not.
  const int encodes = form->Session().Preview().EncodeCount();

  Choose(*form, U("0001 张三"));
  form->saveButton->click();
  EXPECT_TRUE(prompts_.shown.empty());
  EXPECT_EQ(ReadFileBytes(PhotoFile("0001")), held);
  EXPECT_EQ(ShownPhoto(*form), held);
  EXPECT_EQ(form->Session().Preview().EncodeCount(), encodes);
}

TEST_F(SavingTest, FolderWithoutTrailingSeparatorIsJoinedToTheNumber) {
  auto form = StartStudents({U("0001 张三")}, 4, WorkDir() + QStringLiteral("photos"));
  Choose(*form, U("0001 张三"));
  form->saveButton->click();
  EXPECT_TRUE(prompts_.shown.empty());
  // The folder setting is put in front of the number as plain text, so "photos" and "0001.jpg"
  // give photos0001.jpg in the work folder, not a file inside photos.
  EXPECT_EQ(ReadFileBytes(WorkDir() + QStringLiteral("photos0001.jpg")), PreviewBytes());
  EXPECT_TRUE(EntriesOf(PhotoDir()).isEmpty());
}

struct AnswerCase {
  const char* name;
  Answer result;
  // True if the file must hold the preview afterwards, false if the photo on disk must stay.
  bool replaces;
};

class AnswerTest : public SavingTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(AnswerTest, OnlyYesReplacesTheExistingPhoto) {
  const AnswerCase& c = GetParam();
  auto form = StartStudents({U("0001 张三")});
  WriteFileBytes(PhotoFile("0001"), oldPhoto_);
  Choose(*form, U("0001 张三"));
  // The photo changed on disk since the choice: the question shows it anew.
  const QByteArray onDisk = CjpegOracle(MakeTestPicture(30, 40, 5), 60);
  WriteFileBytes(PhotoFile("0001"), onDisk);
  QByteArray shownWhileAsking;
  // Runs while the question is open, the only moment to see what the user would be looking at when
  // answering.
  prompts_.onShow = [&](const ScriptedPrompts::Shown&) { shownWhileAsking = ShownPhoto(*form); };
  prompts_.confirmAnswers = {c.result};

  form->saveButton->click();
  ASSERT_EQ(prompts_.shown.size(), 1u);
  EXPECT_EQ(prompts_.shown[0].kind, QStringLiteral("confirm"));
  EXPECT_EQ(prompts_.shown[0].text, kAskText);
  EXPECT_EQ(shownWhileAsking, onDisk);
  // After a refusal the view keeps the newer photo read for the question and does not go back to
  // the one seen at the choice.
  const QByteArray expected = c.replaces ? PreviewBytes() : onDisk;
  EXPECT_EQ(ReadFileBytes(PhotoFile("0001")), expected);
  EXPECT_EQ(ShownPhoto(*form), expected);
  EXPECT_EQ(EntriesOf(PhotoDir()), QStringList({QStringLiteral("0001.jpg")}));
  EXPECT_FALSE(form->Closed());
}

// Closing the question without an answer counts as No.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnswerTest,
    ::testing::Values(AnswerCase{"yes", Answer::Yes, true}, AnswerCase{"no", Answer::No, false},
                      AnswerCase{"closed_from_title_bar", Answer::Dismissed, false}),
    [](const ::testing::TestParamInfo<AnswerCase>& tested) {
      return std::string(tested.param.name);
    });

struct NoNumber {
  const char* name;
  int numLen;
  // False leaves the list untouched; true picks an entry whose number is empty because of numLen.
  bool choose;
};

class NoNumberTest : public SavingTest, public ::testing::WithParamInterface<NoNumber> {};

TEST_P(NoNumberTest, EmptyNumberShowsTheInformationBoxAndWritesNothing) {
  const NoNumber& c = GetParam();
  auto form = StartStudents({U("0001 张三")}, c.numLen);
  // The name an empty number would lead to. A save that went on regardless would overwrite this
  // file, and the check of its bytes would catch it.
  WriteFileBytes(PhotoDir() + QStringLiteral(".jpg"), oldPhoto_);
  if (c.choose) Choose(*form, U("0001 张三"));
  const QString label = form->fileNameLabel->text();
  // Read after the choice, so the test only asks that the save leaves the view alone, whatever it
  // shows by then.
  const QByteArray image3 = ShownPhoto(*form);
  const int encodes = form->Session().Preview().EncodeCount();
  form->saveButton->click();
  ASSERT_EQ(prompts_.shown.size(), 1u);
  EXPECT_EQ(prompts_.shown[0].kind, QStringLiteral("information"));
  EXPECT_EQ(prompts_.shown[0].text, kChooseText);
  EXPECT_EQ(EntriesOf(PhotoDir()), QStringList({QStringLiteral(".jpg")}));
  EXPECT_EQ(ReadFileBytes(PhotoDir() + QStringLiteral(".jpg")), oldPhoto_);
  EXPECT_EQ(form->fileNameLabel->text(), label);
  EXPECT_EQ(ShownPhoto(*form), image3);
  EXPECT_EQ(form->Session().Preview().EncodeCount(), encodes);
  EXPECT_FALSE(form->Closed());
}

INSTANTIATE_TEST_SUITE_P(Cases, NoNumberTest,
                         ::testing::Values(NoNumber{"nothing_chosen", 4, false},
                                           NoNumber{"numlen_zero", 0, true},
                                           NoNumber{"numlen_negative", -2, true}),
                         [](const ::testing::TestParamInfo<NoNumber>& tested) {
                           return std::string(tested.param.name);
                         });

struct Fault {
  const char* name;
  // The step of the file replacement that fails.
  WriteStage stage;
  // Whether the student has a photo beforehand, and so whether the question comes before the
  // failure.
  bool existing;
};

class WriteFaultTest : public SavingTest, public ::testing::WithParamInterface<Fault> {};

TEST_P(WriteFaultTest, FailedReplacementLeavesTheOldPhotoWhole) {
  const Fault& c = GetParam();
  auto form = StartStudents({U("0001 张三")});
  if (c.existing) WriteFileBytes(PhotoFile("0001"), oldPhoto_);
  Choose(*form, U("0001 张三"));
  const std::string target = PhotoFile("0001").toStdString();
  // Returns an errno value to make the step fail, or 0 to let it through. Only this photo at this
  // stage is hit; other writes by the window go on as usual.
  SetWriteFaultInjector([&](WriteStage stage, const std::string& path) {
    return stage == c.stage && path == target ? EIO : 0;
  });
  prompts_.confirmAnswers = {Answer::Yes};
  form->saveButton->click();

  ASSERT_FALSE(prompts_.shown.empty());
  // The error is looked for at the end of the list because, with an existing photo, the question
  // was recorded before it.
  EXPECT_EQ(prompts_.shown.back().kind, QStringLiteral("error"));
  EXPECT_EQ(prompts_.shown.back().text, QStringLiteral("不能创建文件 %1.").arg(PhotoFile("0001")));
  EXPECT_EQ(prompts_.Count(QStringLiteral("confirm")), c.existing ? 1 : 0);
  if (c.existing) {
    EXPECT_EQ(ReadFileBytes(PhotoFile("0001")), oldPhoto_);
    EXPECT_EQ(ShownPhoto(*form), oldPhoto_);
    // A temporary file left from the failed attempt would appear here as a second entry.
    EXPECT_EQ(EntriesOf(PhotoDir()), QStringList({QStringLiteral("0001.jpg")}));
  } else {
    EXPECT_FALSE(form->existingPhotoView->HasPicture());
    EXPECT_TRUE(EntriesOf(PhotoDir()).isEmpty());
  }

  // With the fault gone the same window saves.
  SetWriteFaultInjector(nullptr);
  // The recorded prompts pile up, so the first error must go before errors are counted again.
  prompts_.shown.clear();
  prompts_.confirmAnswers = {Answer::Yes};
  form->saveButton->click();
  // Counts errors only, since an existing photo brings the question back on the second try.
  EXPECT_EQ(prompts_.Count(QStringLiteral("error")), 0);
  EXPECT_EQ(ReadFileBytes(PhotoFile("0001")), PreviewBytes());
  EXPECT_EQ(ShownPhoto(*form), PreviewBytes());
}

// The new-file cases must leave the folder empty; the others must keep the old photo up to the
// rename, the step that would put the new one in its place.
INSTANTIATE_TEST_SUITE_P(Cases, WriteFaultTest,
                         ::testing::Values(Fault{"create_new", WriteStage::Create, false},
                                           Fault{"write_new", WriteStage::Write, false},
                                           Fault{"write_over_existing", WriteStage::Write, true},
                                           Fault{"flush_over_existing", WriteStage::Flush, true},
                                           Fault{"rename_over_existing", WriteStage::Rename, true}),
                         [](const ::testing::TestParamInfo<Fault>& tested) {
                           return std::string(tested.param.name);
                         });

TEST_F(SavingTest, MissingPhotoFolderIsReportedAndNothingIsWritten) {
  // Ends in a slash, because the number is appended directly.
  const QString missing = WorkDir() + QStringLiteral("nowhere/");
  auto form = StartStudents({U("0001 张三")}, 4, missing);
  Choose(*form, U("0001 张三"));
  form->saveButton->click();
  ASSERT_EQ(prompts_.shown.size(), 1u);
  EXPECT_EQ(prompts_.shown[0].text,
            QStringLiteral("不能创建文件 %1.").arg(missing + QStringLiteral("0001.jpg")));
  // The save must not create the folder on its own.
  EXPECT_FALSE(QFileInfo::exists(missing));
  EXPECT_FALSE(form->existingPhotoView->HasPicture());
  // Once the folder is there the same window saves.
  ASSERT_TRUE(QDir().mkpath(missing));
  // The student is not chosen again: a failed save keeps the choice.
  form->saveButton->click();
  EXPECT_EQ(ReadFileBytes(missing + QStringLiteral("0001.jpg")), PreviewBytes());
}

TEST_F(SavingTest, FolderInThePlaceOfThePhotoIsReportedAndStaysAFolder) {
  auto form = StartStudents({U("0001 张三")});
  ASSERT_TRUE(QDir().mkpath(PhotoFile("0001")));
  Choose(*form, U("0001 张三"));
  // Not used up: a folder is no existing photo, so no question comes and the single prompt is the
  // write error.
  prompts_.confirmAnswers = {Answer::Yes};
  form->saveButton->click();
  ASSERT_EQ(prompts_.shown.size(), 1u);
  EXPECT_EQ(prompts_.shown[0].text, QStringLiteral("不能创建文件 %1.").arg(PhotoFile("0001")));
  EXPECT_TRUE(QFileInfo(PhotoFile("0001")).isDir());
  EXPECT_EQ(EntriesOf(PhotoDir()), QStringList({QStringLiteral("0001.jpg")}));
  EXPECT_FALSE(form->Closed());
}

// ---- conversion mode --------------------------------------------------------

struct Conversion {
  const char* name;
  const char* source;
  // Decides the content only. The name is separate, so a JPEG can lie under a name without a dot.
  bool jpegSource;
  // The source name without its last four bytes, plus ".jpg": "facexjpg" becomes "face" and then
  // "face.jpg".
  const char* target;
};

class ConversionSaveTest : public SavingTest, public ::testing::WithParamInterface<Conversion> {};

TEST_P(ConversionSaveTest, WritesThePreviewUnderTheStemWithoutAskingAndCloses) {
  const Conversion& c = GetParam();
  const QImage picture = MakeTestPicture(180, 230, 8);
  const QByteArray content = c.jpegSource ? CjpegOracle(picture, 90) : MakeBmp24(picture);
  auto form = StartConversionMode(QString::fromLatin1(c.source), content);
  // This caption shows that the window really started in conversion mode.
  ASSERT_EQ(form->saveButton->text(), QStringLiteral("确定"));
  const QByteArray preview = PreviewBytes();
  form->saveButton->click();
  EXPECT_TRUE(prompts_.shown.empty());
  EXPECT_TRUE(form->Closed());
  const QString target = SourceDir() + QString::fromLatin1(c.target);
  EXPECT_EQ(ReadFileBytes(target), preview);
  // When the names are equal the source is itself the target and has been replaced, so only a
  // differing source must be unchanged.
  if (qstrcmp(c.source, c.target) != 0) {
    EXPECT_EQ(ReadFileBytes(SourceDir() + QString::fromLatin1(c.source)), content);
  }
  // One name if source and target are the same, otherwise two. Sorting puts "face.jpg" before
  // "facexjpg", since a dot sorts before x.
  QStringList expected{QString::fromLatin1(c.source), QString::fromLatin1(c.target)};
  expected.removeDuplicates();
  expected.sort();
  EXPECT_EQ(EntriesOf(SourceDir()), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConversionSaveTest,
    ::testing::Values(Conversion{"jpeg_source_is_replaced", "face.jpg", true, "face.jpg"},
                      Conversion{"bitmap_source_gets_a_jpeg_beside_it", "scan.bmp", false,
                                 "scan.jpg"},
                      Conversion{"no_dot_still_loses_four_bytes", "facexjpg", true, "face.jpg"}),
    [](const ::testing::TestParamInfo<Conversion>& tested) {
      return std::string(tested.param.name);
    });

TEST_F(SavingTest, FailedConversionKeepsTheSourceAndTheWindowOpen) {
  const QByteArray source = CjpegOracle(MakeTestPicture(180, 230, 8), 90);
  auto form = StartConversionMode(QStringLiteral("face.jpg"), source);
  const std::string target = (SourceDir() + QStringLiteral("face.jpg")).toStdString();
  // Fails at the rename, where the source itself would be replaced, so it must still hold its old
  // bytes and no temporary file may stay beside it.
  SetWriteFaultInjector([&](WriteStage stage, const std::string& path) {
    return stage == WriteStage::Rename && path == target ? ENOSPC : 0;
  });
  form->saveButton->click();
  ASSERT_EQ(prompts_.shown.size(), 1u);
  EXPECT_EQ(prompts_.shown[0].text,
            QStringLiteral("不能创建文件 %1.").arg(SourceDir() + QStringLiteral("face.jpg")));
  EXPECT_FALSE(form->Closed());
  EXPECT_EQ(ReadFileBytes(SourceDir() + QStringLiteral("face.jpg")), source);
  EXPECT_EQ(EntriesOf(SourceDir()), QStringList({QStringLiteral("face.jpg")}));

  SetWriteFaultInjector(nullptr);
  form->saveButton->click();
  EXPECT_TRUE(form->Closed());
  EXPECT_EQ(ReadFileBytes(SourceDir() + QStringLiteral("face.jpg")), PreviewBytes());
}

TEST_F(SavingTest, SourceGoneSinceStartupTakesTheStudentBranch) {
  auto form = StartConversionMode(QStringLiteral("scan.bmp"), MakeBmp24(MakeTestPicture(120, 150)));
  // The hidden list shows that the window started in conversion mode. The save looks for the
  // source again at the click and, finding none, asks for a student, though none can be picked
  // here.
  ASSERT_TRUE(form->studentList->isHidden());
  ASSERT_TRUE(QFile::remove(SourceDir() + QStringLiteral("scan.bmp")));
  form->saveButton->click();
  ASSERT_EQ(prompts_.shown.size(), 1u);
  EXPECT_EQ(prompts_.shown[0].kind, QStringLiteral("information"));
  EXPECT_EQ(prompts_.shown[0].text, kChooseText);
  EXPECT_TRUE(EntriesOf(SourceDir()).isEmpty());
  EXPECT_FALSE(form->Closed());
}

TEST_F(SavingTest, SourceThatAppearsAfterStartupTakesTheConversionBranch) {
  WriteSheet(sheet_);
  ASSERT_TRUE(QDir().mkpath(SourceDir()));
  // The settings ask for a conversion, but late.bmp does not exist yet, so the window starts in
  // student mode. Both paths go into one arg call, so a percent sign in the first is not taken for
  // a place marker.
  WriteSettingsText(QStringLiteral("[xppath]\npathx=%1\npathy=%2\nnamex=late.bmp\nisonefile=1\n"
                                   "[student]\n0001 张三=\n")
                        .arg(PhotoDir(), SourceDir()));
  auto form = Start();
  ASSERT_FALSE(form->Session().Refused());
  ASSERT_EQ(form->saveButton->text(), QStringLiteral("相片存盘"));
  // A student with a usable number is chosen on purpose, so that both branches could save and the
  // source's presence alone decides.
  Choose(*form, U("0001 张三"));
  const QByteArray late = MakeBmp24(MakeTestPicture(40, 50));
  WriteFileBytes(SourceDir() + QStringLiteral("late.bmp"), late);
  form->saveButton->click();
  EXPECT_TRUE(prompts_.shown.empty());
  EXPECT_TRUE(form->Closed());
  EXPECT_EQ(ReadFileBytes(SourceDir() + QStringLiteral("late.jpg")), PreviewBytes());
  EXPECT_EQ(ReadFileBytes(SourceDir() + QStringLiteral("late.bmp")), late);
  // The chosen student gets no photo: the conversion takes the place of the student's save and
  // does not come on top of it.
  EXPECT_FALSE(QFileInfo::exists(PhotoFile("0001")));
}

}  // namespace
}  // namespace zubrelt::test
