// Binding lookup and control on decoded REGISTER requests over a private
// store: refusals with their answer codes, the lookup order, the UE's new
// boot cycle, stale half-finished bindings, star and expiry precedence,
// long Call-IDs, protected bindings, and the lookups other handlers use.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ApTestLog.h"
#include "BcmSipHdr.h"
#include "BcmTestMsg.h"
#include "TorqRegTestUtil.h"

namespace {

using torqregtest::addr;
using torqregtest::BindFixture;

constexpr xui32 kLevels = L_MIN | L_MAJ | L_INFO | L_DEB2 | L_DEB3;
const char kAor[] = "sip:alice@ims.example.net";
const char kAuth[] =
    "Authorization: Digest username=\"alice@ims.example.net\", realm=\"ims.example.net\", nonce=\"\", "
    "uri=\"sip:ims.example.net\", response=\"\"\r\n";

struct Reg {
  std::string mCallId = "call-1@ue";
  std::string mContact = "<sip:ue@10.1.1.1:5060>";
  std::string mExtra;
  std::string mVia = "Via: SIP/2.0/UDP 10.1.1.1:5060;branch=z9hG4bK-r1\r\n";
  std::string text() const {
    return "REGISTER sip:ims.example.net SIP/2.0\r\n" + mVia +
           "Max-Forwards: 70\r\n"
           "To: <sip:alice@ims.example.net>\r\n"
           "From: <sip:alice@ims.example.net>;tag=f1\r\n"
           "Call-ID: " +
           mCallId + "\r\nCSeq: 1 REGISTER\r\nContact: " + mContact + "\r\n" + mExtra + "Content-Length: 0\r\n\r\n";
  }
};

class TorqRegCtrl : public BindFixture {
 protected:
  void SetUp() override {
    BindFixture::SetUp();
    BcmTestPics::sReset();
    ASSERT_EQ(mFrame->mInitBcsm(BCSM_TYPE_subs, BcmTestPics::sTable, 10), uTrue);
    mFrame->mSetClust(0, kClust, haStatus_ACTIVE);
    memset(&mTp, 0, sizeof(mTp));
    mTp.mRemoteAddr = addr("10.1.1.1", 5060);
    mTp.mClusterId = kClust;
  }
  void TearDown() override {
    BindFixture::TearDown();
    bcmTestFrame();
  }
  // The request form on a REGISTER; the result, the status and overload
  // flag it left, and the binding.
  struct Out {
    Boolean mRtn;
    int mStatus;
    Boolean mOvlc;
    BcmPBindCTX_* mBind;
  };
  Out ctrl(const Reg& r) {
    BcmMsg m(r.text());
    BcmEvtInfo_ info;
    memset(&info, 0, sizeof(info));
    info.mChosen = bcmEvtInfo_SipTr_Chosen;
    info.u.mSipTr.mMsgId = m.mId;
    info.u.mSipTr.mTpInfo = &mTp;
    info.u.mSipTr.mMethod = sipMethod_REGISTER;
    BcsmEvent_ ev;
    memset(&ev, 0, sizeof(ev));
    ev.mEvtId = bcmTrEvtId_RecvReq;
    ev.mEvtInfo = &info;
    Out o{uFalse, 0, uFalse, nullptr};
    B_sipStatusCode st = static_cast<B_sipStatusCode>(0);
    o.mRtn = torqRegBindCtrl(&ev, &o.mBind, &st, &o.mOvlc);
    o.mStatus = static_cast<int>(st);
    return o;
  }
  // Answers the binding's pending REGISTER with 200 (Expires 600).
  void accept(BcmPBindCTX_* b) {
    BcmMsg m("SIP/2.0 200 OK\r\nVia: SIP/2.0/UDP 10.1.1.1:5060;branch=z9hG4bK-r1\r\n"
             "To: <sip:alice@ims.example.net>;tag=t\r\nFrom: <sip:alice@ims.example.net>;tag=f1\r\n"
             "Call-ID: x\r\nCSeq: 1 REGISTER\r\nContact: <" +
             std::string(b->mCanContact) + ">\r\nExpires: 600\r\nContent-Length: 0\r\n\r\n");
    BcmEvtInfo_ info;
    memset(&info, 0, sizeof(info));
    info.mChosen = bcmEvtInfo_SipTr_Chosen;
    info.u.mSipTr.mMsgId = m.mId;
    info.u.mSipTr.mRspCode = 200;
    info.u.mSipTr.mRspCls = sipRspCls_2xx;
    BcsmEvent_ ev;
    memset(&ev, 0, sizeof(ev));
    ev.mEvtId = bcmTrEvtId_RecvSuccRsp;
    ev.mEvtInfo = &info;
    ASSERT_EQ(torqRegBindCtrl(&ev, b), uTrue);
    ASSERT_EQ(b->mBindState, bcmPRegState_Registered);
  }
  BcmPBindCTX_* registeredBy(const Reg& r) {
    Out o = ctrl(r);
    EXPECT_EQ(o.mRtn, uTrue);
    if (o.mBind == nullptr) return nullptr;
    accept(o.mBind);
    return o.mBind;
  }
  // Bindings in use in the cluster (every free slot taken, then given back).
  int inUse() {
    std::vector<BcmPBindCTX_*> got;
    BcmPBindCTX_* b = nullptr;
    while (torqAllocBindCtx(kClust, kInst, &b) == uTrue) got.push_back(b);
    for (BcmPBindCTX_* x : got) torqFreeBindCtx(x);
    return static_cast<int>(mParam.mMaxBindNum) - static_cast<int>(got.size());
  }

