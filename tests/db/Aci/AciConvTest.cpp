// Character-set converters: the documented cases, every mapped character of
// the eight table-driven sets in both directions against glibc iconv (the
// deviation table below lists the only differences, each a rule of the
// converters), and random byte strings that must never be over-read.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "aciConv.h"
#include "aciErrorMgr.h"

namespace {

typedef std::vector<uint8_t> Bytes;

// srcLeft and destLeft are the input and output byte counts the converter left unused.
struct Result {
  bool ok;
  Bytes out;
  int srcLeft;
  int destLeft;
};

// Converts aIn with aRoom bytes of output space; aExcp is passed through as the exception flag. ok
// is true only on ACI_SUCCESS, and out holds the bytes written, which are aRoom minus destLeft
// from the front of the buffer.
Result convert(aciConvCharSetList aFrom, aciConvCharSetList aTo, const Bytes& aIn, int aRoom = 8, int aExcp = 1) {
  // Exactly sized heap copies, so that any read or write outside them is
  // caught by the address sanitizer.
  std::unique_ptr<uint8_t[]> sSrc(new uint8_t[aIn.size() + (aIn.empty() ? 1 : 0)]);
  memcpy(sSrc.get(), aIn.data(), aIn.size());
  std::unique_ptr<uint8_t[]> sDest(new uint8_t[aRoom > 0 ? aRoom : 1]);
  Result r;
  r.srcLeft = static_cast<int>(aIn.size());
  r.destLeft = aRoom;
  // The converter lowers both counters in place to what remains, so each starts at its full size.
  r.ok = aciConvConvertCharSet2(aFrom, aTo, sSrc.get(), &r.srcLeft, sDest.get(), &r.destLeft, aExcp) == ACI_SUCCESS;
  r.out.assign(sDest.get(), sDest.get() + (aRoom - r.destLeft));
  return r;
}

// consumed is compared with the input size minus srcLeft; error is checked only for cases expected
// to fail.
struct Case {
  const char* name;
  aciConvCharSetList from, to;
  Bytes in;
  int room;
  int excp;
  bool ok;
  Bytes out;
  int consumed;
  acp_uint32_t error;
};

TEST(AciConv, DocumentedCases) {
  const Case cases[] = {
      {"ascii A to utf16", ACICONV_ASCII_ID, ACICONV_UTF16_ID, {0x41}, 8, 0, true, {0x00, 0x41}, 1, 0},
      {"utf16 e-acute to ascii", ACICONV_UTF16_ID, ACICONV_ASCII_ID, {0x00, 0xE9}, 8, 0, true, {'e'}, 2, 0},
      {"utf16 U+4E00 to ascii", ACICONV_UTF16_ID, ACICONV_ASCII_ID, {0x4E, 0x00}, 8, 0, true, {'?'}, 2, 0},
      {"utf16 U+212A to ascii", ACICONV_UTF16_ID, ACICONV_ASCII_ID, {0x21, 0x2A}, 8, 0, true, {'K'}, 2, 0},
      {"utf16 U+212B to ascii", ACICONV_UTF16_ID, ACICONV_ASCII_ID, {0x21, 0x2B}, 8, 0, true, {'?'}, 2, 0},
      {"utf8 hiragana", ACICONV_UTF8_ID, ACICONV_UTF16_ID, {0xE3, 0x81, 0x82}, 8, 0, true, {0x30, 0x42}, 3, 0},
      {"utf8 overlong", ACICONV_UTF8_ID, ACICONV_UTF16_ID, {0xE0, 0x80, 0x80}, 8, 0, true, {0xFF, 0xFD}, 3, 0},
      {"utf8 lone lead", ACICONV_UTF8_ID, ACICONV_UTF16_ID, {0xC3}, 8, 0, true, {0xFF, 0xFD}, 1, 0},
      {"utf8 four-byte lead", ACICONV_UTF8_ID, ACICONV_UTF16_ID, {0xF0, 0x9F, 0x98, 0x80}, 8, 0, true, {0xFF, 0xFD}, 1, 0},
      {"utf8 surrogate unit", ACICONV_UTF8_ID, ACICONV_UTF16_ID, {0xED, 0xA0, 0x80}, 8, 0, true, {0xD8, 0x00}, 3, 0},
      {"sjis katakana", ACICONV_SHIFTJIS_ID, ACICONV_UTF16_ID, {0xB1, 0x41}, 8, 0, true, {0xFF, 0x71}, 1, 0},
      {"sjis backslash", ACICONV_SHIFTJIS_ID, ACICONV_UTF16_ID, {0x5C}, 8, 0, true, {0x00, 0x5C}, 1, 0},
      {"sjis tilde", ACICONV_SHIFTJIS_ID, ACICONV_UTF16_ID, {0x7E}, 8, 0, true, {0x20, 0x3E}, 1, 0},
      {"ms949 C9A1", ACICONV_MS949_ID, ACICONV_UTF16_ID, {0xC9, 0xA1}, 8, 0, true, {0xE0, 0x00}, 2, 0},
      {"ms949 FEA1", ACICONV_MS949_ID, ACICONV_UTF16_ID, {0xFE, 0xA1}, 8, 0, true, {0xE0, 0x5E}, 2, 0},
      {"eucjp three bytes", ACICONV_EUCJP_ID, ACICONV_UTF16_ID, {0x8F, 0xB0, 0xA1}, 8, 0, true, {0x4E, 0x02}, 3, 0},
      {"gb2312 lone lead", ACICONV_GB231280_ID, ACICONV_UTF16_ID, {0xB0}, 8, 0, true, {0xFF, 0xFD}, 1, 0},
      {"ms936 euro", ACICONV_MS936_ID, ACICONV_UTF16_ID, {0x80}, 8, 0, true, {0x20, 0xAC}, 1, 0},
      {"utf16 euro to ms936", ACICONV_UTF16_ID, ACICONV_MS936_ID, {0x20, 0xAC}, 8, 0, true, {0x80}, 2, 0},
      {"ms936 lone FF", ACICONV_MS936_ID, ACICONV_UTF16_ID, {0xFF}, 8, 0, true, {0xFF, 0xFD}, 1, 0},
      {"ksc5601 to ms949 copies", ACICONV_KSC5601_ID, ACICONV_MS949_ID, {0xB0, 0xA1}, 8, 0, true, {0xB0, 0xA1}, 2, 0},
      {"ksc5601 to utf8", ACICONV_KSC5601_ID, ACICONV_UTF8_ID, {0xB0, 0xA1}, 8, 0, true, {0xEA, 0xB0, 0x80}, 2, 0},
      {"unmappable with exception", ACICONV_UTF16_ID, ACICONV_KSC5601_ID, {0x4E, 0x02}, 8, 1, false, {}, 2, 0x95},
      {"invalid with exception", ACICONV_UTF8_ID, ACICONV_UTF16_ID, {0xFF}, 8, 1, false, {}, 1, 0x95},
      {"two bytes into one", ACICONV_UTF16_ID, ACICONV_KSC5601_ID, {0xAC, 0x00}, 1, 0, false, {}, 2, 0x94},
      {"replacement needs room", ACICONV_UTF8_ID, ACICONV_UTF16_ID, {0xFF}, 1, 0, false, {}, 1, 0x94},
      {"room 0 for ascii", ACICONV_UTF16_ID, ACICONV_ASCII_ID, {0x4E, 0x00}, 0, 0, false, {}, 2, 0x94},
      {"decoded then no room", ACICONV_EUCJP_ID, ACICONV_UTF8_ID, {0xA4, 0xA2}, 2, 0, false, {}, 2, 0x94},
  };
  for (const Case& c : cases) {
    // Cleared so that an error code read after a failure belongs to this call.
    aciClearError();
    Result r = convert(c.from, c.to, c.in, c.room, c.excp);
    EXPECT_EQ(r.ok, c.ok) << c.name;
    EXPECT_EQ(r.out, c.out) << c.name;
    // Bytes read are measured even on failure. For example, "two bytes into one" reads both input
    // bytes yet writes nothing.
    EXPECT_EQ(static_cast<int>(c.in.size()) - r.srcLeft, c.consumed) << c.name;
    if (!c.ok) {
      EXPECT_EQ(aciGetErrorCode(), c.error) << c.name;
    }
  }
}

// ---------------------------------------------------------------------------
// Against iconv

class Iconv {
 public:
  // Wraps a glibc conversion descriptor; iconv_open returns (iconv_t)-1 on an unknown name, which
  // valid() reports.
  Iconv(const char* aTo, const char* aFrom) : mCd(iconv_open(aTo, aFrom)) {}
  ~Iconv() { iconv_close(mCd); }
  bool valid() const { return mCd != reinterpret_cast<iconv_t>(-1); }
  bool run(const Bytes& aIn, Bytes* aOut) {
    // Resets the shift state so that nothing from the previous sequence carries over.
    iconv(mCd, nullptr, nullptr, nullptr, nullptr);
    char sBuf[32];
    char* sIn = const_cast<char*>(reinterpret_cast<const char*>(aIn.data()));
    size_t sInLeft = aIn.size();
    char* sOut = sBuf;
    size_t sOutLeft = sizeof(sBuf);
    // Success needs the whole input converted and the final flush call to succeed, within the
    // 32-byte buffer.
    if (iconv(mCd, &sIn, &sInLeft, &sOut, &sOutLeft) == static_cast<size_t>(-1) || sInLeft != 0 ||
        iconv(mCd, nullptr, nullptr, &sOut, &sOutLeft) == static_cast<size_t>(-1)) {
      return false;
    }
    aOut->assign(sBuf, sOut);
    return true;
  }

