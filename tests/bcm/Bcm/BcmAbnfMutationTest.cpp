// Fixed-seed mutation of header values through the IMS header PDUs: each
// mutant lies in a heap block of exactly its size (ASan reports any read
// past it), and every success must write back a text that decodes again to
// the same dump.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "BcmAbnfRun.h"

namespace {

struct Seeds {
  xui16 mPdu;
  std::vector<std::string> mValues;
};

std::vector<Seeds> sSeeds() {
  return {
      {BCM_PVisitNetIDValue_PDU,
       {"\"Visited Net\";tag=1", "visited.example;tag=1", "\"a\", b;x=[2001:db8::1];y=1.2.3.4",
        "tok;a = \"q\\\"s\" ;b=h.example", "a;p=\"x\r\n y\""}},
  };
}

// Up to four edits at random places: a bit flipped, a byte of the grammar's
// delimiters inserted, bytes erased, a piece of another seed inserted.
void sMutate(std::mt19937& rng, std::string& s, const std::vector<std::string>& donors) {
  static const char alphabet[] = "\r\n \t,;:=\"\\[]._-+*0aZ9";
  int edits = 1 + static_cast<int>(rng() % 4);
  for (int k = 0; k < edits && !s.empty(); ++k) {
    size_t at = rng() % s.size();
    switch (rng() % 4) {
      case 0: s[at] = static_cast<char>(s[at] ^ (1 << (rng() % 8))); break;
      case 1: s.insert(at, 1, alphabet[rng() % (sizeof(alphabet) - 1)]); break;
      case 2: s.erase(at, 1 + rng() % 4); break;
      default: {
        const std::string& o = donors[rng() % donors.size()];
        s.insert(at, o.substr(rng() % o.size(), 1 + rng() % 12));
        break;
      }
    }
  }
}

TEST(BcmAbnfMutation, MutantsDecodeOrFailCleanlyAndWriteBackAlike) {
  std::mt19937 rng(20240611u);
  BcmAbnfRun r;
  BcmAbnfRun again;
  for (const Seeds& seeds : sSeeds()) {
    int decoded = 0;
    for (int i = 0; i < 3000; ++i) {
      std::string text = seeds.mValues[rng() % seeds.mValues.size()];
      sMutate(rng, text, seeds.mValues);
      if (r.mDecode(seeds.mPdu, text) != uTrue) {
        if (!text.empty()) {
          EXPECT_LE(r.mUsed(), text.size());
        }
        continue;
      }
      ++decoded;
      std::string dump = r.mTrace(seeds.mPdu, r.mOut);
      std::string enc = r.mEncode(seeds.mPdu, r.mOut);
      ASSERT_NE(enc, "<fail>") << "pdu " << seeds.mPdu << " " << r.mErrMsg() << "\n[" << text
                               << "]";
      ASSERT_EQ(again.mDecode(seeds.mPdu, enc), uTrue)
          << "pdu " << seeds.mPdu << " errNo " << again.mErrNo() << "\n[" << text << "]\n["
          << enc << "]";
      ASSERT_EQ(again.mTrace(seeds.mPdu, again.mOut), dump)
          << "pdu " << seeds.mPdu << "\n[" << text << "]\n[" << enc << "]";
    }
    // The run must exercise both outcomes.
    EXPECT_GT(decoded, 100) << "pdu " << seeds.mPdu;
    EXPECT_LT(decoded, 3000) << "pdu " << seeds.mPdu;
  }
}

}  // namespace
