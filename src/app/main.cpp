#include <QApplication>

#include "platform/paths.h"
#include "session/launch.h"
#include "session/photo_session.h"
#include "ui/app_icon.h"
#include "ui/crop_window.h"
#include "ui/qt_prompts.h"

int main(int argc, char** argv) {
  // A wrong launch ends quietly before any window system is touched, so a
  // stray start without a display prints nothing either.
  if (!zubrelt::LaunchAccepted(argc > 1 ? QByteArray(argv[1]) : QByteArray())) return 0;

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Zubrelt"));
  QApplication::setWindowIcon(zubrelt::AppIcon());

  zubrelt::QtPrompts prompts;
  zubrelt::PhotoSession session(prompts, zubrelt::ProgramDir());
  int result = 0;
  {
    zubrelt::CropWindow window(session, prompts);
    prompts.SetOwner(&window);
    window.Start();
    if (session.Refused()) return 0;
    window.ShowCentred();
    result = QApplication::exec();
  }
  return result;
}
