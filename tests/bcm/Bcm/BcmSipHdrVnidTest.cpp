// P-Visited-Network-ID through real messages: what the setter adds (and
// refuses), what the getter reads back, and the shared decode context.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ApTestLog.h"
#include "BcmSipHdr.h"
#include "BcmSipHdrCom.h"
#include "BcmTestMsg.h"
#include "GenSList.h"

namespace {

// Header name used to list the stored values through mValues.
const char kHdr[] = "P-Visited-Network-ID";

struct GetCase {
  std::string mLine;  // header line(s), "" for none
  Boolean mResult;
  std::string mText;  // what *pVNID holds afterwards ("keep" = untouched)
};

// Only the first value of the first header line is read. Quotes are dropped and percent escapes
// stay as written. No header returns uTrue and leaves the buffer alone. A 128-character quoted id
// comes back cut to 127 characters, while 129 characters, or an invalid value, returns uFalse with
// the buffer emptied.
TEST(BcmSipHdrVnid, GetterReadsTheFirstSpecOfTheFirstValue) {
  const GetCase cases[] = {
      {"", uTrue, "keep"},
      {"P-Visited-Network-ID: \"Visited Net\";tag=1\r\n", uTrue, "Visited Net"},
      {"P-Visited-Network-ID: visited.example;tag=1\r\n", uTrue, "visited.example"},
      {"P-Visited-Network-ID: \"a\", b\r\n", uTrue, "a"},
      {"P-Visited-Network-ID: first\r\nP-Visited-Network-ID: second\r\n", uTrue, "first"},
      {"P-Visited-Network-ID: vis%41ited\r\n", uTrue, "vis%41ited"},
      {"P-Visited-Network-ID: \"\"\r\n", uTrue, ""},
      {"P-Visited-Network-ID: \"" + std::string(128, 'n') + "\"\r\n", uTrue, std::string(127, 'n')},
      {"P-Visited-Network-ID: \"" + std::string(129, 'n') + "\"\r\n", uFalse, ""},
      {"P-Visited-Network-ID: @home\r\n", uFalse, ""},
      {"P-Visited-Network-ID: home ;\r\n", uFalse, ""},
  };
  for (const GetCase& c : cases) {
    SCOPED_TRACE(c.mLine);
    BcmMsg m(bcmReq(c.mLine));
    // Preset to "keep" so the no-header case can show that nothing was written.
    CscfVNID out;
    snprintf(out, sizeof(out), "keep");
    EXPECT_EQ(bcmSipMsgGetPVisitNetID(m.mId, &out), c.mResult);
    EXPECT_STREQ(out, c.mText.c_str());
  }
}

// The new id goes in front of the values already stored, wrapped in quotes: 15 characters plus 2
// quotes gives the 17 checked below. The getter then reads the new id without its quotes.
TEST(BcmSipHdrVnid, SetterAddsTheQuotedIdInFront) {
  BcmMsg m(bcmReq("P-Visited-Network-ID: \"old\"\r\n"));
  ASSERT_EQ(bcmSipMsgSetPVisitNetID(m.mId, "visited.example"), uTrue);
  std::vector<std::string> v = m.mValues(kHdr);
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0], "\"visited.example\"");
  EXPECT_EQ(v[0].size(), 17u);
  EXPECT_EQ(v[1], "\"old\"");
  CscfVNID out = "";
  EXPECT_EQ(bcmSipMsgGetPVisitNetID(m.mId, &out), uTrue);
  EXPECT_STREQ(out, "visited.example");
  EXPECT_NE(m.mEncode().find("P-Visited-Network-ID: \"visited.example\", \"old\"\r\n"),
            std::string::npos)
      << m.mEncode();

  // An empty id is stored as a pair of quotes and reads back empty.
  ASSERT_EQ(bcmSipMsgSetPVisitNetID(m.mId, ""), uTrue);
  EXPECT_EQ(m.mValues(kHdr)[0], "\"\"");
  EXPECT_EQ(bcmSipMsgGetPVisitNetID(m.mId, &out), uTrue);
  EXPECT_STREQ(out, "");

  // An escaped quote stays as written and reads back with its backslash.
  ASSERT_EQ(bcmSipMsgSetPVisitNetID(m.mId, "a\\\"b"), uTrue);
  EXPECT_EQ(m.mValues(kHdr)[0], "\"a\\\"b\"");
  EXPECT_EQ(bcmSipMsgGetPVisitNetID(m.mId, &out), uTrue);
  EXPECT_STREQ(out, "a\\\"b");
}

// Every refused call must leave the message encoding byte for byte as before. Five of the six
// inputs are refused for their characters. The sixth is refused for length: 1022 characters plus 2
// quotes is 1024, one more than the 1023-byte set buffer.
TEST(BcmSipHdrVnid, SetterRefusesWhatWouldBreakTheHeader) {
  BcmMsg m(bcmReq(""));
  const std::string before = m.mEncode();
  ApTestLog log(L_MIN);
  const std::string bad[] = {"a\r\nX-Injected: 1",  "a\nb", "a\rb", "a\"b", "a\\",
                             std::string(1022, 'v')};
  for (const std::string& b : bad) {
    SCOPED_TRACE(b.substr(0, 20));
    EXPECT_EQ(bcmSipMsgSetPVisitNetID(m.mId, b.c_str()), uFalse);
  }
  EXPECT_EQ(m.mEncode(), before);
  EXPECT_EQ(log.mCount("<bcmSipMsgSetPVisitNetID> : pVNID holds CR, LF or a stray double quote"),
            5);
  EXPECT_TRUE(log.mHas("does not fit the set buffer(1023)"));
  // The longest id that fits: 1021 characters and the two quotes.
  EXPECT_EQ(bcmSipMsgSetPVisitNetID(m.mId, std::string(1021, 'v').c_str()), uTrue);
  EXPECT_EQ(m.mValues(kHdr)[0].size(), 1023u);
}