  SipTpInfo mTp;
};

// A REGISTER that would make a new binding: the answer code it is refused
// with, or the security state it starts in. A refusal leaves no binding.
TEST_F(TorqRegCtrl, NewBindingRefusalsAndSecurityAgreement) {
  const std::string client =
      "Security-Client: ipsec-3gpp; alg=hmac-sha-1-96; spi-c=1111; spi-s=2222; port-c=5062; port-s=5064\r\n";
  struct Case {
    const char* mWhat;
    std::string mExtra;
    std::string mVia;
    std::string mContact;
    Boolean mRtn;
    int mStatus;
    SecState mSec;
  } cases[] = {
      {"no agreement asked", "", "", "", uTrue, 0, secState_UNPROTECTED},
      {"through a proxy", "", "Via: SIP/2.0/UDP 10.9.9.9;branch=z9hG4bK-p\r\n", "", uFalse, 502,
       secState_UNPROTECTED},
      {"sec-agree supported, Require absent", "Supported: sec-agree\r\nProxy-Require: sec-agree\r\n" + client, "", "",
       uFalse, 421, secState_UNPROTECTED},
      {"Require lists other tags", "Supported: sec-agree\r\nRequire: path\r\nProxy-Require: sec-agree\r\n" + client,
       "", "", uFalse, 494, secState_UNPROTECTED},
      {"Proxy-Require absent", "Supported: sec-agree\r\nRequire: sec-agree\r\n" + client, "", "", uFalse, 421,
       secState_UNPROTECTED},
      {"no Security-Client", "Supported: sec-agree\r\nRequire: sec-agree\r\nProxy-Require: sec-agree\r\n", "", "",
       uFalse, 494, secState_UNPROTECTED},
      {"full agreement", "Supported: sec-agree\r\nRequire: sec-agree\r\nProxy-Require: sec-agree\r\n" + client, "",
       "", uTrue, 0, secState_INITIALIZE},
      {"required without Supported", "Require: sec-agree\r\nProxy-Require: sec-agree\r\n" + client, "", "", uTrue, 0,
       secState_INITIALIZE},
      {"Require alone", "Require: sec-agree\r\n" + client, "", "", uFalse, 494, secState_UNPROTECTED},
      {"Security-Client without any tag", client, "", "", uFalse, 494, secState_UNPROTECTED},
      {"expires parameter 0, no binding", "", "", "<sip:ue@10.1.1.1:5060>;expires=0", uFalse, 0,
       secState_UNPROTECTED},
      {"star, no binding", "Expires: 0\r\n", "", "*", uFalse, 0, secState_UNPROTECTED},
      {"Expires 0 alone makes a binding", "Expires: 0\r\n", "", "", uTrue, 0, secState_UNPROTECTED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mWhat);
    Reg r;
    r.mExtra = c.mExtra;
    r.mVia += c.mVia;
    if (!c.mContact.empty()) r.mContact = c.mContact;
    Out o = ctrl(r);
    EXPECT_EQ(o.mRtn, c.mRtn);
    EXPECT_EQ(o.mStatus, c.mStatus);
    EXPECT_EQ(o.mOvlc, uFalse);
    if (c.mRtn != uTrue) {
      EXPECT_EQ(o.mBind, nullptr);
      EXPECT_EQ(inUse(), 0);
      continue;
    }
    ASSERT_NE(o.mBind, nullptr);
    BcmPBindCTX_* b = o.mBind;
    EXPECT_EQ(b->mBindState, bcmPRegState_Registering);
    EXPECT_EQ(b->mIPSecState, c.mSec);
    EXPECT_EQ(b->mClient.mUsed, c.mSec == secState_INITIALIZE ? uTrue : uFalse);
    EXPECT_STREQ(b->mAor, kAor);
    EXPECT_STREQ(b->mCanContact, "sip:ue@10.1.1.1:5060");
    EXPECT_STREQ(b->mSipCallId, "call-1@ue");
    EXPECT_TRUE(puidNames(kAor, b->mBindId));
    torqRegDelBind(b, uFalse);
  }
  // The whole argument set is needed.
  Boolean ovlc = uTrue;
  BcmPBindCTX_* b = nullptr;
  EXPECT_EQ(torqRegBindCtrl(nullptr, &b, nullptr, &ovlc), uFalse);
  EXPECT_EQ(torqRegBindCtrl(static_cast<BcsmEvent_*>(nullptr), b), uFalse);
}

// Which binding a REGISTER reaches, once one is registered.
TEST_F(TorqRegCtrl, LookupBootCycleAndGarbage) {
  struct Case {
    const char* mWhat;
    std::string mCallId, mContact, mExtra;
    bool mSame;        // reaches the registered binding
    bool mReplaces;    // a new binding naming it as replaced
    BcmPRegState mTo;  // state of the binding reached or made
  } cases[] = {
      {"same Call-ID, contact changed", "call-1@ue", "<sip:ue@10.7.7.7:5080>", "Expires: 600\r\n", true, false,
       bcmPRegState_Reregistering},
      {"new Call-ID, same contact: a reboot", "call-2@ue", "<sip:ue@10.1.1.1:5060>", "Expires: 600\r\n", false, true,
       bcmPRegState_Registering},
      {"new Call-ID, same contact, Expires 0", "call-2@ue", "<sip:ue@10.1.1.1:5060>", "Expires: 0\r\n", true, false,
       bcmPRegState_Deregistering},
      {"new Call-ID and contact, same private id", "call-3@ue", "<sip:ue@10.8.8.8:5060>",
       std::string("Expires: 600\r\n") + kAuth, false, true, bcmPRegState_Registering},
      {"star with Expires 0", "call-1@ue", "*", "Expires: 0\r\n", true, false, bcmPRegState_Deregistering},
      {"Expires 0 loses to a parameter", "call-1@ue", "<sip:ue@10.1.1.1:5060>;expires=3600", "Expires: 0\r\n", true,
       false, bcmPRegState_Reregistering},
      {"unknown contact and Call-ID", "call-4@ue", "<sip:ue@10.6.6.6:5060>", "", false, false,
       bcmPRegState_Registering},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mWhat);
    Reg first;
    first.mExtra = kAuth;
    BcmPBindCTX_* reg = registeredBy(first);
    ASSERT_NE(reg, nullptr);
    const BcmBcsmId regId = reg->mBindId;
    Reg r;
    r.mCallId = c.mCallId;
    r.mContact = c.mContact;
    r.mExtra = c.mExtra;
    ApTestLog log(kLevels);
    Out o = ctrl(r);
    ASSERT_EQ(o.mRtn, uTrue) << log.mText();
    ASSERT_NE(o.mBind, nullptr);
    EXPECT_EQ(o.mBind->mBindId == regId, c.mSame);
    EXPECT_EQ(o.mBind->mReplaceBindId, c.mReplaces ? regId : 0u);
    EXPECT_EQ(o.mBind->mBindState, c.mTo);
    EXPECT_TRUE(exists(regId));  // a replaced binding stays until the new one is accepted
    if (c.mReplaces) {
      EXPECT_TRUE(log.mHas("detect UE's another boot cycle")) << log.mText();
    }
    torqRegDelBind(o.mBind, uFalse);
    torqRegDelBind(regId, uFalse);
    EXPECT_EQ(inUse(), 0);
  }

