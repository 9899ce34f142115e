// Multipart MIME body codec: decoding bodies into typed parts, encoding them
// back, limits, and a fixed-seed mutation run over the decoder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "../Ap/ApTestLog.h"
#include "GenSList.h"
#include "Mime.h"

namespace {

const std::string kSdp = "v=0\r\no=- 1 1 IN IP4 192.0.2.1\r\ns=-\r\nc=IN IP4 192.0.2.1\r\n"
                         "t=0 0\r\nm=audio 4000 RTP/AVP 0\r\n";

const std::string kTwoParts =
    "--b\r\n"
    "Content-Type: text/plain\r\n"
    "\r\n"
    "hello\r\n"
    "--b\r\n"
    "Content-Type: application/sdp\r\n"
    "Content-Disposition: session;handling=required\r\n"
    "\r\n" +
    kSdp +
    "--b--\r\n";

// A body in a heap block of exactly its size.
struct Body {
  // Copies the text into a block of exactly its size, with no NUL after it, so a decoder that
  // reads past mLen leaves the allocation instead of finding a terminator. An empty string would
  // give a zero-size block, which is why the fuzz loop skips empty inputs.
  explicit Body(const std::string& s) : mLen(static_cast<xui32>(s.size())), mBuf(new char[s.size()]) {
    memcpy(mBuf.get(), s.data(), s.size());
  }
  xui32 mLen;
  std::unique_ptr<char[]> mBuf;
};

// Each test gets an entity with 4 part slots, a 0x20000-byte arena and first parsing on. Later
// checks depend on these values, such as "maxPartNum(4)" and the non-null m1stHeader of decoded
// parts.
class MimeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    mEntity = mimeInit(4, 0x20000, uTrue);
    ASSERT_NE(mEntity, nullptr);
  }
  // mimeTerm releases what the entity holds but leaves the struct itself readable (the test at 130
  // reads its nulled fields afterwards), so the struct is freed separately and only after the term
  // call.
  void TearDown() override {
    mimeTerm(mEntity);
    free(mEntity);
  }
  // Keeps the body alive in mBody because decoded parts point into it. The next call replaces
  // mBody and frees the previous body, so a Mime from an earlier call must not be read after
  // another decode.
  Mime* mDecode(const std::string& text, const char* boundary = "b") {
    mBody = std::make_unique<Body>(text);
    return mimeDecode(mEntity, mBody->mBuf.get(), mBody->mLen, boundary,
                      static_cast<xui32>(strlen(boundary)));
  }
  MimeEntity* mEntity = nullptr;
  std::unique_ptr<Body> mBody;
};

// Builds a string from pointer and length, so part bodies that are not NUL-terminated can be
// compared.
std::string sStr(const char* p, xui32 n) { return std::string(p, n); }

}  // namespace

TEST_F(MimeFixture, TwoPartBodyDecodesIntoTypedParts) {
  Mime* m = mDecode(kTwoParts);
  ASSERT_NE(m, nullptr);
  // The decoder returns the Mime owned by the entity rather than a new one, so every decode reuses
  // it; the failure tests read the same mEntity->mMime afterwards.
  EXPECT_EQ(m, mEntity->mMime);
  ASSERT_EQ(m->mPartNum, 2u);

  const MimePart& p0 = m->mPartArray[0];
  ASSERT_NE(p0.mHeader, nullptr);
  EXPECT_EQ(p0.mHeader->mContType.mMType.u.mBasicMType, MimeBasicMType_text);
  EXPECT_EQ(sStr(p0.mBody, p0.mBodyLen), "hello\r\n");
  EXPECT_EQ(p0.mBitMask, 0);

  const MimePart& p1 = m->mPartArray[1];
  ASSERT_NE(p1.mHeader, nullptr);
  ASSERT_TRUE(p1.mHeader->bit_mask & MimePartHeader_mContType_present);
  EXPECT_EQ(p1.mHeader->mContType.mMType.choice, MimeMType_mBasicMType_chosen);
  EXPECT_EQ(p1.mHeader->mContType.mMType.u.mBasicMType, MimeBasicMType_application);
  EXPECT_STREQ(p1.mHeader->mContType.mMSubType, "sdp");
  ASSERT_TRUE(p1.mHeader->bit_mask & MimePartHeader_mContDisp_present);
  // The SDP body runs up to and including the CR LF before the close line.
  EXPECT_EQ(sStr(p1.mBody, p1.mBodyLen), kSdp);
  // The part body ends at the same byte as the part's raw text, so nothing past the body is left
  // in the part's message.
  EXPECT_EQ(p1.mBody + p1.mBodyLen, p1.mEmimeMsg->mBuff + p1.mEmimeMsg->mLen);
  // The first pass keeps the raw value.
  ASSERT_NE(p1.m1stHeader, nullptr);
  ASSERT_TRUE(p1.m1stHeader->bit_mask & Mime1stPartHeaderPL_mContTypePL_present);
  EXPECT_EQ(sStr(reinterpret_cast<char*>(p1.m1stHeader->mContTypePL.mPayload.value),
                 p1.m1stHeader->mContTypePL.mPayload.length),
            "application/sdp");
  // Part i's raw message is slot i of the emime entity's message array.
  EXPECT_EQ(p1.mEmimeMsg, &mEntity->mEmimeEntity->mMsgArray[1]);
}

