/*
 * Converts bytes between two character sets with iconv, in pieces through a fixed stack buffer.
 * Open must succeed before Append, which hands each sequence iconv refuses to the caller's
 * callback and goes on behind it.
 */
#include "platform/iconv_converter.h"

#include <cerrno>

namespace zubrelt {

namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

}  // namespace

IconvConverter::~IconvConverter() {
  if (cd_ != kNoConverter) iconv_close(cd_);
}

bool IconvConverter::Open(const std::string& to, const std::string& from) {
  if (cd_ != kNoConverter && to == to_ && from == from_) return true;
  if (cd_ != kNoConverter) iconv_close(cd_);
  cd_ = iconv_open(to.c_str(), from.c_str());
  to_ = to;
  from_ = from;
  return cd_ != kNoConverter;
}

void IconvConverter::Append(const char* data, std::size_t size, std::string& out,
                            OnBadInput onBad) const {
  iconv(cd_, nullptr, nullptr, nullptr, nullptr);
  // iconv's interface takes a non-const input pointer but never writes through it.
  char* in = const_cast<char*>(data);
  std::size_t inLeft = size;
  char buffer[512];
  while (inLeft > 0) {
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    const std::size_t result = iconv(cd_, &in, &inLeft, &outPtr, &outLeft);
    // Saved before append, which may allocate and change errno.
    const int error = errno;
    out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
    // E2BIG only means the buffer was full; its bytes are already in out, so the loop goes on.
    if (result != static_cast<std::size_t>(-1) || error == E2BIG) continue;
    std::size_t skip = onBad(reinterpret_cast<const unsigned char*>(in), inLeft, out);
    // A skip of 0 would loop forever and one past the end would wrap inLeft, so either drops the
    // rest.
    if (skip == 0 || skip > inLeft) skip = inLeft;
    in += skip;
    inLeft -= skip;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
  }
}

}  // namespace zubrelt
