#pragma once

#include <string>

#include <QByteArray>
#include <QList>

namespace zubrelt {

// A private-profile (INI) file read and written with the semantics of the
// classic Windows profile functions, on byte strings. Section and key names
// match without regard to ASCII letter case; the first occurrence wins.

// The key's value (text after the first "=", blanks around it trimmed, one
// pair of matching surrounding quotes removed), cut to 2,047 bytes; the
// default when the file, the section or the key is missing.
QByteArray ReadProfileString(const std::string& fsPath, const QByteArray& section,
                             const QByteArray& key, const QByteArray& defaultValue);

// The key names of a section in file order, within the 16,384-byte buffer
// rule: each name takes its length + 1, the list one more; names that do not
// fit are left out, the last one that partly fits is cut short.
QList<QByteArray> ReadProfileKeys(const std::string& fsPath, const QByteArray& section);

// Sets a key: replaces the value in place, or appends the key at the end of
// its section, or appends the section at the end of the file, creating the
// file when missing. Every other byte of the file is kept, line ends included
// (a new file gets CRLF). The file is replaced atomically. Returns false on
// failure, leaving the old file whole; so also when another writer holds the
// folder longer than FolderLock::kPatience.
bool WriteProfileString(const std::string& fsPath, const QByteArray& section, const QByteArray& key,
                        const QByteArray& value);

// The same edit on bytes in memory, for the writer and its tests.
QByteArray SetProfileValue(const QByteArray& content, const QByteArray& section,
                           const QByteArray& key, const QByteArray& value);

}  // namespace zubrelt
