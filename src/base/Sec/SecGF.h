// Arithmetic in GF(2^8) with the AES polynomial x^8 + x^4 + x^3 + x + 1 and
// the AES S-box, shared by the AES cipher and the Rijndael of Milenage (not
// part of the module's interface). Everything here is computed at compile
// time; the inverse comes from log and antilog tables of the generator 3, so
// the whole S-box costs a few thousand steps of constant evaluation, well
// within what every compiler allows.
#ifndef SECGF_H
#define SECGF_H

#include <array>
#include <cstdint>

namespace secgf {

constexpr std::uint8_t xtime(std::uint8_t x) {
  return static_cast<std::uint8_t>((x << 1) ^ ((x & 0x80) ? 0x1B : 0x00));
}

constexpr std::uint8_t gmul(std::uint8_t a, std::uint8_t b) {
  std::uint8_t r = 0;
  while (b) {
    if (b & 1) r ^= a;
    a = xtime(a);
    b >>= 1;
  }
  return r;
}

// mExp[i] = 3^i (i below 255), mLog[3^i] = i.
struct LogTables {
  std::uint8_t mExp[256];
  std::uint8_t mLog[256];
};

constexpr LogTables makeLogTables() {
  LogTables t{};
  std::uint8_t x = 1;
  for (unsigned i = 0; i < 255; i++) {
    t.mExp[i] = x;
    t.mLog[x] = static_cast<std::uint8_t>(i);
    x = static_cast<std::uint8_t>(x ^ xtime(x));  // times 3
  }
  t.mExp[255] = t.mExp[0];
  return t;
}
inline constexpr LogTables kLog = makeLogTables();

// Multiplicative inverse; 0 for 0.
constexpr std::uint8_t ginv(std::uint8_t a) {
  return a == 0 ? 0 : kLog.mExp[(255 - kLog.mLog[a]) % 255];
}

constexpr std::uint8_t rotl8(std::uint8_t x, unsigned n) {
  return static_cast<std::uint8_t>((x << n) | (x >> (8 - n)));
}

constexpr std::array<std::uint8_t, 256> makeSBox() {
  std::array<std::uint8_t, 256> s{};
  for (unsigned x = 0; x < 256; x++) {
    const std::uint8_t b = ginv(static_cast<std::uint8_t>(x));
    s[x] = static_cast<std::uint8_t>(b ^ rotl8(b, 1) ^ rotl8(b, 2) ^ rotl8(b, 3) ^ rotl8(b, 4) ^ 0x63);
  }
  return s;
}
inline constexpr std::array<std::uint8_t, 256> kSBox = makeSBox();
static_assert(kSBox[0x00] == 0x63 && kSBox[0x01] == 0x7C && kSBox[0x53] == 0xED && kSBox[0xFF] == 0x16,
              "AES S-box");

constexpr std::array<std::uint8_t, 256> makeInvSBox() {
  std::array<std::uint8_t, 256> s{};
  for (unsigned x = 0; x < 256; x++) s[kSBox[x]] = static_cast<std::uint8_t>(x);
  return s;
}
inline constexpr std::array<std::uint8_t, 256> kInvSBox = makeInvSBox();

}  // namespace secgf

#endif  // SECGF_H