  // A half-finished binding of the same contact under another Call-ID is
  // garbage: it goes, and the new binding replaces nothing.
  Reg first;
  Out o1 = ctrl(first);
  ASSERT_EQ(o1.mRtn, uTrue);
  const BcmBcsmId staleId = o1.mBind->mBindId;
  Reg again;
  again.mCallId = "call-9@ue";
  ApTestLog log(kLevels);
  Out o2 = ctrl(again);
  ASSERT_EQ(o2.mRtn, uTrue);
  EXPECT_FALSE(exists(staleId));
  EXPECT_EQ(o2.mBind->mReplaceBindId, 0u);
  EXPECT_TRUE(log.mHas("Find Garbage BindCtx[")) << log.mText();
  EXPECT_EQ(inUse(), 1);
}

// A Call-ID longer than the binding keeps (127 characters) still finds its
// binding: a refresh is not taken for a reboot.
TEST_F(TorqRegCtrl, LongCallIdFindsItsBinding) {
  Reg r;
  r.mCallId = std::string(200, 'c') + "@ue";
  BcmPBindCTX_* b = registeredBy(r);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(strlen(b->mSipCallId), 127u);
  r.mExtra = "Expires: 600\r\n";
  r.mContact = "<sip:ue@10.7.7.7:5080>";  // only the Call-ID can find it
  ApTestLog log(kLevels);
  Out o = ctrl(r);
  ASSERT_EQ(o.mRtn, uTrue);
  EXPECT_EQ(o.mBind, b);
  EXPECT_EQ(b->mBindState, bcmPRegState_Reregistering);
  EXPECT_FALSE(log.mHas("another boot cycle"));
  EXPECT_EQ(inUse(), 1);
}