 private:
  iconv_t mCd;
};

// Where the converters differ from glibc on purpose, by their own rules.
struct Deviation {
  // A Deviation names a set, a direction and a key range in which a difference from iconv is not
  // counted as a failure.
  aciConvCharSetList set;
  bool decode;         // byte sequences (true) or code units (false)
  uint32_t lo, hi;     // sequences as big-endian integers, or units
  const char* reason;
};

const Deviation kDeviations[] = {
    {ACICONV_SHIFTJIS_ID, true, 0x5C, 0x5C, "0x5C is the backslash (glibc: yen sign)"},
    {ACICONV_SHIFTJIS_ID, false, 0x5C, 0x5C, "the backslash is 0x5C"},
    {ACICONV_SHIFTJIS_ID, true, 0xF040, 0xF9FC, "user-defined rows"},
    {ACICONV_SHIFTJIS_ID, false, 0xE000, 0xE757, "user-defined rows"},
    {ACICONV_MS932_ID, true, 0xF040, 0xF9FC, "user-defined rows"},
    {ACICONV_MS932_ID, false, 0xE000, 0xE757, "user-defined rows"},
    {ACICONV_BIG5_ID, true, 0xC840, 0xC8FE, "lead 0xC8 is no lead"},
    {ACICONV_BIG5_ID, false, 0x0000, 0xFFFF, "units glibc puts in row 0xC8"},
    {ACICONV_MS949_ID, true, 0xC9A1, 0xC9FE, "user-defined row"},
    {ACICONV_MS949_ID, true, 0xFEA1, 0xFEFE, "user-defined row"},
    {ACICONV_MS949_ID, false, 0xE000, 0xE0BB, "user-defined rows"},
    {ACICONV_EUCJP_ID, true, 0xF5A1, 0xFEFE, "user-defined rows"},
    {ACICONV_EUCJP_ID, true, 0x8FF5A1, 0x8FFEFE, "user-defined rows"},
    {ACICONV_EUCJP_ID, false, 0xE000, 0xE757, "user-defined rows"},
    {ACICONV_KSC5601_ID, true, 0x80, 0x9F, "C1 bytes are no characters (glibc passes them)"},
    {ACICONV_KSC5601_ID, false, 0x80, 0x9F, "C1 controls have no bytes"},
    {ACICONV_EUCJP_ID, true, 0x80, 0x9F, "C1 bytes are no characters (glibc passes them)"},
    {ACICONV_EUCJP_ID, false, 0x80, 0x9F, "C1 controls have no bytes"},
    {ACICONV_BIG5_ID, true, 0x80, 0x80, "0x80 is no character (glibc passes it)"},
    {ACICONV_BIG5_ID, false, 0x80, 0x80, "U+0080 has no byte"},
    {ACICONV_SHIFTJIS_ID, false, 0x7E, 0x7E, "0x7E is the overline; the tilde has no byte"},
    {ACICONV_MS949_ID, false, 0x20A9, 0x20A9, "the won sign through KS C 5601 as EUC-KR has it"},
    {ACICONV_MS936_ID, true, 0x80, 0x80, "the euro sign"},
    {ACICONV_MS936_ID, false, 0x20AC, 0x20AC, "the euro sign"},
    {ACICONV_MS936_ID, true, 0xAAA1, 0xAFFE, "user-defined rows"},
    {ACICONV_MS936_ID, true, 0xF8A1, 0xFEFE, "user-defined rows"},
    {ACICONV_MS936_ID, true, 0xA140, 0xA2A0, "user-defined rows"},
    {ACICONV_MS936_ID, false, 0xE000, 0xE585, "user-defined rows"},
};

// Returns true when aKey falls in a range listed for this set and direction. The Big5 row covering
// every unit counts only when glibc's bytes start with 0xC8 and the converter gave none. Otherwise
// the search moves on to the other rows, so other Big5 differences still fail.
bool deviates(aciConvCharSetList aSet, bool aDecode, uint32_t aKey, const Bytes& aMine, const Bytes& aTheirs) {
  for (const Deviation& d : kDeviations) {
    if (d.set == aSet && d.decode == aDecode && aKey >= d.lo && aKey <= d.hi) {
      // Big5: only units that glibc encodes into row 0xC8 may differ.
      if (d.set == ACICONV_BIG5_ID && !aDecode && d.hi == 0xFFFF) {
        if (!aTheirs.empty() && aTheirs[0] == 0xC8 && aMine.empty()) {
          return true;
        }
        continue;
      }
      return true;
    }
  }
  return false;
}

struct SetCase {
  aciConvCharSetList set;
  const char* iconvName;
};

// The eight table-driven sets, each with the glibc name used as its reference.
const SetCase kSets[] = {
    {ACICONV_KSC5601_ID, "EUC-KR"}, {ACICONV_MS949_ID, "CP949"}, {ACICONV_EUCJP_ID, "EUC-JP"},
    {ACICONV_SHIFTJIS_ID, "SHIFT_JIS"}, {ACICONV_MS932_ID, "CP932"}, {ACICONV_BIG5_ID, "BIG5"},
    {ACICONV_GB231280_ID, "GB2312"}, {ACICONV_MS936_ID, "GBK"},
};

// Differences collected as runs of consecutive keys, for one readable report.
class Mismatches {
 public:
  // Keys that follow the last run's end extend that run, and only the first key's two values are
  // kept. For example, 0x100, 0x101 and 0x102 become one run 100..102, while a following 0x105
  // starts a new run.
  void add(uint32_t aKey, uint32_t aMine, uint32_t aTheirs) {
    if (!mRuns.empty() && mRuns.back().hi + 1 == aKey) {
      mRuns.back().hi = aKey;
      return;
    }
    mRuns.push_back({aKey, aKey, aMine, aTheirs});
  }
  std::string text() const {
    std::string s;
    char b[96];
    // The report is capped at 60 runs so that a broken table still gives a readable message.
    for (size_t i = 0; i < mRuns.size() && i < 60; i++) {
      snprintf(b, sizeof(b), "\n  %X..%X (first: mine %X, iconv %X)", mRuns[i].lo, mRuns[i].hi, mRuns[i].mine,
               mRuns[i].theirs);
      s += b;
    }
    return s;
  }

