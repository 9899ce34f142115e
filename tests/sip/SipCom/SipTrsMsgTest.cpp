// Messages of the transaction layer: responses built from the saved request
// (Record-Route by code, Via order, phrases, Content-Length on TCP), top Via
// and branch (relay tag, id, user branch, SigComp parameters), the id and
// its Base64, and the send path's transport choices.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "SipTrsTestUtil.h"

namespace {

using sipt::line;

class TrsMsg : public ::testing::Test {
 protected:
  void SetUp() override {
    SipHarnessStackOpt opt;
    mStack = new SipHarnessStack(opt);
    mE = mStack->mEntity;
    mBase = new SipHarnessTrsBaseline(mE);
  }
  void TearDown() override {
    SipTrs* trs = nullptr;
    xi32 uid = 0;
    SipTrsUID* t = mE->mTrsEntity->mTrsUID;
    t->mRewind();
    while (t->mNext(&trs, &uid, nullptr) == uTrue) EXPECT_EQ(sipTermTrs(mE, uid, uTrue), sipRtn_OK);
    delete mBase;
    delete mStack;
  }
  // The text of a response built on server transaction id, or "" when the
  // builder refused (its result in *rtn).
  std::string mBuilt(SipTrsId id, xui32 code, SipRtn* rtn = nullptr, const char* reason = nullptr) {
    SipMsgId m = 0;
    SipRtn r = sipTrsMakeResponse(mE, code, id, &m, const_cast<char*>(reason));
    if (rtn != nullptr) *rtn = r;
    if (r != sipRtn_OK) return "";
    char buf[8192];
    xui32 n = 0;
    EXPECT_EQ(sipMsgEncode(m, buf, sizeof(buf), &n), sipRtn_OK);
    EXPECT_EQ(sipMsgDelete(m), sipRtn_OK);
    return std::string(buf, n);
  }
  SipHarnessStack* mStack = nullptr;
  SipEntity* mE = nullptr;
  SipHarnessTrsBaseline* mBase = nullptr;
};

TEST_F(TrsMsg, ResponsesFromTheSavedRequest) {
  const std::string rr = "Record-Route: <sip:p1.example.net;lr>\r\nRecord-Route: <sip:p2.example.net;lr>\r\n";
  std::string inv = sipt::ueRequest("INVITE", "z9hG4bKrr", rr + "Via: SIP/2.0/UDP 10.9.9.9;branch=z9hG4bKsecond\r\n" +
                                                          "P-Trc-Info: trace-7\r\n");
  ASSERT_EQ(sipHarnessPush(mE, inv), sipRtn_OK);
  SipTrsId id = sipt::lastServerTrs();
  struct Row {
    xui32 mCode;
    bool mRoutes;
  } rows[] = {{100, false}, {180, true}, {183, true}, {199, false}, {200, true}, {486, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.mCode);
    SipRtn rtn;
    std::string out = mBuilt(id, r.mCode, &rtn, r.mCode == 199 ? "Whatever" : nullptr);
    ASSERT_EQ(rtn, sipRtn_OK);
    EXPECT_EQ(out.find("p1.example.net") != std::string::npos, r.mRoutes);
    if (r.mRoutes) {
      EXPECT_NE(out.find("Record-Route: <sip:p1.example.net;lr>\r\nRecord-Route: <sip:p2.example.net;lr>\r\n"),
                std::string::npos);
    }
    // Every Via of the request in order, the To unchanged, P-Trc-Info,
    // no Content-Length over UDP.
    EXPECT_NE(out.find("Via: SIP/2.0/UDP 192.0.2.7:5070;branch=z9hG4bKrr;received=192.0.2.7\r\n"
                       "Via: SIP/2.0/UDP 10.9.9.9;branch=z9hG4bKsecond\r\n"),
              std::string::npos);
    // The To comes from the saved typed value, so its form is the encoder's.
    EXPECT_EQ(line(out, "To"), "To: sip:pcscf@ims.example.net");
    EXPECT_EQ(line(out, "P-Trc-Info"), "P-Trc-Info: trace-7");
    EXPECT_EQ(out.find("Content-Length"), std::string::npos);
  }
  EXPECT_EQ(mBuilt(id, 486).substr(0, 24), "SIP/2.0 486 Busy Here\r\nF");
  // A code without a default phrase fails and leaves no message; a phrase
  // over 128 characters is refused; an ACK's transaction has no response.
  SipRtn rtn;
  EXPECT_EQ(mBuilt(id, 199, &rtn), "");
  EXPECT_EQ(rtn, sipRtn_NotExist);
  std::string longReason(129, 'r');
  EXPECT_EQ(mBuilt(id, 486, &rtn, longReason.c_str()), "");
  EXPECT_EQ(rtn, sipRtn_InvalParam);
  EXPECT_NE(mBuilt(id, 486, &rtn, std::string(128, 'r').c_str()), "");
  // A REGISTER's 200 carries no Record-Route; over TCP "Content-Length: 0".
  SipHarnessLinkIn tcp;
  tcp.mProt = sldTpProtTCP;
  ASSERT_EQ(sipHarnessPush(mE, sipt::ueRequest("REGISTER", "z9hG4bKreg", rr), tcp), sipRtn_OK);
  std::string reg200 = mBuilt(sipt::lastServerTrs(), 200);
  EXPECT_EQ(reg200.find("Record-Route"), std::string::npos);
  EXPECT_EQ(line(reg200, "Content-Length"), "Content-Length: 0");
}

// Generated branches: "z9hG4bK", in relay mode "v<cluster>i<instance>",
// then 22 characters of the URL-safe alphabet; the relay tag's parameter
// name is never written.
TEST_F(TrsMsg, GeneratedBranchInRelayMode) {
  std::vector<std::string> branches;
  for (int i = 0; i < 3; ++i) {
    sipt::sendRequest(mE, "OPTIONS");
    std::string via = line(g_sipHarnessRelayed.back().mText, "Via");
    EXPECT_EQ(via.find("zub_extension"), std::string::npos);
    std::string branch = via.substr(via.find("branch=") + 7);
    EXPECT_EQ(branch.size(), 35u);
    EXPECT_EQ(branch.substr(0, 13), "z9hG4bKv01i02");
    EXPECT_EQ(branch.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_", 13),
              std::string::npos);
    branches.push_back(branch);
  }
  EXPECT_NE(branches[0], branches[1]);
  EXPECT_NE(branches[1], branches[2]);
  // Via sent-by is the transaction's local address, sent protocol its
  // protocol; SigComp parameters only with a UUID and a SigComp transport.
  EXPECT_EQ(line(g_sipHarnessRelayed.back().mText, "Via").substr(0, 40), "Via: SIP/2.0/UDP 198.51.100.1:5060;branc");
  ASSERT_EQ(sipSetUUID(mE, "urn:uuid:f81d4fae-7dec-11d0-a765-00a0c91e6bf6"), sipRtn_OK);
  sipt::sendRequest(mE, "OPTIONS");
  EXPECT_EQ(line(g_sipHarnessRelayed.back().mText, "Via").find("comp"), std::string::npos);
  SipTrsId id = 0;
  SipTpInfo sc = sipt::ueInfo();
  sc.mIsSigComp = uTrue;
  ASSERT_EQ(sipCreateTrs(mE, sc, nullptr, &id, sipUserType_App), sipRtn_OK);
  ASSERT_EQ(sipTrsSend(mE, id, sipt::decode(sipt::stackRequest("OPTIONS")), nullptr, nullptr, nullptr), sipRtn_OK);
  std::string via = line(g_sipHarnessRelayed.back().mText, "Via");
  EXPECT_NE(via.find(";comp=sigcomp"), std::string::npos) << via;
  // Mend: relay mode asks for an unquoted value, but a URN is no token; it
  // goes out quoted as RFC 5049 writes it.
  EXPECT_NE(via.find(";sigcomp-id=\"urn:uuid:f81d4fae-7dec-11d0-a765-00a0c91e6bf6\""), std::string::npos) << via;
}

// A branch of the user's: used as it comes below 128 characters.
TEST_F(TrsMsg, UserBranch) {
  SipTrsId id = 0;
  ASSERT_EQ(sipCreateTrs(mE, sipt::ueInfo(), nullptr, &id, sipUserType_App), sipRtn_OK);
  SipMsgId m = sipt::decode(sipt::stackRequest("OPTIONS"));
  std::string b128 = "z9hG4bK" + std::string(121, 'b'), b127 = b128.substr(1);
  EXPECT_EQ(sipTrsSetTopVia(mE, id, m, &b128[0], nullptr, nullptr), sipRtn_ResourceLimit);
  ASSERT_EQ(sipTrsSetTopVia(mE, id, m, &b127[0], nullptr, nullptr), sipRtn_OK);
  ASSERT_EQ(sipTrsSend(mE, id, m, nullptr, nullptr, nullptr), sipRtn_OK);
  std::string via = line(g_sipHarnessRelayed.back().mText, "Via");
  EXPECT_EQ(via.substr(via.find("branch=") + 7), b127);
  EXPECT_EQ(g_sipHarnessRelayed.back().mText.find("Via:", g_sipHarnessRelayed.back().mText.find("Via:") + 1),
            std::string::npos);  // one Via only
}

TEST(SipTrsVia, IdAndBase64) {
  uint8_t out[32];
  struct Row {
    const char* mIn;
    const char* mOut;
  } rows[] = {{"abc", "YWJj"}, {"ab", "YWIx"}, {"a", "YQxx"}};
  for (const Row& r : rows) {
    memset(out, 0, sizeof(out));
    ASSERT_EQ(sipTrsUtilBase64Encode(reinterpret_cast<const uint8_t*>(r.mIn), strlen(r.mIn), out, 8), uTrue);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 4), r.mOut);
  }
  uint8_t fifteen[15] = {};
  EXPECT_EQ(sipTrsUtilBase64Encode(fifteen, 15, out, 23), uFalse);
  EXPECT_EQ(sipTrsUtilBase64Encode(fifteen, 15, out, 24), uTrue);
  EXPECT_EQ(sipTrsUtilBase64Encode(nullptr, 1, out, 24), uFalse);
  EXPECT_EQ(sipTrsUtilIsExistMC("z9hG4b", 6), uFalse);
  EXPECT_EQ(sipTrsUtilIsExistMC("z9hG4bKabc", 10), uTrue);
  EXPECT_EQ(sipTrsUtilIsExistMC("Z9HG4BK1", 8), uFalse);
  // The id: 22 characters; a buffer below 24 fails after the sequence and
  // the counter advanced; the clock sequence restarts at 0 after 8192.
  xui16 seq = 5;
  timeval saved{};
  char buf[32];
  xui32 used = 0;
  EXPECT_EQ(sipTrsUtilGenerateGID(&seq, &saved, buf, 9, &used), sipRtn_BadArg);
  EXPECT_EQ(sipTrsUtilGenerateGID(&seq, &saved, buf, 23, &used), sipRtn_InternalErr);
  EXPECT_EQ(seq, 6);
  ASSERT_EQ(sipTrsUtilGenerateGID(&seq, &saved, buf, 24, &used), sipRtn_OK);
  EXPECT_EQ(seq, 7);
  EXPECT_EQ(used, 22u);
  EXPECT_EQ(strlen(buf), 22u);
  seq = 8192;
  ASSERT_EQ(sipTrsUtilGenerateGID(&seq, &saved, buf, 24, &used), sipRtn_OK);
  EXPECT_EQ(seq, 0);
}