// A binding waiting for its protected REGISTER: the offer repeated and this
// node's mechanism echoed, else 494 (500 when the binding lacks a record).
TEST_F(TorqRegCtrl, ProtectedRegisterOnAnExistingBinding) {
  const std::string client =
      "Security-Client: ipsec-3gpp; alg=hmac-sha-1-96; spi-c=1111; spi-s=2222; port-c=5062; port-s=5064\r\n";
  const std::string verify =
      "Security-Verify: ipsec-3gpp; alg=hmac-sha-1-96; spi-c=3333; spi-s=4444; port-c=5066; port-s=5068\r\n";
  BcmMsg offer(Reg{"x", "<sip:ue@10.1.1.1:5060>", client + verify}.text());
  Security_ cl, sv;
  memset(&cl, 0, sizeof(cl));
  memset(&sv, 0, sizeof(sv));
  BCM_SecMechanismName n;
  ASSERT_EQ(bcmSipMsgGetSecurityClient(offer.mId, &n, &cl.mParm), uTrue);
  bcmPCopySecMechName(&cl.mName, &n);
  cl.mUsed = cl.mIsParm = uTrue;
  ASSERT_EQ(bcmSipMsgGetSecurityVerify(offer.mId, &n, &sv.mParm), uTrue);
  bcmPCopySecMechName(&sv.mName, &n);
  sv.mUsed = sv.mIsParm = uTrue;

  struct Case {
    const char* mWhat;
    SecState mSec;
    std::string mHdrs;
    bool mClientUsed, mServerUsed;
    Boolean mRtn;
    int mStatus;
    BcmPRegState mTo;
  } cases[] = {
      {"matching", secState_PROCESSING, client + verify, true, true, uTrue, 0, bcmPRegState_Authenticating},
      // Only a binding waiting for its protected REGISTER is checked here;
      // the state machine still checks the agreement of the answer.
      {"not checked once protected", secState_PROTECTED, "", true, true, uTrue, 0, bcmPRegState_Challenging},
      {"no Security-Client", secState_PROCESSING, verify, true, true, uFalse, 494, bcmPRegState_Challenging},
      {"no offer kept", secState_PROCESSING, client + verify, false, true, uFalse, 500, bcmPRegState_Challenging},
      {"no Security-Verify", secState_PROCESSING, client, true, true, uFalse, 494, bcmPRegState_Challenging},
      {"no mechanism of ours", secState_PROCESSING, client + verify, true, false, uFalse, 500,
       bcmPRegState_Challenging},
      {"another echo",
       secState_PROCESSING,
       client + "Security-Verify: ipsec-3gpp; alg=hmac-sha-1-96; spi-c=1; spi-s=4444; port-c=5066; port-s=5068\r\n",
       true, true, uFalse, 494, bcmPRegState_Challenging},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mWhat);
    BcmPBindCTX_* b = newBind(kAor, "10.1.1.1", "10.1.1.1", 5060, bcmPRegState_Challenging);
    ASSERT_EQ(torqInsertPuidHash(kAor, kClust, b->mBindId), uTrue);
    b->mIPSecState = c.mSec;
    b->mClient = cl;
    b->mClient.mUsed = c.mClientUsed ? uTrue : uFalse;
    b->mServer = sv;
    b->mServer.mUsed = c.mServerUsed ? uTrue : uFalse;
    Reg r;
    r.mExtra = c.mHdrs + kAuth;
    Out o = ctrl(r);
    EXPECT_EQ(o.mRtn, c.mRtn);
    EXPECT_EQ(o.mStatus, c.mStatus);
    EXPECT_EQ(b->mBindState, c.mTo);
    torqRegDelBind(b, uFalse);
  }
}

