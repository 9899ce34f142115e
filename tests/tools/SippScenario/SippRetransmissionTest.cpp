// The scenarios of scripts/sipp under retransmissions, as a proxy that was
// starved of the processor sends them: the test plays that proxy on UDP at
// its address (127.0.0.10:5060) against one sipp. A far end (at
// 127.0.0.30:5060) gets the same INVITE bytes again after it answered
// them, while the call waits for the ACK or rings, and the call must
// complete; an INVITE of the same Call-ID under a new branch is another
// request, and sipp must still fail the call. A UE (at 127.0.0.20:5080)
// gets copies of its 180 and 200 after it acknowledged the call and after
// it hung up, and must acknowledge the 200 again and complete; a 180 of
// another transaction must still fail its call.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

#include "TorqSiteSipp.h"

namespace {

constexpr const char kFarEnd[] = "-i 127.0.0.30 -p 5060";
constexpr const char kUeArgs[] = "-i 127.0.0.20 -p 5080 127.0.0.10:5060";
constexpr int kSippSeconds = 30;

// The value of a message's first header `name` ("" when it has none).
std::string header(const std::string& msg, const std::string& name) {
  const std::string key = "\r\n" + name + ":";
  const size_t at = msg.find(key);
  if (at == std::string::npos) return "";
  const size_t v = msg.find_first_not_of(' ', at + key.size());
  return msg.substr(v, msg.find("\r\n", v) - v);
}

// The proxy between the UE and the far end: one UDP socket at
// 127.0.0.10:5060.
class Proxy {
 public:
  Proxy() {
    mFd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = address("127.0.0.10", 5060);
    mBound = mFd >= 0 && bind(mFd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0;
  }
  ~Proxy() {
    if (mFd >= 0) close(mFd);
  }
  bool bound() const { return mBound; }
  bool send(const std::string& msg, const sockaddr_in& to) {
    return sendto(mFd, msg.data(), msg.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to)) ==
           static_cast<ssize_t>(msg.size());
  }
  // The next message that starts with `start` within 5 s, skipping
  // others (a sipp's own retransmissions); "" when none came.
  std::string next(const std::string& start) {
    for (int i = 0; i < 50; ++i) {
      pollfd p{mFd, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[65536];
      sockaddr_in from{};
      socklen_t len = sizeof(from);
      const ssize_t n = recvfrom(mFd, buf, sizeof(buf), 0, reinterpret_cast<sockaddr*>(&from), &len);
      if (n <= 0) continue;
      const std::string msg(buf, static_cast<size_t>(n));
      if (msg.rfind(start, 0) == 0) return msg;
    }
    return "";
  }
  static sockaddr_in address(const char* ip, int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, ip, &a.sin_addr);
    return a;
  }

