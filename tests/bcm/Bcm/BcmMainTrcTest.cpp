// Trace callbacks of the SIP layers on the test frame: what reaches the
// application's callbacks, what is logged without them, and the log form
// of a traced message.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ApTestLog.h"
#include "BcmMainTrc.h"
#include "BcmTestFrame.h"
#include "BcmUtilConv.h"

namespace {

const char kInvite[] = "INVITE sip:bob@ims.test SIP/2.0\r\nCall-ID: c1\r\n\r\n";

SipTraceInfo sInfo(const char* text, Boolean send, Boolean retrans) {
  SipTraceInfo t;
  memset(&t, 0, sizeof(t));
  t.mEncMsg = const_cast<char*>(text);
  t.mEncMsgLen = text != nullptr ? static_cast<xui32>(strlen(text)) : 0;
  t.mTpInfo.mProtocol = sipProtocol_udp;
  bcmUtilSetSipAddress(&t.mTpInfo.mLocalAddr, "127.0.0.10", 5060, ipVer_v4);
  bcmUtilSetSipAddress(&t.mTpInfo.mRemoteAddr, "127.0.0.20", 5070, ipVer_v4);
  t.mTpInfo.mClusterId = 3;
  t.mIsSend = send;
  t.mIsRetrans = retrans;
  return t;
}

// What each application callback received: its kind, the object id, the
// message id and the text.
struct Got {
  // The kind tells which of the five framework functions forwarded the call; the entity is
  // recorded only to compare the pointer, and is never followed.
  std::string mKind;
  xui64 mId;
  SipMsgId mMsgId;
  std::string mText;
  SipEntity* mEntity;
};
// Entries are appended in call order, so index i of a run matches the i-th call in sFireAll; each
// test clears it before firing.
std::vector<Got> g_got;

std::string sTxt(const SipTraceInfo& t) { return std::string(t.mEncMsg, t.mEncMsgLen); }
void sTrs(SipEntity* e, SipTrsId id, SipTraceInfo t, SipMsgId m) { g_got.push_back({"trs", id, m, sTxt(t), e}); }
void sUnusual(SipEntity* e, SipTraceInfo t) { g_got.push_back({"unusual", 0, 0, sTxt(t), e}); }
void sReg(SipRegBindId id, SipTraceInfo t) { g_got.push_back({"reg", id, 0, sTxt(t), nullptr}); }
void sCall(SipCallId id, SipTraceInfo t, SipMsgId m) { g_got.push_back({"call", id, m, sTxt(t), nullptr}); }
void sSubs(SipSubsId id, SipTraceInfo t) { g_got.push_back({"subs", id, 0, sTxt(t), nullptr}); }

void sFireAll(const SipTraceInfo& t) {
  // The entity is a made-up address that is only passed along and compared. The ids 0x11 to 0x14
  // and message ids 0x21 and 0x23 are distinct, so a swapped or dropped argument shows up in the
  // comparison.
  SipEntity* e = reinterpret_cast<SipEntity*>(0x1000);
  bcmSipTrsTraceFn(e, 0x11, t, 0x21);
  bcmUnusalTraceFn(e, t);
  bcmRegTraceFn(0x12, t);
  bcmCallTraceFn(0x13, t, 0x23);
  bcmSubsTraceFn(0x14, t);
}

TEST(BcmTrace, ApplicationCallbacksGetTheArgumentsUnchanged) {
  BcmTestFrame* f = bcmTestFrame();
  f->mCBList.mTrsTraceFn = sTrs;
  f->mCBList.mUnusalTraceFn = sUnusual;
  f->mCBList.mRegTraceFn = sReg;
  f->mCBList.mCallTraceFn = sCall;
  f->mCBList.mSubsTraceFn = sSubs;
  g_got.clear();
  // Both debug levels are on, so any line the framework wrote alongside the callbacks would be
  // captured; the checks below rely on that.
  ApTestLog log(L_DEB0 | L_DEB3);
  sFireAll(sInfo(kInvite, uFalse, uFalse));
  ASSERT_EQ(g_got.size(), 5u);
  const Got want[] = {{"trs", 0x11, 0x21, kInvite, reinterpret_cast<SipEntity*>(0x1000)},
                      {"unusual", 0, 0, kInvite, reinterpret_cast<SipEntity*>(0x1000)},
                      {"reg", 0x12, 0, kInvite, nullptr},
                      {"call", 0x13, 0x23, kInvite, nullptr},
                      {"subs", 0x14, 0, kInvite, nullptr}};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(g_got[i].mKind, want[i].mKind);
    EXPECT_EQ(g_got[i].mId, want[i].mId);
    EXPECT_EQ(g_got[i].mMsgId, want[i].mMsgId);
    EXPECT_EQ(g_got[i].mText, want[i].mText);
    EXPECT_EQ(g_got[i].mEntity, want[i].mEntity);
  }
  // The application has them: the framework writes nothing of its own.
  EXPECT_FALSE(log.mHas("NO CB"));
  EXPECT_FALSE(log.mHas("message...Tp("));
}

