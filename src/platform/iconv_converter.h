#pragma once

#include <cstddef>
#include <string>

#include <iconv.h>

namespace zubrelt {

// One iconv descriptor, opened on first use and reopened only when the pair
// of character sets changes: opening one loads a gconv module, which costs far
// more than a conversion.
class IconvConverter {
 public:
  IconvConverter() = default;
  ~IconvConverter();
  IconvConverter(const IconvConverter&) = delete;
  IconvConverter& operator=(const IconvConverter&) = delete;

  // Binds the converter to a pair of character sets; false when iconv has no
  // converter for them.
  bool Open(const std::string& to, const std::string& from);

  // What to do at a sequence that does not convert: append a stand-in to out
  // and return how many input bytes it stands for (at least 1).
  using OnBadInput = std::size_t (*)(const unsigned char* at, std::size_t left, std::string& out);

  // Converts size bytes at data onto the end of out. Must be Open.
  void Append(const char* data, std::size_t size, std::string& out, OnBadInput onBad) const;

 private:
  iconv_t cd_ = reinterpret_cast<iconv_t>(-1);
  std::string to_;
  std::string from_;
};

}  // namespace zubrelt
