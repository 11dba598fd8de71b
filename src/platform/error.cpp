/*
 * Fills message templates and keeps each text beside a UTF-8 copy, so what() can return a pointer
 * that lasts as long as the error.
 */
#include "platform/error.h"

#include <utility>

namespace zubrelt {

Error::Error(QString text) : text_(std::move(text)), utf8_(text_.toStdString()) {}

Error Error::Format(const QString& messageTemplate, const QString& argument) {
  QString text = messageTemplate;
  const qsizetype at = text.indexOf(QStringLiteral("%s"));
  // A template without the placeholder is kept unchanged and the argument is dropped.
  if (at >= 0) text.replace(at, 2, argument);
  return Error(text);
}

Error Error::Format(const QString& messageTemplate, int argument) {
  QString text = messageTemplate;
  const qsizetype at = text.indexOf(QStringLiteral("%d"));
  if (at >= 0) text.replace(at, 2, QString::number(argument));
  return Error(text);
}

Error OutOfMemoryError() { return Error(QStringLiteral("内存不足")); }

QString ErrorBoxText(const QString& text) {
  // Text ending in "足" or "5" gains the stop; "!" and ")" sort below it.
  if (!text.isEmpty() && text.back() > QLatin1Char('.')) return text + QLatin1Char('.');
  return text;
}

}  // namespace zubrelt