 private:
  struct Run {
    uint32_t lo, hi, mine, theirs;
  };
  std::vector<Run> mRuns;
};

class AciConvOracle : public ::testing::TestWithParam<SetCase> {};

// Packs bytes big-endian into one number, so {0x8F, 0xB0, 0xA1} gives 0x8FB0A1 and an empty vector
// gives 0.
uint32_t keyOf(const Bytes& b) {
  uint32_t k = 0;
  for (uint8_t c : b) {
    k = k << 8 | c;
  }
  return k;
}

// Decodes every candidate byte sequence with both converters and counts a failure wherever exactly
// one side maps it to a single unit, or both map it differently, outside the deviation table.
TEST_P(AciConvOracle, EveryCharacterDecodesLikeIconv) {
  const SetCase& sc = GetParam();
  Iconv sDec("UCS-2BE", sc.iconvName);
  ASSERT_TRUE(sDec.valid()) << sc.iconvName;
  std::vector<Bytes> sSeqs;
  // Every single byte, plus every pair led by a byte of 0x80 or more: 256 + 128 × 256 = 33024
  // sequences.
  for (int a = 0; a < 256; a++) {
    sSeqs.push_back({static_cast<uint8_t>(a)});
    if (a >= 0x80) {
      for (int b = 0; b < 256; b++) {
        sSeqs.push_back({static_cast<uint8_t>(a), static_cast<uint8_t>(b)});
      }
    }
  }
  // EUC-JP alone adds the three-byte sequences led by 0x8F, 94 × 94 = 8836 more.
  if (sc.set == ACICONV_EUCJP_ID) {
    for (int a = 0xA1; a <= 0xFE; a++) {
      for (int b = 0xA1; b <= 0xFE; b++) {
        sSeqs.push_back({0x8F, static_cast<uint8_t>(a), static_cast<uint8_t>(b)});
      }
    }
  }
  int sMapped = 0;
  int sFailures = 0;
  Mismatches sMismatch;
  for (const Bytes& seq : sSeqs) {
    // The exception flag is on, so a sequence that cannot be mapped fails instead of turning into
    // a replacement character.
    Result mine = convert(sc.set, ACICONV_UTF16_ID, seq, 4, 1);
    // The converter has to read the whole sequence; reading a shorter character with bytes left
    // over does not count.
    bool mineWhole = mine.ok && mine.srcLeft == 0;
    Bytes theirs;
    // iconv counts only when it converts the whole sequence into exactly one two-byte unit.
    bool theirsOne = sDec.run(seq, &theirs) && theirs.size() == 2;
    // Both sides refusing the sequence is agreement, not a mismatch.
    if (!mineWhole && !theirsOne) {
      continue;
    }
    if (mineWhole && mine.out.size() == 2 && theirsOne && mine.out == theirs) {
      sMapped++;
      continue;
    }
    if (deviates(sc.set, true, keyOf(seq), mine.out, theirs)) {
      continue;
    }
    sFailures++;
    // 0xFFFFFFFF marks the side that refused, in the report.
    sMismatch.add(keyOf(seq), mineWhole ? keyOf(mine.out) : 0xFFFFFFFFu, theirsOne ? keyOf(theirs) : 0xFFFFFFFFu);
  }
  EXPECT_EQ(sFailures, 0) << sc.iconvName << " decoding differs:" << sMismatch.text();
  // A floor of agreed characters, so the test cannot pass with both sides rejecting nearly
  // everything.
  EXPECT_GT(sMapped, 6000) << sc.iconvName;
}

// Encodes every 16-bit unit except the surrogate range with both converters and applies the same
// agreement and deviation rules as decoding.
TEST_P(AciConvOracle, EveryCodeUnitEncodesLikeIconv) {
  const SetCase& sc = GetParam();
  Iconv sEnc(sc.iconvName, "UCS-2BE");
  ASSERT_TRUE(sEnc.valid()) << sc.iconvName;
  int sFailures = 0;
  int sMapped = 0;
  Mismatches sMismatch;
  for (uint32_t u = 0; u <= 0xFFFF; u++) {
    if (u >= 0xD800 && u <= 0xDFFF) {
      continue;
    }
    Bytes in = {static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u)};
    Result mine = convert(ACICONV_UTF16_ID, sc.set, in, 4, 1);
    Bytes theirs;
    bool theirsOk = sEnc.run(in, &theirs);
    if (!mine.ok && !theirsOk) {
      continue;
    }
    if (mine.ok && theirsOk && mine.out == theirs) {
      sMapped++;
      continue;
    }
    // A refusing side is passed as empty bytes, which the Big5 rule in deviates relies on.
    if (deviates(sc.set, false, u, mine.ok ? mine.out : Bytes(), theirsOk ? theirs : Bytes())) {
      continue;
    }
    sFailures++;
    sMismatch.add(u, mine.ok ? keyOf(mine.out) : 0xFFFFFFFFu, theirsOk ? keyOf(theirs) : 0xFFFFFFFFu);
  }
  EXPECT_EQ(sFailures, 0) << sc.iconvName << " encoding differs:" << sMismatch.text();
  EXPECT_GT(sMapped, 6000) << sc.iconvName;
}

