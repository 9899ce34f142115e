// Byte order of IPC messages: the wire bytes of every control id against
// golden bytes written out by hand, the way back, application bodies left
// alone, and short or lying control bodies converted only inside mBodyLen
// (exact-size heap buffers, so the sanitizer sees any byte beyond).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "IpcMsg.h"
#include "ScfgTestUtil.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes hex(const std::string& text) {
  Bytes out;
  std::string digits;
  for (char c : text)
    if (c != ' ') digits.push_back(c);
  for (size_t i = 0; i + 1 < digits.size(); i += 2) out.push_back(static_cast<unsigned char>(
      std::stoul(digits.substr(i, 2), nullptr, 16)));
  return out;
}

std::string show(const unsigned char* p, size_t n) {
  std::string out;
  char b[4];
  for (size_t i = 0; i < n; ++i) {
    snprintf(b, sizeof(b), "%02X", p[i]);
    out += b;
    if (i % 4 == 3) out += ' ';
  }
  return out;
}

// A message of exactly 24 + body bytes on the heap.
struct Msg {
  explicit Msg(IpcMsgID id, const Bytes& body, xui32 bodyLen) : mSize(24 + body.size()) {
    mBuf = static_cast<unsigned char*>(malloc(mSize));
    IpcMsgHead h = {id, {0x0F030701}, {0x0F030901}, 5, 6, bodyLen};
    memcpy(mBuf, &h, 24);
    if (!body.empty()) memcpy(mBuf + 24, body.data(), body.size());
  }
  ~Msg() { free(mBuf); }
  Msg(const Msg&) = delete;
  Msg& operator=(const Msg&) = delete;
  std::string text() const { return show(mBuf, mSize); }
  unsigned char* mBuf;
  size_t mSize;
};

std::string wireHead(IpcMsgID id, xui32 len) {
  char b[80];
  snprintf(b, sizeof(b), "%08X 0F030701 0F030901 00000005 00000006 %08X ", id, len);
  return b;
}

struct Case {
  int id;
  std::string host;      // body in host order
  std::string wire;      // body on the wire
  std::string restored;  // body after the way back ("" = the host bytes)
};