 private:
  int mFd = -1;
  bool mBound = false;
};

// Whether a UDP socket is bound at the far end's address (this network
// namespace's /proc/net/udp), waiting up to 10 s for the sipp to open it.
bool farEndListens() {
  for (int i = 0; i < 100; ++i) {
    std::ifstream f("/proc/net/udp");
    for (std::string l; std::getline(f, l);)
      if (l.find(" 1E00007F:13C4 ") != std::string::npos) return true;  // 127.0.0.30:5060
    poll(nullptr, 0, 100);
  }
  return false;
}

const sockaddr_in kFarEndAt = Proxy::address("127.0.0.30", 5060);
const sockaddr_in kUeAt = Proxy::address("127.0.0.20", 5080);

// The INVITE the proxy passes on to the far end for callee, under the
// given top-Via branch: what scscf-call.xml checks of it.
std::string invite(const std::string& callee, const std::string& branch) {
  const std::string sdp =
      "v=0\r\no=- 1 1 IN IP4 127.0.0.10\r\ns=-\r\nc=IN IP4 127.0.0.10\r\nt=0 0\r\nm=audio 40000 RTP/AVP 0\r\n";
  return "INVITE sip:" + callee + "@ims.test SIP/2.0\r\n"
         "Via: SIP/2.0/UDP 127.0.0.10:5060;branch=" + branch + "\r\n"
         "Via: SIP/2.0/UDP 127.0.0.20:5080;branch=z9hG4bK-ue\r\n"
         "Max-Forwards: 69\r\n"
         "Route: <sip:orig@127.0.0.30:5060;lr>\r\n"
         "Record-Route: <sip:127.0.0.10:5060;lr>\r\n"
         "From: <sip:ue1@ims.test>;tag=ue\r\n"
         "To: <sip:" + callee + "@ims.test>\r\n"
         "Call-ID: retrans-1@127.0.0.20\r\n"
         "CSeq: 1 INVITE\r\n"
         "Contact: <sip:ue1@127.0.0.20:5080>\r\n"
         "P-Asserted-Identity: <sip:ue1@ims.test>\r\n"
         "P-Charging-Vector: icid-value=retrans-1\r\n"
         "Content-Type: application/sdp\r\n"
         "Content-Length: " + std::to_string(sdp.size()) + "\r\n\r\n" + sdp;
}

// A request of the dialog the far end's answer opened (its To tag).
std::string inDialog(const std::string& method, int cseq, const std::string& answer, const std::string& branch) {
  return method + " sip:callee@127.0.0.30:5060 SIP/2.0\r\n"
         "Via: SIP/2.0/UDP 127.0.0.10:5060;branch=" + branch + "\r\n"
         "Max-Forwards: 69\r\n"
         "From: <sip:ue1@ims.test>;tag=ue\r\n"
         "To: " + header(answer, "To") + "\r\n"
         "Call-ID: retrans-1@127.0.0.20\r\n"
         "CSeq: " + std::to_string(cseq) + " " + method + "\r\n"
         "Content-Length: 0\r\n\r\n";
}

// What the error file of the sipp run DIR/NAME says of a call it failed
// or aborted ("" when nothing).
std::string failures(const std::string& dir, const std::string& name) {
  std::ifstream f(dir + "/" + name + ".err");
  std::stringstream ss;
  ss << f.rdbuf();
  const std::string err = ss.str();
  for (const char* what : {"unexpected message", "Aborting call", "check_it"})
    if (err.find(what) != std::string::npos) return err;
  return "";
}

struct FarEndCase {
  const char* mName;
  const char* mScenario;
  const char* mCallee;
  const char* mCopyAfter;  // the answer after which the copy comes
  bool mRinging;           // the far end only rings: no ACK, no BYE
};
void PrintTo(const FarEndCase& c, std::ostream* os) { *os << c.mName; }

class SippRetransmission : public ::testing::TestWithParam<FarEndCase> {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/sipp-retrans-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    mDir = tmpl;
  }
  void TearDown() override {
    const std::string rm = "rm -rf '" + mDir + "'";
    if (system(rm.c_str()) != 0) ADD_FAILURE() << rm;
  }
  std::string mDir;
};

// The same INVITE bytes after the far end's answer get that answer again,
// and the call completes.
TEST_P(SippRetransmission, FarEndAnswersACopyOfTheInviteAgainAndCompletesTheCall) {
  const FarEndCase& c = GetParam();
  Proxy proxy;
  ASSERT_TRUE(proxy.bound());
  torqsipp::Sipp sipp(mDir, "far", torqsipp::file(c.mScenario), std::string(kFarEnd) + " -m 1", kSippSeconds);
  const std::string first = invite(c.mCallee, "z9hG4bK-proxy-1");
  const std::string answer = "SIP/2.0 " + std::string(c.mCopyAfter);
  ASSERT_TRUE(farEndListens()) << sipp.out();
  ASSERT_TRUE(proxy.send(first, kFarEndAt));
  const std::string got = proxy.next(answer);
  ASSERT_NE(got, "") << sipp.out();
  ASSERT_TRUE(proxy.send(first, kFarEndAt));
  const std::string again = proxy.next(answer);
  EXPECT_NE(again, "") << "no " << answer << " to the copy\n" << sipp.out();
  EXPECT_EQ(header(again, "CSeq"), "1 INVITE");
  if (!c.mRinging) {
    ASSERT_TRUE(proxy.send(inDialog("ACK", 1, got, "z9hG4bK-proxy-ack"), kFarEndAt));
    ASSERT_TRUE(proxy.send(inDialog("BYE", 2, got, "z9hG4bK-proxy-bye"), kFarEndAt));
    const std::string bye = proxy.next("SIP/2.0 200");
    EXPECT_EQ(header(bye, "CSeq"), "2 BYE") << sipp.out();
  }
  EXPECT_EQ(sipp.wait(), 0) << sipp.out();
  EXPECT_EQ(failures(mDir, "far"), "");
}

