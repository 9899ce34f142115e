// The context token (exact bytes, the writer's buffer rule, the reader's
// refusals), the application-server Route on a real message, and the
// refusals of the call-context lookup that need no store.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ApTestLog.h"
#include "BcmCtx.h"
#include "BcmEvt.h"
#include "BcmTestFrame.h"
#include "BcmTestMsg.h"

namespace {

constexpr BcmBcsmId kId = 0x4402123400000005ull;  // cluster 1, uid 5

// Zeroes the whole record first, so fields and padding not named here start at zero instead of
// holding stack bytes, and the five named fields are the only ones a row varies.
BcmUserInfo info(BcmBcsmId id, B_bcsmDir dir, uint8_t inst, Boolean svc, uint8_t legId) {
  BcmUserInfo u;
  memset(&u, 0, sizeof(u));
  u.mBcsmId = id;
  u.mDir = dir;
  u.mInstId = inst;
  u.mSvcLeg = svc;
  u.mSvcLegId = legId;
  return u;
}

TEST(BcmCtxToken, GoldensWriteAndReadBack) {
  struct Row {
    BcmUserInfo mIn;
    const char* mToken;
  };
  // Each token is 28 characters, read off row one: three leading characters, then "i" with the
  // instance as two hex digits ("i02"), a four-letter leg mark (ORIG or TERM, or svco or svct for
  // a service leg), the id as 16 hex digits, and the service leg id as two hex digits ("00").
  const Row rows[] = {
      {info(kId, BCSM_DIR_originate, 2, uFalse, 0), "v01i02ORIG440212340000000500"},
      {info(kId, BCSM_DIR_terminate, 2, uTrue, 0x1f), "v01i02svct44021234000000051f"},
      {info(kId, BCSM_DIR_terminate, 0, uFalse, 0), "v01i00TERM440212340000000500"},
      {info(kId, BCSM_DIR_originate, 0, uTrue, 7), "v01i00svco440212340000000507"},
      // The whole instance byte travels, though the id itself keeps 3 bits.
      {info(kId, BCSM_DIR_originate, 0xff, uFalse, 0), "v01iffORIG440212340000000500"},
      {info(0x12, BCSM_DIR_originate, 1, uFalse, 0xff), "v00i01ORIG0000000000000012ff"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.mToken);
    char buf[BCM_USER_INFO_BUFF_LEN];
    // The buffer is pre-filled with 'x', so a missing terminator would make STREQ fail on the
    // trailing x's.
    memset(buf, 'x', sizeof(buf));
    ASSERT_EQ(bcmSipMsgMakeUserInfo(&r.mIn, buf, sizeof(buf)), uTrue);
    EXPECT_STREQ(buf, r.mToken);
    EXPECT_EQ(strlen(buf), 28u);
    // The output is seeded with BCSM_DIR_max and zeros, so a reader that left the direction
    // untouched would fail the comparison.
    BcmUserInfo back = info(0, BCSM_DIR_max, 0, uFalse, 0);
    ASSERT_EQ(bcmSipMsgAnalyzeUserInfo(buf, &back), uTrue);
    EXPECT_EQ(back.mBcsmId, r.mIn.mBcsmId);
    EXPECT_EQ(back.mDir, r.mIn.mDir);
    EXPECT_EQ(back.mInstId, r.mIn.mInstId);
    EXPECT_EQ(back.mSvcLeg, r.mIn.mSvcLeg);
    EXPECT_EQ(back.mSvcLegId, r.mIn.mSvcLegId);
  }
  // The id's own instance field keeps its 3 bits whatever the token says.
  BcmUserInfo back;
  // The token carries instance 0xff, which fits no 3-bit field. The reader still returns the whole
  // byte in mInstId, while the id decoded from the same token gives 2.
  ASSERT_EQ(bcmSipMsgAnalyzeUserInfo("v01iffORIG440212340000000500", &back), uTrue);
  EXPECT_EQ(back.mInstId, 0xff);
  EXPECT_EQ(bcmUtilGetInstId(back.mBcsmId), 2);
}

// 28 characters plus the terminating NUL make 29. At 28 the writer refuses and logs the size it
// needs.
TEST(BcmCtxToken, WriterNeeds29Bytes) {
  ApTestLog log(L_MIN | L_DEB2);
  const BcmUserInfo u = info(kId, BCSM_DIR_originate, 2, uFalse, 0);
  char buf[64];
  memset(buf, 'x', sizeof(buf));
  EXPECT_EQ(bcmSipMsgMakeUserInfo(&u, buf, 28), uFalse);
  EXPECT_TRUE(log.mHas("<bcmSipMsgMakeUserInfo> : need more buffer(29). input(28)")) << log.mText();
  EXPECT_EQ(buf[0], 'x');  // nothing written
  EXPECT_EQ(bcmSipMsgMakeUserInfo(&u, buf, 29), uTrue);
  EXPECT_EQ(buf[28], '\0');
  EXPECT_EQ(buf[29], 'x');  // not a byte beyond

  // Zero length and each null pointer are refused separately. The log accumulates, so the three
  // lines are checked after all the calls.
  EXPECT_EQ(bcmSipMsgMakeUserInfo(&u, buf, 0), uFalse);
  EXPECT_TRUE(log.mHas("buffLen is zero"));
  EXPECT_EQ(bcmSipMsgMakeUserInfo(nullptr, buf, 29), uFalse);
  EXPECT_EQ(bcmSipMsgMakeUserInfo(&u, nullptr, 29), uFalse);
  EXPECT_TRUE(log.mHas("pInfo is NULL"));
  EXPECT_TRUE(log.mHas("buff is NULL"));

  BcmUserInfo bad = info(kId, BCSM_DIR_originate, 2, uFalse, 0);
  const xi32 seven = 7;  // a record from elsewhere: any number
  // memcpy writes a raw int into the enum field, so the record gets a direction no enumerator
  // names. The writer refuses it and logs the number instead of choosing a leg mark.
  memcpy(&bad.mDir, &seven, sizeof(seven));
  EXPECT_EQ(bcmSipMsgMakeUserInfo(&bad, buf, sizeof(buf)), uFalse);
  EXPECT_TRUE(log.mHas("<bcmSipMsgMakeUserInfo> : unknown direction(7)")) << log.mText();
}

TEST(BcmCtxToken, ReaderRefusals) {
  ApTestLog log(L_DEB0 | L_DEB2);
  struct Row {
    const char* mText;
    const char* mLine;
  };
  // The rows cover the length check (27 or 29 characters, or empty), the exact-case leg mark, and
  // a part count. A wrong first character matches none of the five parts, and a non-hex tail
  // matches four.
  const Row rows[] = {
      {"v01i02ORIG44021234000000050", "(v01i02ORIG44021234000000050) is unknown form"},     // 27
      {"v01i02ORIG4402123400000005000", "(v01i02ORIG4402123400000005000) is unknown form"},  // 29
      {"", "() is unknown form"},
      {"v01i02ABCD440212340000000500", "(v01i02ABCD440212340000000500) is unknown type(ABCD)"},
      {"v01i02orig440212340000000500", "is unknown type(orig)"},  // exact case
      {"x01i02ORIG440212340000000500", "is not full matched. (0) != (5)"},
      {"v01i02ORIG4402123400000005zz", "is not full matched. (4) != (5)"},
      {"v01i02OR G440212340000000500", "is not full matched."},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.mText);
    BcmUserInfo u = info(0, BCSM_DIR_max, 0, uFalse, 0);
    EXPECT_EQ(bcmSipMsgAnalyzeUserInfo(r.mText, &u), uFalse);
    EXPECT_TRUE(log.mHas(r.mLine)) << log.mText();
  }
  // A null text and a null output record are each refused.
  BcmUserInfo u;
  EXPECT_EQ(bcmSipMsgAnalyzeUserInfo(nullptr, &u), uFalse);
  EXPECT_EQ(bcmSipMsgAnalyzeUserInfo("v01i02ORIG440212340000000500", nullptr), uFalse);
  // A text that is not NUL-terminated within 29 bytes is read no further.
  char longText[64];
  memset(longText, 'v', sizeof(longText) - 1);
  longText[sizeof(longText) - 1] = '\0';
  EXPECT_EQ(bcmSipMsgAnalyzeUserInfo(longText, &u), uFalse);
}