// The low 16 bits of the process id an id carries (its bytes 14 and 15 sit
// in characters 18 to 21 of the Base64 text).
unsigned idPid(const char* id) {
  auto six = [](char c) -> unsigned {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    const char* p = strchr(kAlphabet, c);
    return p == nullptr || c == '\0' ? 0 : static_cast<unsigned>(p - kAlphabet);
  };
  const unsigned lo = ((six(id[18]) & 3u) << 6) | six(id[19]);
  const unsigned hi = (six(id[20]) << 2) | (six(id[21]) >> 4);
  return lo | (hi << 8);
}

// The id carries the process's own id, also in a child made by fork after
// the parent made ids (the process id is read once, not per id).
TEST(SipTrsVia, IdCarriesTheProcessIdAcrossFork) {
  xui16 seq = 0;
  timeval saved{};
  char buf[32];
  xui32 used = 0;
  ASSERT_EQ(sipTrsUtilGenerateGID(&seq, &saved, buf, sizeof(buf), &used), sipRtn_OK);
  const unsigned parent = static_cast<unsigned>(getpid()) & 0xFFFF;
  EXPECT_EQ(idPid(buf), parent);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    char cbuf[32];
    xui16 cseq = 0;
    timeval csaved{};
    const unsigned mine = static_cast<unsigned>(getpid()) & 0xFFFF;
    const bool ok = sipTrsUtilGenerateGID(&cseq, &csaved, cbuf, sizeof(cbuf), nullptr) == sipRtn_OK &&
                    idPid(cbuf) == mine;
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's id carried another process id";
  ASSERT_EQ(sipTrsUtilGenerateGID(&seq, &saved, buf, sizeof(buf), &used), sipRtn_OK);
  EXPECT_EQ(idPid(buf), parent);
}