TEST(BcmTrace, WithoutApplicationCallbacksTheMessageIsLogged) {
  bcmTestFrame();  // every slot empty
  const SipTraceInfo t = sInfo(kInvite, uFalse, uFalse);
  {
    ApTestLog log(L_DEB0 | L_DEB3);
    sFireAll(t);
    // One "NO CB" line comes from each of the five functions, because none of them has a callback
    // to hand the trace to.
    EXPECT_EQ(log.mCount("NO CB"), 5);
    EXPECT_TRUE(log.mHas("<bcmSipTrsTraceFn> : Trs(11) message...Tp("));
    EXPECT_TRUE(log.mHas("<bcmUnusalTraceFn> : Unusagel message...Tp("));
    // Ids are printed in hex, then in decimal: 0x12 gives "12:18", 0x13 gives "13:19" and 0x14
    // gives "14:20". The transaction form shows only the hex "11".
    EXPECT_TRUE(log.mHas("<bcmRegTraceFn> : Reg(12:18) message...Tp("));
    EXPECT_TRUE(log.mHas("<bcmSubsTraceFn> : Subscription(14:20) message...Tp("));
    // A received INVITE by the call manager: id in both forms, RECV, no
    // retransmission text, the message.
    const std::string text = log.mText();
    const size_t at = text.find("<bcmCallTraceFn> : Call(13:19) message...Tp(");
    ASSERT_NE(at, std::string::npos) << text;
    const std::string rest = text.substr(at);
    // The received message is marked RECV. No retransmission text follows, and the text starts on
    // the next line. The length printed is strlen(kInvite), the value sInfo stored.
    EXPECT_NE(rest.find(").msgLen(" + std::to_string(strlen(kInvite)) + "). RECV \nINVITE sip:bob@ims.test"),
              std::string::npos)
        << rest;
  }
  {
    // The call, registration, subscription and transaction forms are DEB3;
    // the unusual one is DEB0.
    ApTestLog log(L_DEB0);
    sFireAll(t);
    EXPECT_TRUE(log.mHas("<bcmUnusalTraceFn> : Unusagel message"));
    EXPECT_FALSE(log.mHas("<bcmCallTraceFn>"));
    EXPECT_FALSE(log.mHas("NO CB"));
  }
  {
    ApTestLog log(L_DEB3);
    // A sent retransmission turns RECV into "SEND RETRANSMIT" in the same place.
    sFireAll(sInfo(kInvite, uTrue, uTrue));
    EXPECT_TRUE(log.mHas(". SEND RETRANSMIT\nINVITE"));
  }
}

TEST(BcmTrace, TraceLogForm) {
  bcmTestFrame();
  {
    ApTestLog log(L_INFO);
    // Sending gives an arrow from local to remote (--->) and "SND(retrans)" when retransmitted.
    // Receiving reverses the arrow and prints "[RCV]".
    SipTraceInfo t = sInfo(kInvite, uTrue, uTrue);
    bcmUtilTrcLog(&t, "TRS");
    const std::string text = log.mText();
    EXPECT_NE(text.find("[SND(retrans)] SIP TRS MESSAGE (sipHostType_IPv4[127.0.0.10] port(5060) ---> "
                        "sipHostType_IPv4[127.0.0.20] port(5070)) sipProtocol_udp cluster(3)"),
              std::string::npos)
        << text;
    // A line of 70 '=' and a blank line separate the header from the message text.
    EXPECT_NE(text.find(std::string(70, '=') + "\n\nINVITE sip:bob@ims.test SIP/2.0"), std::string::npos) << text;
    log.mClear();
    t = sInfo(kInvite, uFalse, uFalse);
    // A null kind leaves its slot empty, hence the two spaces in "SIP  MESSAGE".
    bcmUtilTrcLog(&t, nullptr);
    EXPECT_TRUE(log.mHas("[RCV] SIP  MESSAGE (sipHostType_IPv4[127.0.0.10] port(5060) <--- "
                         "sipHostType_IPv4[127.0.0.20] port(5070)) sipProtocol_udp cluster(3)")) << log.mText();
  }
  {
    // Nothing at all: INFO off, no text, length 0, no record.
    ApTestLog log(L_MIN | L_DEB0 | L_DEB3 | L_WARN);
    SipTraceInfo t = sInfo(kInvite, uTrue, uFalse);
    bcmUtilTrcLog(&t, "CALL");
    EXPECT_EQ(log.mText(), "");
  }
  {
    ApTestLog log(L_INFO);
    SipTraceInfo t = sInfo(kInvite, uTrue, uFalse);
    // A zero length suppresses the record even with text present, and a null text suppresses it
    // even with length 10.
    t.mEncMsgLen = 0;
    bcmUtilTrcLog(&t, "CALL");
    t = sInfo(nullptr, uTrue, uFalse);
    t.mEncMsgLen = 10;
    bcmUtilTrcLog(&t, "CALL");
    EXPECT_EQ(log.mText(), "");
  }
  ApTestLog log(L_DEB2);
  // A null record is reported at DEB2 instead of being formatted.
  bcmUtilTrcLog(nullptr, "CALL");
  EXPECT_TRUE(log.mHas("pTrcInfo is NULL"));
}

}  // namespace