TEST_F(MimeFixture, DecodedBodyEncodesBackByteForByte) {
  // The preamble and epilogue are dropped on decode. The output buffer is exactly kTwoParts.size()
  // bytes, so a successful encode shows it needs no spare byte beyond the text.
  Mime* m = mDecode("preamble\r\n" + kTwoParts + "epilogue");
  ASSERT_NE(m, nullptr);
  std::vector<char> out(kTwoParts.size());
  xui32 len = 0;
  ASSERT_EQ(mimeEncode(mEntity, m, "b", 1, out.data(), &len, static_cast<xui32>(out.size())),
            uTrue);
  EXPECT_EQ(std::string(out.data(), len), kTwoParts);
}

TEST_F(MimeFixture, DecodedHeaderIsEncodedOnlyThroughItsRawText) {
  Mime* m = mDecode(kTwoParts);
  ASSERT_NE(m, nullptr);
  // Without its raw text the typed header would be written over the arena
  // that holds it.
  m->mPartArray[1].mEmimeMsg = nullptr;
  std::vector<char> out(1024);
  xui32 len = 0;
  ApTestLog log(L_MIN);
  EXPECT_EQ(mimeEncode(mEntity, m, "b", 1, out.data(), &len, 1024), uFalse);
  EXPECT_TRUE(log.mHas("mimeEncode part[1] header lives in its own arena"));
  // A copy of the record elsewhere is fine while its strings stay valid.
  MimePartHeader copy = *m->mPartArray[1].mHeader;
  copy.bit_mask = MimePartHeader_mContLeng_present;
  copy.mContLeng = 5;
  m->mPartArray[1].mHeader = &copy;
  m->mPartArray[1].mBodyLen = 0;
  ASSERT_EQ(mimeEncode(mEntity, m, "b", 1, out.data(), &len, 1024), uTrue);
  EXPECT_EQ(std::string(out.data(), len),
            "--b\r\nContent-Type: text/plain\r\n\r\nhello\r\n"
            "--b\r\nContent-Length:5\r\n\r\n--b--\r\n");
}

TEST_F(MimeFixture, WithoutFirstParsingPartsHaveNoRawHeader) {
  // This entity has first parsing off: it has no first-pass buffers but still has a first-pass
  // grammar context, and decoded parts get no m1stHeader.
  MimeEntity* e = mimeInit(2, 4096, uFalse);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->m1stBuffArray[0], nullptr);
  EXPECT_NE(e->m1stApGlobal, nullptr);
  Body body("--b\r\nX: y\r\n\r\nz\r\n--b--\r\n");
  Mime* m = mimeDecode(e, body.mBuf.get(), body.mLen, "b", 1);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->mPartNum, 1u);
  EXPECT_EQ(m->mPartArray[0].m1stHeader, nullptr);
  EXPECT_EQ(sStr(m->mPartArray[0].mBody, m->mPartArray[0].mBodyLen), "z\r\n");
  mimeTerm(e);
  // After mimeTerm, the entity's Mime and emime pointers are null but the struct itself is still
  // allocated, so it is freed next.
  EXPECT_EQ(e->mMime, nullptr);
  EXPECT_EQ(e->mEmimeEntity, nullptr);
  free(e);
}

