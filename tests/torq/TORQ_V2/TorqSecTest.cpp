// Security agreement helpers on decoded messages and store bindings:
// option tags, "sec-agree" in Require, the binding's IPsec state, the keys
// removed from the registrar's challenge; the refusals of the association
// requests (nothing is sent, so no IPsec manager is needed).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ApTestLog.h"
#include "BcmTestFrame.h"
#include "BcmTestMsg.h"
#include "IpscEntity.h"
#include "TorqCtx.h"
#include "TorqIpscIf.h"
#include "TorqMain.h"
#include "TorqTestStore.h"
#include "TorqUtil.h"

namespace {

// The message's Supported holds two tags, Require holds "Sec-Agree" in mixed case and
// Proxy-Require holds lower-case "sec-agree". Each case expects the count to be the number of tags
// in the named header (2 or 1) whether or not the tag matched, and 0 when the header is absent.
TEST(TorqSecOptionTag, TagsInRequireProxyRequireAndSupported) {
  BcmMsg m(bcmReq("Supported: 100rel, Precondition\r\n"
                  "Require: Sec-Agree\r\n"
                  "Proxy-Require: sec-agree\r\n"));
  struct Case {
    const char* mHdr;
    const char* mTag;  // null: torqUtilGetSecAgree
    Boolean mFound;
    xui32 mCount;
  } cases[] = {
      {"Supported", "precondition", uTrue, 2},   // letter case ignored
      {"Supported", "100REL", uTrue, 2},
      {"Supported", "100re", uFalse, 2},         // a prefix is no match
      {"Supported", "100rel2", uFalse, 2},
      {"Require", "sec-agree", uTrue, 1},        // any case for a named tag
      {"Require", nullptr, uFalse, 1},           // but sec-agree as written only
      {"Proxy-Require", nullptr, uTrue, 1},
      {"Unsupported", "sec-agree", uFalse, 0},   // header absent
      {"Unsupported", nullptr, uFalse, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mHdr) + " " + (c.mTag != nullptr ? c.mTag : "(sec-agree)"));
    // Preset to 99 so each case shows that the lookup wrote the count, even on a miss.
    xui32 count = 99;
    const Boolean r = c.mTag != nullptr ? torqUtilGetOptionTagInHeader(m.mId, c.mHdr, c.mTag, &count)
                                        : torqUtilGetSecAgree(m.mId, c.mHdr, &count);
    EXPECT_EQ(r, c.mFound);
    EXPECT_EQ(count, c.mCount);
  }
  // With message id 0 or a null header name the lookup returns uFalse without writing the count,
  // which is still 99 after both calls. A null count pointer is refused as well.
  xui32 count = 99;
  EXPECT_EQ(torqUtilGetOptionTagInHeader(0, "Require", "x", &count), uFalse);
  EXPECT_EQ(torqUtilGetOptionTagInHeader(m.mId, nullptr, "x", &count), uFalse);
  EXPECT_EQ(torqUtilGetSecAgree(m.mId, "Require", nullptr), uFalse);
  EXPECT_EQ(count, 99u);
}

TEST(TorqSecOptionTag, SecAgreeGoesFirstInRequire) {
  BcmMsg m(bcmReq("Require: 100rel\r\n"));
  // The tag goes ahead of the existing 100rel rather than after it, so Require reads back as two
  // values in that order and torqUtilGetSecAgree counts 2. A message with no Require gets the
  // header created, and id 0 is refused.
  ASSERT_EQ(torqUtilSetSecAgreeInRequire(m.mId), uTrue);
  EXPECT_EQ(m.mValues("Require"), (std::vector<std::string>{"sec-agree", "100rel"}));
  xui32 count = 0;
  EXPECT_EQ(torqUtilGetSecAgree(m.mId, "Require", &count), uTrue);
  EXPECT_EQ(count, 2u);
  BcmMsg none(bcmReq(""));
  ASSERT_EQ(torqUtilSetSecAgreeInRequire(none.mId), uTrue);
  EXPECT_EQ(none.mValues("Require"), (std::vector<std::string>{"sec-agree"}));
  EXPECT_EQ(torqUtilSetSecAgreeInRequire(0), uFalse);
}

// ---------------------------------------------------------------------------
// The challenge sent to the UE.

std::string challengeAfter(const std::string& value) {
  // Builds a 401 with one WWW-Authenticate value. The two marker strings keep a failed build apart
  // from a header that was removed outright.
  BcmMsg m(bcmRsp("WWW-Authenticate: " + value + "\r\n", "", "SIP/2.0 401 Unauthorized"));
  if (m.mId == 0) return "<no message>";
  // The deletion edits the message in place, so the header's first value is read back afterwards.
  torqMsgDelIkCkParam(m.mId);
  std::vector<std::string> v = m.mValues("WWW-Authenticate");
  return v.empty() ? "<none>" : v[0];
}

