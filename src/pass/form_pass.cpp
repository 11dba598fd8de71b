#include "pass/form_pass.h"

#include <cstdio>
#include <exception>

#include <QByteArray>
#include <QGuiApplication>
#include <QString>

#include "platform/error.h"
#include "platform/paths.h"
#include "session/form/class_form.h"
#include "session/form/form_pdf.h"
#include "session/form/form_plan.h"

namespace zubrelt {

namespace {

void Print(std::FILE* stream, const QString& text) {
  const QByteArray bytes = text.toLocal8Bit();
  std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
  std::fflush(stream);
}

}  // namespace

int WriteFormForPass(const PassSettings& settings, const std::string& fsPath) {
  // The texts are laid out by the toolkit's fonts, which take a
  // QGuiApplication; on Qt's offscreen platform it needs no display, and
  // fontconfig gives it the same faces the window has.
  static int argc = 3;
  static char name[] = "zubrelt-pass";
  static char option[] = "-platform";
  static char platform[] = "offscreen";
  static char* argv[] = {name, option, platform, nullptr};
  const QGuiApplication application(argc, argv);
  try {
    const FormPlan plan =
        ClassFormPlan(settings.students, settings.numberLength, settings.rules, FormDate());
    WriteFormFile(fsPath, FormPdf(plan));
    Print(stdout, QStringLiteral("相片表格已写入 %1：%2 名学生，%3 页。\n")
                      .arg(FsPathForDisplay(fsPath))
                      .arg(plan.Students())
                      .arg(plan.pages.size()));
    return 0;
  } catch (const Error& error) {
    Print(stderr, QStringLiteral("zubrelt-pass：") + error.text() + QLatin1Char('\n'));
  } catch (const std::exception& error) {
    Print(stderr,
          QStringLiteral("zubrelt-pass：") + QString::fromUtf8(error.what()) + QLatin1Char('\n'));
  }
  return 2;
}

}  // namespace zubrelt