// The lookups by key, by contact URI and by reginfo contact text; an id
// whose binding is gone is dropped from its identity's entry.
TEST_F(TorqRegCtrl, LookupsAndStaleIds) {
  BcmPBindCTX_* b = newBind(kAor, "10.1.1.1", "10.1.1.1", 5060, bcmPRegState_Registered);
  snprintf(b->mPrid, sizeof(b->mPrid), "%s", "alice@ims.example.net");
  snprintf(b->mContact, sizeof(b->mContact), "%s", "<sip:ue@10.1.1.1:5060>;+sip.instance=\"<urn:gsma:imei:1>\"");
  BcmPBindCTX_* gone = newBind(kAor, "10.2.2.2", "10.2.2.2");
  const BcmBcsmId goneId = gone->mBindId;
  ASSERT_EQ(torqInsertPuidHash(kAor, kClust, goneId), uTrue);
  ASSERT_EQ(torqInsertPuidHash(kAor, kClust, b->mBindId), uTrue);
  torqFreeBindCtx(gone);

  BcmPBindCTX_* f = nullptr;
  ApTestLog log(kLevels);
  EXPECT_EQ(torqRegFindBind(kClust, kAor, "sip:ue@10.1.1.1:5060", TORQ_BIND_KEY_CONTACT, &f), uTrue);
  EXPECT_EQ(f, b);
  EXPECT_TRUE(log.mHas("exists in PuidHashTable but not in BindCtx")) << log.mText();
  EXPECT_FALSE(puidNames(kAor, goneId));  // repaired
  EXPECT_EQ(torqRegFindBind(kClust, kAor, "alice@ims.example.net", TORQ_BIND_KEY_PRID, &f), uTrue);
  EXPECT_EQ(torqRegFindBind(kClust, kAor, "call-1@ue", TORQ_BIND_KEY_CALLID, &f), uTrue);
  EXPECT_EQ(torqRegFindBind(kClust, kAor, "call-1@ue", 4, &f), uFalse);
  EXPECT_EQ(torqRegFindBind(kClust, kAor, "", TORQ_BIND_KEY_CALLID, &f), uFalse);
  EXPECT_EQ(torqRegFindBind(kClust, "sip:nobody@ims.example.net", "x", TORQ_BIND_KEY_CALLID, &f), uFalse);

  // By URI: canonical forms compared, port included.
  f = nullptr;
  EXPECT_EQ(torqRegFindBind(kAor, "\"UE\" <sip:ue@10.1.1.1:5060;transport=udp>", &f), uTrue);
  EXPECT_EQ(f, b);
  EXPECT_EQ(torqRegFindBind(kAor, "sip:ue@10.1.1.1", &f), uFalse);
  // By reginfo text: any part of the stored Contact header.
  EXPECT_EQ(torqRegFindBind_ORVEX(kAor, "sip:ue@10.1.1.1:5060", &f), uTrue);
  EXPECT_EQ(torqRegFindBind_ORVEX(kAor, "sip:ue@10.1.1.2", &f), uFalse);
  // A standby cluster is not searched.
  mFrame->mSetClust(0, kClust, haStatus_STANDBY);
  EXPECT_EQ(torqRegFindBind_ORVEX(kAor, "sip:ue@10.1.1.1:5060", &f), uFalse);
}

}  // namespace
