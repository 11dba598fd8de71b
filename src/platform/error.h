#pragma once

#include <exception>
#include <string>

#include <QString>

namespace zubrelt {

// The one error type of the system. Its text is what the user reads in the
// error box; nothing else about a failure is kept.
class Error : public std::exception {
 public:
  explicit Error(QString text);

  // Replaces the first "%s" (or "%d") of a message template with an argument.
  static Error Format(const QString& messageTemplate, const QString& argument);
  static Error Format(const QString& messageTemplate, int argument);

  const QString& text() const noexcept { return text_; }
  const char* what() const noexcept override { return utf8_.c_str(); }

 private:
  QString text_;
  std::string utf8_;
};

// A write the disk (or the user's quota) had no room for. Its text is the
// write's own, so whoever takes it for any Error shows what it always showed;
// the windowless pass tells it apart, since no later write can succeed.
class DiskFullError : public Error {
 public:
  using Error::Error;
};

// A picture or buffer the system cannot allocate. The raster library of the
// original toolkit reported a picture it could not create with its
// out-of-memory message; "内存不足" is that message's text, used here for
// every allocation that fails, wherever it is met.
Error OutOfMemoryError();

// The text of the error box: a full stop is added when the last character
// sorts above ".", as the toolkit's own application handler did.
QString ErrorBoxText(const QString& text);

}  // namespace zubrelt
