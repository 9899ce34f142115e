// Helpers shared by the security tests: hex conversion, seeded random bytes
// and capture of the log records a call writes.
#ifndef SEC_TEST_UTIL_H
#define SEC_TEST_UTIL_H

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "UType.h"

namespace sectest {

using Bytes = std::vector<unsigned char>;

inline Bytes fromHex(const std::string& h) {
  Bytes out;
  for (std::size_t i = 0; i + 1 < h.size(); i += 2)
    out.push_back(static_cast<unsigned char>(std::stoul(h.substr(i, 2), nullptr, 16)));
  return out;
}

inline std::string toHex(const unsigned char* p, std::size_t n) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (std::size_t i = 0; i < n; i++) {
    s += d[p[i] >> 4];
    s += d[p[i] & 0xF];
  }
  return s;
}
inline std::string toHex(const Bytes& b) { return toHex(b.data(), b.size()); }

// A readable pointer also for an empty buffer (data() of an empty vector
// may be null, which the functions under test refuse).
inline const unsigned char* ptr(const Bytes& b) {
  static const unsigned char z = 0;
  return b.empty() ? &z : b.data();
}

inline Bytes randomBytes(std::mt19937& rng, std::size_t n) {
  Bytes b(n);
  for (auto& c : b) c = static_cast<unsigned char>(rng() & 0xFF);
  return b;
}

// Turns on every level for the APP library with standard output as the
// log destination, and collects what the calls in between write there.
class LogCapture {
 public:
  LogCapture() : mLev(g_logLev), mMask(g_procMask) {
    g_logLev = L_TTY | L_INFO | L_WARN | L_MIN | L_MAJ | L_CRIT | L_DEB0 | L_DEB1 | L_DEB2 |
               L_DEB3;
    g_procMask = APP;
    testing::internal::CaptureStdout();
  }
  ~LogCapture() {
    if (!mDone) testing::internal::GetCapturedStdout();
    g_logLev = mLev;
    g_procMask = mMask;
  }
  std::string text() {
    mDone = true;
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
  }

 private:
  xui32 mLev;
  xui32 mMask;
  bool mDone = false;
};

}  // namespace sectest

#endif  // SEC_TEST_UTIL_H