// An INVITE of the call under a new branch where a copy may come is
// another request, also after a copy was answered: the far end does not
// answer it and fails the call.
TEST_P(SippRetransmission, FarEndFailsTheCallOnAnotherInvite) {
  const FarEndCase& c = GetParam();
  Proxy proxy;
  ASSERT_TRUE(proxy.bound());
  torqsipp::Sipp sipp(mDir, "far", torqsipp::file(c.mScenario), std::string(kFarEnd) + " -m 1", kSippSeconds);
  const std::string first = invite(c.mCallee, "z9hG4bK-proxy-1");
  const std::string answer = "SIP/2.0 " + std::string(c.mCopyAfter);
  ASSERT_TRUE(farEndListens()) << sipp.out();
  ASSERT_TRUE(proxy.send(first, kFarEndAt));
  const std::string got = proxy.next(answer);
  ASSERT_NE(got, "") << sipp.out();
  ASSERT_TRUE(proxy.send(first, kFarEndAt));
  ASSERT_NE(proxy.next(answer), "") << "no " << answer << " to the copy\n" << sipp.out();
  ASSERT_TRUE(proxy.send(invite(c.mCallee, "z9hG4bK-proxy-2"), kFarEndAt));
  if (!c.mRinging) {
    ASSERT_TRUE(proxy.send(inDialog("ACK", 1, got, "z9hG4bK-proxy-ack"), kFarEndAt));
    ASSERT_TRUE(proxy.send(inDialog("BYE", 2, got, "z9hG4bK-proxy-bye"), kFarEndAt));
  }
  EXPECT_NE(sipp.wait(), 0) << sipp.out();
  EXPECT_NE(failures(mDir, "far"), "") << "the other INVITE went unreported";
  EXPECT_EQ(sipp.messages().find("SIP/2.0 200 OK\r\nVia: SIP/2.0/UDP 127.0.0.10:5060;branch=z9hG4bK-proxy-2"),
            std::string::npos)
      << "the other INVITE was answered\n" << sipp.messages();
}

INSTANTIATE_TEST_SUITE_P(
    FarEnds, SippRetransmission,
    ::testing::Values(FarEndCase{"ScscfCallAfterThe200", "scscf-call.xml", "callee", "200", false},
                      FarEndCase{"SwitchOverAfterThe200", "switchover-scscf.xml", "callee", "200", false},
                      FarEndCase{"SwitchOverRingingAfterThe180", "switchover-scscf.xml", "ringing", "180", true}),
    [](const ::testing::TestParamInfo<FarEndCase>& i) { return std::string(i.param.mName); });

