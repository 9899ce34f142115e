// The framework's side of the load-distributor link on the test frame and
// a relay-mode harness stack (transport side alone, its receive hook
// recording what the framework pushes): conversions, the relay's drop
// rules, the cluster gate of received text, the extension information, the
// client events and the refusals of the routing-table control.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "ApTestLog.h"
#include "BcmTestFrame.h"
#include "BcmUtil.h"
#include "SipHarness.h"

namespace {

// Builds a zeroed SipAddress, so bytes past the host text are NUL and comparisons never read
// leftovers; snprintf cuts a host longer than the field and always ends it.
SipAddress sAddr(SipHostType type, const char* host, xui16 port) {
  SipAddress a;
  memset(&a, 0, sizeof(a));
  a.mHost.mType = type;
  snprintf(a.mHost.mValue, sizeof(a.mHost.mValue), "%s", host);
  a.mPort = port;
  return a;
}

// Both directions of the protocol mapping: the three link protocols map one to one, while SCTP,
// unspecified and any unknown link value fall back to UDP and log the refusal.
TEST(BcmLdConv, ProtocolsBothWays) {
  ApTestLog log(L_MIN);
  // mLine marks the two rows whose conversion is expected to log; the count check after the loop
  // is what verifies them, since the loop only compares the mapped value.
  struct Case {
    SipProtocol mSip;
    SldTpProt mSld;
    bool mLine;
  } cases[] = {{sipProtocol_udp, sldTpProtUDP, false}, {sipProtocol_tcp, sldTpProtTCP, false},
               {sipProtocol_tls, sldTpProtTLS, false}, {sipProtocol_sctp, sldTpProtUDP, true},
               {sipProtocol_unspec, sldTpProtUDP, true}};
  // Streaming the SIP value names the failing row in the gtest message.
  for (const Case& c : cases) EXPECT_EQ(bcmUtilSipProt2SldProt(c.mSip), c.mSld) << c.mSip;
  // Exactly two log lines: one for SCTP, one for unspecified; UDP, TCP and TLS convert silently.
  EXPECT_EQ(log.mCount("<bcmUtilSipProt2SldProt> : Cannot support sipProtocol_"), 2);
  EXPECT_EQ(bcmUtilSldProt2SipProt(1), sipProtocol_udp);
  EXPECT_EQ(bcmUtilSldProt2SipProt(2), sipProtocol_tcp);
  EXPECT_EQ(bcmUtilSldProt2SipProt(3), sipProtocol_tls);
  EXPECT_EQ(bcmUtilSldProt2SipProt(7), sipProtocol_udp);
  EXPECT_TRUE(log.mHas("<bcmUtilSldProt2SipProt> : Cannot support 7"));
  EXPECT_EQ(bcmUtilTrsp2SipProtocol(3), sipProtocol_udp);
}

// Address conversion each way, plus the mapping from system type to the distributor's entity type.
TEST(BcmLdConv, AddressesAndEntityTypes) {
  ApTestLog log(L_MIN);
  SldTpAddr t;
  // Filling with 'z' means any byte the conversion fails to write, or a missing terminator, would
  // show up in the string checks.
  memset(&t, 'z', sizeof(t));
  bcmUtilSipAddr2SldTpAddr(sAddr(sipHostType_IPv6, "2001:db8::1", 5062), &t);
  EXPECT_EQ(t.mPort, 5062);
  EXPECT_STREQ(t.mIPAddr, "2001:db8::1");
  // A domain host cannot go on the link: the port is still copied, the address text is left empty,
  // and the host type is logged by name.
  bcmUtilSipAddr2SldTpAddr(sAddr(sipHostType_Domain, "pcscf.example.net", 5060), &t);
  EXPECT_EQ(t.mPort, 5060);
  EXPECT_STREQ(t.mIPAddr, "");
  EXPECT_TRUE(log.mHas("<bcmUtilSipAddr2SldTpAddr> : Not Support Host Type(sipHostType_Domain)"));
  // A null output only logs; the call returns normally.
  bcmUtilSipAddr2SldTpAddr(sAddr(sipHostType_IPv4, "10.0.0.1", 1), nullptr);
  EXPECT_TRUE(log.mHas("<bcmUtilSipAddr2SldTpAddr> : null input. pTpAddr("));

  // The version comes from the mode only; a text filling the whole field
  // (no NUL on the wire) is bounded by the field.
  struct Case {
    // The address text is the same IPv4 literal in every row, so the resulting host type can only
    // come from the mode; bkIPvModeAll ends up as IPv4.
    BkIPvMode mMode;
    SipHostType mType;
  } cases[] = {{bkIPvModeV6, sipHostType_IPv6}, {bkIPvModeV4, sipHostType_IPv4}, {bkIPvModeAll, sipHostType_IPv4}};
  for (const Case& c : cases) {
    SldTpAddr in;
    memset(&in, 0, sizeof(in));
    in.mPort = 7;
    snprintf(in.mIPAddr, sizeof(in.mIPAddr), "%s", "192.0.2.1");
    SipAddress out;
    memset(&out, 0, sizeof(out));
    bcmUtilSldTpAddr2SipAddr(c.mMode, in, &out);
    EXPECT_EQ(out.mHost.mType, c.mType) << c.mMode;
    EXPECT_STREQ(out.mHost.mValue, "192.0.2.1");
    EXPECT_EQ(out.mPort, 7);
  }
  // The address field is filled to its full length with no NUL, as the wire may carry it; the
  // expected host is exactly SLD_IP_LEN 'a's, so the copy stops at the field and ends the string
  // itself.
  SldTpAddr full;
  memset(full.mIPAddr, 'a', sizeof(full.mIPAddr));
  full.mPort = 1;
  SipAddress out;
  bcmUtilSldTpAddr2SipAddr(bkIPvModeV4, full, &out);
  EXPECT_EQ(std::string(out.mHost.mValue), std::string(SLD_IP_LEN, 'a'));

  // The four CSCF/BGCF types map to their entity; SysType_none yields 0 and logs it as unknown.
  EXPECT_EQ(getSLDEntType(SysType_pcscf), sldIMSEntityPCSCF);
  EXPECT_EQ(getSLDEntType(SysType_icscf), sldIMSEntityICSCF);
  EXPECT_EQ(getSLDEntType(SysType_scscf), sldIMSEntitySCSCF);
  EXPECT_EQ(getSLDEntType(SysType_bgcf), sldIMSEntityBGCF);
  EXPECT_EQ(static_cast<int>(getSLDEntType(SysType_none)), 0);
  EXPECT_TRUE(log.mHas("<getSLDEntType> : unknown[0]"));
}

// With the link out of service the relay drops the text without a send and logs its length and
// head; 100 'a' then 50 'b' show that the head is cut after exactly 100 characters, since no
// 'a'-run followed by 'b' appears.
TEST(BcmLdRelay, OutOfServiceDropsAndShowsAHundredCharacters) {
  BcmTestFrame* f = bcmTestFrame();
  f->mSldcService = uFalse;
  ApTestLog log(L_MIN);
  std::string text = std::string(100, 'a') + std::string(50, 'b');
  SipTpInfo tp = sipHarnessLinkTpInfo();
  bcmSipTpRelayFn(nullptr, 0, tp, &text[0], static_cast<xui32>(text.size()));
  EXPECT_TRUE(log.mHas("<bcmSipTpRelayFn> : Sldc is NOT serviceable"));
  EXPECT_TRUE(log.mHas("msgLen(150)\n" + std::string(100, 'a') + "\n"));
  EXPECT_FALSE(log.mHas(std::string(100, 'a') + "b"));
  EXPECT_FALSE(log.mHas("sldcSend"));
}

// With the service flag on but no client connected, a text of exactly SLD_MAX_SIP_MSG_LEN reaches
// the send, which fails; one byte more (131073 against 131072 in the log) is dropped before any
// send, so the send failure is counted once. The buffer is one byte longer so both calls read
// owned memory.
TEST(BcmLdRelay, LongestTextGoesToTheClientLongerIsDropped) {
  BcmTestFrame* f = bcmTestFrame();
  f->mSldcService = uTrue;  // no client: the send itself is refused
  ApTestLog log(L_MIN);
  std::string text(SLD_MAX_SIP_MSG_LEN + 1, 'x');
  SipTpInfo tp = sipHarnessLinkTpInfo();
  bcmSipTpRelayFn(nullptr, 0, tp, &text[0], SLD_MAX_SIP_MSG_LEN);
  EXPECT_FALSE(log.mHas("Too large"));
  EXPECT_TRUE(log.mHas("<bcmSipTpRelayFn> : sldcSend Fail() err(1:"));
  bcmSipTpRelayFn(nullptr, 0, tp, &text[0], SLD_MAX_SIP_MSG_LEN + 1);
  EXPECT_TRUE(log.mHas("<bcmSipTpRelayFn> : Too large message length(131073) > max(131072)"));
  EXPECT_TRUE(log.mHas("<bcmSipTpRelayFn> : Drop message Tp("));
  EXPECT_EQ(log.mCount("sldcSend Fail()"), 1);
}

// Received text on a relay-mode stack whose receive hook records pushes.
class BcmLdIn : public ::testing::Test {
 protected:
  // mTpHooks makes the stack's receive hook record each push; cluster slot 0 gets id 1 as ACTIVE
  // so messages built for vc 1 pass the cluster gate unless a test changes the status.
  void SetUp() override {
    SipHarnessStackOpt opt;
    opt.mTpHooks = true;
    mStack.reset(new SipHarnessStack(opt));
    mF = bcmTestFrame();
    mF->mSipEntity = mStack->mEntity;
    mF->mSetClust(0, 1, haStatus_ACTIVE);
    mMsg.reset(new SldMsg());
  }
  // Clears the frame's link to the stack, which the fixture destroys, so later tests do not reach
  // a freed entity.
  void TearDown() override { mF->mSipEntity = nullptr; }

