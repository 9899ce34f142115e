// The process error text: every format gives the text snprintf gives, cut
// at 1023 bytes, also when an argument is the error text itself.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "GenErr.h"

namespace {

template <class... A>
void expectLikeSnprintf(const char* fmt, A... a) {
  // The expected text is formatted into a buffer the size of errorData.string, so both sides cut
  // at the same length.
  char want[sizeof(errorData.string)];
  snprintf(want, sizeof(want), fmt, a...);
  genErrSet(fmt, a...);
  EXPECT_STREQ(want, errorData.string) << "format \"" << fmt << "\"";
}

TEST(GenErr, TextsMatchSnprintf) {
  expectLikeSnprintf("plain text");
  expectLikeSnprintf("");
  expectLikeSnprintf("entry(%d) is Not Used", 17);
  expectLikeSnprintf("%d %d %i", INT_MIN, INT_MAX, -1);
  expectLikeSnprintf("%u %x %X", 4294967295u, 0xdeadbeefu, 0xabcu);
  expectLikeSnprintf("%ld %lu %lx", LONG_MIN, ULONG_MAX, 0x1234567890abcdefUL);
  expectLikeSnprintf("%lld %llu", LLONG_MIN, ULLONG_MAX);
  expectLikeSnprintf("[%s] [%c] 100%%", "name", 'x');
  // A null %s is compared with whatever this platform's snprintf prints for it.
  expectLikeSnprintf("null %s", static_cast<const char*>(nullptr));
  // Forms left to vsnprintf: flags, widths, precision, pointers, doubles.
  expectLikeSnprintf("%5d|%-4s|%.2s|%08x|%p|%g", 42, "ab", "xyz", 255u, reinterpret_cast<void*>(0x10), 1.5);
  // A lone trailing % must behave exactly as snprintf handles it.
  expectLikeSnprintf("ends with %");
  expectLikeSnprintf("Invalid size(%d/%d/%d) for gSNextPtr()\n", 10, 16, 8);
}

TEST(GenErr, LongTextsAreCutAndMayQuoteTheErrorText) {
  std::string big(3000, 'a');
  // A 3000-character argument is cut to 1023 characters, so the trailing number never appears.
  genErrSet("%s%d", big.c_str(), 12345);
  EXPECT_EQ(std::string(1023, 'a'), errorData.string);

  genErrSet("inner %d", 7);
  // The error text is passed as its own argument twice. Both copies must show the old text, not a
  // partly overwritten one.
  genErrSet("outer(%s) again(%s)", errorData.string, errorData.string);
  EXPECT_STREQ("outer(inner 7) again(inner 7)", errorData.string);

  genErrSet("first");
  genErrAppend(" then %s %u", "second", 2u);
  EXPECT_STREQ("first then second 2", errorData.string);
  // Appending also stops at 1023 characters.
  genErrAppend("%s", big.c_str());
  EXPECT_EQ(1023u, strlen(errorData.string));
}

}  // namespace
