// The transport table, records by addressing record and by id, and the
// transport interface in relay mode (no sockets).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SipApi.h"
#include "SipHarness.h"
#include "SipMsgApi.h"
#include "SipTpEntity.h"
#include "SipTpTestMsg.h"

namespace {

// The whole address is zeroed first, so bytes after the host text are NUL and byte-wise
// comparisons see no leftovers; strncpy copies at most size-1 bytes, so the last byte stays NUL
// and a longer host is cut.
SipAddress sAddr(SipHostType type, const char* host, xui16 port) {
  SipAddress a;
  memset(&a, 0, sizeof(a));
  a.mHost.mType = type;
  strncpy(a.mHost.mValue, host, sizeof(a.mHost.mValue) - 1);
  a.mPort = port;
  return a;
}

// Zeroed transport info; the cluster defaults to 1, so records that differ only by cluster must
// pass it explicitly.
SipTpInfo sInfo(SipProtocol p, SipAddress local, SipAddress remote, uint8_t clust = 1) {
  SipTpInfo t;
  memset(&t, 0, sizeof(t));
  t.mProtocol = p;
  t.mLocalAddr = local;
  t.mRemoteAddr = remote;
  t.mClusterId = clust;
  return t;
}

SipAddress sV4(const char* host, xui16 port) { return sAddr(sipHostType_IPv4, host, port); }

// Application callback recorder, to see it called before the transaction
// layer's.
std::vector<std::string> g_order;
// Records each application callback as "app:<id>:<state name>"; the list is global, so a test
// clears it before the calls it inspects.
void sAppEvent(SipEntity*, SipTpId id, SipTpState state, SipTpInfo) {
  g_order.push_back("app:" + std::to_string(id) + ":" + STR_SipTpState(state));
}

// A table of n requested records holds n + 1 slots with slot 0 never used, so uids run from 1;
// filling n + 1 records forces one growth, e.g. 10 requested gives 11 slots and grows to 13.
TEST(SipTpEntity, TableSlotsGrowthAndLowestFree) {
  SipHarnessStack stack(uFalse);
  struct Row {
    xui32 mRequested, mGrow;
  } rows[] = {{4, 1}, {10, 2}, {100, 20}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.mRequested);
    // A separate transport entity built on the stack's entity, so its table starts empty.
    SipTpEntity te(stack.mEntity, sipHarnessWorld(), r.mRequested);
    ASSERT_EQ(te.mIsValid, uTrue);
    ASSERT_EQ(te.mTpArray->mMaxEleNum, r.mRequested + 1);
    for (xui32 i = 1; i <= r.mRequested + 1; ++i) {
      SipTpInfo t = sInfo(sipProtocol_tcp, sV4("", 0), sV4("192.0.2.1", static_cast<xui16>(1000 + i)));
      SipTp* tp = nullptr;
      // A record is usable only after both mCreateTp and mInitTp; the uid and Init state are
      // checked after the second.
      ASSERT_EQ(te.mCreateTp(&t, &tp, uFalse), sipRtn_OK);
      ASSERT_EQ(tp->mInitTp(&te, &t, nullptr), sipRtn_OK);
      EXPECT_EQ(tp->mUid, i);
      EXPECT_EQ(tp->mTpState, sipTpStateInit);
    }
    EXPECT_EQ(te.mTpArray->mMaxEleNum, r.mRequested + 1 + r.mGrow);
    // The same addressing is refused with the existing record.
    SipTpInfo again = sInfo(sipProtocol_tcp, sV4("", 0), sV4("192.0.2.1", 1003));
    SipTp* found = nullptr;
    EXPECT_EQ(te.mCreateTp(&again, &found, uFalse), sipRtn_Already);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->mUid, 3u);
    // A freed slot is the next one handed out.
    ASSERT_EQ(te.mDeleteTp(found), sipRtn_OK);
    // A record deleted once is refused as a bad argument on the second delete.
    EXPECT_EQ(te.mDeleteTp(found), sipRtn_BadArg);
    EXPECT_EQ(te.mFindTp(static_cast<SipTpId>(3)), nullptr);
    SipTp* fresh = nullptr;
    SipTpInfo other = sInfo(sipProtocol_tcp, sV4("", 0), sV4("192.0.2.2", 1));
    ASSERT_EQ(te.mCreateTp(&other, &fresh, uFalse), sipRtn_OK);
    // The freed uid 3 is reused instead of the next uid past the end.
    EXPECT_EQ(fresh->mUid, 3u);
  }
  // No record is ever found under id 0.
  EXPECT_EQ(stack.mEntity->mTpEntity->mFindTp(static_cast<SipTpId>(0)), nullptr);
}

