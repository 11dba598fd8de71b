#include "settings/profile.h"

#include <cerrno>
#include <vector>

#include <sys/stat.h>

#include "platform/files.h"
#include "platform/gbk.h"
#include "settings/folder_lock.h"

namespace zubrelt {

namespace {

// Compatibility: the longest value a read gives back is the 2,048-byte
// buffer of the classic reader, less its terminating byte; the records
// application reads the same file with that reader, so both sides must see
// a long value cut alike.
constexpr qsizetype kValueLimit = 2047;
// The buffer that the classic key listing fills.
constexpr qsizetype kKeyListBuffer = 16384;

enum class LineKind { Blank, Comment, Section, Key, Bare };

struct Line {
  qsizetype begin = 0;  // first byte of the line
  qsizetype end = 0;    // one past its last byte, line end excluded
  qsizetype next = 0;   // first byte of the following line
  LineKind kind = LineKind::Blank;
  QByteArray name;        // the section's name, or the key's name
  qsizetype equals = -1;  // where the "=" of a key line stands
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A lead byte takes the next byte with it, whatever that byte is.
bool IsLeadByte(char c) { return IsGbkLeadByte(static_cast<unsigned char>(c)); }

// Bytes [from, to) of `text` without the blanks at either end.
QByteArray Trimmed(const QByteArray& text, qsizetype from, qsizetype to) {
  while (from < to && IsBlank(text[from])) ++from;
  while (to > from && IsBlank(text[to - 1])) --to;
  return text.mid(from, to - from);
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Names match without regard to ASCII letter case. The second byte of a
// double-byte character may look like a letter, so it is compared exactly.
bool SameName(const QByteArray& a, const QByteArray& b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i) {
    if (IsLeadByte(a[i]) && i + 1 < a.size()) {
      if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
      ++i;
      continue;
    }
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

// Where the "]" of a section header stands, stepping over double-byte
// characters whose second byte is 0x5D; -1 when there is none.
qsizetype FindClosingBracket(const QByteArray& text, qsizetype from, qsizetype to) {
  for (qsizetype i = from; i < to; ++i) {
    if (text[i] == ']') return i;
    if (IsLeadByte(text[i]) && i + 1 < to) ++i;
  }
  return -1;
}

void Classify(const QByteArray& text, Line& line) {
  qsizetype first = line.begin;
  while (first < line.end && IsBlank(text[first])) ++first;
  if (first == line.end) {
    line.kind = LineKind::Blank;
    return;
  }
  if (text[first] == ';') {
    line.kind = LineKind::Comment;
    return;
  }
  if (text[first] == '[') {
    const qsizetype close = FindClosingBracket(text, first + 1, line.end);
    if (close >= 0) {
      line.kind = LineKind::Section;
      line.name = Trimmed(text, first + 1, close);
      return;
    }
  }
  const qsizetype equals = text.indexOf('=', first);
  if (equals >= 0 && equals < line.end) {
    line.kind = LineKind::Key;
    line.name = Trimmed(text, first, equals);
    line.equals = equals;
  } else {
    line.kind = LineKind::Bare;
    line.name = Trimmed(text, first, line.end);
  }
}

// Lines end at LF, CRLF or a lone CR.
std::vector<Line> SplitLines(const QByteArray& text) {
  std::vector<Line> lines;
  const qsizetype size = text.size();
  qsizetype i = 0;
  while (i < size) {
    Line line;
    line.begin = i;
    while (i < size && text[i] != '\n' && text[i] != '\r') ++i;
    line.end = i;
    if (i < size && text[i] == '\r') {
      ++i;
      if (i < size && text[i] == '\n') ++i;
    } else if (i < size) {
      ++i;  // LF
    }
    line.next = i;
    Classify(text, line);
    lines.push_back(std::move(line));
  }
  return lines;
}

// The style of the first line end in the file; a file without any gets CRLF.
QByteArray LineEndOf(const QByteArray& text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') return QByteArrayLiteral("\n");
    if (text[i] == '\r') {
      return i + 1 < text.size() && text[i + 1] == '\n' ? QByteArrayLiteral("\r\n")
                                                        : QByteArrayLiteral("\r");
    }
  }
  return QByteArrayLiteral("\r\n");
}

// Index of the first header of `section`, or -1.
qsizetype FindSection(const std::vector<Line>& lines, const QByteArray& section) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].kind == LineKind::Section && SameName(lines[i].name, section)) {
      return static_cast<qsizetype>(i);
    }
  }
  return -1;
}

// One past the last line that belongs to the section whose header is at `header`.
std::size_t SectionEnd(const std::vector<Line>& lines, std::size_t header) {
  std::size_t i = header + 1;
  while (i < lines.size() && lines[i].kind != LineKind::Section) ++i;
  return i;
}

bool IsKeyLine(const Line& line) {
  return line.kind == LineKind::Key || line.kind == LineKind::Bare;
}