  // An InSIPMsg to cluster vc from 192.0.2.7:5070 to 198.51.100.1:5060.
  SldMsg* mIn(xui8 vc, const std::string& text, xui32 wcard = 0, const char* vdn = "",
              BkIPvMode ver = bkIPvModeV4) {
    // The whole message is zeroed on each call, so a VDN, flag or length left by an earlier call
    // cannot leak into this one; mLen is fixed part plus text, the value the handler's length
    // check accepts.
    memset(mMsg.get(), 0, sizeof(SldMsg));
    mMsg->mHead.mMsgType = sldMsgTypeInSIPMsg;
    mMsg->mHead.mDest = SldPrcAddr{vc, 1};
    mMsg->mHead.mLen = SLD_IN_SIP_FIX + static_cast<xui32>(text.size());
    SldInSIPMsg& in = mMsg->u.mInMsg;
    in.mProt = sldTpProtTCP;
    in.mIPver = ver;
    in.mSrc.mPort = 5070;
    snprintf(in.mSrc.mIPAddr, sizeof(in.mSrc.mIPAddr), "%s", ver == bkIPvModeV6 ? "2001:db8::7" : "192.0.2.7");
    in.mDest.mPort = 5060;
    snprintf(in.mDest.mIPAddr, sizeof(in.mDest.mIPAddr), "%s", ver == bkIPvModeV6 ? "2001:db8::1" : "198.51.100.1");
    in.mIsSigComp = uTrue;
    // memcpy writes the raw 32-bit value into the flag field, whatever its declared type, so a
    // test can send a plain 1 or 0.
    memcpy(&in.mIsWCardMatch, &wcard, sizeof(wcard));
    snprintf(in.mVDN, sizeof(in.mVDN), "%s", vdn);
    in.mSIPMsgLen = static_cast<xui32>(text.size());
    // The text is copied without a terminator; the handler is expected to add one.
    memcpy(in.mSIPMsg, text.data(), text.size());
    return mMsg.get();
  }

