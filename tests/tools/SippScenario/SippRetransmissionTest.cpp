// The scenarios of scripts/sipp under retransmissions, as a proxy that was
// starved of the processor sends them: the test plays that proxy on UDP at
// its address (127.0.0.10:5060) against one sipp. A far end (at
// 127.0.0.30:5060) gets the same request bytes again after it answered
// them (an INVITE while the call waits for the ACK or rings, a SUBSCRIBE
// after the NOTIFY went out, an INVITE and a CANCEL after the 487), and
// the call must complete; an INVITE of the same Call-ID under a new branch
// is another request, and sipp must still fail the call. A UE (at
// 127.0.0.20:5080) gets copies of the responses to its INVITE and CANCEL
// wherever its call waits after them, and must drop them (acknowledge a
// 200 again) and complete; a response that is no copy (another To-tag,
// another status, another transaction) must still fail its call, and be
// what fails it.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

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

// The CANCEL the proxy passes on for the INVITE under that branch.
std::string cancel(const std::string& callee, const std::string& branch) {
  return "CANCEL sip:" + callee + "@ims.test SIP/2.0\r\n"
         "Via: SIP/2.0/UDP 127.0.0.10:5060;branch=" + branch + "\r\n"
         "Max-Forwards: 70\r\n"
         "From: <sip:ue1@ims.test>;tag=ue\r\n"
         "To: <sip:" + callee + "@ims.test>\r\n"
         "Call-ID: retrans-1@127.0.0.20\r\n"
         "CSeq: 1 CANCEL\r\n"
         "Content-Length: 0\r\n\r\n";
}

// The P-CSCF's SUBSCRIBE to ue1's reg event: what scscf-notify.xml checks
// of it.
std::string subscribe() {
  return "SUBSCRIBE sip:ue1@ims.test SIP/2.0\r\n"
         "Via: SIP/2.0/UDP 127.0.0.10:5060;branch=z9hG4bK-proxy-sub\r\n"
         "Max-Forwards: 69\r\n"
         "Route: <sip:orig@127.0.0.30:5060;lr>\r\n"
         "Record-Route: <sip:127.0.0.10:5060;lr>\r\n"
         "From: <sip:ue1@ims.test>;tag=ue\r\n"
         "To: <sip:ue1@ims.test>\r\n"
         "Call-ID: retrans-sub@127.0.0.10\r\n"
         "CSeq: 1 SUBSCRIBE\r\n"
         "Contact: <sip:ue1@127.0.0.10:5060>\r\n"
         "P-Asserted-Identity: <sip:ue1@ims.test>\r\n"
         "Event: reg\r\n"
         "Expires: 600\r\n"
         "Content-Length: 0\r\n\r\n";
}