TEST(BcmSipHdrVnid, BadArgumentsAndModelFailures) {
  BcmMsg m(bcmReq("P-Visited-Network-ID: home\r\n"));
  ApTestLog log(L_MIN | L_DEB2);
  CscfVNID out = "keep";
  EXPECT_EQ(bcmSipMsgSetPVisitNetID(0, "x"), uFalse);
  EXPECT_EQ(bcmSipMsgSetPVisitNetID(m.mId, nullptr), uFalse);
  EXPECT_EQ(bcmSipMsgGetPVisitNetID(0, &out), uFalse);
  EXPECT_EQ(bcmSipMsgGetPVisitNetID(m.mId, nullptr), uFalse);
  // Id 0 and a null pointer are each logged once by the setter and once by the getter, hence the
  // count of 2.
  EXPECT_EQ(log.mCount("SipMsgId is invalid"), 2);
  EXPECT_EQ(log.mCount("pVNID is NULL"), 2);
  // A message the model does not hold.
  const SipMsgId gone = m.mId + 1000;
  EXPECT_EQ(bcmSipMsgSetPVisitNetID(gone, "x"), uFalse);
  EXPECT_TRUE(
      log.mHas("<bcmSipMsgSetPVisitNetID> : sipMsgAddHdrValue(P-Visited-Network-ID) fail."));
  EXPECT_EQ(bcmSipMsgGetPVisitNetID(gone, &out), uFalse);
  EXPECT_TRUE(log.mHas("<bcmSipMsgGetPVisitNetID>:  MsgId("));
  EXPECT_STREQ(out, "keep");
  // An undecodable value: the decode-failure line names the error.
  BcmMsg bad(bcmReq("P-Visited-Network-ID: home x\r\n"));
  EXPECT_EQ(bcmSipMsgGetPVisitNetID(bad.mId, &out), uFalse);
  // A decode failure empties out, unlike the unknown-id failure above, which leaves "keep". The
  // logged usedLen(4) is where decoding stopped.
  EXPECT_STREQ(out, "");
  EXPECT_TRUE(log.mHas(
      "<bcmSipMsgGetPVisitNetID> : P-Visited-Network-ID(home x) decode fail. err(36:) usedLen(4)"))
      << log.mText();
}

// Both getter calls go through one decode context. getApGlb returns the same pointer each time,
// and getSList returns the same arena after the second call. A used size equal to the header size
// means the arena was emptied again.
TEST(BcmSipHdrVnid, GettersShareOneContextAndAnEmptiedArena) {
  BcmMsg a(bcmReq("P-Visited-Network-ID: \"first net\"\r\n"));
  BcmMsg b(bcmReq("P-Visited-Network-ID: second.net;x=1\r\n"));
  CscfVNID outA = "", outB = "";
  ASSERT_EQ(bcmSipMsgGetPVisitNetID(a.mId, &outA), uTrue);
  char* arena = getSList();
  ASSERT_NE(arena, nullptr);
  ApGlb* ap = getApGlb();
  ASSERT_NE(ap, nullptr);
  EXPECT_EQ(getApGlb(), ap);
  ASSERT_EQ(bcmSipMsgGetPVisitNetID(b.mId, &outB), uTrue);
  EXPECT_STREQ(outA, "first net");
  EXPECT_STREQ(outB, "second.net");
  // Every getter starts from an empty arena.
  EXPECT_EQ(getSList(), arena);
  EXPECT_EQ(genSlistGetUsedSize(arena), genSlistGetHdrSize(arena));
}

TEST(BcmSipHdrVnid, ArenaExhaustionIsADecodeFailure) {
  // Builds 401 comma-separated "a" values, 801 characters in all.
  std::string many = "a";
  for (int i = 0; i < 400; ++i) many += ",a";
  // Stored as one raw value by a write, not split as a received header is.
  BcmMsg m(bcmReq(""));
  SipMsgHdrValue v = {&many[0], static_cast<xui32>(many.size())};
  // Stored with uFalse as one raw value. Decoding it then runs out of arena, which reports error
  // 20 with usedLen 0 and empties out.
  ASSERT_EQ(sipMsgAddHdrValue(m.mId, kHdr, v, uFalse), sipRtn_OK);
  ApTestLog log(L_MIN);
  CscfVNID out = "keep";
  EXPECT_EQ(bcmSipMsgGetPVisitNetID(m.mId, &out), uFalse);
  EXPECT_TRUE(log.mHas("decode fail. err(20:) usedLen(0)")) << log.mText();
  EXPECT_STREQ(out, "");
}

}  // namespace