TEST(SipTpEntity, MakeTpInRelayMode) {
  SipHarnessStack stack;
  SipEntity* e = stack.mEntity;
  SipTpId a = 0, b = 0;
  // UDP is per local address: the local host must be an address, the
  // remote is forgotten.
  EXPECT_EQ(sipMakeTp(e, sInfo(sipProtocol_udp, sAddr(sipHostType_Domain, "pcscf.example", 5060), sV4("192.0.2.7", 1)),
                      &a, uFalse),
            sipRtn_BadArg);
  ASSERT_EQ(sipMakeTp(e, sInfo(sipProtocol_udp, sV4("198.51.100.1", 5060), sV4("192.0.2.7", 5070)), &a, uFalse),
            sipRtn_OK);
  ASSERT_EQ(g_sipHarnessTpEvents.size(), 1u);  // the transaction layer only, once
  EXPECT_EQ(g_sipHarnessTpEvents[0].mTpId, a);
  EXPECT_EQ(g_sipHarnessTpEvents[0].mState, sipTpStateInit);
  ASSERT_EQ(sipMakeTp(e, sInfo(sipProtocol_udp, sV4("198.51.100.1", 5060), sV4("192.0.2.8", 9)), &b, uFalse),
            sipRtn_OK);
  EXPECT_EQ(b, a);
  EXPECT_EQ(g_sipHarnessTpEvents.size(), 1u);
  SipTpInfo got;
  ASSERT_EQ(sipGetTpInfo(e, a, &got), sipRtn_OK);
  // The stored UDP record has its remote address cleared: host type unspec, port 0.
  EXPECT_EQ(got.mRemoteAddr.mHost.mType, sipHostType_unspec);
  EXPECT_EQ(got.mRemoteAddr.mPort, 0);

  // TCP in relay mode is per remote address and cluster; the local host is
  // never checked.
  SipTpId t1 = 0, t2 = 0, t3 = 0;
  ASSERT_EQ(sipMakeTp(e, sInfo(sipProtocol_tcp, sAddr(sipHostType_Domain, "x", 1), sV4("192.0.2.7", 40000)), &t1,
                      uFalse),
            sipRtn_OK);
  // Same remote address and default cluster 1, so the record of t1 is returned although the local
  // address differs.
  ASSERT_EQ(sipMakeTp(e, sInfo(sipProtocol_tcp, sV4("198.51.100.9", 5060), sV4("192.0.2.7", 40000)), &t2, uTrue),
            sipRtn_OK);
  EXPECT_EQ(t2, t1);
  // Cluster 2 makes the same remote address a distinct record.
  ASSERT_EQ(sipMakeTp(e, sInfo(sipProtocol_tcp, sV4("198.51.100.9", 5060), sV4("192.0.2.7", 40000), 2), &t3, uFalse),
            sipRtn_OK);
  EXPECT_NE(t3, t1);
  // A remote given as a domain name is refused for TCP.
  EXPECT_EQ(sipMakeTp(e, sInfo(sipProtocol_tcp, sV4("1.1.1.1", 1), sAddr(sipHostType_Domain, "peer", 1)), &t3, uFalse),
            sipRtn_BadArg);
  EXPECT_EQ(e->mTpEntity->mFindTp(t1)->mTpState, sipTpStateInit);
  SipTpId found = 0;
  // The search ignores the empty local address and finds t1 by remote address and cluster alone.
  EXPECT_EQ(sipFindTp(e, sInfo(sipProtocol_tcp, sV4("", 0), sV4("192.0.2.7", 40000)), &found), sipRtn_OK);
  EXPECT_EQ(found, t1);
  EXPECT_EQ(sipFindTp(e, sInfo(sipProtocol_tcp, sV4("", 0), sV4("192.0.2.7", 40001)), &found), sipRtn_NotExist);
  // Four records and the relay transport; capacity 10 without slot 0.
  xui32 maxNum = 0, hold = 0;
  // Held: the UDP record a, the TCP records t1 and t3, and the relay transport, 4 in all.
  ASSERT_EQ(sipTpGetTpNum(e, &maxNum, &hold), sipRtn_OK);
  EXPECT_EQ(maxNum, 10u);
  EXPECT_EQ(hold, 4u);
}

