// sipp runs of the process's site tests: the UE and the S-CSCF as sipp
// processes running the scenario files of scripts/sipp (SIPP_DIR), or, for
// the requests a case makes up (refusals, silent peers), scenarios written
// by the test from the pieces below.
#ifndef TORQSITESIPP_H
#define TORQSITESIPP_H

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../../base/Util/TestChild.h"

namespace torqsipp {

// The keys the S-CSCF puts in its challenge: they must stay in the node.
constexpr const char kIk[] = "00112233445566778899aabbccddeeff";
constexpr const char kCk[] = "ffeeddccbbaa99887766554433221100";

// What a stopped site left of a topology (its text): the names of its
// shmkey and semkey lines whose segment or semaphore set still exists, and
// "store" for a configuration store at the process's key 20481.
inline std::vector<std::string> segmentsLeft(const std::string& topo) {
  std::vector<std::string> left;
  std::istringstream in(topo);
  for (std::string l; std::getline(in, l);) {
    char kind[16], name[64];
    long key = 0;
    if (sscanf(l.c_str(), "%15s %63s %ld", kind, name, &key) != 3) continue;
    if ((strcmp(kind, "shmkey") == 0 && shmget(static_cast<key_t>(key), 0, 0) >= 0) ||
        (strcmp(kind, "semkey") == 0 && semget(static_cast<key_t>(key), 0, 0) >= 0))
      left.push_back(name);
  }
  if (shmget(20481, 0, 0) >= 0) left.push_back("store");
  return left;
}

// The log-level section of the process in the site tests, its log at
// destFile: every level down to DEB0, at which the call-model engine says
// "Not Exist Pic Function" (a point in call without a handler) and which
// the tests check for, in one file as large as a run writes (a file
// rotated at the default 4 MB would hide its first part from a test that
// reads the log).
inline std::string torqLogIni(const std::string& destFile) {
  return "[TORQ_0]\nloglevel: LOG_INFO LOG_WARN LOG_MIN LOG_MAJ LOG_CRIT LOG_DEB0\nlogsize: 100000000\n"
         "destmask: FILE\ndestfile: " + destFile + "\nprocmask: APP LIBBK LIBHA LIBIPCA LIBCFG STK\n";
}

// What a process log written at those levels (its text) says of a point
// in call without a handler: its first "Not Exist Pic Function" line, or
// that the log holds no DEB0 line, so that it could not say; "" when
// every point in call that ran had its handler.
inline std::string picWithoutHandler(const std::string& log) {
  if (log.find(" DB0 ") == std::string::npos) return "no DEB0 line: a point in call without a handler would not show";
  const size_t at = log.find("Not Exist Pic Function");
  return at == std::string::npos ? "" : log.substr(at, log.find('\n', at) - at);
}

// A scenario file: one of scripts/sipp by its name, or another by its path.
struct ScenarioFile {
  std::string mPath;
};
#ifdef SIPP_DIR
inline ScenarioFile file(const std::string& name) { return {std::string(SIPP_DIR) + "/" + name}; }
#endif

// One sipp process (-m 1) started at construction, running a scenario file,
// what it received and sent
// going to DIR/NAME.msg, its output to DIR/NAME.out. The shell and timeout
// that start it lead a process group of their own with it: the destructor
// ends all three.
class Sipp {
 public:
  // seconds: when timeout ends sipp (its own -timeout 5 s before).
  Sipp(const std::string& dir, const std::string& name, const ScenarioFile& scenario, const std::string& args,
       int seconds = 45)
      : mBase(dir + "/" + name), mSeconds(seconds) {
    const std::string cmd = "exec timeout " + std::to_string(seconds) + " sipp -sf '" + scenario.mPath +
                            "' -m 1 -nostdin -timeout " + std::to_string(seconds - 5) + " -trace_msg "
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
  // (timeout ends it after its seconds).
  int wait() {
    if (mPid <= 0) return -1;
    const int st = testchild::end(mPid, 0, (mSeconds + 15) * 1000, true);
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
  int mSeconds;
  pid_t mPid = -1;
};

// Tells a UE's sipp that holds a call until an INFO (its Call-ID callId,
// the UE at address:5080) to hang up: the INFO straight to it, past the
// node; nobody answers it.
inline bool hangUp(const std::string& callId, const std::string& address) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  std::string branch = callId;  // a token: no '@'
  for (char& c : branch)
    if (!isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.') c = '-';
  const std::string msg = "INFO sip:ue@" + address + ":5080 SIP/2.0\r\n" +
                          "Via: SIP/2.0/UDP 127.0.0.1:9;branch=z9hG4bK-hangup-" + branch + "\r\n" +
                          "Max-Forwards: 70\r\n"
                          "From: <sip:test@127.0.0.1>;tag=hangup\r\n"
                          "To: <sip:ue@ims.test>;tag=x\r\n"
                          "Call-ID: " + callId + "\r\n" +
                          "CSeq: 9 INFO\r\n"
                          "Content-Length: 0\r\n\r\n";
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(5080);
  inet_pton(AF_INET, address.c_str(), &to.sin_addr);
  const bool ok = sendto(fd, msg.data(), msg.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to)) ==
                  static_cast<ssize_t>(msg.size());
  close(fd);
  return ok;
}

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

}  // namespace torqsipp

#endif
