#include <QApplication>

#include "launch_token.h"
#include "platform/paths.h"
#include "ui/app_icon.h"
#include "ui/qt_message_boxes.h"
#include "ui/unit1.h"

int main(int argc, char** argv) {
  // A wrong launch ends quietly before any window system is touched, so a
  // stray start without a display prints nothing either.
  const QByteArray param1 = argc > 1 ? QByteArray(argv[1]) : QByteArray();
  if (param1 != QByteArray(zubrelt::kLaunchToken)) return 0;

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Zubrelt"));
  QApplication::setWindowIcon(zubrelt::AppIcon());

  zubrelt::QtMessageBoxes boxes;
  int result = 0;
  {
    zubrelt::TForm1 form(boxes, zubrelt::LaunchContext{zubrelt::ProgramPath(), param1});
    boxes.SetOwner(&form);
    if (form.Refused()) return 0;
    form.ShowCentred();
    result = QApplication::exec();
  }
  return result;
}