TEST(IpcMsgConv, ControlBodiesHaveTheirWireBytesAndComeBack) {
  const std::vector<Case> cases = {
      // -2: access id, physical id, port (16 bits), outgoing queue size.
      {-2, "44332211 0107030F 30750000 00001000", "11223344 0F030701 75300000 00100000", ""},
      {-3, "01000000 02000000 00001000", "00000001 00000002 00100000", ""},
      // -6: mState travels as 16 bits; its upper half does not come back.
      {-6, "0107030F 03000000 08000100 0B0A0000", "0F030701 00030000 00080000 00000A0B",
       "0107030F 03000000 08000000 0B0A0000"},
      {-7, "01000300 0D0C0B0A", "00010003 0A0B0C0D", ""},
      {-8, "0503", "0503", ""},
      // -9: host and channel bytes stay.
      {-9, "05030000 01000000", "05030000 00000001", ""},
      // -11: time fields as their low 32 bits, then four zero bytes.
      {-11,
       "0107030F 00000000 89674523 01000000 20A10700 00000000 0302012F 00000000 FFFFFFFF 00000000",
       "0F030701 00000000 23456789 00000000 0007A120 00000000 2F010203 00000000 FFFFFFFF 00000000",
       "0107030F 00000000 89674523 00000000 20A10700 00000000 0302012F 00000000 FFFFFFFF 00000000"},
      {-13, "4C494249 50434100", "4C494249 50434100", ""},
      {-14, "01000000", "00000001", ""},
      {-15, "01000000", "00000001", ""},
      // -16: the host byte stays.
      {-16, "07000000 02000000", "07000000 00000002", ""},
      {-17, "01020304", "04030201", ""},
      {-19, "01000000 02000000 03000000 04000000 05000000 06000000",
       "00000001 00000002 00000003 00000004 00000005 00000006", ""},
      {-20, "01000000 02000000 03000000 04000000 05000000 06000000",
       "00000001 00000002 00000003 00000004 00000005 00000006", ""},
      // Ids without a body conversion.
      {-1, "01020304 05060708", "01020304 05060708", ""},
      {-4, "01020304 05060708", "01020304 05060708", ""},
      {-12, "01020304 05060708", "01020304 05060708", ""},
      {-18, "01020304 05060708", "01020304 05060708", ""},
      {-21, "01020304 05060708", "01020304 05060708", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const IpcMsgID id = static_cast<IpcMsgID>(c.id);
    const Bytes body = hex(c.host);
    Msg m(id, body, static_cast<xui32>(body.size()));
    ipcConnHtoN(m.mBuf);
    Bytes want = hex(wireHead(id, static_cast<xui32>(body.size())) + c.wire);
    EXPECT_EQ(m.text(), show(want.data(), want.size()));
    ipcConnNtoH(m.mBuf);
    Msg back(id, hex(c.restored.empty() ? c.host : c.restored), static_cast<xui32>(body.size()));
    EXPECT_EQ(m.text(), back.text());
  }
}

TEST(IpcMsgConv, ApplicationBodiesAreCarriedAsBytes) {
  Bytes body;
  for (int i = 0; i < 300; ++i) body.push_back(static_cast<unsigned char>(i * 7));
  for (IpcMsgID id : {0x01950E32u, 0x02950E32u, 0x03950E3Eu, 0x00000000u}) {
    Msg m(id, body, static_cast<xui32>(body.size()));
    ipcConnHtoN(m.mBuf);
    Bytes want = hex(wireHead(id, 300));
    EXPECT_EQ(show(m.mBuf, 24), show(want.data(), 24));
    EXPECT_EQ(show(m.mBuf + 24, 300), show(body.data(), 300));
    ipcConnNtoH(m.mBuf);
    IpcMsgHead* h = reinterpret_cast<IpcMsgHead*>(m.mBuf);
    EXPECT_EQ(h->mMsgID, id);
    EXPECT_EQ(h->mSrcID.value, 0x0F030701u);
    EXPECT_EQ(h->mBodyLen, 300u);
    EXPECT_EQ(show(m.mBuf + 24, 300), show(body.data(), 300));
  }
}

TEST(IpcMsgConv, UndefinedRelayChannelNoticeIsLoggedBothWays) {
  scfgtest::LogCapture log;
  const Bytes body = hex("01020304");
  Msg m(_IPC_MSG_ID_NTF_RDM_CHN_, body, 4);
  ipcConnHtoN(m.mBuf);
  EXPECT_EQ(show(m.mBuf + 24, 4), "01020304 ");
  ipcConnNtoH(m.mBuf);
  EXPECT_EQ(show(m.mBuf + 24, 4), "01020304 ");
  EXPECT_EQ(log.count("ipcConnHtoN : not defined structure _IPC_MSG_ID_NTF_RDM_CHN_"), 2);
}

// A trace-route request with its counts: only the counted destinations and
// hops travel converted; counts beyond the arrays stop at 16 and 64.
TEST(IpcMsgConv, TraceRouteConvertsTheCountedEntriesOnly) {
  IpcInternalReqTraceRteType t;
  memset(&t, 0, sizeof(t));
  t.mSrcID.value = 0x0F030701;
  t.mMaxDest = 2;
  t.mNextHistory = 1;
  t.mFinalSendResultCode = -3;
  for (xui32 i = 0; i < IPC_TRACE_DEST_MAX; ++i) t.mDestList[i].mBlockID.value = 0x0F000100 + i;
  for (xui32 i = 0; i < IPC_TRACE_HISTORY_MAX; ++i) {
    t.mHistory[i].mBlockID = 0x0F030700 + i;
    t.mHistory[i].mTimeStamp.tv_sec = 0x1234567890LL;
    t.mHistory[i].mTimeStamp.tv_usec = 999999;
    t.mHistory[i].mDest = 0x2F000000 + i;
  }
  t.mUserData = 0xAABBCCDD;
  Bytes body(reinterpret_cast<unsigned char*>(&t), reinterpret_cast<unsigned char*>(&t) + sizeof(t));
  Msg m(_IPC_MSG_ID_REQ_TRACE_RTE_, body, sizeof(t));
  ipcConnHtoN(m.mBuf);
  const unsigned char* b = m.mBuf + 24;
  EXPECT_EQ(show(b, 16), "0F030701 00000201 00000000 FFFFFFFD ");
  EXPECT_EQ(show(b + 16, 12), "0F000100 0F000101 0201000F ");  // the third stays
  EXPECT_EQ(show(b + 80, 32), "0F030700 00000000 34567890 00000000 000F423F 00000000 2F000000 00000000 ");
  EXPECT_EQ(show(b + 112, 4), "0107030F ");  // the second hop stays
  EXPECT_EQ(show(b + 2128, 4), "AABBCCDD ");
  ipcConnNtoH(m.mBuf);
  IpcInternalReqTraceRteType* back = reinterpret_cast<IpcInternalReqTraceRteType*>(m.mBuf + 24);
  EXPECT_EQ(back->mDestList[1].mBlockID.value, 0x0F000101u);
  EXPECT_EQ(back->mHistory[0].mTimeStamp.tv_sec, 0x34567890);
  EXPECT_EQ(back->mHistory[0].mTimeStamp.tv_usec, 999999);
  EXPECT_EQ(back->mHistory[1].mTimeStamp.tv_sec, 0x1234567890LL);
  EXPECT_EQ(back->mUserData, 0xAABBCCDDu);

  // Counts of 255: every destination and hop, none beyond the arrays.
  t.mMaxDest = 255;
  t.mNextHistory = 255;
  Bytes full(reinterpret_cast<unsigned char*>(&t), reinterpret_cast<unsigned char*>(&t) + sizeof(t));
  Msg f(_IPC_MSG_ID_REQ_TRACE_RTE_, full, sizeof(t));
  ipcConnHtoN(f.mBuf);
  EXPECT_EQ(show(f.mBuf + 24 + 16 + 60, 4), "0F00010F ");
  EXPECT_EQ(show(f.mBuf + 24 + 80 + 63 * 32, 4), "0F03073F ");
  EXPECT_EQ(show(f.mBuf + 24 + 2128, 4), "AABBCCDD ");
  ipcConnNtoH(f.mBuf);
  EXPECT_EQ(reinterpret_cast<IpcInternalReqTraceRteType*>(f.mBuf + 24)->mHistory[63].mDest, 0x2F00003Fu);
}

// Bodies shorter than their type: the fields inside mBodyLen travel, the
// rest of the type is never touched (the buffers end with the body).
TEST(IpcMsgConv, ShortControlBodiesStayInsideTheirLength) {
  struct Short {
    int id;
    std::string host, wire;
  } cases[] = {
      {-2, "44332211 0107", "11223344 0107"},                          // 6 of 16
      {-6, "0107030F 0300 0000 0800", "0F030701 0003 0000 0800"},      // mState cut
      {-11, "0107030F 00000000 89674523", "0F030701 00000000 89674523"},  // time cut
      {-10, "0107030F 01 00 FF FF", "0F030701 01 00 FF FF"},           // counts of 255, no lists
      {-10, "", ""},
      {-19, "01000000 02000000 0300", "00000001 00000002 0300"},
      {-16, "07000000", "07000000"},
  };
  for (const Short& c : cases) {
    SCOPED_TRACE(c.id);
    const Bytes body = hex(c.host);
    Msg m(static_cast<IpcMsgID>(c.id), body, static_cast<xui32>(body.size()));
    ipcConnHtoN(m.mBuf);
    const Bytes want = hex(c.wire);
    EXPECT_EQ(show(m.mBuf + 24, body.size()), show(want.data(), want.size()));
    ipcConnNtoH(m.mBuf);
    EXPECT_EQ(show(m.mBuf + 24, body.size()), show(body.data(), body.size()));
  }
  // A -10 that claims the whole body while carrying 40 bytes: the counts
  // make the walk stop at the end of what mBodyLen admits.
  IpcInternalReqTraceRteType t;
  memset(&t, 0xEE, sizeof(t));
  t.mMaxDest = 255;
  t.mNextHistory = 255;
  Bytes part(reinterpret_cast<unsigned char*>(&t), reinterpret_cast<unsigned char*>(&t) + 40);
  Msg m(_IPC_MSG_ID_REQ_TRACE_RTE_, part, 40);
  ipcConnHtoN(m.mBuf);
  ipcConnNtoH(m.mBuf);
  EXPECT_EQ(show(m.mBuf + 24, 40), show(part.data(), 40));
  ipcConnHtoN(nullptr);
  ipcConnNtoH(nullptr);
}

TEST(IpcMsgConv, AddressViewsShareOneWord) {
  IpcAddrID a;
  a.value = 0x2A0B0C0D;
  EXPECT_EQ(a.mChoice, 2u);
  EXPECT_EQ(a.mRdmID, 0xAu);
  EXPECT_EQ(a.mID, 0x0B0C0Du);
  IpcVirClustID vc = {a.value};
  EXPECT_EQ(vc.mVirClustID, 0x0Bu);
  EXPECT_EQ(vc.mBlkID, 0x0Cu);
  EXPECT_EQ(vc.mInstID, 0x0Du);
  IpcPhysicalID ph = ipcPhIDOf(ipcIDMake(3, 7, 1));
  EXPECT_EQ(ph.value, 0x0F030701u);
  EXPECT_EQ(ph.mHostID, 3u);
  EXPECT_EQ(ph.mRdmID, IPC_ADDR_RDM_NOT_SPEC);
  EXPECT_EQ(ph.mChoice, static_cast<xui32>(IpcAddrChoice_Physical));
  IpcConnPrimitive p;
  p.value = 0;
  p.mChoice = IpcConnChoice_Loop;
  p.mClass = IpcConnClass_Client;
  p.mWith = IpcConnWith_IPCRDM;
  p.mState = IpcConnState_AUTH_FAIL;
  EXPECT_EQ(p.value, 0x00090131u);
}

}  // namespace