TEST(SipTpEntity, SendsInRelayModeEndAtTheRelayFunction) {
  SipHarnessStack stack;
  SipEntity* e = stack.mEntity;
  SipHarnessHoldBaseline base;
  // No TCP or UDP record is needed, and the record reaches the relay
  // function byte for byte (even bytes after a host's NUL).
  SipTpInfo t = sInfo(sipProtocol_tcp, sV4("198.51.100.1", 5060), sV4("192.0.2.7", 40000), 4);
  // A byte past the host's NUL proves the record is passed field by field, not rebuilt from the
  // host string.
  t.mRemoteAddr.mHost.mValue[40] = 'z';
  char text[] = "SIP/2.0 200 OK\r\n\r\n";
  // 18 is the length of the text without its terminating NUL: 8 + 4 + 2 + 4.
  ASSERT_EQ(sipTpSend(e, t, text, 18, nullptr), sipRtn_OK);
  ASSERT_EQ(g_sipHarnessRelayed.size(), 1u);
  EXPECT_EQ(g_sipHarnessRelayed[0].mText, std::string(text, 18));
  EXPECT_EQ(g_sipHarnessRelayed[0].mTpId, stack.mRelayTpId);
  EXPECT_TRUE(sipHarnessSameTpInfo(t, g_sipHarnessRelayed[0].mTpInfo));
  // Sending through the relay transport's id with an explicit address is refused.
  EXPECT_EQ(sipTpSend(e, stack.mRelayTpId, sV4("192.0.2.7", 1), text, 18), sipRtn_BadArg);
  SipTpInfo domain = t;
  domain.mRemoteAddr.mHost.mType = sipHostType_Domain;
  EXPECT_EQ(sipTpSend(e, domain, text, 18, nullptr), sipRtn_BadArg);

  // A stored message: over TCP Content-Length is added when missing, an
  // existing one stays; over UDP nothing is added.
  struct Row {
    const char* mName;
    SipProtocol mProtocol;
    std::string mText;
    const char* mLength;  // the Content-Length line expected, or null
  } rows[] = {
      {"tcp without length", sipProtocol_tcp, sipTestRequest("MESSAGE", "", "hello", "sip:bob@ims.example.net", true),
       "Content-Length: 5\r\n"},
      {"tcp keeps its length", sipProtocol_tcp, sipTestRequest("MESSAGE", "Content-Length: 5\r\n", "hello"),
       "Content-Length: 5\r\n"},
      {"udp never adds", sipProtocol_udp, sipTestRequest("MESSAGE", "", "hello", "sip:bob@ims.example.net", true),
       nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.mName);
    sipHarnessResetRecorders();
    // A writable copy, since sipMsgDecode takes a non-const buffer.
    std::vector<char> buf(r.mText.begin(), r.mText.end());
    SipMsgId id = 0;
    ASSERT_EQ(sipMsgDecode(&id, buf.data(), static_cast<xui32>(buf.size())), sipRtn_OK);
    SipTpInfo ti = sInfo(r.mProtocol, sV4("198.51.100.1", 5060), sV4("192.0.2.7", 5070));
    // The encoded text is written into enc and its length into encLen; it must equal what the
    // relay function received.
    std::vector<char> enc(18432);
    xui32 encLen = 0;
    ASSERT_EQ(sipTpSend(e, id, ti, enc.data(), &encLen), sipRtn_OK);
    ASSERT_EQ(g_sipHarnessRelayed.size(), 1u);
    const std::string& out = g_sipHarnessRelayed[0].mText;
    EXPECT_EQ(std::string(enc.data(), encLen), out);
    size_t count = 0;
    // Counts every occurrence, searching on from one past the last hit, so a duplicated header
    // would count 2.
    for (size_t p = out.find("Content-Length"); p != std::string::npos; p = out.find("Content-Length", p + 1)) ++count;
    EXPECT_EQ(count, r.mLength != nullptr ? 1u : 0u);
    if (r.mLength != nullptr) {
      EXPECT_NE(out.find(r.mLength), std::string::npos);
    }
    // The body stays the last five bytes whether or not a length line was added.
    EXPECT_EQ(out.substr(out.size() - 5), "hello");
    EXPECT_EQ(sipMsgDelete(id), sipRtn_OK);
  }
}