// The proxy's 200 to a request of the far end's (a NOTIFY), asserting the
// UE's identity.
std::string okTo(const std::string& req) {
  return "SIP/2.0 200 OK\r\n"
         "Via: " + header(req, "Via") + "\r\n"
         "From: " + header(req, "From") + "\r\n"
         "To: " + header(req, "To") + "\r\n"
         "Call-ID: " + header(req, "Call-ID") + "\r\n"
         "CSeq: " + header(req, "CSeq") + "\r\n"
         "P-Asserted-Identity: <sip:ue1@ims.test>\r\n"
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

// The first thing the error file of the sipp run DIR/NAME reports ("" when
// none): what failed the call first.
std::string firstEvent(const std::string& dir, const std::string& name) {
  std::ifstream f(dir + "/" + name + ".err");
  std::string event;
  int seen = 0;
  for (std::string l; std::getline(f, l);) {
    if (l.size() > 4 && l.compare(0, 2, "20") == 0 && l[4] == '-' && ++seen > 1) break;  // the next dated line
    if (seen == 1) event += l + "\n";
  }
  return event;
}

struct FarEndCase {
  const char* mName;
  const char* mScenario;
  const char* mCallee;
  const char* mCopyAfter;  // the answer after which the copy comes
  bool mRinging;           // the far end only rings: no ACK, no BYE
};
void PrintTo(const FarEndCase& c, std::ostream* os) { *os << c.mName; }

// A test's own directory for the sipp runs' files, removed after it.
class SippDir : public ::testing::Test {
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

class SippRetransmission : public SippDir, public ::testing::WithParamInterface<FarEndCase> {
 protected:
  // Gives the far end the case's INVITE and, after its answer (which goes
  // to *answer), the same bytes again, which must get the answer again.
  void inviteTwice(Proxy& proxy, const torqsipp::Sipp& sipp, std::string* answer) {
    const FarEndCase& c = GetParam();
    const std::string first = invite(c.mCallee, "z9hG4bK-proxy-1");
    const std::string status = "SIP/2.0 " + std::string(c.mCopyAfter);
    ASSERT_TRUE(farEndListens()) << sipp.out();
    ASSERT_TRUE(proxy.send(first, kFarEndAt));
    *answer = proxy.next(status);
    ASSERT_NE(*answer, "") << sipp.out();
    ASSERT_TRUE(proxy.send(first, kFarEndAt));
    const std::string again = proxy.next(status);
    ASSERT_NE(again, "") << "no " << status << " to the copy\n" << sipp.out();
    EXPECT_EQ(header(again, "CSeq"), "1 INVITE");
  }
  // The ACK and the BYE of the call the far end answered.
  void hangUp(Proxy& proxy, const std::string& answer) {
    ASSERT_TRUE(proxy.send(inDialog("ACK", 1, answer, "z9hG4bK-proxy-ack"), kFarEndAt));
    ASSERT_TRUE(proxy.send(inDialog("BYE", 2, answer, "z9hG4bK-proxy-bye"), kFarEndAt));
  }
};

// The same INVITE bytes after the far end's answer get that answer again,
// and the call completes.
TEST_P(SippRetransmission, FarEndAnswersACopyOfTheInviteAgainAndCompletesTheCall) {
  Proxy proxy;
  ASSERT_TRUE(proxy.bound());
  torqsipp::Sipp sipp(mDir, "far", torqsipp::file(GetParam().mScenario), kFarEnd, kSippSeconds);
  std::string answer;
  ASSERT_NO_FATAL_FAILURE(inviteTwice(proxy, sipp, &answer));
  if (!GetParam().mRinging) {
    ASSERT_NO_FATAL_FAILURE(hangUp(proxy, answer));
    EXPECT_EQ(header(proxy.next("SIP/2.0 200"), "CSeq"), "2 BYE") << sipp.out();
  }
  EXPECT_EQ(sipp.wait(), 0) << sipp.out();
  EXPECT_EQ(failures(mDir, "far"), "");
}

// An INVITE of the call under a new branch where a copy may come is
// another request, also after a copy was answered: the far end does not
// answer it and fails the call.
TEST_P(SippRetransmission, FarEndFailsTheCallOnAnotherInvite) {
  Proxy proxy;
  ASSERT_TRUE(proxy.bound());
  torqsipp::Sipp sipp(mDir, "far", torqsipp::file(GetParam().mScenario), kFarEnd, kSippSeconds);
  std::string answer;
  ASSERT_NO_FATAL_FAILURE(inviteTwice(proxy, sipp, &answer));
  ASSERT_TRUE(proxy.send(invite(GetParam().mCallee, "z9hG4bK-proxy-2"), kFarEndAt));
  if (!GetParam().mRinging) {
    ASSERT_NO_FATAL_FAILURE(hangUp(proxy, answer));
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

class SippFarEnd : public SippDir {};

// The notifier answers the SUBSCRIBE and sends its NOTIFY; a copy of the
// SUBSCRIBE that comes after the NOTIFY went out gets the 200 again, and
// the NOTIFY's 200 then ends the call.
TEST_F(SippFarEnd, NotifierAnswersACopyOfTheSubscribeAfterItsNotifyWentOut) {
  Proxy proxy;
  ASSERT_TRUE(proxy.bound());
  torqsipp::Sipp sipp(mDir, "far", torqsipp::file("scscf-notify.xml"), kFarEnd, kSippSeconds);
  ASSERT_TRUE(farEndListens()) << sipp.out();
  ASSERT_TRUE(proxy.send(subscribe(), kFarEndAt));
  ASSERT_NE(proxy.next("SIP/2.0 200"), "") << sipp.out();
  const std::string notify = proxy.next("NOTIFY ");
  ASSERT_NE(notify, "") << sipp.out();
  ASSERT_TRUE(proxy.send(subscribe(), kFarEndAt));
  const std::string again = proxy.next("SIP/2.0 200");
  EXPECT_EQ(header(again, "CSeq"), "1 SUBSCRIBE") << "no 200 to the copy\n" << sipp.out();
  ASSERT_TRUE(proxy.send(okTo(notify), kFarEndAt));
  EXPECT_EQ(sipp.wait(), 0) << sipp.out();
  EXPECT_EQ(failures(mDir, "far"), "");
}

// The far end of a cancelled call answers the INVITE 487 with all of its
// Vias (the UE's under the proxy's, as in the 180), and copies of the
// CANCEL and the INVITE after the 487 get the 200 and the 487 again.
TEST_F(SippFarEnd, CancelledFarEndAnswers487WithTheInvitesViasAndAnswersCopies) {
  Proxy proxy;
  ASSERT_TRUE(proxy.bound());
  torqsipp::Sipp sipp(mDir, "far", torqsipp::file("scscf-cancel.xml"), kFarEnd, kSippSeconds);
  const std::string inv = invite("callee", "z9hG4bK-proxy-1");
  const std::string can = cancel("callee", "z9hG4bK-proxy-1");
  ASSERT_TRUE(farEndListens()) << sipp.out();
  ASSERT_TRUE(proxy.send(inv, kFarEndAt));
  ASSERT_NE(proxy.next("SIP/2.0 180"), "") << sipp.out();
  ASSERT_TRUE(proxy.send(can, kFarEndAt));
  ASSERT_EQ(header(proxy.next("SIP/2.0 200"), "CSeq"), "1 CANCEL") << sipp.out();
  const std::string terminated = proxy.next("SIP/2.0 487");
  ASSERT_NE(terminated, "") << sipp.out();
  EXPECT_NE(terminated.find("\r\nVia: SIP/2.0/UDP 127.0.0.10:5060;branch=z9hG4bK-proxy-1\r\n"
                            "Via: SIP/2.0/UDP 127.0.0.20:5080;branch=z9hG4bK-ue\r\n"),
            std::string::npos)
      << terminated;
  ASSERT_TRUE(proxy.send(can, kFarEndAt));
  EXPECT_EQ(header(proxy.next("SIP/2.0 200"), "CSeq"), "1 CANCEL") << "no 200 to the copy\n" << sipp.out();
  ASSERT_TRUE(proxy.send(inv, kFarEndAt));
  EXPECT_NE(proxy.next("SIP/2.0 487"), "") << "no 487 to the copy\n" << sipp.out();
  std::string ack = inDialog("ACK", 1, terminated, "z9hG4bK-proxy-1");
  ack.replace(0, ack.find(" SIP/2.0"), "ACK sip:callee@ims.test");
  ASSERT_TRUE(proxy.send(ack, kFarEndAt));
  EXPECT_EQ(sipp.wait(), 0) << sipp.out();
  EXPECT_EQ(failures(mDir, "far"), "");
}

// The far end's answers to a UE's request, as the proxy passes them on:
// its own Record-Route, the far end's To-tag (or another), the request's
// Via (or another branch), an SDP answer in a 200 to the INVITE.
std::string answerTo(const std::string& req, const std::string& status, const std::string& branch = "",
                     const std::string& tag = "far") {
  const std::string sdp =
      "v=0\r\no=- 1 1 IN IP4 127.0.0.10\r\ns=-\r\nc=IN IP4 127.0.0.10\r\nt=0 0\r\nm=audio 40002 RTP/AVP 0\r\n";
  const bool ok = status.rfind("200", 0) == 0 && header(req, "CSeq").find("INVITE") != std::string::npos;
  std::string via = header(req, "Via");
  if (!branch.empty()) via = via.substr(0, via.find("branch=")) + "branch=" + branch;
  return "SIP/2.0 " + status + "\r\n"
         "Via: " + via + "\r\n"
         "Record-Route: <sip:127.0.0.10:5060;lr>\r\n"
         "From: " + header(req, "From") + "\r\n"
         "To: " + header(req, "To") + ";tag=" + tag + "\r\n"
         "Call-ID: " + header(req, "Call-ID") + "\r\n"
         "CSeq: " + header(req, "CSeq") + "\r\n"
         "Contact: <sip:callee@127.0.0.10:5060>\r\n" +
         (ok ? "Content-Type: application/sdp\r\nContent-Length: " + std::to_string(sdp.size()) + "\r\n\r\n" + sdp
             : "Content-Length: 0\r\n\r\n");
}

// How a UE's call goes: answered and hung up by the UE (ue-call.xml),
// cancelled after the 180 (ue-cancel.xml), or, as restart-ue-call.xml
// does, held until an INFO and then hung up or cancelled.
enum class UeFlow { Call, Cancel, HeldRinging, HeldAnswered };

// A response the proxy gives the UE at a point of its call (after the 180,
// after the ACK, after the UE's BYE, while its CANCEL is under way, once
// the CANCEL is answered, after the ACK of the 487): to its INVITE or its
// CANCEL, the far end's To-tag and the request's branch unless said.
struct UeExtra {
  const char* mAt;  // "ringing", "answered", "hangingUp", "cancelling", "cancelled", "ended"
  bool mToCancel;
  const char* mStatus;
  const char* mTag = "far";
  const char* mBranch = "";
};

struct UeCase {
  const char* mName;
  const char* mScenario;
  UeFlow mFlow;
  std::vector<UeExtra> mExtras;
  const char* mFailedBy;  // what the first failure names; nullptr: the call completes
};
void PrintTo(const UeCase& c, std::ostream* os) { *os << c.mName; }

// Plays the proxy's side of the UE's call with the case's extra responses;
// stops where the UE sends nothing more. The 200 to the INVITE a second
// time (a copy) must be acknowledged again.
void playUe(const UeCase& c, Proxy& proxy) {
  std::string inv, can;
  const auto at = [&](const char* point) {
    for (const UeExtra& e : c.mExtras) {
      if (strcmp(e.mAt, point) != 0) continue;
      proxy.send(answerTo(e.mToCancel ? can : inv, e.mStatus, e.mBranch, e.mTag), kUeAt);
      if (!e.mToCancel && strncmp(e.mStatus, "200", 3) == 0 && strcmp(e.mTag, "far") == 0 && e.mBranch[0] == '\0') {
        EXPECT_NE(proxy.next("ACK "), "") << "the copy of the 200 " << point << " is not acknowledged";
      }
    }
  };
  inv = proxy.next("INVITE ");
  if (inv.empty()) return;
  proxy.send(answerTo(inv, "100 Trying"), kUeAt);
  proxy.send(answerTo(inv, "180 Ringing"), kUeAt);
  at("ringing");
  const bool answered = c.mFlow == UeFlow::Call || c.mFlow == UeFlow::HeldAnswered;
  if (answered) {
    proxy.send(answerTo(inv, "200 OK"), kUeAt);
    if (proxy.next("ACK ").empty()) return;
    at("answered");
  }
  if (c.mFlow == UeFlow::HeldRinging || c.mFlow == UeFlow::HeldAnswered) {
    EXPECT_TRUE(torqsipp::hangUp(header(inv, "Call-ID"), "127.0.0.20"));
  }
  if (answered) {
    const std::string bye = proxy.next("BYE ");
    if (bye.empty()) return;
    at("hangingUp");
    proxy.send(answerTo(bye, "200 OK"), kUeAt);
    return;
  }
  can = proxy.next("CANCEL ");
  if (can.empty()) return;
  at("cancelling");
  proxy.send(answerTo(can, "200 OK"), kUeAt);
  at("cancelled");
  proxy.send(answerTo(inv, "487 Request Terminated"), kUeAt);
  if (proxy.next("ACK ").empty()) return;
  at("ended");
}

class SippUe : public SippDir, public ::testing::WithParamInterface<UeCase> {
 protected:
  // The UE's sipp for the case: restart-ue-call.xml takes its user, address
  // and callee from an injection file.
  std::unique_ptr<torqsipp::Sipp> start(const UeCase& c) {
    std::string args = kUeArgs;
    if (c.mFlow == UeFlow::HeldRinging || c.mFlow == UeFlow::HeldAnswered) {
      std::ofstream(mDir + "/users.csv") << "SEQUENTIAL\nue1;127.0.0.20;callee;\n";
      args = "-inf " + mDir + "/users.csv " + args;
    }
    return std::make_unique<torqsipp::Sipp>(mDir, "ue", torqsipp::file(c.mScenario), args, kSippSeconds);
  }
};

class SippUeCopies : public SippUe {};

// Copies of the responses wherever the call waits after them are dropped
// (a 200 acknowledged again), and the call completes.
TEST_P(SippUeCopies, UeTakesCopiesOfTheResponsesAndCompletes) {
  const UeCase& c = GetParam();
  Proxy proxy;
  ASSERT_TRUE(proxy.bound());
  const auto sipp = start(c);
  playUe(c, proxy);
  EXPECT_EQ(sipp->wait(), 0) << sipp->out();
  EXPECT_EQ(failures(mDir, "ue"), "");
}

INSTANTIATE_TEST_SUITE_P(
    Ue, SippUeCopies,
    ::testing::Values(
        UeCase{"CallAfterTheAckAndTheBye", "ue-call.xml", UeFlow::Call,
               {{"answered", false, "180 Ringing"}, {"answered", false, "200 OK"},
                {"hangingUp", false, "180 Ringing"}, {"hangingUp", false, "200 OK"}},
               nullptr},
        UeCase{"CancelWhileCancellingAndAfter", "ue-cancel.xml", UeFlow::Cancel,
               {{"cancelling", false, "180 Ringing"}, {"cancelling", false, "100 Trying"},
                {"cancelled", false, "180 Ringing"}, {"cancelled", true, "200 OK"},
                {"ended", false, "487 Request Terminated"}},
               nullptr},
        UeCase{"HeldRingingThenCancelled", "restart-ue-call.xml", UeFlow::HeldRinging,
               {{"ringing", false, "180 Ringing"}, {"ringing", false, "100 Trying"},
                {"cancelling", false, "180 Ringing"}, {"cancelled", false, "180 Ringing"},
                {"cancelled", true, "200 OK"}, {"ended", false, "487 Request Terminated"}},
               nullptr},
        UeCase{"HeldAnsweredThenHungUp", "restart-ue-call.xml", UeFlow::HeldAnswered,
               {{"answered", false, "180 Ringing"}, {"answered", false, "200 OK"},
                {"hangingUp", false, "180 Ringing"}, {"hangingUp", false, "200 OK"}},
               nullptr}),
    [](const ::testing::TestParamInfo<UeCase>& i) { return std::string(i.param.mName); });

class SippUeOthers : public SippUe {};

// A response that is no copy, coming where a copy was just dropped, fails
// the call, and is what fails it.
TEST_P(SippUeOthers, UeFailsTheCallOnAResponseThatIsNoCopy) {
  const UeCase& c = GetParam();
  Proxy proxy;
  ASSERT_TRUE(proxy.bound());
  const auto sipp = start(c);
  playUe(c, proxy);
  EXPECT_NE(sipp->wait(), 0) << sipp->out();
  EXPECT_NE(firstEvent(mDir, "ue").find(c.mFailedBy), std::string::npos) << sipp->out();
}

INSTANTIATE_TEST_SUITE_P(
    Ue, SippUeOthers,
    ::testing::Values(
        UeCase{"CallAnotherTransactions180", "ue-call.xml", UeFlow::Call,
               {{"answered", false, "180 Ringing"}, {"answered", false, "180 Ringing", "far", "z9hG4bK-other"}},
               "z9hG4bK-other"},
        UeCase{"CallAnotherTagsAfterTheBye", "ue-call.xml", UeFlow::Call,
               {{"hangingUp", false, "180 Ringing"}, {"hangingUp", false, "180 Ringing", "other"}},
               "tag=other"},
        UeCase{"CancelAnotherTagsWhileCancelling", "ue-cancel.xml", UeFlow::Cancel,
               {{"cancelling", false, "100 Trying"}, {"cancelling", false, "180 Ringing", "other"}},
               "tag=other"},
        UeCase{"HeldRingingAnotherTag", "restart-ue-call.xml", UeFlow::HeldRinging,
               {{"ringing", false, "100 Trying"}, {"ringing", false, "180 Ringing", "other"}},
               "tag=other"},
        UeCase{"HeldAnsweredAnother200AfterTheBye", "restart-ue-call.xml", UeFlow::HeldAnswered,
               {{"hangingUp", false, "200 OK"}, {"hangingUp", false, "200 OK", "other"}},
               "tag=other"},
        UeCase{"HeldAnsweredAnotherStatus", "restart-ue-call.xml", UeFlow::HeldAnswered,
               {{"answered", false, "180 Ringing"}, {"answered", false, "183 Session Progress"}},
               "SIP/2.0 183"}),
    [](const ::testing::TestParamInfo<UeCase>& i) { return std::string(i.param.mName); });

}  // namespace
