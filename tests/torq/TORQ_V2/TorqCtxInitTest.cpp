// Contexts filled from their first message or binding: requests built from
// text, contexts from a private store.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ApTestLog.h"
#include "BcmTestFrame.h"
#include "BcmTestMsg.h"
#include "BcmUtil.h"
#include "SipMsgApi.h"
#include "TorqCtx.h"
#include "TorqCtxInit.h"
#include "TorqTestStore.h"

namespace {

// Store-backed fixture with two helpers: one builds the transport a request came from, and one
// builds a UE REGISTER with a chosen Contact.
class TorqCtxInitT : public TorqStoreTest {
 protected:
  // Zero-initialised, then given an IPv4 remote host and port 5062, so each test can check that
  // exactly this address reaches the context's remote-address field.
  SipTpInfo tp(const char* rmt) {
    SipTpInfo t{};
    t.mRemoteAddr.mHost.mType = sipHostType_IPv4;
    snprintf(t.mRemoteAddr.mHost.mValue, sizeof(t.mRemoteAddr.mHost.mValue), "%s", rmt);
    t.mRemoteAddr.mPort = 5062;
    return t;
  }
  // The REGISTER of a UE at 10.0.0.1 with the given Contact and extra lines.
  static std::string reg(const std::string& contact, const std::string& extra = "") {
    std::string t = bcmReq("Contact: " + contact + "\r\n" + extra, "", "REGISTER sip:ims.example.com SIP/2.0");
    return t;
  }
};

TEST_F(TorqCtxInitT, TransactionAndCallFromTheirFirstRequest) {
  BcmMsg m(bcmReq("", "", "INVITE sip:bob@example.com;user=phone SIP/2.0"));
  std::string t = m.mText;
  // Swaps the 37-character From header for one with port 5099, so the check below shows the stored
  // calling URI drops the port; if the text were absent, find would give npos and replace would
  // throw.
  t.replace(t.find("From: \"Alice\" <sip:alice@example.com>"), 37, "From: \"Alice\" <sip:alice@example.com:5099>");
  BcmMsg withPort(t);

  BcmPTrCTX_* tr = nullptr;
  ASSERT_EQ(torqAllocTrCtx(kClust, 0, &tr, uFalse), uTrue);
  SipTpInfo src = tp("198.51.100.4");
  // The called URI stored below loses ;user=phone, while the Request-URI keeps it, so only mReqURI
  // keeps URI parameters.
  ASSERT_EQ(torqInitTrCtx(tr, BCSM_DIR_terminate, BCSM_PIC_T_Null, withPort.mId, &src), uTrue);
  EXPECT_EQ(tr->mBcsm.mBcsmDir, BCSM_DIR_terminate);
  EXPECT_EQ(tr->mBcsm.mBcsmPic, BCSM_PIC_T_Null);
  EXPECT_STREQ(tr->mCallingURI, "sip:alice@example.com");
  EXPECT_STREQ(tr->mCalledURI, "sip:bob@example.com");
  // Written as a header value: a URI with parameters goes in brackets.
  EXPECT_STREQ(tr->mReqURI, "<sip:bob@example.com;user=phone>");
  EXPECT_STREQ(tr->mInitRmtAddr.mHost.mValue, "198.51.100.4");
  EXPECT_EQ(tr->mInitRmtAddr.mPort, 5062);

  BcmPCallCTX_* call = nullptr;
  ASSERT_EQ(torqAllocCallCtx(kClust, 0, &call), uTrue);
  // No transport is given here, and init still succeeds; the remote address is then left as
  // allocation cleared it.
  ASSERT_EQ(torqInitCallCtx(call, BCSM_DIR_originate, BCSM_PIC_O_Null, m.mId, nullptr), uTrue);
  // The attempt time is stamped during init, so any nonzero seconds value passes.
  EXPECT_GT(call->mCallTime[0].tv_sec, 0);
  // The slot is cleared whole on allocation and nothing wrote the address:
  // all zero bytes, holes included (hence memset, not brace initialisation).
  SipAddress zero;
  memset(&zero, 0, sizeof(zero));
  EXPECT_EQ(memcmp(&call->mInitRmtAddr, &zero, sizeof(zero)), 0);
  EXPECT_STREQ(call->mCalledURI, "sip:bob@example.com");

  // A response has no Request-URI: logged, the field stays empty.
  BcmMsg rsp(bcmRsp(""));
  ApTestLog log(L_MIN);
  // A non-empty first byte makes the empty result below prove that init cleared the field rather
  // than finding it already empty.
  tr->mReqURI[0] = 'x';
  EXPECT_EQ(torqInitTrCtx(tr, BCSM_DIR_terminate, BCSM_PIC_T_Null, rsp.mId, nullptr), uTrue);
  EXPECT_STREQ(tr->mReqURI, "");
  EXPECT_TRUE(log.mHas("trCtxId:0x")) << log.mText();

  // Unused or missing contexts are refused.
  tr->mUsed = uFalse;
  // With mUsed cleared the slot counts as free and init refuses it; the flag is restored at once
  // so later calls see a live context.
  EXPECT_EQ(torqInitTrCtx(tr, BCSM_DIR_terminate, BCSM_PIC_T_Null, m.mId, nullptr), uFalse);
  tr->mUsed = uTrue;
  EXPECT_EQ(torqInitCallCtx(nullptr, BCSM_DIR_originate, BCSM_PIC_O_Null, m.mId, nullptr), uFalse);
  // A message that is not there.
  EXPECT_EQ(torqInitCallCtx(call, BCSM_DIR_originate, BCSM_PIC_O_Null, 0, nullptr), uFalse);
  EXPECT_TRUE(log.mHas("callCtxId:0x"));
}

TEST_F(TorqCtxInitT, BindingFromItsRegister) {
  // Each case gives a Contact, whether the decoded contact value marks q as present, and the
  // expected mContactInfoFlag; from 0x0E to 0x0F, adding q sets bit 0x1, and a deviceID inside a
  // parameter value gives 0x10.
  struct Case {
    const char* name;
    std::string contact;
    bool q;
    xui32 flag;
  } cases[] = {
      {"sigcomp, instance, reg-id",
       "<sip:u@10.0.0.1:5060;comp=sigcomp>;+sip.instance=\"<urn:gsma:imei:1>\";reg-id=1", false, 0x0E},
      {"and q", "<sip:u@10.0.0.1:5060;comp=sigcomp>;+sip.instance=\"<urn:gsma:imei:1>\";reg-id=1;q=0.5", true, 0x0F},
      {"deviceID inside a value", "<sip:u@10.0.0.1>;+g.3gpp.icsi-ref=\"x-deviceID-y\"", false, 0x10},
      {"plain", "<sip:u@10.0.0.1>", false, 0x00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BcmMsg m(reg(c.contact, "User-Agent: UA/1.0\r\n"));
    BcmPBindCTX_* b = nullptr;
    ASSERT_EQ(torqAllocBindCtx(kClust, 0, &b), uTrue);
    SipContactValue cv{};
    if (c.q) cv.bit_mask = SipContactValue_q_present;
    SipTpInfo src = tp("203.0.113.9");
    // The arguments are the puid (stored as mAor), the decoded contact value, the canonical
    // contact, an empty PRID, the Call-ID, the REGISTER, its transport and the binding id it
    // replaces (77).
    ASSERT_EQ(torqInitBindCtx(b, "sip:u@ims.example.com", &cv, "sip:u@10.0.0.1", "", "cid-1", m.mId, &src, 77),
              uTrue);
    EXPECT_EQ(b->mContactInfoFlag, c.flag);
    EXPECT_EQ(std::string(b->mContact), c.contact);
    EXPECT_STREQ(b->mAor, "sip:u@ims.example.com");
    EXPECT_STREQ(b->mPrid, "");
    EXPECT_STREQ(b->mUaInfo, "UA/1.0");
    EXPECT_STREQ(b->mSipCallId, "cid-1");
    EXPECT_STREQ(b->mCanContact, "sip:u@10.0.0.1");
    EXPECT_STREQ(b->mUEAddr.mHost.mValue, "10.0.0.1");
    EXPECT_EQ(b->mUEAddr.mPort, 5060);
    EXPECT_STREQ(b->mPKTUEIP, "10.0.0.1");
    EXPECT_STREQ(b->mRmtAddr.mHost.mValue, "203.0.113.9");
    EXPECT_EQ(b->mReplaceBindId, 77u);
    EXPECT_EQ(b->mBindState, bcmPRegState_Null);
    // Freed on each pass, so every case starts from a newly allocated slot.
    torqFreeBindCtx(b);
  }
}

TEST_F(TorqCtxInitT, BindingEdges) {
  BcmPBindCTX_* b = nullptr;
  ASSERT_EQ(torqAllocBindCtx(kClust, 0, &b), uTrue);
  SipContactValue cv{};
  SipTpInfo src = tp("203.0.113.9");
  // No User-Agent: empty text, still a success; a PRID and P-KT-UE-IP kept.
  BcmMsg noUa(reg("<sip:u@10.0.0.1>", "P-KT-UE-IP: 10.20.30.40\r\n"));
  ApTestLog log(L_MIN | L_INFO | L_DEB2);
  // Old text is put in first, so the empty result shows that a missing User-Agent clears the
  // field.
  snprintf(b->mUaInfo, sizeof(b->mUaInfo), "%s", "old user agent");
  const std::string longPuid = "sip:" + std::string(200, 'p') + "@x";
  ASSERT_EQ(torqInitBindCtx(b, longPuid.c_str(), &cv, "c", "sip:prid@x", "cid", noUa.mId, &src, 0), uTrue);
  EXPECT_STREQ(b->mUaInfo, "");
  EXPECT_TRUE(log.mHas("no sipMsgGetHdrValue(User-Agent)"));
  EXPECT_STREQ(b->mPrid, "sip:prid@x");
  EXPECT_STREQ(b->mPKTUEIP, "10.20.30.40");
  // The puid is 206 characters (4 + 200 + 2); the AOR field keeps only the first 127.
  EXPECT_EQ(std::string(b->mAor), longPuid.substr(0, 127));
  // A Contact longer than its field is cut to 511 characters.
  const std::string longCt = "<sip:u@10.0.0.1;x=" + std::string(700, 'c') + ">";
  BcmMsg big(reg(longCt));
  ASSERT_EQ(torqInitBindCtx(b, "sip:u@x", &cv, "c", "", "cid", big.mId, &src, 0), uTrue);
  EXPECT_EQ(std::string(b->mContact), longCt.substr(0, 511));

  // Argument faults, in order, and a REGISTER without Contact.
  BcmMsg noCt(bcmReq("", "", "REGISTER sip:ims.example.com SIP/2.0"));
  // Each call breaks one input: empty puid, null contact value, empty Call-ID, message id 0, null
  // transport, then a REGISTER with no Contact; each has its own log line checked below.
  EXPECT_EQ(torqInitBindCtx(b, "", &cv, "c", "", "cid", noUa.mId, &src, 0), uFalse);
  EXPECT_EQ(torqInitBindCtx(b, "sip:u@x", nullptr, "c", "", "cid", noUa.mId, &src, 0), uFalse);
  EXPECT_EQ(torqInitBindCtx(b, "sip:u@x", &cv, "c", "", "", noUa.mId, &src, 0), uFalse);
  EXPECT_EQ(torqInitBindCtx(b, "sip:u@x", &cv, "c", "", "cid", 0, &src, 0), uFalse);
  EXPECT_EQ(torqInitBindCtx(b, "sip:u@x", &cv, "c", "", "cid", noUa.mId, nullptr, 0), uFalse);
  EXPECT_EQ(torqInitBindCtx(b, "sip:u@x", &cv, "c", "", "cid", noCt.mId, &src, 0), uFalse);
  EXPECT_TRUE(log.mHas("puid is NULL or null value"));
  EXPECT_TRUE(log.mHas("pContactVal is NULL"));
  EXPECT_TRUE(log.mHas("sipCallId is NULL or null value"));
  EXPECT_TRUE(log.mHas("SipMsgId is invalid"));
  EXPECT_TRUE(log.mHas("pTpInfo is NULL"));
  EXPECT_TRUE(log.mHas("FAIL sipMsgGetHdrValue(Contact)"));
}

TEST_F(TorqCtxInitT, SubscriptionFromItsBinding) {
  BcmPBindCTX_* b = nullptr;
  ASSERT_EQ(torqAllocBindCtx(kClust, 0, &b), uTrue);
  snprintf(b->mAor, sizeof(b->mAor), "%s", "sip:u@ims.example.com");
  snprintf(b->mServiceRte, sizeof(b->mServiceRte), "%s", "<sip:scscf@ims.example.com;lr>");
  BcmPSubsCTX_* s = nullptr;
  ASSERT_EQ(torqAllocSubsCtx(kClust, 0, &s), uTrue);
  const std::string pkg(40, 'e');
  // The 40-character package is accepted but stored cut to 31 characters.
  ASSERT_EQ(torqInitSubsCtx(s, BCSM_DIR_originate, BCSM_PIC_O_Null, b->mBindId, pkg.c_str()), uTrue);
  const char* sys = bcmUtilGetDefSysName();
  // The calling URI is "sip:" followed by the default system name, or just "sip:" when there is
  // none.
  EXPECT_EQ(std::string(s->mCallingURI), std::string("sip:") + (sys != nullptr ? sys : ""));
  EXPECT_STREQ(s->mCalledURI, "sip:u@ims.example.com");
  // The called URI and the Request-URI both take the binding's AOR, and the service route is
  // copied from the binding.
  EXPECT_STREQ(s->mReqURI, "sip:u@ims.example.com");
  EXPECT_STREQ(s->mServiceRte, "<sip:scscf@ims.example.com;lr>");
  EXPECT_EQ(s->mUserBindId, b->mBindId);
  EXPECT_EQ(std::string(s->mEvent), pkg.substr(0, 31));

  // An empty package and binding id 0 are both refused.
  EXPECT_EQ(torqInitSubsCtx(s, BCSM_DIR_originate, BCSM_PIC_O_Null, b->mBindId, ""), uFalse);
  EXPECT_EQ(torqInitSubsCtx(s, BCSM_DIR_originate, BCSM_PIC_O_Null, 0, "reg"), uFalse);
  const BcmBcsmId gone = b->mBindId;
  // Once the binding is freed its id no longer resolves, so init fails even though the id was
  // valid a moment ago.
  torqFreeBindCtx(gone);
  EXPECT_EQ(torqInitSubsCtx(s, BCSM_DIR_originate, BCSM_PIC_O_Null, gone, "reg"), uFalse);
}

}  // namespace