TEST(SipTpEntity, TermAllTcpEndsExactlyTheTcpRecords) {
  SipHarnessStack stack;
  SipEntity* e = stack.mEntity;
  ASSERT_EQ(sipTpRegCb(e, sAppEvent), sipRtn_OK);
  SipTpId udp = 0, tcp1 = 0, tcp2 = 0;
  ASSERT_EQ(sipMakeTp(e, sInfo(sipProtocol_udp, sV4("198.51.100.1", 5060), sV4("", 0)), &udp, uFalse), sipRtn_OK);
  ASSERT_EQ(sipMakeTp(e, sInfo(sipProtocol_tcp, sV4("", 0), sV4("192.0.2.7", 1)), &tcp1, uFalse), sipRtn_OK);
  ASSERT_EQ(sipMakeTp(e, sInfo(sipProtocol_tcp, sV4("", 0), sV4("192.0.2.8", 1)), &tcp2, uFalse), sipRtn_OK);
  // Recorders are cleared after creation, so only the events of the sweep are counted.
  sipHarnessResetRecorders();
  g_order.clear();
  ASSERT_EQ(sipTpTermAllTcp(e), sipRtn_OK);
  ASSERT_EQ(g_sipHarnessTpEvents.size(), 2u);
  // Close events come in record order, tcp1 then tcp2, and the UDP record raises none.
  EXPECT_EQ(g_sipHarnessTpEvents[0].mTpId, tcp1);
  EXPECT_EQ(g_sipHarnessTpEvents[1].mTpId, tcp2);
  for (const SipHarnessTpEvent& ev : g_sipHarnessTpEvents) EXPECT_EQ(ev.mState, sipTpStateClose);
  // The callback registered with sipTpRegCb sees the same two closes, each named CLOSE.
  EXPECT_EQ(g_order, (std::vector<std::string>{"app:" + std::to_string(tcp1) + ":CLOSE",
                                                "app:" + std::to_string(tcp2) + ":CLOSE"}));
  SipTpInfo got;
  EXPECT_EQ(sipGetTpInfo(e, tcp1, &got), sipRtn_NotExist);
  EXPECT_EQ(sipGetTpInfo(e, tcp2, &got), sipRtn_NotExist);
  EXPECT_EQ(sipGetTpInfo(e, udp, &got), sipRtn_OK);
  SipTpId relay = 0;
  EXPECT_EQ(sipGetRelayTp(e, &relay), sipRtn_OK);
  // Outside relay mode the sweep is refused.
  SipHarnessStack plain(uFalse);
  // The uFalse stack is not in relay mode, so the sweep returns an internal error.
  EXPECT_EQ(sipTpTermAllTcp(plain.mEntity), sipRtn_InternalErr);
}