TEST_F(MimeFixture, FailuresLeaveNoParts) {
  struct Row {
    const char* name;
    std::string body;
    const char* line;
  };
  // Five parts exceed the 4 slots and fail in the emime layer. A part whose delimiter is followed
  // directly by the blank line, or by the close line, fails the header grammar.
  const std::vector<Row> rows = {
      {"five parts",
       "--b\r\nA: 1\r\n\r\n--b\r\nA: 2\r\n\r\n--b\r\nA: 3\r\n\r\n--b\r\nA: 4\r\n\r\n"
       "--b\r\nA: 5\r\n\r\n--b--\r\n",
       "emimeDecode Fail"},
      {"part without header fields", "--b\r\nA: 1\r\n\r\nx\r\n--b\r\n\r\nv=0\r\n--b--\r\n",
       "bpZubDecode Fail err(1,"},
      {"empty part", "--b\r\n--b--\r\n", "bpZubDecode Fail err(1,"},
  };
  // Each row first decodes kTwoParts, so mPartNum is 2 before the bad decode; its becoming 0 shows
  // that a failure clears the earlier parts. The log starts after the good decode, so it records
  // only the failure.
  for (const Row& r : rows) {
    // A good decode first, so that the failed one has parts to drop.
    ASSERT_NE(mDecode(kTwoParts), nullptr);
    ApTestLog log(L_MIN);
    Mime* m = mDecode(r.body);
    EXPECT_EQ(m, nullptr) << r.name;
    EXPECT_EQ(mEntity->mMime->mPartNum, 0u) << r.name;
    EXPECT_TRUE(log.mHas(r.line)) << r.name << "\n" << log.mText();
  }
}

TEST_F(MimeFixture, InvalidInputIsRefused) {
  ApTestLog log(L_MIN);
  char body[] = "--b\r\nX: y\r\n\r\n--b--\r\n";
  EXPECT_EQ(mimeDecode(nullptr, body, 20, "b", 1), nullptr);
  EXPECT_EQ(mimeDecode(mEntity, body, 0, "b", 1), nullptr);
  EXPECT_EQ(mimeDecode(mEntity, body, 20, nullptr, 1), nullptr);
  EXPECT_EQ(mimeDecode(mEntity, body, 20, "b", 0), nullptr);
  // Each of the four bad inputs above (null entity, zero length, null boundary, zero boundary
  // length) logs the same line once, giving a count of 4.
  EXPECT_EQ(log.mCount("invalid null input entity,body,bodyLen,boundary,boundaryLen("), 4);
  EXPECT_EQ(mimeEncode(mEntity, nullptr, "b", 1, body, nullptr, 20), uFalse);
  EXPECT_TRUE(log.mHas("mimeEncode invalid input entity("));
  // Both calls must return without touching anything when given NULL.
  mimeClean(nullptr);
  mimeTerm(nullptr);
}

TEST_F(MimeFixture, PartLongerThanTheGrammarLengthIsRefused) {
  // The part text is the 8-byte header block "X: y\r\n\r\n" plus 70000 bytes plus CR LF, 70010 in
  // all. This is above the 16-bit limit of 65535, so the decode is refused and no parts are left.
  std::string big = "--b\r\nX: y\r\n\r\n" + std::string(70000, 'a') + "\r\n--b--\r\n";
  ApTestLog log(L_MIN);
  EXPECT_EQ(mDecode(big), nullptr);
  EXPECT_TRUE(log.mHas("part[0] too long(70010) max(65535)")) << log.mText();
  EXPECT_EQ(mEntity->mMime->mPartNum, 0u);
}

