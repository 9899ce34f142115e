// Hand-written item sequences of the agent libraries' report texts: built
// byte by byte here, independent of the codec under test.
#ifndef CODECBYTES_H
#define CODECBYTES_H

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace codectest {

class Bytes {
 public:
  // A 4-byte host-order (little-endian) word, no item length.
  Bytes& word(uint32_t v) {
    for (int i = 0; i < 4; ++i) mB.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  // An item: L then the bytes.
  Bytes& item(const void* p, uint32_t n) {
    word(n);
    const uint8_t* b = static_cast<const uint8_t*>(p);
    mB.insert(mB.end(), b, b + n);
    return *this;
  }
  Bytes& num(uint32_t v) {
    word(4);
    return word(v);
  }
  Bytes& num64(uint64_t v) {
    word(8);
    word(static_cast<uint32_t>(v));
    return word(static_cast<uint32_t>(v >> 32));
  }
  Bytes& byte(uint8_t v) {
    word(1);
    mB.push_back(v);
    return *this;
  }
  // A text item: the characters and a NUL; L counts the NUL.
  Bytes& text(const std::string& s) {
    word(static_cast<uint32_t>(s.size() + 1));
    mB.insert(mB.end(), s.begin(), s.end());
    mB.push_back(0);
    return *this;
  }
  const std::vector<uint8_t>& get() const { return mB; }
  std::vector<uint8_t> copy() const { return mB; }
  size_t size() const { return mB.size(); }

 private:
  std::vector<uint8_t> mB;
};

}  // namespace codectest

#endif  // CODECBYTES_H
