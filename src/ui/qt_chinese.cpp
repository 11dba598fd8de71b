/*
 * Installs Qt's Chinese translation into the running application, trying at most once per process.
 */
#include "ui/qt_chinese.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace zubrelt {

void UseQtChinese() {
  static bool tried = false;
  if (tried || QCoreApplication::instance() == nullptr) return;
  // Set only once an application exists, so an earlier call does not use up the single try.
  tried = true;
  // The window speaks simplified Chinese whatever the system's locale.
  auto* translator = new QTranslator(QCoreApplication::instance());
  if (translator->load(QStringLiteral("qtbase_zh_CN"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(translator);
  } else {
    delete translator;
  }
}

}  // namespace zubrelt
