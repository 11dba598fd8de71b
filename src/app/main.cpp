#include <QApplication>

#include "platform/paths.h"
#include "session/launch.h"
#include "ui/app_icon.h"
#include "ui/qt_prompts.h"
#include "ui/session_window.h"

int main(int argc, char** argv) {
  // A wrong launch ends quietly before any window system is touched, so a
  // stray start without a display prints nothing either.
  if (!zubrelt::LaunchAccepted(argc > 1 ? QByteArray(argv[1]) : QByteArray())) return 0;

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Zubrelt"));
  QApplication::setWindowIcon(zubrelt::AppIcon());

  zubrelt::QtPrompts prompts;
  zubrelt::SessionWindow window(prompts, zubrelt::ProgramDir());
  prompts.SetOwner(&window);
  window.Start();
  if (window.Session().Refused()) return 0;
  window.ShowCentred();
  return QApplication::exec();
}