TEST_F(MimeFixture, EncodeBuiltPartWithTypedHeader) {
  // A fresh Mime from mimeNewAlloc(2) has 2 slots and no parts.
  Mime* m = mimeNewAlloc(2);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->mMaxPartNum, 2u);
  EXPECT_EQ(m->mPartNum, 0u);
  MimePartHeader h{};
  h.bit_mask = MimePartHeader_mContType_present;
  h.mContType.mMType.choice = MimeMType_mBasicMType_chosen;
  h.mContType.mMType.u.mBasicMType = MimeBasicMType_application;
  h.mContType.mMSubType = const_cast<char*>("sdp");
  // The body is copied by its length, NUL bytes included.
  char body[] = {'v', '=', '0', '\0', '\r', '\n'};
  m->mPartArray[0].mHeader = &h;
  m->mPartArray[0].mBody = body;
  m->mPartArray[0].mBodyLen = sizeof(body);
  m->mPartNum = 1;
  char out[128];
  xui32 len = 0;
  ASSERT_EQ(mimeEncode(mEntity, m, "b", 1, out, &len, sizeof(out)), uTrue);
  // The 50 bytes are the delimiter (5), "Content-Type:application/sdp\r\n" (30), the blank line
  // (2), the 6-byte body and the close line (7). The length is passed explicitly because the body
  // holds a NUL.
  EXPECT_EQ(std::string(out, len), std::string("--b\r\nContent-Type:application/sdp\r\n\r\n"
                                               "v=0\0\r\n--b--\r\n",
                                               50));

  // A part with neither raw text nor header.
  ApTestLog log(L_MIN);
  // Part 1 is still zeroed apart from bodyLen: it has no header, message or body, so the encode is
  // refused and the log shows those fields.
  m->mPartArray[1].mBodyLen = 3;
  m->mPartNum = 2;
  EXPECT_EQ(mimeEncode(mEntity, m, "b", 1, out, &len, sizeof(out)), uFalse);
  EXPECT_TRUE(log.mHas("invalid mime part elemenet[1]. header(00 msg(0) body(0) bodyLen(3)"))
      << log.mText();
  // mimeClean only resets the part count. The part array and the Mime are then released with free
  // by the test.
  mimeClean(m);
  EXPECT_EQ(m->mPartNum, 0u);
  free(m->mPartArray);
  free(m);
}

TEST_F(MimeFixture, EncodeLimits) {
  MimePartHeader h{};
  h.bit_mask = MimePartHeader_mContLeng_present;
  // The deleter releases the part array and then the Mime, so an early ASSERT return does not leak
  // them.
  std::unique_ptr<Mime, void (*)(Mime*)> m(mimeNewAlloc(9), [](Mime* p) {
    free(p->mPartArray);
    free(p);
  });
  ASSERT_NE(m, nullptr);
  // All nine parts share one header that lists only Content-Length, which is 0 from the
  // value-initialisation.
  for (int i = 0; i < 9; ++i) m->mPartArray[i].mHeader = &h;
  char out[1024];
  xui32 len = 0;
  ApTestLog log(L_MIN);
  // More than 8 part texts.
  m->mPartNum = 9;
  EXPECT_EQ(mimeEncode(mEntity, m.get(), "b", 1, out, &len, sizeof(out)), uFalse);
  EXPECT_TRUE(log.mHas("mimeEncode too many parts(9) max(8)"));
  // A typed header beyond the entity's part slots has no arena to go to.
  m->mPartNum = 5;
  EXPECT_EQ(mimeEncode(mEntity, m.get(), "b", 1, out, &len, sizeof(out)), uFalse);
  EXPECT_TRUE(log.mHas("mimeEncode part[4] has no arena, maxPartNum(4)"));
  // Four fit.
  m->mPartNum = 4;
  ASSERT_EQ(mimeEncode(mEntity, m.get(), "b", 1, out, &len, sizeof(out)), uTrue);
  std::string want;
  // Each part text is 25 bytes ("--b\r\n" 5, "Content-Length:0" 16, two CR LF 4). Four parts plus
  // the 7-byte close line give 107 bytes, which fits 1024 but not the 20-byte buffer below.
  for (int i = 0; i < 4; ++i) want += "--b\r\nContent-Length:0\r\n\r\n";
  EXPECT_EQ(std::string(out, len), want + "--b--\r\n");
  // The joined body must fit the caller's buffer.
  EXPECT_EQ(mimeEncode(mEntity, m.get(), "b", 1, out, &len, 20), uFalse);
  EXPECT_TRUE(log.mHas("emimeEncode Fail"));
}

