#pragma once

#include <QByteArray>
#include <QDate>

#include "session/form/form_plan.h"

namespace zubrelt {

// The form as an A4 PDF: one page a page of the plan, drawn by DrawFormPage
// at 1200 device units an inch, titled "相片表格 <date>". The same plan
// gives the same bytes: the file's creation date is the plan's date at
// midnight UTC, not the clock's.
QByteArray FormPdf(const FormPlan& plan);

// The PDF with its information dictionary's /CreationDate made
// "D:<yyyyMMdd>000000Z" and its cross-reference table and startxref moved
// to match, as Qt 6.4's writer takes the local clock and offers no way to
// set the date. A PDF laid out otherwise comes back as it was.
QByteArray WithCreationDate(QByteArray pdf, const QDate& date);

}  // namespace zubrelt
