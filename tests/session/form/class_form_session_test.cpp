/*
 * Runs a photo session against a temporary program folder and checks what writing the class form
 * returns, shows and leaves on disk. Each fixture test fills the folder, starts the session,
 * queues answers in the scripted prompts and then calls WriteClassForm. The prompts record the
 * boxes shown, so a test can check their order as well as the file. The last test needs no session
 * and checks the form's date and file name alone.
 */
#include <QDate>
#include <QDir>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include "platform/error.h"
#include "session/form/class_form.h"
#include "session/form/form_pdf.h"
#include "session/photo_session.h"
#include "support/program_folder.h"
#include "support/scripted_prompts.h"
#include "support/test_support.h"

// Ctrl+P's session: the form of the list written where the clerk says,
// asked about before and after, in student mode only; nothing written and
// nothing asked otherwise.

namespace zubrelt::test {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

const QDate kDay(2027, 1, 15);

class ClassFormSessionTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(folder_.Valid()); }

  // The list text must end in a newline, because the next section header is appended straight
  // after it.
  void StartStudents(const QString& students = QStringLiteral("1002 李四=\n1001 张三=\n")) {
    folder_.WriteSheet(MakeTestPicture(200, 150, 3));
    folder_.WriteSettingsText(QStringLiteral("[student]\n") + students +
                              QStringLiteral("[xppath]\npathx=") + folder_.PhotoDir() +
                              QStringLiteral("\n[position]\nxhrightlenx=4\n"));
    ASSERT_TRUE(QDir().mkpath(folder_.PhotoDir()));
    session_.Start();
    ASSERT_FALSE(session_.Refused());
  }

  QString Target() const { return folder_.WorkDir() + U("班级表格.pdf"); }

  // The session is built from the other two members, so it has to be declared after them.
  ProgramFolder folder_;
  ScriptedPrompts prompts_;
  PhotoSession session_{prompts_, folder_.ProgDirBytes()};
};

TEST_F(ClassFormSessionTest, TheFormGoesWhereTheClerkSaysAndIsOfferedToOpen) {
  StartStudents();
  const QByteArray settingsBefore = folder_.SettingsBytes();
  prompts_.savePaths = {Target()};
  prompts_.confirmAnswers = {Answer::Yes};
  // The path comes back only because the clerk answers Yes; after a No the result is empty
  // although the file has been written.
  EXPECT_EQ(session_.WriteClassForm(kDay), Target());
  ASSERT_EQ(prompts_.shown.size(), 2u);
  EXPECT_EQ(prompts_.shown[0].kind, QStringLiteral("save"));
  // The photo folder's file named for the day is offered first.
  EXPECT_EQ(prompts_.shown[0].text, folder_.PhotoDir() + U("相片表格-2027-01-15.pdf"));
  EXPECT_EQ(prompts_.shown[1].kind, QStringLiteral("confirm"));
  const QString written = U("相片表格已写入 %1：2 名学生，1 页。").arg(Target());
  EXPECT_EQ(prompts_.shown[1].text, written + U("现在打开吗？"));
  EXPECT_EQ(session_.Notice(), written);
  // The bytes the pass writes for the same list and day.
  EXPECT_EQ(ReadFileBytes(Target()),
            FormPdf(ClassFormPlan(session_.Settings().students, 4, session_.Rules(), kDay)));
  // Nothing else of the session's files changes.
  EXPECT_EQ(folder_.SettingsBytes(), settingsBefore);
  // The photo folder was only the offered place; the clerk chose the work folder, so nothing may
  // appear here.
  EXPECT_TRUE(EntriesOf(folder_.PhotoDir()).isEmpty());
}

TEST_F(ClassFormSessionTest, ACancelledSaveWritesNothingAndANoOpensNothing) {
  StartStudents();
  // No save path is queued yet, which the session sees as a cancelled box.
  EXPECT_EQ(session_.WriteClassForm(kDay), QString());
  EXPECT_EQ(prompts_.Count(QStringLiteral("save")), 1);
  EXPECT_EQ(prompts_.Count(QStringLiteral("confirm")), 0);
  EXPECT_EQ(EntriesOf(folder_.WorkDir()).filter(QStringLiteral(".pdf")), QStringList());

  prompts_.savePaths = {Target()};
  prompts_.confirmAnswers = {Answer::No};
  EXPECT_EQ(session_.WriteClassForm(kDay), QString());
  EXPECT_TRUE(QFile::exists(Target()));
}

TEST_F(ClassFormSessionTest, WhatCannotBeAFormIsToldBeforeAnyBox) {
  // The only entry has a slash in its number and does not count as a student, so the list is not
  // empty yet yields no form.
  StartStudents(QStringLiteral("1/01 张三=\n"));
  // An answer is queued although no box is expected, so a box shown by mistake could lead to a
  // file and fail the last check too.
  prompts_.savePaths = {Target()};
  try {
    session_.WriteClassForm(kDay);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.text(), U("名单中没有学生，不能印相片表格。"));
  }
  EXPECT_TRUE(prompts_.shown.empty());
  EXPECT_FALSE(QFile::exists(Target()));
}

TEST_F(ClassFormSessionTest, ConversionModeSaysTheFormIsForStudentPhotos) {
  folder_.WriteConversionSource(folder_.WorkDir() + QStringLiteral("src/"), QStringLiteral("a.bmp"),
                                MakeBmp24(MakeTestPicture(120, 90, 2)),
                                QStringLiteral("[student]\n1001 张三=\n"));
  session_.Start();
  ASSERT_EQ(session_.Mode(), SessionMode::Conversion);
  prompts_.savePaths = {Target()};
  EXPECT_EQ(session_.WriteClassForm(kDay), QString());
  EXPECT_EQ(session_.Notice(), U("相片表格只用于学生相片。"));
  EXPECT_TRUE(prompts_.shown.empty());
  EXPECT_FALSE(QFile::exists(Target()));
}

TEST(FormDateTest, TheDayIsSourceDateEpochsWhenSetElseToday) {
  const QByteArray kept = qgetenv("SOURCE_DATE_EPOCH");
  // 1800000000 seconds is 08:00 UTC on 2027-01-15.
  qputenv("SOURCE_DATE_EPOCH", "1800000000");
  EXPECT_EQ(FormDate(), QDate(2027, 1, 15));
  qputenv("SOURCE_DATE_EPOCH", "not a time");
  EXPECT_EQ(FormDate(), QDate::currentDate());
  qunsetenv("SOURCE_DATE_EPOCH");
  EXPECT_EQ(FormDate(), QDate::currentDate());
  // The environment belongs to the whole process, so a value found at the start is put back for
  // later tests.
  if (!kept.isEmpty()) qputenv("SOURCE_DATE_EPOCH", kept);
  // Month and day are padded to two digits, so 5 becomes 05.
  EXPECT_EQ(FormFileName(QDate(2027, 1, 5)), U("相片表格-2027-01-05.pdf"));
}

}  // namespace
}  // namespace zubrelt::test