TEST_F(MimeFixture, EncodeBodyMustFitTheArena) {
  // The 1024-byte arena leaves 984 bytes after its 40-byte head, as the logged buffLen shows.
  MimeEntity* e = mimeInit(1, 1024, uFalse);
  ASSERT_NE(e, nullptr);
  Mime* m = mimeNewAlloc(1);
  ASSERT_NE(m, nullptr);
  MimePartHeader h{};
  h.bit_mask = MimePartHeader_mContLeng_present;
  std::vector<char> body(2000, 'x');
  m->mPartArray[0].mHeader = &h;
  m->mPartArray[0].mBody = body.data();
  m->mPartArray[0].mBodyLen = static_cast<xui32>(body.size());
  m->mPartNum = 1;
  std::vector<char> out(4096);
  xui32 len = 0;
  ApTestLog log(L_MIN);
  EXPECT_EQ(mimeEncode(e, m, "b", 1, out.data(), &len, 4096), uFalse);
  // The 20-byte header "Content-Length:0\r\n\r\n" plus the 2000-byte body exceeds the 984 bytes
  // available, so the encode is refused before any writing.
  EXPECT_TRUE(log.mHas("Too Long message. buffLen(984) header(20) body(2000)")) << log.mText();
  // A header that does not fit the arena at all.
  m->mPartArray[0].mBodyLen = 0;
  MimeExtHdrList_ ext{};
  // A 1000-byte extension header name alone exceeds the 984 bytes, so the grammar encoder fails
  // with its buffer-space error.
  std::string name(1000, 'N');
  ext.value.mHdrName = &name[0];
  h.bit_mask |= MimePartHeader_mExtHdrList_present;
  h.mExtHdrList = &ext;
  EXPECT_EQ(mimeEncode(e, m, "b", 1, out.data(), &len, 4096), uFalse);
  EXPECT_TRUE(log.mHas("bpZubEncode PartHeader Fail. err(5,[Buffer Space too small] ExtHdr "
                       "ExtHdrList PartHeader )"))
      << log.mText();
  free(m->mPartArray);
  free(m);
  mimeTerm(e);
  free(e);
}

TEST(MimeEncode, ArenaOver64KiBIsOfferedAsTheLargestLength) {
  // 65,546 bytes after the arena head would wrap to 10 as a 16-bit length.
  MimeEntity* e = mimeInit(1, 65536 + 40 + 10, uFalse);
  ASSERT_NE(e, nullptr);
  Mime* m = mimeNewAlloc(1);
  ASSERT_NE(m, nullptr);
  MimePartHeader h{};
  h.bit_mask = MimePartHeader_mContLeng_present;
  h.mContLeng = 1234;
  char body[] = "x\r\n";
  m->mPartArray[0].mHeader = &h;
  m->mPartArray[0].mBody = body;
  m->mPartArray[0].mBodyLen = 3;
  m->mPartNum = 1;
  char out[128];
  xui32 len = 0;
  // This succeeds because the arena length is capped at 65535 rather than wrapped to 10, which
  // would be too small for the 24-byte header.
  ASSERT_EQ(mimeEncode(e, m, "b", 1, out, &len, sizeof(out)), uTrue);
  EXPECT_EQ(std::string(out, len), "--b\r\nContent-Length:1234\r\n\r\nx\r\n--b--\r\n");
  free(m->mPartArray);
  free(m);
  mimeTerm(e);
  free(e);
}

TEST(MimeInit, FailuresReturnNull) {
  ApTestLog log(L_MIN);
  // Zero parts fails in emimeInit. A 100-byte arena is too small for two part slots, so
  // genSlistInit fails.
  EXPECT_EQ(mimeInit(0, 4096, uTrue), nullptr);
  EXPECT_TRUE(log.mHas("emimeInit(0) Fail\t"));
  EXPECT_EQ(mimeInit(2, 100, uTrue), nullptr);
  EXPECT_TRUE(log.mHas("genSlistInit Fail(")) << log.mText();
  EXPECT_TRUE(log.mHas(") for genSlistInit()")) << log.mText();
  char rel[28];
  char ver[28];
  char tim[20];
  libMimeVer(rel, ver, tim);
  EXPECT_STREQ(rel, "this release is for testing");
  EXPECT_STREQ(ver, "this version is for testing");
  // The time text is 19 characters, which with its terminator fills the 20-byte buffer exactly.
  EXPECT_EQ(strlen(tim), 19u);
}