// Hyphens become underscores in the test name, so "EUC-KR" is reported as EUC_KR.
INSTANTIATE_TEST_SUITE_P(Sets, AciConvOracle, ::testing::ValuesIn(kSets),
                         [](const ::testing::TestParamInfo<SetCase>& i) {
                           std::string n = i.param.iconvName;
                           for (char& c : n) {
                             if (c == '-') {
                               c = '_';
                             }
                           }
                           return n;
                         });

// Every unit, surrogates included, must go from UTF-16 to UTF-8 and back unchanged, reading all of
// the UTF-8; 4 bytes of room covers the 3-byte UTF-8 forms.
TEST(AciConv, UnicodeSetsRoundTripEveryUnit) {
  for (uint32_t u = 0; u <= 0xFFFF; u++) {
    Bytes in = {static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u)};
    Result utf8 = convert(ACICONV_UTF16_ID, ACICONV_UTF8_ID, in, 4, 1);
    ASSERT_TRUE(utf8.ok);
    Result back = convert(ACICONV_UTF8_ID, ACICONV_UTF16_ID, utf8.out, 4, 1);
    ASSERT_TRUE(back.ok);
    ASSERT_EQ(back.out, in) << std::hex << u;
    ASSERT_EQ(back.srcLeft, 0);
  }
}