TEST(SipTpEntity, SetTpStateMarksTcpRecords) {
  SipHarnessStack stack;
  SipEntity* e = stack.mEntity;
  SipTpInfo t = sInfo(sipProtocol_tcp, sV4("198.51.100.1", 5060), sV4("192.0.2.7", 40000));
  // Abort for a record that does not exist is refused and creates nothing.
  EXPECT_EQ(sipTpSetTpState(e, t, sipTpStateAbort), sipRtn_BadArg);
  SipTpId id = 0;
  EXPECT_EQ(sipFindTp(e, t, &id), sipRtn_NotExist);
  // Connect creates a permanent record without raising an event; Close then raises one event and
  // removes the record, so a second Close finds nothing.
  ASSERT_EQ(sipTpSetTpState(e, t, sipTpStateConnect), sipRtn_OK);
  ASSERT_EQ(sipFindTp(e, t, &id), sipRtn_OK);
  EXPECT_EQ(e->mTpEntity->mFindTp(id)->mTpState, sipTpStateConnect);
  EXPECT_EQ(e->mTpEntity->mFindTp(id)->mIsPermanent, uTrue);
  EXPECT_TRUE(g_sipHarnessTpEvents.empty());
  ASSERT_EQ(sipTpSetTpState(e, t, sipTpStateClose), sipRtn_OK);
  ASSERT_EQ(g_sipHarnessTpEvents.size(), 1u);
  EXPECT_EQ(g_sipHarnessTpEvents[0].mState, sipTpStateClose);
  EXPECT_EQ(sipFindTp(e, t, &id), sipRtn_NotExist);
  EXPECT_EQ(sipTpSetTpState(e, t, sipTpStateClose), sipRtn_NotExist);
  SipTpInfo u = t;
  u.mProtocol = sipProtocol_udp;
  // Only TCP records can be marked.
  EXPECT_EQ(sipTpSetTpState(e, u, sipTpStateConnect), sipRtn_BadArg);
  SipHarnessStack plain(uFalse);
  EXPECT_EQ(sipTpSetTpState(plain.mEntity, t, sipTpStateConnect), sipRtn_InternalErr);
}

