// LZO1X compression against liblzo2 as the oracle: our streams decode with
// its safe decoder, its streams (three compressors) decode with ours, and
// damaged streams are accepted by both with equal output or refused by both.
#include <gtest/gtest.h>
#include <lzo/lzo1x.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "aclCompress.h"

namespace {

typedef std::vector<unsigned char> Bytes;

struct LzoOnce {
  LzoOnce() { EXPECT_EQ(LZO_E_OK, lzo_init()); }
};
const LzoOnce sLzoOnce;

Bytes sCompressOurs(const Bytes& aIn) {
  Bytes sOut(aclCompressBound(aIn.size()));
  std::vector<unsigned char> sWork(ACL_COMPRESSION_WORK_SIZE);
  acp_size_t sLen = 0;
  EXPECT_EQ(0, aclCompress(aIn.data(), aIn.size(), sOut.data(), sOut.size(), &sLen, sWork.data()));
  sOut.resize(sLen);
  return sOut;
}

// 0 and the output, or -1 when the decoder refused the stream.
int sDecodeOurs(const Bytes& aIn, size_t aCap, Bytes* aOut) {
  aOut->assign(aCap, 0);
  acp_size_t sLen = 0;
  if (aclDecompress(aIn.data(), aIn.size(), aOut->data(), aCap, &sLen) != 0) return -1;
  aOut->resize(sLen);
  return 0;
}

int sDecodeTheirs(const Bytes& aIn, size_t aCap, Bytes* aOut) {
  aOut->assign(aCap, 0);
  lzo_uint sLen = aCap;
  if (lzo1x_decompress_safe(aIn.data(), aIn.size(), aOut->data(), &sLen, nullptr) != LZO_E_OK) return -1;
  aOut->resize(sLen);
  return 0;
}

enum Oracle { OracleLzo1, OracleLzo1_12, OracleLzo999 };

Bytes sCompressTheirs(const Bytes& aIn, Oracle aKind) {
  Bytes sOut(aIn.size() + aIn.size() / 16 + 64 + 3);
  lzo_uint sLen = 0;
  int sRC = LZO_E_ERROR;
  if (aKind == OracleLzo1) {
    std::vector<unsigned char> sWork(LZO1X_1_MEM_COMPRESS);
    sRC = lzo1x_1_compress(aIn.data(), aIn.size(), sOut.data(), &sLen, sWork.data());
  } else if (aKind == OracleLzo1_12) {
    std::vector<unsigned char> sWork(LZO1X_1_12_MEM_COMPRESS);
    sRC = lzo1x_1_12_compress(aIn.data(), aIn.size(), sOut.data(), &sLen, sWork.data());
  } else {
    std::vector<unsigned char> sWork(LZO1X_999_MEM_COMPRESS);
    sRC = lzo1x_999_compress(aIn.data(), aIn.size(), sOut.data(), &sLen, sWork.data());
  }
  EXPECT_EQ(LZO_E_OK, sRC);
  sOut.resize(sLen);
  return sOut;
}

// Inputs that reach every instruction kind: empty and tiny inputs, text,
// random bytes, long runs (length extensions), repeats at distances beyond
// 2 KiB, 16 KiB and 32 KiB (the three far match forms), and mixes.
std::vector<Bytes> sCorpus() {
  std::vector<Bytes> sOut;
  std::mt19937 sRng(7);
  auto sRandom = [&](size_t n) {
    Bytes b(n);
    for (auto& c : b) c = static_cast<unsigned char>(sRng());
    return b;
  };
  sOut.push_back({});
  sOut.push_back({'a'});
  sOut.push_back({'a', 'b', 'c'});
  sOut.push_back({'a', 'b', 'c', 'd', 'a', 'b', 'c', 'd', 'a'});
  std::string sText;
  for (int i = 0; i < 400; i++) sText += "SELECT name, value FROM TBL_PREG_BINDING_" + std::to_string(i % 7) + " WHERE id = ?;\n";
  sOut.push_back(Bytes(sText.begin(), sText.end()));
  sOut.push_back(sRandom(32752));
  sOut.push_back(Bytes(32752, 0));
  sOut.push_back(Bytes(1000, 'x'));
  for (size_t sDistance : {100, 2000, 3000, 9000, 16384, 16385, 20000, 32768, 40000, 49151}) {
    Bytes sPart = sRandom(300);
    Bytes b = sPart;
    Bytes sGap = sRandom(sDistance > 300 ? sDistance - 300 : 0);
    b.insert(b.end(), sGap.begin(), sGap.end());
    b.insert(b.end(), sPart.begin(), sPart.end());
    sOut.push_back(b);
  }
  Bytes sMix;
  while (sMix.size() < 32752) {
    const size_t sKind = sRng() % 4;
    const size_t sLen = 1 + sRng() % 60;
    for (size_t i = 0; i < sLen && sMix.size() < 32752; i++) {
      if (sKind == 0) sMix.push_back(static_cast<unsigned char>(sRng()));
      else if (sKind == 1) sMix.push_back('z');
      else if (sMix.size() > 100) sMix.push_back(sMix[sMix.size() - 1 - sRng() % 100]);
      else sMix.push_back('q');
    }
  }
  sOut.push_back(sMix);
  return sOut;
}

TEST(AclCompress, OurStreamsDecodeWithTheOracleAndWithOurs) {
  for (const Bytes& sIn : sCorpus()) {
    const Bytes sStream = sCompressOurs(sIn);
    Bytes sTheirs;
    ASSERT_EQ(0, sDecodeTheirs(sStream, sIn.size() + 64, &sTheirs)) << "input size " << sIn.size();
    EXPECT_EQ(sIn, sTheirs);
    Bytes sOurs;
    ASSERT_EQ(0, sDecodeOurs(sStream, sIn.size(), &sOurs)) << "input size " << sIn.size();
    EXPECT_EQ(sIn, sOurs);
  }
  // Compressible input actually shrinks.
  EXPECT_LT(sCompressOurs(Bytes(32752, 0)).size(), 300U);
}

TEST(AclCompress, OracleStreamsOfAllThreeCompressorsDecode) {
  for (Oracle sKind : {OracleLzo1, OracleLzo1_12, OracleLzo999}) {
    for (const Bytes& sIn : sCorpus()) {
      const Bytes sStream = sCompressTheirs(sIn, sKind);
      Bytes sOurs;
      ASSERT_EQ(0, sDecodeOurs(sStream, sIn.size(), &sOurs)) << "kind " << sKind << " size " << sIn.size();
      EXPECT_EQ(sIn, sOurs);
    }
  }
}

TEST(AclCompress, CompressorNeverWritesPastTheDestination) {
  std::mt19937 sRng(3);
  Bytes sIn(32752);
  for (auto& c : sIn) c = static_cast<unsigned char>(sRng());
  const size_t sNeed = sCompressOurs(sIn).size();
  // Incompressible data costs only the run's length bytes and the end mark,
  // so it fits the 34261-byte send buffer of the protocol layer.
  EXPECT_LE(sNeed, aclCompressBound(sIn.size()));
  EXPECT_LT(sNeed, 34261U);
  std::vector<unsigned char> sWork(ACL_COMPRESSION_WORK_SIZE);
  for (size_t sCap : {size_t(0), size_t(1), size_t(100), sNeed - 3, sNeed - 1}) {
    Bytes sOut(sCap + 32, 0xA5);
    acp_size_t sLen = 12345;
    EXPECT_EQ(ACP_RC_EINVAL, aclCompress(sIn.data(), sIn.size(), sOut.data(), sCap, &sLen, sWork.data()));
    EXPECT_EQ(12345U, sLen);
    for (size_t i = sCap; i < sOut.size(); i++) ASSERT_EQ(0xA5, sOut[i]) << "written at " << i << " cap " << sCap;
  }
  Bytes sOut(sNeed);
  acp_size_t sLen = 0;
  EXPECT_EQ(0, aclCompress(sIn.data(), sIn.size(), sOut.data(), sNeed, &sLen, sWork.data()));
  EXPECT_EQ(sNeed, sLen);
  EXPECT_EQ(ACP_RC_EINVAL, aclCompress(nullptr, 1, sOut.data(), sNeed, &sLen, sWork.data()));
  EXPECT_EQ(ACP_RC_EINVAL, aclCompress(sIn.data(), 1, sOut.data(), sNeed, &sLen, nullptr));
}

TEST(AclCompress, DecoderRefusals) {
  const Bytes sIn(5000, 'k');
  const Bytes sStream = sCompressOurs(sIn);
  Bytes sOut;
  // Output one byte short of the value.
  EXPECT_EQ(-1, sDecodeOurs(sStream, sIn.size() - 1, &sOut));
  // Input that goes on after the end mark, or stops before it.
  Bytes sLonger = sStream;
  sLonger.push_back(0);
  EXPECT_EQ(-1, sDecodeOurs(sLonger, sIn.size(), &sOut));
  EXPECT_EQ(-1, sDecodeOurs(Bytes(sStream.begin(), sStream.end() - 1), sIn.size(), &sOut));
  // A match before the start of the output: 2 literals, then a near match of
  // 3 bytes at distance 3.
  EXPECT_EQ(-1, sDecodeOurs(Bytes{19, 'a', 'b', 0x48, 0x00, 0x11, 0x00, 0x00}, 100, &sOut));
  EXPECT_EQ(0, sDecodeOurs(Bytes{19, 'a', 'b', 0x44, 0x00, 0x11, 0x00, 0x00}, 100, &sOut));
  EXPECT_EQ((Bytes{'a', 'b', 'a', 'b', 'a'}), sOut);
  // The smallest stream is the end mark alone.
  EXPECT_EQ(0, sDecodeOurs(Bytes{0x11, 0x00, 0x00}, 0, &sOut));
  EXPECT_TRUE(sOut.empty());
  acp_size_t sLen = 0;
  unsigned char sByte = 0;
  EXPECT_EQ(ACP_RC_EINVAL, aclDecompress(&sByte, 0, &sByte, 1, &sLen));
}

// Truncations, bit flips, byte changes, insertions and extensions of good
// streams: both decoders accept with equal output, or both refuse.
TEST(AclCompress, DamagedStreamsAreJudgedAlikeByBothDecoders) {
  std::mt19937 sRng(11);
  std::vector<Bytes> sStreams;
  for (const Bytes& sIn : sCorpus()) {
    sStreams.push_back(sCompressOurs(sIn));
    sStreams.push_back(sCompressTheirs(sIn, OracleLzo1_12));
    sStreams.push_back(sCompressTheirs(sIn, OracleLzo999));
  }
  const size_t sCap = 40000;
  size_t sAccepted = 0;
  size_t sRefused = 0;
  for (const Bytes& sGood : sStreams) {
    for (int sTry = 0; sTry < 300; sTry++) {
      Bytes m = sGood;
      switch (sRng() % 5) {
        case 0: m.resize(sRng() % (m.size() + 1)); break;
        case 1: { size_t p = sRng() % m.size(); m[p] ^= static_cast<unsigned char>(1u << (sRng() % 8)); break; }
        case 2: { size_t p = sRng() % m.size(); m[p] = static_cast<unsigned char>(sRng()); break; }
        case 3: { size_t p = sRng() % (m.size() + 1); m.insert(m.begin() + p, static_cast<unsigned char>(sRng())); break; }
        default: for (int k = 1 + sRng() % 4; k > 0; k--) m.push_back(static_cast<unsigned char>(sRng())); break;
      }
      if (m.empty()) continue;  // liblzo2 reads the first byte of any input
      Bytes sOurs;
      Bytes sTheirs;
      const int sOurRC = sDecodeOurs(m, sCap, &sOurs);
      const int sTheirRC = sDecodeTheirs(m, sCap, &sTheirs);
      ASSERT_EQ(sTheirRC, sOurRC) << "stream of " << m.size() << " bytes, try " << sTry;
      if (sOurRC == 0) {
        ASSERT_EQ(sTheirs, sOurs);
        sAccepted++;
      } else {
        sRefused++;
      }
    }
  }
  EXPECT_GT(sAccepted, 0U);
  EXPECT_GT(sRefused, 0U);
}

}  // namespace