// Sending: a UDP request over the size limit moves to TCP (its Via says so,
// it gains Content-Length); one exactly at the limit stays.
TEST_F(TrsMsg, ProtocolChangeAboveTheUdpLimit) {
  ASSERT_EQ(sipTrsSetChgProtocol(mE, uTrue), sipRtn_OK);
  SipTrsId id = sipt::sendRequest(mE, "OPTIONS");
  xui32 len = static_cast<xui32>(g_sipHarnessRelayed.back().mText.size());
  ASSERT_EQ(sipTrsSetUDPMaxMsgLen(mE, len), sipRtn_OK);
  sipt::sendRequest(mE, "OPTIONS");
  EXPECT_EQ(g_sipHarnessRelayed.back().mTpInfo.mProtocol, sipProtocol_udp);
  ASSERT_EQ(sipTrsSetUDPMaxMsgLen(mE, len - 1), sipRtn_OK);
  SipTrsId moved = sipt::sendRequest(mE, "OPTIONS");
  const SipHarnessTextCall& c = g_sipHarnessRelayed.back();
  EXPECT_EQ(c.mTpInfo.mProtocol, sipProtocol_tcp);
  EXPECT_EQ(line(c.mText, "Via").substr(0, 16), "Via: SIP/2.0/TCP");
  EXPECT_EQ(line(c.mText, "Content-Length"), "Content-Length: 0");
  // On TCP no E: nothing more goes out.
  size_t n = g_sipHarnessRelayed.size();
  sipHarnessAdvanceMs(2000);
  size_t resent = 0;
  for (size_t i = n; i < g_sipHarnessRelayed.size(); ++i) resent += g_sipHarnessRelayed[i].mTpInfo.mProtocol == sipProtocol_tcp;
  EXPECT_EQ(resent, 0u);
  (void)id;
  (void)moved;
}

