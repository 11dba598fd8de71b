#include <vector>

#include <QByteArray>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include "platform/gbk.h"
#include "session/cut/cut_steps.h"
#include "session/photo_session.h"
#include "support/program_folder.h"
#include "support/scripted_prompts.h"
#include "support/test_support.h"

// A session on a grey scan, which stays grey in memory, writes every file
// byte for byte as a session on the same sheet widened to colour, which is
// what the grey scan was read as before.

namespace zubrelt::test {
namespace {

struct Written {
  QImage::Format sheetFormat = QImage::Format_Invalid;
  std::vector<QByteArray> files;
};

// The clerk's work of a class: a drag, a turn, a quality, two saves (as
// always), then keyboard steps, another turn and a third save. `sheet` is the
// scanned sheet's file, `photo` the [photo] section.
Written Work(const QByteArray& sheet, const QString& photo) {
  ProgramFolder folder;
  EXPECT_TRUE(folder.Valid());
  WriteFileBytes(folder.WorkFile("tempyy.bmp"), sheet);
  folder.WriteSettingsText(
      QStringLiteral("[student]\n1001 张三=\n1002 李四=\n1003 王五=\n[xppath]\npathx=") +
      folder.PhotoDir() +
      QStringLiteral("\n[position]\nxhrightlenx=4\nmex1=20\nmey1=30\nmex2=170\nmey2=230\n"
                     "[rotat]\nrotatenum=1\nis3to4=1\niscut=1\n[compres]\ncomprerate=0\n") +
      photo);
  ScriptedPrompts prompts;
  PhotoSession session(prompts, folder.ProgDirBytes());
  session.Start();
  EXPECT_FALSE(session.Refused());
  Written written;
  written.sheetFormat = session.SheetAfterDecode().format();
  const QByteArray startPreview = folder.PreviewBytes();
  WorkAsAlways(session);
  session.NudgeCut(1, 0);
  session.NudgeCut(0, -10);
  session.ResizeCut(CutResize::Grow);
  session.TurnByUser();
  session.StepQuality(12);
  session.ChooseStudent(ToGbk(QStringLiteral("1003 王五")));
  session.Save();
  written.files = {startPreview, folder.PreviewBytes(), ReadFileBytes(folder.PhotoFile("1001")),
                   ReadFileBytes(folder.PhotoFile("1002")), ReadFileBytes(folder.PhotoFile("1003")),
                   // Each run has a folder of its own.
                   folder.SettingsBytes().replace(folder.PhotoDir().toLocal8Bit(), "photos/")};
  return written;
}

TEST(GreySheetSession, EveryFileIsTheBytesOfTheSheetWidenedToColour) {
  const QImage grey = MakeGreyPicture(300, 400, 11);
  for (const QString& photo :
       {QString(), QStringLiteral("[photo]\nwidth=120\nheight=160\ndpi=300\n")}) {
    SCOPED_TRACE(photo.toStdString());
    const Written fromGrey = Work(MakeBmp8(grey), photo);
    const Written fromColour = Work(MakeBmp24(WidenGrey(grey)), photo);
    EXPECT_EQ(fromGrey.sheetFormat, QImage::Format_Grayscale8);
    EXPECT_EQ(fromColour.sheetFormat, QImage::Format_RGB888);
    ASSERT_EQ(fromGrey.files.size(), fromColour.files.size());
    for (std::size_t i = 0; i < fromGrey.files.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_FALSE(fromGrey.files[i].isEmpty());
      EXPECT_EQ(fromGrey.files[i], fromColour.files[i]);
    }
  }
}

}  // namespace
}  // namespace zubrelt::test