// Where the challenge decodes, the value is rebuilt rather than edited. Realm and nonce come
// first, joined by ", ", then stale, domain, opaque, algorithm and qop, each joined by a bare
// comma, whatever their input order. ik, ck and parameters outside that set, such as foo=bar, are
// dropped. qop keeps its quotes while algorithm and stale stay bare.
TEST(TorqSecChallenge, RebuiltWithoutTheKeysInItsOwnOrder) {
  struct Case {
    const char* mWhat;
    std::string mIn;
    std::string mOut;
  } cases[] = {
      {"AKA with qop",
       "Digest realm=\"ims.example.net\", nonce=\"bm9uY2U=\", algorithm=AKAv1-MD5, qop=\"auth\", "
       "ik=\"00112233445566778899aabbccddeeff\", ck=\"ffeeddccbbaa99887766554433221100\"",
       "Digest realm=\"ims.example.net\", nonce=\"bm9uY2U=\",algorithm=AKAv1-MD5,qop=\"auth\""},
      {"stale, opaque and domain in the fixed order; two qops",
       "Digest opaque=\"op1\", ck=\"c\", qop=\"auth,auth-int\", domain=\"sip:ims.example.net\", nonce=\"n1\", "
       "stale=true, realm=\"r1\", ik=\"i\", algorithm=MD5-sess",
       "Digest realm=\"r1\", nonce=\"n1\",stale=true,domain=\"sip:ims.example.net\",opaque=\"op1\","
       "algorithm=MD5-sess,qop=\"auth,auth-int\""},
      {"bare realm and nonce; unknown parameters go too", "Digest realm=\"r\", nonce=\"n\", foo=bar, stale=false",
       "Digest realm=\"r\", nonce=\"n\",stale=false"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mWhat);
    EXPECT_EQ(challengeAfter(c.mIn), c.mOut);
  }
}

