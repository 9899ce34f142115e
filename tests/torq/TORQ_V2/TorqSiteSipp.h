// sipp runs of the process's site test: the UE and the S-CSCF as sipp
// processes with scenarios written by the test, the peer blocks the site
// starts for the process, and the configuration rows of its node.
#ifndef TORQSITESIPP_H
#define TORQSITESIPP_H

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "../../base/Util/TestChild.h"

namespace torqsipp {

// The keys the S-CSCF puts in its challenge: they must stay in the node.
constexpr const char kIk[] = "00112233445566778899aabbccddeeff";
constexpr const char kCk[] = "ffeeddccbbaa99887766554433221100";

// The node (127.0.0.10: plain 5060, terminating 5070, protected 5062) and
// the failure codes its refusals use.
constexpr const char kSiteRows[] =
    "LD_INFO C_SYS_TYPE=SysType_pcscf C_IP=127.0.0.10 C_PORT=5060 C_TERM_PORT=5070 C_IPSEC_PORT=5062 "
    "C_SYSTEM_DOMAIN=pcscf.ims.test\n"
    "SYSTEM_INFO C_SYSTEMINFO_TYPE=systemInfoType_annm_prefix C_VALUE=77\n"
    "FAIL_CODE C_FAIL_CODE=FC_temp_fail C_Q850_CAUSE=CS_TEMPORARY_FAILURE "
    "C_SIP_STATUS_CODE=SC_500_Server_Internal_Error\n"
    "FAIL_CODE C_FAIL_CODE=FC_routing_fail C_Q850_CAUSE=CS_TEMPORARY_FAILURE C_SIP_STATUS_CODE=SC_404_Not_Found\n"
    "FAIL_CODE C_FAIL_CODE=FC_no_answer C_Q850_CAUSE=CS_TEMPORARY_FAILURE "
    "C_SIP_STATUS_CODE=SC_408_Request_Timeout\n";

// The peers the process talks to besides the routing controller: the
// IPsec manager, the charging block and the policy block, in the
// process's cluster (ports from base on). With gateway, also the media
// gateway block, and the media ALG on: calls with SDP anchor their media
// there.
inline std::string peerBlocks(unsigned short base, bool gateway = false) {
  auto p = [&](int i) { return std::to_string(base + i); };
  return "block 14 ISDH maxinst=1 ports=" + p(0) + "\n"
         "block 15 CDRM maxinst=1 ports=" + p(1) + "\n"
         "block 16 QMIM maxinst=1 ports=" + p(2) + "\n"
         "inst 1 14 0\ninst 1 15 0\ninst 1 16 0\n" +
         (gateway ? "block 17 MGFM maxinst=1 ports=" + p(3) + "\ninst 1 17 0\nparam ALG_USE yes\n" : "");
}

// Puts the peer blocks (with gateway the media gateway's too) into the
// process's subsystem of a topology written by bcmsite::writeFullTopo.
inline bool addPeersToSubsystem(const std::string& topo, bool gateway = false) {
  std::ifstream in(topo);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string text = ss.str();
  const std::string from = "blocks=1,2,6,7,8,9,10,11,12,13\n";
  const size_t at = text.find(from);
  if (at == std::string::npos) return false;
  text.replace(at, from.size(), std::string("blocks=1,2,6,7,8,9,10,11,12,13,14,15,16") + (gateway ? ",17" : "") + "\n");
  std::ofstream(topo) << text;
  return true;
}

// One sipp process (-m 1) started at construction: its scenario written to
// DIR/NAME.xml, what it received and sent to DIR/NAME.msg, its output to
// DIR/NAME.out. The shell and timeout that start it lead a process group of
// their own with it: the destructor ends all three.
class Sipp {
 public:
  Sipp(const std::string& dir, const std::string& name, const std::string& scenario, const std::string& args)
      : mBase(dir + "/" + name) {
    std::ofstream(mBase + ".xml") << scenario;
    const std::string cmd = "exec timeout 45 sipp -sf '" + mBase + ".xml' -m 1 -nostdin -timeout 40 -trace_msg "
                            "-message_file '" + mBase + ".msg' -trace_err -error_file '" + mBase + ".err' " +
                            args + " > '" + mBase + ".out' 2>&1";
    mPid = fork();
    if (mPid == 0) {
      testchild::lead();
      execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    if (mPid > 0) testchild::lead(mPid);
  }
  ~Sipp() { testchild::end(mPid, SIGTERM, 10000, true); }
  // sipp's exit status (0: the scenario passed); -1 when it did not exit
  // (timeout ends it after 45 s).
  int wait() {
    if (mPid <= 0) return -1;
    const int st = testchild::end(mPid, 0, 60000, true);
    mPid = -1;
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
  std::string out() const { return slurp(mBase + ".out") + slurp(mBase + ".err"); }
  std::string messages() const { return slurp(mBase + ".msg"); }

 private:
  static std::string slurp(const std::string& path) {
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  std::string mBase;
  pid_t mPid = -1;
};

// The UE's own From header (sipp's tag).
constexpr const char kUeFrom[] = "From: <sip:ue1@ims.test>;tag=[pid]SIPpTag00[call_number]\n";

// A REGISTER of the UE ue1 with CSeq n and the given headers (and From).
inline std::string ueRegister(int n, const std::string& headers, const std::string& from = kUeFrom) {
  return "<send retrans=\"500\"><![CDATA[\n"
         "REGISTER sip:ims.test SIP/2.0\n"
         "Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]\n"
         "Max-Forwards: 70\n" +
         from +
         "To: <sip:ue1@ims.test>\n"
         "Call-ID: [call_id]\n"
         "CSeq: " + std::to_string(n) + " REGISTER\n" + headers +
         "Content-Length: 0\n\n"
         "]]></send>\n";
}

inline std::string answerOf(int code, const std::string& actions = "") {
  return "<recv response=\"100\" optional=\"true\"/>\n"
         "<recv response=\"" + std::to_string(code) + "\" timeout=\"8000\">" + actions + "</recv>\n";
}

// The UE ports of the security agreement: sipp has one socket, so the
// protected client and server ports are the same.
constexpr const char kSecClient[] =
    "Security-Client: ipsec-3gpp;alg=hmac-sha-1-96;ealg=null;spi-c=1111;spi-s=2222;port-c=5080;port-s=5080\n";

// A whole scenario of these steps.
inline std::string scenario(const std::string& name, const std::string& steps) {
  return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n<scenario name=\"" + name + "\">\n" + steps +
         "</scenario>\n";
}

// The UE's first REGISTER: its contact for 600 s, an empty Authorization
// and the given headers (and From).
inline std::string ueInitial(const std::string& more, const std::string& from = kUeFrom) {
  return ueRegister(1,
                    "Contact: <sip:ue1@[local_ip]:[local_port]>\nExpires: 600\n" + more +
                        "Authorization: Digest username=\"ue1@ims.test\", realm=\"ims.test\", nonce=\"\", "
                        "uri=\"sip:ims.test\", response=\"\"\n",
                    from);
}

// The headers of a UE that offers a security agreement.
inline std::string ueSecAgree() { return std::string("Require: sec-agree\nProxy-Require: sec-agree\n") + kSecClient; }

// The UE's answer to the challenge.
constexpr const char kUeAnswer[] =
    "Authorization: Digest username=\"ue1@ims.test\", realm=\"ims.test\", nonce=\"bm9uY2UtMDAwMQ==\", "
    "uri=\"sip:ims.test\", response=\"0123456789abcdef0123456789abcdef\", algorithm=AKAv1-MD5, qop=auth, "
    "nc=00000001, cnonce=\"c1\"\n";

// The UE's registration steps: REGISTER, challenged; REGISTER with its
// answer, registered. With secAgree it offers a security agreement, keeps
// the node's Security-Server of the challenge in $ss and sends the second
// REGISTER to the protected port with it as Security-Verify.
inline std::string ueRegistration(bool secAgree) {
  const std::string sec = secAgree ? ueSecAgree() : "";
  return ueInitial(sec) +
         answerOf(401, secAgree ? "<action><ereg regexp=\"ipsec-3gpp.*\" search_in=\"hdr\" header=\"Security-Server:\" "
                                  "check_it=\"true\" assign_to=\"ss\"/></action>"
                                : "") +
         (secAgree ? "<nop><action><setdest host=\"127.0.0.10\" port=\"5062\" protocol=\"udp\"/></action></nop>\n"
                   : "") +
         ueRegister(2, "Contact: <sip:ue1@[local_ip]:[local_port]>\nExpires: 600\n" +
                           (secAgree ? sec + "Security-Verify: [$ss]\n" : std::string()) + kUeAnswer) +
         answerOf(200);
}

// A later REGISTER of the registered UE with CSeq n, answered 200: a
// refresh, or the de-registration when expires is 0. verify is the
// Security-Verify value of a protected one ("" for a plain one).
inline std::string ueAgain(int n, int expires, const std::string& verify) {
  const std::string sec = verify.empty() ? "" : ueSecAgree() + "Security-Verify: " + verify + "\n";
  const std::string contact = "Contact: <sip:ue1@[local_ip]:[local_port]>";
  return ueRegister(n, (expires == 0 ? contact + ";expires=0\nExpires: 0\n" : contact + "\nExpires: 600\n") + sec +
                           kUeAnswer) +
         answerOf(200);
}

// The UE: registration, then `refreshes` refreshes and the de-registration.
inline std::string ueScenario(bool secAgree, int refreshes = 0) {
  std::string steps = ueRegistration(secAgree) + "<pause milliseconds=\"300\"/>\n";
  int n = 3;
  for (int i = 0; i < refreshes; ++i) steps += ueAgain(n++, 600, secAgree ? "[$ss]" : "");
  return scenario("ue", steps + ueAgain(n, 0, secAgree ? "[$ss]" : ""));
}

inline std::string scscfAnswer(const std::string& status, const std::string& headers) {
  return "<recv request=\"REGISTER\"/>\n<send><![CDATA[\n"
         "SIP/2.0 " + status + "\n"
         "[last_Via:]\n[last_From:]\n[last_To:];tag=[pid]SIPpTag01[call_number]\n[last_Call-ID:]\n[last_CSeq:]\n" +
         headers + "Content-Length: 0\n\n]]></send>\n";
}

// The S-CSCF's 401: an AKA challenge with its keys.
inline std::string scscfChallenge() {
  return scscfAnswer("401 Unauthorized",
                     std::string("WWW-Authenticate: Digest realm=\"ims.test\", nonce=\"bm9uY2UtMDAwMQ==\", "
                                 "algorithm=AKAv1-MD5, qop=\"auth\", ik=\"") +
                         kIk + "\", ck=\"" + kCk + "\"\n");
}

// The S-CSCF's 200 to a registration or refresh: the contact for 600 s,
// the associated identities, the service route and more headers.
inline std::string scscfRegistered(const std::string& more = "") {
  return scscfAnswer("200 OK",
                     "[last_Contact:];expires=600\n"
                     "P-Associated-URI: <sip:ue1@ims.test>, <tel:+15550001>\n"
                     "Service-Route: <sip:orig@127.0.0.30:5090;lr>\n" + more);
}

// The S-CSCF: a 401 with an AKA challenge and its keys; a 200 with the
// associated identities and the service route (and as many to the
// refreshes); a 200 to the de-registration.
inline std::string scscfScenario(int refreshes = 0) {
  std::string steps = scscfChallenge() + scscfRegistered();
  for (int i = 0; i < refreshes; ++i) steps += scscfRegistered();
  return scenario("scscf", steps + scscfAnswer("200 OK", ""));
}

// A reginfo document of one registration with one contact in a state.
inline std::string reginfo(const std::string& aor, const std::string& contact, const std::string& state,
                           const std::string& event, int version) {
  return "<?xml version=\"1.0\"?>\n"
         "<reginfo xmlns=\"urn:ietf:params:xml:ns:reginfo\" version=\"" + std::to_string(version) +
         "\" state=\"full\">\n"
         "<registration aor=\"" + aor + "\" id=\"r1\" state=\"" + (state == "active" ? "active" : "terminated") +
         "\">\n"
         "<contact id=\"c1\" state=\"" + state + "\" event=\"" + event + "\"><uri>" + contact + "</uri></contact>\n"
         "</registration>\n</reginfo>\n";
}

// A NOTIFY in the dialog of the SUBSCRIBE received last ($subct its
// Contact, $subfrom its From, $subto its To, $subrr its Record-Route, the
// dialog's route), answered 200.
inline std::string scscfNotify(int cseq, const std::string& state, const std::string& body) {
  return "<send><![CDATA[\n"
         "NOTIFY [$subct] SIP/2.0\n"
         "Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]\n"
         "Max-Forwards: 70\n"
         "From: [$subto];tag=[pid]SIPpTag01[call_number]\n"
         "To: [$subfrom]\n"
         "Call-ID: [$subcid]\n"
         "Route: [$subrr]\n"
         "CSeq: " + std::to_string(cseq) + " NOTIFY\n"
         "Contact: <sip:scscf@[local_ip]:[local_port]>\n"
         "Event: reg\n"
         "Subscription-State: " + state + "\n"
         "Content-Type: application/reginfo+xml\n"
         "Content-Length: [len]\n\n" + body +
         "]]></send>\n"
         "<recv response=\"200\" timeout=\"8000\"/>\n";
}

// The S-CSCF takes a reg-event SUBSCRIBE (within timeoutMs) and answers
// it 200, echoing its Record-Route; the dialog is kept as scscfNotify
// expects it. With routeRequired the scenario fails when the SUBSCRIBE
// has no Record-Route.
inline std::string scscfSubscribeAccepted(int timeoutMs, bool routeRequired) {
  return "<recv request=\"SUBSCRIBE\" timeout=\"" + std::to_string(timeoutMs) + "\"><action>"
         "<ereg regexp=\"sip:[^>;]*\" search_in=\"hdr\" header=\"Contact:\" assign_to=\"subct\"/>"
         "<ereg regexp=\"[^ ].*\" search_in=\"hdr\" header=\"From:\" assign_to=\"subfrom\"/>"
         "<ereg regexp=\"[^ ].*\" search_in=\"hdr\" header=\"To:\" assign_to=\"subto\"/>"
         "<ereg regexp=\"[^ ].*\" search_in=\"hdr\" header=\"Call-ID:\" assign_to=\"subcid\"/>"
         "<ereg regexp=\"[^ ].*\" search_in=\"hdr\" header=\"Record-Route:\" " +
         (routeRequired ? "check_it=\"true\" " : "") +
         "assign_to=\"subrr\"/>"
         "</action></recv>\n"
         "<send><![CDATA[\n"
         "SIP/2.0 200 OK\n"
         "[last_Via:]\n[last_From:]\n[last_To:];tag=[pid]SIPpTag01[call_number]\n[last_Call-ID:]\n[last_CSeq:]\n"
         "[last_Record-Route:]\n"
         "Contact: <sip:scscf@[local_ip]:[local_port]>\n"
         "Expires: 600\n"
         "Content-Length: 0\n\n]]></send>\n";
}

// The registrar of a PBX (run with -m 2: two calls). The REGISTER call:
// a 401, then a 200 naming a wildcarded profile key. The reg-event call
// (its own Call-ID): the SUBSCRIBE answered 200 (its Record-Route
// echoed), a NOTIFY with the contact active, then one with it terminated.
inline std::string scscfPbx(const std::string& aor, const std::string& contact) {
  return "<recv request=\"REGISTER\" optional=\"true\" next=\"reg\"/>\n" + scscfSubscribeAccepted(8000, false) +
         scscfNotify(1, "active;expires=600", reginfo(aor, contact, "active", "registered", 0)) +
         scscfNotify(2, "terminated;reason=noresource", reginfo(aor, contact, "terminated", "unregistered", 1)) +
         "<nop next=\"end\"/>\n<label id=\"reg\"/>\n" +
         // The optional recv above took the REGISTER: the challenge without its own.
         scscfChallenge().substr(std::string("<recv request=\"REGISTER\"/>\n").size()) +
         scscfRegistered("P-Profile-Key: <sip:!.*!@ims.test>\n") + "<label id=\"end\"/>\n";
}

}  // namespace torqsipp

#endif
