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
// process's cluster (ports from base on).
inline std::string peerBlocks(unsigned short base) {
  auto p = [&](int i) { return std::to_string(base + i); };
  return "block 14 ISDH maxinst=1 ports=" + p(0) + "\n"
         "block 15 CDRM maxinst=1 ports=" + p(1) + "\n"
         "block 16 QMIM maxinst=1 ports=" + p(2) + "\n"
         "inst 1 14 0\ninst 1 15 0\ninst 1 16 0\n";
}

// Puts the peer blocks into the process's subsystem of a topology written
// by bcmsite::writeFullTopo.
inline bool addPeersToSubsystem(const std::string& topo) {
  std::ifstream in(topo);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string text = ss.str();
  const std::string from = "blocks=1,2,6,7,8,9,10,11,12,13\n";
  const size_t at = text.find(from);
  if (at == std::string::npos) return false;
  text.replace(at, from.size(), "blocks=1,2,6,7,8,9,10,11,12,13,14,15,16\n");
  std::ofstream(topo) << text;
  return true;
}

// One sipp process (-m 1) started at construction: its scenario written to
// DIR/NAME.xml, what it received and sent to DIR/NAME.msg, its output to
// DIR/NAME.out.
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
      execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~Sipp() {
    if (mPid > 0) {
      kill(mPid, SIGTERM);
      waitpid(mPid, nullptr, 0);
    }
  }
  // sipp's exit status (0: the scenario passed); -1 when it did not exit.
  int wait() {
    if (mPid <= 0) return -1;
    int st = 0;
    waitpid(mPid, &st, 0);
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

// The UE: REGISTER, challenged; REGISTER with its answer, registered;
// then de-registration. With secAgree it offers a security agreement,
// takes the node's Security-Server from the challenge and sends the later
// REGISTERs to the protected port with it as Security-Verify.
// A whole scenario of these steps.
inline std::string scenario(const std::string& name, const std::string& steps) {
  return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n<scenario name=\"" + name + "\">\n" + steps +
         "</scenario>\n";
}

// The UE's first REGISTER: its contact for 600 s, an empty Authorization
// and the given headers.
inline std::string ueInitial(const std::string& more, const std::string& from = kUeFrom) {
  return ueRegister(1,
                    "Contact: <sip:ue1@[local_ip]:[local_port]>\nExpires: 600\n" + more +
                        "Authorization: Digest username=\"ue1@ims.test\", realm=\"ims.test\", nonce=\"\", "
                        "uri=\"sip:ims.test\", response=\"\"\n",
                    from);
}

inline std::string ueScenario(bool secAgree) {
  const std::string contact = "Contact: <sip:ue1@[local_ip]:[local_port]>";
  const std::string answer =
      "Authorization: Digest username=\"ue1@ims.test\", realm=\"ims.test\", nonce=\"bm9uY2UtMDAwMQ==\", "
      "uri=\"sip:ims.test\", response=\"0123456789abcdef0123456789abcdef\", algorithm=AKAv1-MD5, qop=auth, "
      "nc=00000001, cnonce=\"c1\"\n";
  const std::string sec = secAgree ? std::string("Require: sec-agree\nProxy-Require: sec-agree\n") + kSecClient : "";
  const std::string verify = secAgree ? sec + "Security-Verify: [$ss]\n" : "";
  return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n<scenario name=\"ue\">\n" + ueInitial(sec) +
         answerOf(401, secAgree ? "<action><ereg regexp=\"ipsec-3gpp.*\" search_in=\"hdr\" header=\"Security-Server:\" "
                                  "check_it=\"true\" assign_to=\"ss\"/></action>"
                                : "") +
         (secAgree ? "<nop><action><setdest host=\"127.0.0.10\" port=\"5062\" protocol=\"udp\"/></action></nop>\n"
                   : "") +
         ueRegister(2, contact + "\nExpires: 600\n" + verify + answer) + answerOf(200) +
         "<pause milliseconds=\"300\"/>\n" +
         ueRegister(3, contact + ";expires=0\nExpires: 0\n" + verify + answer) + answerOf(200) + "</scenario>\n";
}

inline std::string scscfAnswer(const std::string& status, const std::string& headers) {
  return "<recv request=\"REGISTER\"/>\n<send><![CDATA[\n"
         "SIP/2.0 " + status + "\n"
         "[last_Via:]\n[last_From:]\n[last_To:];tag=[pid]SIPpTag01[call_number]\n[last_Call-ID:]\n[last_CSeq:]\n" +
         headers + "Content-Length: 0\n\n]]></send>\n";
}

// The S-CSCF: a 401 with an AKA challenge and its keys; a 200 with the
// associated identities and the service route; a 200 to the de-registration.
inline std::string scscfScenario() {
  return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n<scenario name=\"scscf\">\n" +
         scscfAnswer("401 Unauthorized",
                     std::string("WWW-Authenticate: Digest realm=\"ims.test\", nonce=\"bm9uY2UtMDAwMQ==\", "
                                 "algorithm=AKAv1-MD5, qop=\"auth\", ik=\"") +
                         kIk + "\", ck=\"" + kCk + "\"\n") +
         scscfAnswer("200 OK",
                     "[last_Contact:];expires=600\n"
                     "P-Associated-URI: <sip:ue1@ims.test>, <tel:+15550001>\n"
                     "Service-Route: <sip:orig@127.0.0.30:5090;lr>\n") +
         scscfAnswer("200 OK", "") + "</scenario>\n";
}

}  // namespace torqsipp

#endif
