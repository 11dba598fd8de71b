/*
 * Makes the form's plan from the list entries, picks the day it is dated, names its file after
 * that day and writes the finished PDF bytes. Nothing here keeps state, and the plan and the file
 * name agree on the day only when the caller hands both the same date.
 */
#include "session/form/class_form.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTimeZone>

#include "platform/error.h"
#include "platform/files.h"
#include "platform/gbk.h"
#include "platform/paths.h"
#include "session/form/form_plan.h"
#include "session/loaders/form_module.h"

namespace zubrelt {

FormPlan ClassFormPlan(const QList<QByteArray>& entries, std::int32_t numberLength,
                       const PhotoRules& rules, const QDate& date) {
  return MakeFormPlan(FormStudentsOf(entries, numberLength), rules, date, &EncodeCodeWithModule);
}

QDate FormDate() {
  bool ok = false;
  const qlonglong seconds = qEnvironmentVariable("SOURCE_DATE_EPOCH").toLongLong(&ok);
  // An unset or non-numeric variable leaves `ok` false, and like a negative count it falls through
  // to the local day; 86400 gives 1970-01-02.
  if (ok && seconds >= 0) {
    return QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc()).date();
  }
  return QDate::currentDate();
}

QString FormFileName(const QDate& date) {
  return QStringLiteral("相片表格-%1.pdf").arg(date.toString(Qt::ISODate));
}

QString DefaultFormPath(const QByteArray& photoFolder, const QDate& date) {
  const std::string fsPath = ToFsPath(photoFolder + ToGbk(FormFileName(date)));
  return QDir::current().absoluteFilePath(QFile::decodeName(QByteArray::fromStdString(fsPath)));
}

void WriteFormFile(const std::string& fsPath, const QByteArray& pdf) {
  try {
    WriteFileAtomic(fsPath, pdf);
  } catch (const WriteFailure&) {
    throw Error(QStringLiteral("不能创建文件 %1").arg(FsPathForDisplay(fsPath)));
  }
}

}  // namespace zubrelt