  std::unique_ptr<SipHarnessStack> mStack;
  std::unique_ptr<SldMsg> mMsg;
  BcmTestFrame* mF = nullptr;
};

// A minimal OPTIONS request with an empty body, valid enough for the stack to accept the push.
const std::string kOptions =
    "OPTIONS sip:pcscf.example.net SIP/2.0\r\n"
    "Via: SIP/2.0/TCP 192.0.2.7:5070;branch=z9hG4bK-ld-1\r\n"
    "Max-Forwards: 70\r\n"
    "From: <sip:ue@example.net>;tag=a1\r\n"
    "To: <sip:pcscf.example.net>\r\n"
    "Call-ID: ld-1@192.0.2.7\r\n"
    "CSeq: 1 OPTIONS\r\n"
    "Content-Length: 0\r\n\r\n";

// Only ACTIVE and ACT_ALONE clusters take received text; standby, standby-alone and unknown refuse
// it with a log naming the cluster.
TEST_F(BcmLdIn, ClusterGateFollowsTheHaStatus) {
  struct Case {
    HaStatus mStatus;
    bool mPushed;
  } cases[] = {{haStatus_ACTIVE, true},
               {haStatus_ACT_ALONE, true},
               {haStatus_STANDBY, false},
               {haStatus_SBY_ALONE, false},
               {haStatus_UNKNOWN, false}};
  for (const Case& c : cases) {
    // Recorders are reset per row so the push count belongs to this status alone.
    sipHarnessResetRecorders();
    mF->mSetClust(0, 1, c.mStatus);
    ApTestLog log(L_MIN);
    bcmSldcMsgHandler(nullptr, mIn(1, kOptions), nullptr);
    EXPECT_EQ(g_sipHarnessReceived.size(), c.mPushed ? 1u : 0u) << c.mStatus;
    EXPECT_EQ(log.mHas("<bcmSldcMsgHandler> : Cannot Service... ClustID(1)"), !c.mPushed) << c.mStatus;
  }
  sipHarnessResetRecorders();
  ApTestLog log(L_MIN);
  // vc 9 is not configured: the service check logs the missing cluster, then the handler refuses.
  bcmSldcMsgHandler(nullptr, mIn(9, kOptions), nullptr);
  EXPECT_TRUE(g_sipHarnessReceived.empty());
  EXPECT_TRUE(log.mHas("<mIsInService> : I have no clustID(9)"));
  EXPECT_TRUE(log.mHas("<bcmSldcMsgHandler> : Cannot Service... ClustID(9)"));
}

// In IPv6 mode the link's destination becomes the local address and its source the remote one; the
// cluster id is the vc of the head's destination, and the SigComp flag passes through.
TEST_F(BcmLdIn, PushedTextCarriesTheLinkAddressing) {
  bcmSldcMsgHandler(nullptr, mIn(1, kOptions, 0, "", bkIPvModeV6), nullptr);
  ASSERT_EQ(g_sipHarnessReceived.size(), 1u);
  const SipTpInfo& tp = g_sipHarnessReceived[0].mTpInfo;
  EXPECT_EQ(tp.mProtocol, sipProtocol_tcp);
  EXPECT_EQ(tp.mClusterId, 1);
  EXPECT_EQ(tp.mIsSigComp, uTrue);
  EXPECT_EQ(tp.mLocalAddr.mHost.mType, sipHostType_IPv6);
  EXPECT_STREQ(tp.mLocalAddr.mHost.mValue, "2001:db8::1");
  EXPECT_EQ(tp.mLocalAddr.mPort, 5060);
  EXPECT_STREQ(tp.mRemoteAddr.mHost.mValue, "2001:db8::7");
  EXPECT_EQ(tp.mRemoteAddr.mPort, 5070);
  EXPECT_EQ(g_sipHarnessReceived[0].mText, kOptions);
  // The text is ended in the received buffer.
  EXPECT_EQ(mMsg->u.mInMsg.mSIPMsg[kOptions.size()], '\0');
}

// Captured from inside the receive hook, so it holds the extension information as it stands while
// the stack handles the message.
BcmSldExtInfo g_seenExt;
void sSeeExt(const SipHarnessRecv&) { BcmMain::sInstance->mGetSldExtInfo(&g_seenExt); }

// The wildcard flag and VDN are set anew by each message rather than kept: the second message,
// with 0 and empty VDN, clears both.
TEST_F(BcmLdIn, ExtensionInformationIsOverwrittenByEveryMessage) {
  g_sipHarnessOnRecv = sSeeExt;
  bcmSldcMsgHandler(nullptr, mIn(1, kOptions, 1, "vdn.example.net"), nullptr);
  ASSERT_EQ(g_sipHarnessReceived.size(), 1u);
  EXPECT_EQ(g_seenExt.mIsWCardMatched, uTrue);
  EXPECT_STREQ(g_seenExt.mVDN, "vdn.example.net");
  bcmSldcMsgHandler(nullptr, mIn(1, kOptions, 0, ""), nullptr);
  ASSERT_EQ(g_sipHarnessReceived.size(), 2u);
  EXPECT_EQ(g_seenExt.mIsWCardMatched, uFalse);
  EXPECT_STREQ(g_seenExt.mVDN, "");
  // The hook is reset so the later messages in this test do not call sSeeExt.
  g_sipHarnessOnRecv = nullptr;
  // A VDN filling its field is kept to 127 characters.
  SldMsg* m = mIn(1, kOptions, 1);
  memset(m->u.mInMsg.mVDN, 'v', sizeof(m->u.mInMsg.mVDN));
  bcmSldcMsgHandler(nullptr, m, nullptr);
  EXPECT_EQ(std::string(mF->mSldExtInfo.mVDN), std::string(127, 'v'));
  // The null-output refusal of mGetSldExtInfo is logged only at L_DEB2, hence the wider log level.
  ApTestLog log(L_DEB2);
  mF->mGetSldExtInfo(nullptr);
  EXPECT_TRUE(log.mHas("pExtInfo is NULL"));
}

// Type 18 (congestion status) is logged as not implemented; a text length one past what the frame
// carried and a length over the maximum (with a matching head) both count as invalid, and none of
// the three is pushed.
TEST_F(BcmLdIn, OtherTypesAndLengthsBeyondTheBodyAreNotPushed) {
  ApTestLog log(L_MIN | L_DEB0);
  SldMsg* m = mIn(1, kOptions);
  m->mHead.mMsgType = sldMsgTypeCongStatus;
  bcmSldcMsgHandler(nullptr, m, nullptr);
  EXPECT_TRUE(log.mHas("<bcmSldcMsgHandler> : Not implemented type(18)"));
  // A length field that claims more text than the frame carried.
  m = mIn(1, kOptions);
  m->u.mInMsg.mSIPMsgLen = static_cast<xui32>(kOptions.size()) + 1;
  bcmSldcMsgHandler(nullptr, m, nullptr);
  m = mIn(1, kOptions);
  m->u.mInMsg.mSIPMsgLen = SLD_MAX_SIP_MSG_LEN + 1;
  m->mHead.mLen = SLD_IN_SIP_FIX + SLD_MAX_SIP_MSG_LEN + 1;
  bcmSldcMsgHandler(nullptr, m, nullptr);
  EXPECT_TRUE(g_sipHarnessReceived.empty());
  EXPECT_EQ(log.mCount("<bcmSldcMsgHandler> : Invalid message length("), 2);
}

// In-service sets the flag and out-of-service clears it; the unknown type 7 is logged as out of
// service and leaves the flag false, which is why both log counts come to two.
TEST_F(BcmLdIn, ClientEventsSwitchTheServiceFlag) {
  ApTestLog log(L_MIN);
  bcmSldcEventHandler(nullptr, sldcEventTypeInService, nullptr);
  EXPECT_EQ(mF->mSldcService, uTrue);
  bcmSldcEventHandler(nullptr, sldcEventTypeOutOfService, nullptr);
  EXPECT_EQ(mF->mSldcService, uFalse);
  bcmSldcEventHandler(nullptr, sldcEventTypeInService, nullptr);
  bcmSldcEventHandler(nullptr, static_cast<SldcEventType>(7), nullptr);
  EXPECT_EQ(mF->mSldcService, uFalse);
  EXPECT_EQ(log.mCount("<bcmSldcEventHandler> : In Service"), 2);
  EXPECT_EQ(log.mCount("<bcmSldcEventHandler> : Out of Service"), 2);
}

// Refusal order: null list, then the SLD service flag, then the IPC (NRC) flag, then more than 10
// URIs, then the unsupported Search type (2); only a valid Insert reaches the send, which fails
// without a client.
TEST(BcmLdCtrl, RefusalsInTheirOrder) {
  BcmTestFrame* f = bcmTestFrame();
  SipRegAssocUriList list;
  memset(&list, 0, sizeof(list));
  list.mAssocUriCnt = 11;
  ApTestLog log(L_MIN | L_DEB2);
  // Each row fails the first check still standing.
  EXPECT_EQ(f->mCtrlLDtbl(sldCtrlTypeSearch, 1, nullptr, nullptr), uFalse);
  EXPECT_TRUE(log.mHas("assocList is NULL"));
  EXPECT_EQ(f->mCtrlLDtbl(sldCtrlTypeSearch, 1, &list, nullptr), uFalse);
  EXPECT_TRUE(log.mHas("<mCtrlLDtbl> : Cannot use SLD service"));
  f->mSldcService = uTrue;
  EXPECT_EQ(f->mCtrlLDtbl(sldCtrlTypeSearch, 1, &list, nullptr), uFalse);
  EXPECT_TRUE(log.mHas("<mCtrlLDtbl> : Cannot use IPC service"));
  f->mNrcService = uTrue;
  EXPECT_EQ(f->mCtrlLDtbl(sldCtrlTypeSearch, 1, &list, nullptr), uFalse);
  EXPECT_TRUE(log.mHas("<mCtrlLDtbl> : input assocURI num(11) over max(10)"));
  list.mAssocUriCnt = 10;
  EXPECT_EQ(f->mCtrlLDtbl(sldCtrlTypeSearch, 1, &list, nullptr), uFalse);
  EXPECT_TRUE(log.mHas("<mCtrlLDtbl> : not support type(2)"));
  // Past the checks without a client: the send is refused.
  EXPECT_EQ(f->mCtrlLDtbl(sldCtrlTypeInsert, 1, &list, nullptr), uFalse);
  EXPECT_TRUE(log.mHas("<mCtrlLDtbl> : sldcSend() fail. err(1:"));
}

// mFindTp looks up the cluster by vc, then matches IP text and port exactly against each
// transport's local address and returns that slot's id.
TEST(BcmLdTp, FindTransportByLocalAddress) {
  BcmTestFrame* f = bcmTestFrame();
  f->mSetClust(0, 2, haStatus_ACTIVE);
  f->mClustInfo[0].mTpInfo[0].mLocalAddr = sAddr(sipHostType_IPv4, "127.0.0.10", 5060);
  f->mClustInfo[0].mTpInfo[1].mLocalAddr = sAddr(sipHostType_IPv4, "127.0.0.10", 5062);
  f->mClustInfo[0].mTpID[0] = 11;
  f->mClustInfo[0].mTpID[1] = 12;
  SldTpAddr a;
  memset(&a, 0, sizeof(a));
  snprintf(a.mIPAddr, sizeof(a.mIPAddr), "%s", "127.0.0.10");
  a.mPort = 5062;
  SipTpId id = 0;
  EXPECT_EQ(f->mFindTp(2, a, &id), uTrue);
  EXPECT_EQ(id, 12u);
  // Every miss below leaves id untouched, which is why it still holds 12 at the end.
  ApTestLog log(L_MIN);
  a.mPort = 5064;
  EXPECT_EQ(f->mFindTp(2, a, &id), uFalse);
  EXPECT_TRUE(log.mHas("<mFindTp> : Cannot find tpInfo.. vcID(2) IP(127.0.0.10) port(5064)"));
  a.mPort = 5060;
  snprintf(a.mIPAddr, sizeof(a.mIPAddr), "%s", "127.0.0.1");  // a prefix is no match
  EXPECT_EQ(f->mFindTp(2, a, &id), uFalse);
  EXPECT_EQ(f->mFindTp(3, a, &id), uFalse);
  EXPECT_TRUE(log.mHas("<mFindTp> : I have no clustID(3)"));
  EXPECT_EQ(id, 12u);
}

}  // namespace