TEST(SipTpEntity, SettingsQueriesAndRefusals) {
  SipHarnessStack stack;
  SipEntity* e = stack.mEntity;
  SipTpEntity* te = e->mTpEntity;
  // A zero buffer length is refused; 100000 is cut to 65536 and a receive count of 0 raised to 1.
  EXPECT_EQ(sipTpSetBuffLen(e, 0, 1), sipRtn_BadArg);
  ASSERT_EQ(sipTpSetBuffLen(e, 100000, 0), sipRtn_OK);
  EXPECT_EQ(te->mReadBuffLen, 65536u);
  EXPECT_EQ(te->mReceiveNum, 1u);
  ASSERT_EQ(sipTpSetTermTmrValue(e, 2500), sipRtn_OK);
  xui32 v = 0;
  ASSERT_EQ(sipTpGetTermTmrValue(e, &v), sipRtn_OK);
  EXPECT_EQ(v, 2500u);
  EXPECT_EQ(te->mIsUsedTerminateTimer, uTrue);
  // A timer value of 0 switches the terminate timer off.
  ASSERT_EQ(sipTpSetTermTmrValue(e, 0), sipRtn_OK);
  EXPECT_EQ(te->mIsUsedTerminateTimer, uFalse);
  int mark = 0;
  void* p = nullptr;
  EXPECT_EQ(sipTpSetUserPtr(e, stack.mRelayTpId, nullptr), sipRtn_BadArg);
  ASSERT_EQ(sipTpSetUserPtr(e, stack.mRelayTpId, &mark), sipRtn_OK);
  ASSERT_EQ(sipTpGetUserPtr(e, stack.mRelayTpId, &p), sipRtn_OK);
  EXPECT_EQ(p, &mark);
  EXPECT_EQ(sipTpGetUserPtr(e, 9, &p), sipRtn_NotExist);
  // Id 0 is refused as an argument, while an unused id such as 9 is reported as not existing.
  EXPECT_EQ(sipTermTp(e, 0), sipRtn_BadArg);
  EXPECT_EQ(sipTermTp(e, 9), sipRtn_NotExist);
  EXPECT_EQ(sipSetTpEntityUserPtr(e, nullptr), sipRtn_BadArg);
  ASSERT_EQ(sipSetTpEntityUserPtr(e, &mark), sipRtn_OK);
  ASSERT_EQ(sipGetTpEntityUserPtr(e, &p), sipRtn_OK);
  EXPECT_EQ(p, &mark);
  SipTpEntity* keep = e->mTpEntity;
  // With no transport entity every call returns an internal error; the pointer is restored before
  // the stack is torn down.
  e->mTpEntity = nullptr;
  EXPECT_EQ(sipGetTpEntityUserPtr(e, &p), sipRtn_InternalErr);
  SipTpId dummy = 0;
  EXPECT_EQ(sipMakeTp(e, sInfo(sipProtocol_udp, sV4("1.1.1.1", 1), sV4("", 0)), &dummy, uFalse), sipRtn_InternalErr);
  e->mTpEntity = keep;
  EXPECT_EQ(sipSetRelay(e, nullptr, 1), sipRtn_BadArg);
  EXPECT_EQ(sipTpRegCb(e, nullptr), sipRtn_BadArg);
  // Terminating the relay transport closes nothing but still reports Close.
  sipHarnessResetRecorders();
  SipTp* relay = te->mFindTp(stack.mRelayTpId);
  // Ending the relay transport still reports Close, with a zeroed transport info whose protocol is
  // 0.
  ASSERT_EQ(relay->mTermTp(), sipRtn_OK);
  ASSERT_EQ(g_sipHarnessTpEvents.size(), 1u);
  EXPECT_EQ(g_sipHarnessTpEvents[0].mState, sipTpStateClose);
  EXPECT_EQ(g_sipHarnessTpEvents[0].mTpInfo.mProtocol, 0u);
}

// The host text of `received` is bounded by the field (64 characters); the
// message model itself takes only an address there.
TEST(SipTpEntity, ReceivedParameterBounded) {
  SipHarnessStack stack;
  SipTpEntity* te = stack.mEntity->mTpEntity;
  SipHarnessHoldBaseline base;
  std::string text = sipTestRequest("OPTIONS");
  std::vector<char> buf(text.begin(), text.end());
  SipMsgId id = 0;
  ASSERT_EQ(sipMsgDecode(&id, buf.data(), static_cast<xui32>(buf.size())), sipRtn_OK);
  std::string host65(65, '1'), v6 = "2001:db8:85a3:8d3:1319:8a2e:370:7348";
  // 65 characters exceed the 64-character field and are refused; the 36-character IPv6 address
  // fits.
  EXPECT_EQ(te->mSetViaReceived(id, &host65[0]), sipRtn_InternalErr);
  ASSERT_EQ(te->mSetViaReceived(id, &v6[0]), sipRtn_OK);
  SipViaValue via;
  ASSERT_EQ(sipMsgGetValue(id, sipMsgPDU_Via, &via, sizeof(via), 0), sipRtn_OK);
  EXPECT_EQ(std::string(via.mReceived), v6);
  // Setting received leaves the branch parameter as it was.
  EXPECT_STREQ(via.mBranch, "z9hG4bK776asdhds");
  // Message id 0 is refused as an argument.
  EXPECT_EQ(te->mSetViaReceived(0, &v6[0]), sipRtn_BadArg);
  EXPECT_EQ(sipMsgDelete(id), sipRtn_OK);
}

}  // namespace