// Only the id and the direction are set; every other byte of the context is zero.
BcsmCtx_ ctxOf(B_bcsmDir dir) {
  BcsmCtx_ c;
  memset(&c, 0, sizeof(c));
  c.mCtxId = kId;
  c.mBcsmDir = dir;
  return c;
}

TEST(BcmCtxAsRoute, RouteGoesFirstWithLegMark) {
  ApTestLog log(L_MIN | L_DEB0 | L_DEB2);
  struct Row {
    B_bcsmDir mDir;
    const char* mUri;
    const char* mSvc;
    const char* mRoute;
  };
  // Each request already carries one Route, and the AS Route must come before it with ";lr" and a
  // leg mark. In row one the port stays and the transport parameter goes. In row three the service
  // name replaces the user part "old" and the angle brackets are not doubled. An empty service
  // string gives no user part, just as null does.
  const Row rows[] = {
      {BCSM_DIR_originate, "sip:as1.example.com:5070;transport=tcp", nullptr, "<sip:as1.example.com:5070;lr;orig>"},
      {BCSM_DIR_terminate, "sip:as1.example.com", "", "<sip:as1.example.com;lr;term>"},
      {BCSM_DIR_originate, "<sip:old@as2.example.com>", "svc-77", "<sip:svc-77@as2.example.com;lr;orig>"},
      // Not a URI: taken as a bare domain.
      {BCSM_DIR_terminate, "as3.example.net", "svc", "<sip:svc@as3.example.net;lr;term>"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.mUri);
    BcmMsg m(bcmReq("Route: <sip:next.example.com;lr>\r\n"));
    const BcsmCtx_ c = ctxOf(r.mDir);
    ASSERT_EQ(bcmSipMsgSetRoute4AS(m.mId, &c, r.mUri, r.mSvc), uTrue) << log.mText();
    // mValues returns the Route values in message order, so index 0 is the first Route.
    const std::vector<std::string> v = m.mValues("Route");
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0], r.mRoute);
    EXPECT_EQ(v[1], "<sip:next.example.com;lr>");
  }
  // Only the bare-domain row logs this decode failure, and its Route is still added.
  EXPECT_TRUE(log.mHas("AS URI(as3.example.net) decode fail.")) << log.mText();
}