TEST(MimeFuzz, MutatedBodiesNeverBreakTheDecoder) {
  MimeEntity* e = mimeInit(4, 0x20000, uTrue);
  ASSERT_NE(e, nullptr);
  const std::string seeds[] = {
      kTwoParts,
      "--b\r\nContent-Type: multipart/mixed;boundary=\"x y\"\r\nContent-Length: 12\r\n"
      "Content-Disposition: x;a=[::ffff:1.2.3.4];b=c.d;e\r\nX-A: 1\r\n 2\r\n\r\nbody\r\n"
      "--b\r\nContent-Transfer-Encoding: base64\r\nContent-Description: d\r\n\r\n--b--\r\n",
  };
  // This is the delimiter and header punctuation the mutations insert. sizeof minus one excludes
  // the terminator from the picks.
  const char alphabet[] = "-b\r\n :;=\"[]/.\\\t0aZ";
  // The fixed seed makes every run apply the same mutations, so a failure can be reproduced.
  std::mt19937 rng(20240611u);
  int decoded = 0;
  for (int iter = 0; iter < 20000; ++iter) {
    std::string s = seeds[iter % 2];
    // Each body gets 1 to 6 edits: replace a byte, erase 1 to 3 bytes (erase stops at the end),
    // insert a byte, or cut the text at the chosen point. A cut at 0 empties it and ends the
    // edits.
    int edits = 1 + static_cast<int>(rng() % 6);
    for (int k = 0; k < edits && !s.empty(); ++k) {
      size_t at = rng() % s.size();
      switch (rng() % 4) {
        case 0: s[at] = alphabet[rng() % (sizeof(alphabet) - 1)]; break;
        case 1: s.erase(at, 1 + rng() % 3); break;
        case 2: s.insert(at, 1, alphabet[rng() % (sizeof(alphabet) - 1)]); break;
        default: s = s.substr(0, at); break;
      }
    }
    if (s.empty()) continue;
    Body body(s);
    Mime* m = mimeDecode(e, body.mBuf.get(), body.mLen, "b", 1);
    if (m == nullptr) {
      // Even when the decode fails, the part count must be back at 0.
      EXPECT_EQ(e->mMime->mPartNum, 0u);
      continue;
    }
    ++decoded;
    // Every part lies in the body and its body in its text.
    EXPECT_GE(m->mPartNum, 1u);
    // The upper bound is the entity's 4 part slots.
    EXPECT_LE(m->mPartNum, 4u);
    const char* lo = body.mBuf.get();
    const char* hi = lo + body.mLen;
    for (xui32 i = 0; i < m->mPartNum; ++i) {
      const MimePart& p = m->mPartArray[i];
      ASSERT_NE(p.mHeader, nullptr);
      // First parsing is on for this entity, so every decoded part must also carry its raw
      // first-pass header.
      ASSERT_NE(p.m1stHeader, nullptr);
      EXPECT_GE(p.mEmimeMsg->mBuff, lo);
      EXPECT_LE(p.mEmimeMsg->mBuff + p.mEmimeMsg->mLen, hi);
      EXPECT_GE(p.mBody, p.mEmimeMsg->mBuff);
      EXPECT_EQ(p.mBody + p.mBodyLen, p.mEmimeMsg->mBuff + p.mEmimeMsg->mLen);
    }
    // A decoded body encodes back within bounds.
    std::vector<char> out(body.mLen + 64);
    xui32 len = 0;
    EXPECT_EQ(mimeEncode(e, m, "b", 1, out.data(), &len, static_cast<xui32>(out.size())), uTrue);
    EXPECT_LE(len, out.size());
  }
  // The mutations must leave enough bodies intact to exercise the success path.
  EXPECT_GT(decoded, 100);
  mimeTerm(e);
  free(e);
}
