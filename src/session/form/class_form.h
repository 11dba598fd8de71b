#pragma once

#include <cstdint>
#include <string>

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

#include "session/form/form_plan.h"

namespace zubrelt {

struct PhotoRules;

// The class form (Ctrl+P, zubrelt-pass --form): one A4 PDF with a named,
// coded box for each student of the list, to glue the prints in. Both ways
// in call these, so they write the same bytes for the same list, rules and
// date.

// The form of the list's entries: FormStudentsOf, then MakeFormPlan with
// the codes the form module makes; FormPdf (form_pdf.h) makes its file,
// which takes a QGuiApplication for the texts. Throws the plan's Error, or
// the module's when it cannot be loaded.
FormPlan ClassFormPlan(const QList<QByteArray>& entries, std::int32_t numberLength,
                       const PhotoRules& rules, const QDate& date);

// The date a form is dated: SOURCE_DATE_EPOCH's day (UTC) where that is set
// to a whole number of seconds, as for every reproducible file; else today,
// by the local clock.
QDate FormDate();

// "相片表格-<yyyy-MM-dd>.pdf": there is no class name in the settings.
QString FormFileName(const QDate& date);

// Where the save box starts: that name in the photo folder (GBK, a plain
// prefix as the settings hold it), made absolute from the working
// directory.
QString DefaultFormPath(const QByteArray& photoFolder, const QDate& date);

// Writes the form whole or not at all. Throws Error("不能创建文件 <path>").
void WriteFormFile(const std::string& fsPath, const QByteArray& pdf);

}  // namespace zubrelt