TEST(BcmCtxAsRoute, Refusals) {
  ApTestLog log(L_MIN | L_DEB2);
  BcmMsg m(bcmReq(""));
  const BcsmCtx_ orig = ctxOf(BCSM_DIR_originate);
  EXPECT_EQ(bcmSipMsgSetRoute4AS(m.mId, nullptr, "sip:as.example.com", nullptr), uFalse);
  EXPECT_EQ(bcmSipMsgSetRoute4AS(m.mId, &orig, nullptr, nullptr), uFalse);
  EXPECT_TRUE(log.mHas("pCtx is NULL"));
  EXPECT_TRUE(log.mHas("asUri is NULL"));

  // Direction 3 is forced by a cast; the log names it together with the context id.
  const BcsmCtx_ bad = ctxOf(static_cast<B_bcsmDir>(3));
  EXPECT_EQ(bcmSipMsgSetRoute4AS(m.mId, &bad, "sip:as.example.com", nullptr), uFalse);
  EXPECT_TRUE(log.mHas("<bcmSipMsgSetRoute4AS> : Invalid dir(3) mCtxId:")) << log.mText();

  // No message: the Route cannot be added.
  EXPECT_EQ(bcmSipMsgSetRoute4AS(0, &orig, "sip:as.example.com", nullptr), uFalse);
  // The log shows the complete Route text, so building it succeeded and only adding it to message
  // 0 failed. The real message m stays without any Route.
  EXPECT_TRUE(log.mHas("<bcmSipMsgSetRoute4AS> : Add AS URI(<sip:as.example.com;lr;orig>) fail.")) << log.mText();
  EXPECT_EQ(m.mValues("Route").size(), 0u);
}

TEST(BcmCtxInfoLookup, RefusedWithoutACallStore) {
  ApTestLog log(L_MIN | L_DEB2);
  BcmTestFrame* f = bcmTestFrame();
  BcmCtxInfo out;
  const BcmBcsmId reg = bcmUtilMakeBcmBcsmIdAt(BCSM_TYPE_reg, 1, 0, 5, 0);
  EXPECT_EQ(bcmCtxGetInfo(reg, nullptr), uFalse);
  EXPECT_TRUE(log.mHas("pInfo is NULL"));
  // With the P-CSCF type, a registration-type id is refused as unsupported.
  f->mSysType = SysType_pcscf;
  EXPECT_EQ(bcmCtxGetInfo(reg, &out), uFalse);
  EXPECT_TRUE(log.mHas("<bcmCtxGetInfo> : not supported BCSM_TYPE_reg")) << log.mText();

  const BcmBcsmId call = bcmUtilMakeBcmBcsmIdAt(BCSM_TYPE_call, 1, 0, 5, 0);
  struct Row {
    B_sysType mType;
    const char* mLine;
  };
  // No store is opened in this test. The three CSCF types therefore report their store as not
  // initialized, while none, bgcf and the unnamed value 9 are unsupported; value 9 is printed with
  // an empty name.
  const Row rows[] = {
      {SysType_pcscf, "<bcmCtxGetInfo> : BCM_PCSCF_CTX_MGR is not initialized"},
      {SysType_icscf, "<bcmCtxGetInfo> : BCM_ICSCF_CTX_MGR is not initialized"},
      {SysType_scscf, "<bcmCtxGetInfo> : BCM_SCSCF_CTX_MGR is not initialized"},
      {SysType_none, "<bcmCtxGetInfo> : not supported SysType_none"},
      {SysType_bgcf, "<bcmCtxGetInfo> : not supported SysType_bgcf"},
      {static_cast<B_sysType>(9), "<bcmCtxGetInfo> : not supported \n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.mLine);
    f->mSysType = r.mType;
    EXPECT_EQ(bcmCtxGetInfo(call, &out), uFalse);
    EXPECT_TRUE(log.mHas(r.mLine)) << log.mText();
  }
  bcmTestFrame();
}

}  // namespace
