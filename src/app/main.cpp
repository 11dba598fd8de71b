#include <memory>
#include <utility>

#include <QApplication>

#include "platform/background_job.h"
#include "platform/paths.h"
#include "platform/startup_marks.h"
#include "session/launch.h"
#include "session/preview/sheet_prefetch.h"
#include "ui/font_configuration.h"
#include "ui/qt_prompts.h"
#include "ui/session_window.h"

int main(int argc, char** argv) {
  zubrelt::MarkStartup("main");
  // A wrong launch ends quietly before any window system is touched, so a
  // stray start without a display prints nothing either.
  if (!zubrelt::LaunchAccepted(argc > 1 ? QByteArray(argv[1]) : QByteArray())) return 0;

  // The font configuration is loaded, and the sheet read, each on a thread
  // of its own while the toolkit connects to the display: the main thread
  // waits for the display most of that time.
  const zubrelt::BackgroundJob<bool> fonts([] {
    zubrelt::LoadFontConfiguration();
    zubrelt::MarkStartup("fonts");
    return true;
  });
  const QByteArray programDir = zubrelt::ProgramDir();
  auto prefetch = std::make_unique<zubrelt::SheetPrefetch>(programDir);

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Zubrelt"));
  zubrelt::MarkStartup("toolkit");
  // Before the window measures its first text; at once when already loaded.
  zubrelt::LoadFontConfiguration();

  zubrelt::QtPrompts prompts;
  zubrelt::SessionWindow window(prompts, programDir);
  prompts.SetOwner(&window);
  zubrelt::MarkStartup("window");
  window.Session().UsePrefetch(std::move(prefetch));
  window.Start();
  if (window.Session().Refused()) return 0;
  window.ShowCentred();
  zubrelt::MarkStartup("shown");
  return QApplication::exec();
}