QByteArray Unquoted(QByteArray value) {
  if (value.size() >= 2) {
    const char first = value.front();
    if ((first == '"' || first == '\'') && value.back() == first)
      return value.mid(1, value.size() - 2);
  }
  return value;
}

}  // namespace

QByteArray ReadProfileString(const std::string& fsPath, const QByteArray& section,
                             const QByteArray& key, const QByteArray& defaultValue) {
  QByteArray content;
  if (!ReadWholeFile(fsPath, content)) return defaultValue.left(kValueLimit);
  const std::vector<Line> lines = SplitLines(content);
  const qsizetype header = FindSection(lines, section);
  if (header < 0) return defaultValue.left(kValueLimit);
  const std::size_t end = SectionEnd(lines, static_cast<std::size_t>(header));
  for (std::size_t i = static_cast<std::size_t>(header) + 1; i < end; ++i) {
    const Line& line = lines[i];
    if (!IsKeyLine(line) || !SameName(line.name, key)) continue;
    // A name without "=" is a key that holds no value.
    if (line.kind == LineKind::Bare) break;
    return Unquoted(Trimmed(content, line.equals + 1, line.end)).left(kValueLimit);
  }
  return defaultValue.left(kValueLimit);
}

QList<QByteArray> ReadProfileKeys(const std::string& fsPath, const QByteArray& section) {
  QList<QByteArray> names;
  QByteArray content;
  if (!ReadWholeFile(fsPath, content)) return names;
  const std::vector<Line> lines = SplitLines(content);
  const qsizetype header = FindSection(lines, section);
  if (header < 0) return names;
  const std::size_t end = SectionEnd(lines, static_cast<std::size_t>(header));
  qsizetype used = 0;
  for (std::size_t i = static_cast<std::size_t>(header) + 1; i < end; ++i) {
    const Line& line = lines[i];
    if (!IsKeyLine(line) || line.name.isEmpty()) continue;
    const qsizetype length = line.name.size();
    // Each name takes its length and a terminating byte; one byte stays for
    // the end of the list. The first name that does not fit goes in cut
    // short and ends the listing.
    if (used + length + 1 <= kKeyListBuffer - 1) {
      names.append(line.name);
      used += length + 1;
      continue;
    }
    const qsizetype room = kKeyListBuffer - 2 - used;
    if (room > 0) names.append(line.name.left(room));
    break;
  }
  return names;
}

QByteArray SetProfileValue(const QByteArray& content, const QByteArray& section,
                           const QByteArray& key, const QByteArray& value) {
  const std::vector<Line> lines = SplitLines(content);
  const QByteArray lineEnd = LineEndOf(content);
  const QByteArray entry = key + '=' + value;

  const qsizetype header = FindSection(lines, section);
  if (header < 0) {
    QByteArray result = content;
    if (!result.isEmpty() && result.back() != '\n' && result.back() != '\r') result += lineEnd;
    result += '[' + section + ']' + lineEnd + entry + lineEnd;
    return result;
  }

  const std::size_t end = SectionEnd(lines, static_cast<std::size_t>(header));
  std::size_t lastFilled = static_cast<std::size_t>(header);
  for (std::size_t i = static_cast<std::size_t>(header) + 1; i < end; ++i) {
    const Line& line = lines[i];
    if (line.kind != LineKind::Blank) lastFilled = i;
    if (!IsKeyLine(line) || !SameName(line.name, key)) continue;
    QByteArray result = content;
    if (line.kind == LineKind::Key) {
      // The key keeps its spelling and spacing; only the value changes.
      result.replace(line.equals + 1, line.end - line.equals - 1, value);
    } else {
      qsizetype nameEnd = line.end;
      while (nameEnd > line.begin && IsBlank(content[nameEnd - 1])) --nameEnd;
      result.replace(nameEnd, line.end - nameEnd, '=' + value);
    }
    return result;
  }

  const Line& last = lines[lastFilled];
  QByteArray result = content;
  if (last.next > last.end) {
    result.insert(last.next, entry + lineEnd);
  } else {
    result.insert(last.end, lineEnd + entry + lineEnd);
  }
  return result;
}

bool WriteProfileString(const std::string& fsPath, const QByteArray& section, const QByteArray& key,
                        const QByteArray& value) {
  FolderLock lock(fsPath);
  if (!lock.TryFor(FolderLock::kPatience)) return false;
  QByteArray content;
  struct stat info;
  if (stat(fsPath.c_str(), &info) == 0) {
    // Whatever stands in the file's place must not be replaced blindly.
    if (!S_ISREG(info.st_mode) || !ReadWholeFile(fsPath, content)) return false;
  } else if (errno != ENOENT) {
    return false;
  }
  try {
    WriteFileAtomic(fsPath, SetProfileValue(content, section, key, value));
  } catch (const WriteFailure&) {
    return false;
  }
  return true;
}

}  // namespace zubrelt