// A UDP response follows the saved Via: maddr, else rport, else the sent-by
// port (5060 without one); an rport without value is refused.
TEST_F(TrsMsg, UdpResponseRouting) {
  struct Row {
    const char* mVia;
    const char* mBranch;
    const char* mHost;
    xui16 mPort;
    SipRtn mRtn;
  } rows[] = {
      {"SIP/2.0/UDP 192.0.2.7:5070;branch=z9hG4bKr1;maddr=192.0.2.99", "z9hG4bKr1", "192.0.2.99", 5070, sipRtn_OK},
      {"SIP/2.0/UDP 192.0.2.7;branch=z9hG4bKr2;maddr=192.0.2.99", "z9hG4bKr2", "192.0.2.99", 5060, sipRtn_OK},
      {"SIP/2.0/UDP 192.0.2.7:5070;branch=z9hG4bKr3;rport=6000", "z9hG4bKr3", "192.0.2.7", 6000, sipRtn_OK},
      {"SIP/2.0/UDP 192.0.2.7;branch=z9hG4bKr4", "z9hG4bKr4", "192.0.2.7", 5060, sipRtn_OK},
      {"SIP/2.0/UDP 192.0.2.7:5070;branch=z9hG4bKr5;rport", "z9hG4bKr5", "", 0, sipRtn_InvalidMsg},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.mVia);
    sipHarnessResetRecorders();
    ASSERT_EQ(sipHarnessPush(mE, sipt::ueRequest("MESSAGE", r.mBranch)), sipRtn_OK);
    SipTrsId id = sipt::lastServerTrs();
    SipTrs* t = mE->mTrsEntity->mFindTrs(id);
    ASSERT_NE(t, nullptr);
    strcpy(t->mMsgInfo.mViaList[0], r.mVia);  // as if the request had carried it
    SipMsgId rsp = 0;
    ASSERT_EQ(sipTrsMakeResponse(mE, 200, id, &rsp, nullptr), sipRtn_OK);
    EXPECT_EQ(sipTrsSend(mE, id, rsp, nullptr, nullptr, nullptr), r.mRtn);
    if (r.mRtn != sipRtn_OK) {
      EXPECT_EQ(sipMsgDelete(rsp), sipRtn_OK);
      continue;
    }
    ASSERT_FALSE(g_sipHarnessRelayed.empty());
    EXPECT_STREQ(g_sipHarnessRelayed.back().mTpInfo.mRemoteAddr.mHost.mValue, r.mHost);
    EXPECT_EQ(g_sipHarnessRelayed.back().mTpInfo.mRemoteAddr.mPort, r.mPort);
  }
}

}  // namespace
