// The stand-in distributor's checks: SIP over TCP cut from the stream, every
// violation of the link format counted, and the SIP lookups it routes by.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SldWire.h"

namespace {

std::string sip(const std::string& head, const std::string& body = "") { return head + "\r\n" + body; }

TEST(SldTcpFraming, CutsByEmptyLineAndLength) {
  const std::string inv = sip("INVITE sip:a@x SIP/2.0\r\nContent-Length: 4\r\n", "abcd");
  const std::string ack = sip("ACK sip:a@x SIP/2.0\r\nl: 2\r\n", "xy");
  const std::string bye = sip("BYE sip:a@x SIP/2.0\r\nVia: SIP/2.0/TCP h\r\n");  // no length: 0
  const std::string resp = sip("SIP/2.0 200 OK\r\ncontent-length :0\r\n");
  struct Case {
    const char* name;
    std::vector<std::string> pieces;  // fed one after the other
    std::vector<std::string> want;
    bool malformed;
  };
  const std::vector<Case> cases = {
      {"whole", {inv}, {inv}, false},
      {"coalesced", {inv + ack + bye}, {inv, ack, bye}, false},
      {"split in the head", {inv.substr(0, 10), inv.substr(10)}, {inv}, false},
      {"split in the body", {inv.substr(0, inv.size() - 2), inv.substr(inv.size() - 2)}, {inv}, false},
      {"keep-alives", {"\r\n\r\n", "\r\n" + resp + "\r\n\r\n", bye}, {resp, bye}, false},
      {"compact length", {ack}, {ack}, false},
      {"no length", {bye + resp}, {bye, resp}, false},
      {"bad length", {sip("MESSAGE sip:a SIP/2.0\r\nContent-Length: x1\r\n")}, {}, true},
      {"negative length", {sip("MESSAGE sip:a SIP/2.0\r\nContent-Length: -1\r\n")}, {}, true},
      {"not SIP", {sip("GET / HTTP/1.1\r\nHost: a\r\n")}, {}, true},
      {"over-long head", {std::string("OPTIONS sip:a SIP/2.0\r\nX: ") + std::string(131100, 'x')}, {}, true},
      {"over-long body", {sip("MESSAGE sip:a SIP/2.0\r\nContent-Length: 131072\r\n")}, {}, true},
  };
  for (const Case& c : cases) {
    std::string stream, msg;
    std::vector<std::string> got;
    bool bad = false;
    for (const std::string& p : c.pieces) {
      stream += p;
      int r;
      while ((r = sldSipCut(&stream, &msg)) == 1) got.push_back(msg);
      bad = bad || r < 0;
    }
    EXPECT_EQ(got, c.want) << c.name;
    EXPECT_EQ(bad, c.malformed) << c.name;
  }
}

std::string frame(xi32 type, const std::string& body, xui8 patch = 2, xui32 userIdx = 0, SldPrcAddr dest = {2, 0}) {
  std::string f = sldFrame(type, SldPrcAddr{1, 0}, dest, body);
  f[offsetof(SldMsgVersion, mPatch)] = static_cast<char>(patch);
  memcpy(&f[offsetof(SldMsgHeader, mUserIdx)], &userIdx, sizeof(userIdx));
  return f;
}

std::string outBody(xui32 textLen, xui32 claimed) {
  std::string b(SLD_OUT_SIP_FIX, '\0');
  memcpy(&b[offsetof(SldOutSIPMsg, mSIPMsgLen)], &claimed, sizeof(claimed));
  return b + std::string(textLen, 's');
}

std::string tblBody(xui32 keys, xui32 claimed) {
  std::string b(SLD_CTRL_TBL_FIX + SLD_TBL_KEY_INFO_LEN * keys, '\0');
  memcpy(&b[offsetof(SldCtrlTbl, mKeyNum)], &claimed, sizeof(claimed));
  return b;
}

TEST(SldLinkViolations, EachKindIsCounted) {
  struct Case {
    const char* name;
    std::string bytes;
    int viol;      // -1: none
    bool closes;
    int frames;    // handed on
  };
  std::string tooLong = frame(sldMsgTypeInSIPMsg, "");
  xui32 big = SLD_MAX_BODY_LEN + 1;
  memcpy(&tooLong[offsetof(SldMsgHeader, mLen)], &big, sizeof(big));
  const std::vector<Case> cases = {
      {"good PrcInfo", frame(sldMsgTypePrcInfo, std::string(76, '\0')), -1, false, 1},
      {"good OutSIPMsg", frame(sldMsgTypeOutSIPMsg, outBody(10, 10)), -1, false, 1},
      {"good CtrlTbl", frame(sldMsgTypeCtrlTbl, tblBody(2, 2)), -1, false, 1},
      {"good InSIPMsg-sized other", frame(sldMsgTypeCtrlTblRes, "anything"), -1, false, 1},
      {"patch 3", frame(sldMsgTypeWatchdog, "", 3), sldViolVersion, false, 0},
      {"type 0", frame(0, ""), sldViolType, false, 0},
      {"type 26", frame(26, "abc"), sldViolType, false, 0},
      {"mLen above the largest body", tooLong, sldViolLen, true, 0},
      {"PrcInfo 75", frame(sldMsgTypePrcInfo, std::string(75, '\0')), sldViolTypeLen, true, 0},
      {"Watchdog with body", frame(sldMsgTypeWatchdog, "x"), sldViolTypeLen, true, 0},
      {"Reg 127", frame(sldMsgTypeReg, std::string(127, 'r')), sldViolTypeLen, true, 0},
      {"CtrlTbl keys 3 length 2", frame(sldMsgTypeCtrlTbl, tblBody(2, 3)), sldViolTypeLen, true, 0},
      {"CtrlTbl 11 keys", frame(sldMsgTypeCtrlTbl, tblBody(11, 11)), sldViolTypeLen, true, 0},
      {"OutSIPMsg text short", frame(sldMsgTypeOutSIPMsg, outBody(9, 10)), sldViolTypeLen, true, 0},
      {"OutSIPMsg text too long", frame(sldMsgTypeOutSIPMsg, outBody(0, SLD_MAX_SIP_MSG_LEN + 1)), sldViolTypeLen,
       true, 0},
      {"user index", frame(sldMsgTypeWatchdog, "", 2, 5), sldViolUserIdx, false, 1},
      {"destination", frame(sldMsgTypeWatchdog, "", 2, 0, {3, 0}), sldViolDest, false, 1},
  };
  for (const Case& c : cases) {
    SldFrameReader rd(SldPrcAddr{2, 0});
    int frames = 0;
    // Fed byte by byte, then followed by a good frame that must pass unless
    // the link closed.
    bool open = true;
    std::string all = c.bytes + frame(sldMsgTypeWatchdog, "");
    for (size_t i = 0; i < all.size() && open; ++i)
      open = rd.feed(&all[i], 1, [&](const SldMsgHeader&, const char*) { ++frames; });
    EXPECT_EQ(!open, c.closes) << c.name;
    EXPECT_EQ(frames, c.frames + (open ? 1 : 0)) << c.name;
    for (int v = 0; v < sldViol_MAX; ++v) EXPECT_EQ(rd.mViol[v], v == c.viol ? 1u : 0u) << c.name << " " << v;
  }
}

TEST(SldSipLookups, RequestUriAndTopViaBranch) {
  const std::string req =
      "INVITE sip:bob@example.com SIP/2.0\r\n"
      "v: SIP/2.0/UDP 127.0.0.1:5061;branch=z9hG4bKv01i0aXYZ;rport, SIP/2.0/UDP b;branch=z9hG4bK2\r\n"
      "Via: SIP/2.0/UDP c;branch=z9hG4bK3\r\n\r\n";
  EXPECT_EQ(sldSipRequestUri(req), "sip:bob@example.com");
  EXPECT_FALSE(sldSipIsResponse(req));
  std::string br;
  ASSERT_TRUE(sldSipTopBranch(req, &br));
  EXPECT_EQ(br, "z9hG4bKv01i0aXYZ");
  SldPrcAddr p = {0, 0};
  ASSERT_TRUE(sldBranchProcess(br, &p));
  EXPECT_EQ(p.mVC, 1);
  EXPECT_EQ(p.mInst, 10);
  EXPECT_FALSE(sldBranchProcess("z9hG4bK1234567", &p));
  EXPECT_FALSE(sldBranchProcess("z9hG4bKvzzi01", &p));
  EXPECT_TRUE(sldSipIsResponse("SIP/2.0 180 Ringing\r\n\r\n"));
  EXPECT_FALSE(sldSipTopBranch("SIP/2.0 200 OK\r\nCSeq: 1 BYE\r\n\r\n", &br));
  EXPECT_EQ(sldSipRequestUri("BROKEN\r\n"), "");
}

}  // namespace