// The far end's answers to the UE's INVITE, as the proxy passes them on:
// its own Record-Route, an SDP answer of the media address it anchors.
std::string answerTo(const std::string& inv, const std::string& status, const std::string& branch = "") {
  const std::string sdp =
      "v=0\r\no=- 1 1 IN IP4 127.0.0.10\r\ns=-\r\nc=IN IP4 127.0.0.10\r\nt=0 0\r\nm=audio 40002 RTP/AVP 0\r\n";
  const bool ok = status.rfind("200", 0) == 0;
  std::string via = header(inv, "Via");
  if (!branch.empty()) via = via.substr(0, via.find("branch=")) + "branch=" + branch;
  return "SIP/2.0 " + status + "\r\n"
         "Via: " + via + "\r\n"
         "Record-Route: <sip:127.0.0.10:5060;lr>\r\n"
         "From: " + header(inv, "From") + "\r\n"
         "To: " + header(inv, "To") + ";tag=far\r\n"
         "Call-ID: " + header(inv, "Call-ID") + "\r\n"
         "CSeq: " + header(inv, "CSeq") + "\r\n"
         "Contact: <sip:callee@127.0.0.10:5060>\r\n" +
         (ok ? "Content-Type: application/sdp\r\nContent-Length: " + std::to_string(sdp.size()) + "\r\n\r\n" + sdp
             : "Content-Length: 0\r\n\r\n");
}

class SippUeRetransmission : public SippRetransmission {};

// Copies of the 180 and the 200 after the UE acknowledged the call and
// after it sent its BYE: the 180 is dropped, the 200 acknowledged again,
// and the call completes.
TEST_F(SippUeRetransmission, UeAbsorbsCopiesOfThe180AndThe200) {
  Proxy proxy;
  ASSERT_TRUE(proxy.bound());
  torqsipp::Sipp sipp(mDir, "ue", torqsipp::file("ue-call.xml"), std::string(kUeArgs) + " -m 1", kSippSeconds);
  const std::string inv = proxy.next("INVITE ");
  ASSERT_NE(inv, "") << sipp.out();
  const std::string ringing = answerTo(inv, "180 Ringing"), ok = answerTo(inv, "200 OK");
  ASSERT_TRUE(proxy.send(ringing, kUeAt));
  ASSERT_TRUE(proxy.send(ok, kUeAt));
  ASSERT_NE(proxy.next("ACK "), "") << sipp.out();
  ASSERT_TRUE(proxy.send(ringing, kUeAt));
  ASSERT_TRUE(proxy.send(ok, kUeAt));
  EXPECT_NE(proxy.next("ACK "), "") << "the copy of the 200 before the BYE is not acknowledged\n" << sipp.out();
  const std::string bye = proxy.next("BYE ");
  ASSERT_NE(bye, "") << sipp.out();
  ASSERT_TRUE(proxy.send(ringing, kUeAt));
  ASSERT_TRUE(proxy.send(ok, kUeAt));
  EXPECT_NE(proxy.next("ACK "), "") << "the copy of the 200 after the BYE is not acknowledged\n" << sipp.out();
  ASSERT_TRUE(proxy.send(answerTo(bye, "200 OK"), kUeAt));
  EXPECT_EQ(sipp.wait(), 0) << sipp.out();
  EXPECT_EQ(failures(mDir, "ue"), "");
}

// A 180 of another transaction (another branch) after the 200 is no copy:
// the UE fails its call.
TEST_F(SippUeRetransmission, UeFailsTheCallOnAnotherTransactions180) {
  Proxy proxy;
  ASSERT_TRUE(proxy.bound());
  torqsipp::Sipp sipp(mDir, "ue", torqsipp::file("ue-call.xml"), std::string(kUeArgs) + " -m 1", kSippSeconds);
  const std::string inv = proxy.next("INVITE ");
  ASSERT_NE(inv, "") << sipp.out();
  ASSERT_TRUE(proxy.send(answerTo(inv, "180 Ringing"), kUeAt));
  ASSERT_TRUE(proxy.send(answerTo(inv, "200 OK"), kUeAt));
  ASSERT_NE(proxy.next("ACK "), "") << sipp.out();
  ASSERT_TRUE(proxy.send(answerTo(inv, "180 Ringing", "z9hG4bK-other"), kUeAt));
  const std::string bye = proxy.next("BYE ");
  if (!bye.empty()) proxy.send(answerTo(bye, "200 OK"), kUeAt);
  EXPECT_NE(sipp.wait(), 0) << sipp.out();
  EXPECT_NE(failures(mDir, "ue"), "") << "the other 180 went unreported";
}

}  // namespace