// A value the proxy cannot rebuild keeps its text, but never its keys.
TEST(TorqSecChallenge, UndecodableValuesLoseOnlyTheirKeys) {
  // 1,100 characters is more than the decoder takes, so this value falls back to removing the keys
  // from the raw text. The third case has no nonce and does not decode either.
  const std::string longNonce(1100, 'N');
  struct Case {
    const char* mWhat;
    std::string mIn;
    std::string mOut;
  } cases[] = {
      {"1,100-character nonce",
       "Digest realm=\"r\", nonce=\"" + longNonce + "\", ik=\"IK1\", algorithm=AKAv1-MD5, ck=\"CK1\"",
       "Digest realm=\"r\", nonce=\"" + longNonce + "\", algorithm=AKAv1-MD5"},
      {"no nonce, keys first, a comma inside quotes",
       "Digest ik=\"a,ck=b\", realm=\"x,y\", CK=\"z\"", "Digest realm=\"x,y\""},
      {"nothing to remove", "Digest realm=\"r\"", "Digest realm=\"r\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mWhat);
    ApTestLog log(L_MAJ);
    // In case 1 each key goes together with one adjacent comma and space. In case 2 key names
    // match in any letter case (CK), and a comma inside quotes does not end a parameter, so the
    // quoted ik value holding ck=b is removed whole.
    EXPECT_EQ(challengeAfter(c.mIn), c.mOut);
    EXPECT_TRUE(log.mHas("torqMsgDelIkCkParam challenge does not decode")) << log.mText();
  }
  // No header, no message: nothing happens.
  BcmMsg m(bcmRsp("", "", "SIP/2.0 401 Unauthorized"));
  // Without the header the call leaves the message as it was; with id 0 it only has to return.
  torqMsgDelIkCkParam(m.mId);
  EXPECT_TRUE(m.mValues("WWW-Authenticate").empty());
  torqMsgDelIkCkParam(0);
}

TEST(TorqSecChallenge, RawStripKeepsEveryOtherByte) {
  struct Case {
    std::string mIn, mOut;
    xui32 mRemoved;
  } cases[] = {
      {"Digest realm=\"a\",ik=\"1\",  nonce=\"b\\\"ik=2\"", "Digest realm=\"a\",  nonce=\"b\\\"ik=2\"", 1},
      {"Digest  ik = 1 ,ck=2", "Digest  ", 2},
      {"Digest ikx=1, ck", "Digest ikx=1", 1},
      {"Basic", "Basic", 0},
  };
  for (const Case& c : cases) {
    std::string s = c.mIn;
    // The return is the number of keys removed, and every byte outside them stays, spacing
    // included. Case 1 keeps the ik= that follows an escaped quote inside the nonce. Case 2 allows
    // spaces around '='. Case 3 leaves ikx alone but removes a bare ck with no value. Basic, with
    // no parameters, gives 0.
    EXPECT_EQ(torqUtilStripIkCk(&s), c.mRemoved) << c.mIn;
    EXPECT_EQ(s, c.mOut) << c.mIn;
  }
}

// ---------------------------------------------------------------------------
// The binding's IPsec state.

class TorqSecBind : public TorqStoreTest {
 protected:
  void SetUp() override {
    TorqStoreTest::SetUp();
    // Each test starts with one fresh binding in cluster kClust, taken from the store that
    // TorqStoreTest sets up.
    ASSERT_EQ(torqAllocBindCtx(kClust, 0, &mBind), uTrue);
  }
  BcmPBindCTX_* mBind = nullptr;
};

TEST_F(TorqSecBind, StateChangesKeepThePreviousState) {
  mBind->mIPSecState = secState_PROCESSING;
  ApTestLog log(L_MIN | L_DEB2);
  // A change copies the current state into mOldIPSecState before setting the new one, and logs
  // both state names.
  ASSERT_EQ(torqUtilChgSecState(mBind, secState_PROTECTED), uTrue);
  EXPECT_EQ(mBind->mIPSecState, secState_PROTECTED);
  EXPECT_EQ(mBind->mOldIPSecState, secState_PROCESSING);
  EXPECT_TRUE(log.mHas("SecState Changed : secState_PROCESSING ---> secState_PROTECTED")) << log.mText();
  // The same state again still moves into the old one.
  ASSERT_EQ(torqUtilChgSecState(mBind, secState_PROTECTED), uTrue);
  EXPECT_EQ(mBind->mOldIPSecState, secState_PROTECTED);
  // 6, 7 and the all-ones value are refused with a log line, and the current state stays
  // PROTECTED.
  for (xui32 bad : {6u, 7u, 0xFFFFFFFFu}) {
    EXPECT_EQ(torqUtilChgSecState(mBind, static_cast<SecState>(bad)), uFalse) << bad;
    EXPECT_EQ(mBind->mIPSecState, secState_PROTECTED);
  }
  EXPECT_TRUE(log.mHas("Unexpected SecState : unknown SecState")) << log.mText();
  EXPECT_EQ(torqUtilChgSecState(nullptr, secState_ERROR), uFalse);
}

// Without an IPsec client the deletion request cannot go; the local
// clean-up does not depend on it. (The requests themselves are seen by the
// IPsec manager in the site test.)
TEST_F(TorqSecBind, DroppingIPsecInformation) {
  g_TorqMain.mIpscEntity = nullptr;
  mBind->mIPSecState = secState_PROTECTED;
  mBind->mOldIPSecState = secState_PROCESSING;
  mBind->mIsIpscQuery = uTrue;
  mBind->mClient.mUsed = uTrue;
  mBind->mClient.mSaIdx = 3;
  mBind->mClient.mParm.mSpi_c = 77;
  mBind->mServer.mUsed = uTrue;
  mBind->mServer.mSaIdx = 7;
  mBind->mServer.mParm.mPort_s = 5062;
  ApTestLog log(L_MIN);
  // The call returns uTrue even though the delete request fails on the null entity. Both Security_
  // records are compared with memcmp, so they must be zero in every byte, padding included. The
  // state drops to UNPROTECTED with PROTECTED kept as the old state, and the query flag is
  // cleared.
  ASSERT_EQ(torqUtilDeleteIPSecInfo(mBind), uTrue);
  EXPECT_TRUE(log.mHas("torqIpscSndRqDeleteSa> IpscEntity(0x0)")) << log.mText();  // asked for it
  Security_ zero;
  memset(&zero, 0, sizeof(zero));
  EXPECT_EQ(memcmp(&mBind->mClient, &zero, sizeof(zero)), 0);
  EXPECT_EQ(memcmp(&mBind->mServer, &zero, sizeof(zero)), 0);
  EXPECT_EQ(mBind->mIPSecState, secState_UNPROTECTED);
  EXPECT_EQ(mBind->mOldIPSecState, secState_PROTECTED);
  EXPECT_EQ(mBind->mIsIpscQuery, uFalse);

  // An out-of-range state changes nothing.
  mBind->mIPSecState = static_cast<SecState>(9);
  mBind->mClient.mUsed = uTrue;
  // State 9 is refused before any clearing, so the client record keeps mUsed. A null binding is
  // refused too.
  EXPECT_EQ(torqUtilDeleteIPSecInfo(mBind), uFalse);
  EXPECT_EQ(mBind->mClient.mUsed, uTrue);
  EXPECT_EQ(torqUtilDeleteIPSecInfo(nullptr), uFalse);
}

TEST_F(TorqSecBind, CreateRequestsRefusedBeforeSending) {
  bcmTestWorld();
  BcmPTrCTX_* tr = nullptr;
  ASSERT_EQ(torqAllocTrCtx(kClust, 0, &tr, uTrue), uTrue);
  IpscEntity ent;
  struct Case {
    const char* mWhat;
    BcmBcsmId mBindId;
    SecState mState;
    const char* mLine;
  } cases[] = {
      {"no binding id", 0, secState_INITIALIZE, "Invalid mUserBindId(0x0)"},
      {"binding gone", mBind->mBindId + 1, secState_INITIALIZE, "FAIL torqFindBindCtx(bindId:0x"},
      {"already processing", mBind->mBindId, secState_PROCESSING, "Invalid mIPSecState(2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mWhat);
    // Each case fails validation on the binding id, on its lookup (the id after the fixture
    // binding's is expected not to be allocated) or on its state, with PROCESSING logged as 2.
    // None of them marks the binding as queried or starts the transaction's timer.
    tr->mUserBindId = c.mBindId;
    mBind->mIPSecState = c.mState;
    mBind->mIsIpscQuery = uFalse;
    ApTestLog log(L_MIN);
    EXPECT_EQ(torqIpscSndRqCreateSa(&ent, tr), uFalse);
    EXPECT_TRUE(log.mHas(c.mLine)) << log.mText();
    EXPECT_EQ(mBind->mIsIpscQuery, uFalse);
    EXPECT_EQ(tr->mBcsm.mTimerId, 0u);
  }
  // A request that cannot go still marks the binding; no timer runs.
  tr->mUserBindId = mBind->mBindId;
  mBind->mIPSecState = secState_INITIALIZE;
  // With a null entity the binding passes the checks and is marked mIsIpscQuery before the send
  // fails. No timer is started.
  EXPECT_EQ(torqIpscSndRqCreateSa(nullptr, tr), uFalse);
  EXPECT_EQ(mBind->mIsIpscQuery, uTrue);
  EXPECT_EQ(tr->mBcsm.mTimerId, 0u);

  // Delete: nothing known, nothing sent.
  ApTestLog log(L_MIN);
  mBind->mIPSecState = secState_PROTECTED;
  mBind->mServer.mSaIdx = 0;
  // Refused with server SA index 0 under PROTECTED, and with index 4 under UNPROTECTED. Neither
  // call reaches ipcSend2VC.
  EXPECT_EQ(torqIpscSndRqDeleteSa(&ent, mBind), uFalse);
  mBind->mServer.mSaIdx = 4;
  mBind->mIPSecState = secState_UNPROTECTED;
  EXPECT_EQ(torqIpscSndRqDeleteSa(&ent, mBind), uFalse);
  EXPECT_FALSE(log.mHas("ipcSend2VC")) << log.mText();
  torqFreeTrCtx(tr);
}

TEST(TorqSecResult, ResultsThatGoNoFurther) {
  IpscEntity ent;
  IpscResult r;
  memset(&r, 0, sizeof(r));
  ApTestLog log(L_MIN | L_DEB1);
  // A delete result is only logged with its mUser. A create request arriving as a result is
  // unexpected and logs its type number. A create result whose mUser names no transaction fails
  // the lookup.
  r.mType = ipsCtlMsgTypeDeleteSaRes;
  r.mUser = 0x55;
  torqIpscHandler(&ent, &r);
  EXPECT_TRUE(log.mHas("mUser(0x55)")) << log.mText();
  r.mType = ipsCtlMsgTypeCreateSa;
  torqIpscHandler(&ent, &r);
  EXPECT_TRUE(log.mHas("Unexpected IpsCtlMsgType(1)")) << log.mText();
  r.mType = ipsCtlMsgTypeCreateSaRes;
  r.mUser = 0x123456;
  torqIpscHandler(&ent, &r);
  EXPECT_TRUE(log.mHas("FAIL torqFindTrCtx(ctxId:0x123456)")) << log.mText();
  // A null entity is logged along with the result pointer.
  torqIpscHandler(nullptr, &r);
  EXPECT_TRUE(log.mHas("IpscEntity(0x0) IpscResult(0x")) << log.mText();
}

}  // namespace
