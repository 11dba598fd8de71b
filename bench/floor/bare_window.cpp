// The floor of the cold start: a bare Qt window of the tool's size with one
// line of Chinese text in the window's face, and nothing else. Timed exactly
// as the tool is (ZUBRELT_STARTUP_MARKS, its first painted frame), so the
// cold start's figure says what the tool costs above the toolkit's own start.

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QLabel>
#include <QMetaObject>
#include <QObject>
#include <QScreen>

#include "platform/startup_marks.h"

namespace {

// The first frame is out once the label's first paint has been handled.
class FirstPaintMark : public QObject {
 public:
  explicit FirstPaintMark(QWidget* widget) : QObject(widget) { widget->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      watched->removeEventFilter(this);
      QMetaObject::invokeMethod(
          this, [] { zubrelt::MarkStartup("frame"); }, Qt::QueuedConnection);
    }
    return false;
  }
};

}  // namespace

int main(int argc, char** argv) {
  zubrelt::MarkStartup("main");
  QApplication app(argc, argv);
  zubrelt::MarkStartup("toolkit");
  QLabel window(QStringLiteral("请在界面中选择某个学生，因为要用学号来保存相片。"));
  QFont font(QStringLiteral("WenQuanYi Micro Hei"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(13);
  // Unhinted, as the font configuration of Debian's package has the face
  // and as the tool's controls then draw it.
  font.setHintingPreference(QFont::PreferNoHinting);
  window.setFont(font);
  // The tool's window size.
  window.resize(787, 511);
  new FirstPaintMark(&window);
  zubrelt::MarkStartup("window");
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    window.move(screen->geometry().center() - window.rect().center());
  }
  window.show();
  return QApplication::exec();
}
