// The coordinator's part in the class form: the questions around writing it.
// What the form holds and how it is drawn is session/form's.

#include <QFile>

#include "session/form/class_form.h"
#include "session/form/form_pdf.h"
#include "session/photo_session.h"
#include "session/prompts.h"

namespace zubrelt {

QString PhotoSession::WriteClassForm(const QDate& date) {
  BeginShortcut();
  if (mode_ != SessionMode::Student) {
    notice_ = QStringLiteral("相片表格只用于学生相片。");
    return QString();
  }
  // Made before the save box: an empty list or a missing module is told
  // before the clerk chooses a place for nothing.
  const FormPlan plan = ClassFormPlan(startup_.students, startup_.numberLength, rules_, date);
  const QString path = prompts_.AskSavePath(QStringLiteral("相片表格存为"),
                                            DefaultFormPath(startup_.photoFolder, date),
                                            QStringLiteral("PDF 文件 (*.pdf)"));
  if (path.isEmpty()) return QString();
  WriteFormFile(QFile::encodeName(path).toStdString(), FormPdf(plan));
  const QString written = QStringLiteral("相片表格已写入 %1：%2 名学生，%3 页。")
                              .arg(path)
                              .arg(plan.Students())
                              .arg(plan.pages.size());
  notice_ = written;
  const Answer open = prompts_.AskConfirmation(written + QStringLiteral("现在打开吗？"));
  return open == Answer::Yes ? path : QString();
}

}  // namespace zubrelt
