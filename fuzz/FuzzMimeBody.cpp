// A multipart body as a SIP message carries it: the input's first line
// (up to LF, a CR before it dropped) is the Content-Type's boundary, the
// rest the body. The body is split and every part header decoded (first
// pass on); a decoded body is joined again from its parts, with room to
// spare and into a buffer one byte short of the joined text.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FuzzTargets.h"
#include "Mime.h"

int fuzzOne_mime_body(const uint8_t* data, size_t size) {
  static MimeEntity* sEntity = mimeInit(8, 0x20000, uTrue);
  if (sEntity == nullptr) abort();
  if (size > 0x40000) return 0;
  const uint8_t* lf = static_cast<const uint8_t*>(memchr(data, '\n', size));
  if (lf == nullptr) return 0;
  size_t keyLen = static_cast<size_t>(lf - data);
  if (keyLen > 0 && data[keyLen - 1] == '\r') --keyLen;
  const std::string key(reinterpret_cast<const char*>(data), keyLen);
  const size_t bodyLen = size - static_cast<size_t>(lf + 1 - data);
  // The body in a block of exactly its size.
  std::unique_ptr<char[]> body(new char[bodyLen > 0 ? bodyLen : 1]);
  memcpy(body.get(), lf + 1, bodyLen);
  Mime* m = mimeDecode(sEntity, body.get(), static_cast<xui32>(bodyLen), key.data(), static_cast<xui32>(keyLen));
  if (m == nullptr || m->mPartNum == 0) return 0;
  static std::vector<char> out(0x50000);
  xui32 used = 0;
  if (mimeEncode(sEntity, m, key.data(), static_cast<xui32>(keyLen), out.data(), &used,
                 static_cast<xui32>(out.size())) == uTrue &&
      used > 0) {
    std::unique_ptr<char[]> tight(new char[used > 1 ? used - 1 : 1]);
    xui32 u2 = 0;
    (void)mimeEncode(sEntity, m, key.data(), static_cast<xui32>(keyLen), tight.get(), &u2, used - 1);
  }
  return 0;
}