// ---------------------------------------------------------------------------
// Random input

TEST(AciConv, RandomBytesAreNeverOverReadAndAlwaysConsumed) {
  // A fixed seed makes every run try the same inputs.
  std::mt19937 rng(41);
  // Every ordered pair of different character sets.
  for (int from = 0; from < ACICONV_MAX_CHARSET_ID; from++) {
    for (int to = 0; to < ACICONV_MAX_CHARSET_ID; to++) {
      if (from == to) {
        continue;
      }
      for (int n = 0; n < 400; n++) {
        // Lengths 0 to 8; one byte in four is below 0x80, the rest are 0x80 to 0xFF.
        Bytes in(rng() % 9);
        for (uint8_t& b : in) {
          b = static_cast<uint8_t>(rng() % 4 == 0 ? rng() % 0x80 : 0x80 + rng() % 0x80);
        }
        Bytes rest = in;
        // Converts whatever is left again and again. Each call has to read at least one byte and
        // no more than it was given, which also keeps this loop from running forever. The room and
        // the exception flag vary per call.
        while (!rest.empty()) {
          Result r = convert(static_cast<aciConvCharSetList>(from), static_cast<aciConvCharSetList>(to), rest,
                             4 + static_cast<int>(rng() % 2), static_cast<int>(rng() % 2));
          int used = static_cast<int>(rest.size()) - r.srcLeft;
          ASSERT_GE(used, 1) << from << "->" << to;
          ASSERT_LE(used, static_cast<int>(rest.size()));
          ASSERT_GE(r.destLeft, 0);
          rest.erase(rest.begin(), rest.begin() + used);
        }
      }
    }
  }
}

}  // namespace
