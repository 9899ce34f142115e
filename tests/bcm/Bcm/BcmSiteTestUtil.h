// Helpers of the tests that run the process frame against a whole site that
// scripts/site boots. SITE_SCRIPT names the script.
#ifndef BCMSITETESTUTIL_H
#define BCMSITETESTUTIL_H

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../../base/Util/TestChild.h"
#include "BkCTCPTestUtil.h"

namespace bcmsite {

inline std::string slurp(const std::string& path) {
  std::ifstream f(path);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// One run of scripts/site kept up for a test (stopped at destruction by the
// end of its input and SIGTERM, also in the middle of its boot), or with a
// program given another stand-in started by the test itself (stopped by
// its stop signal). Each leads a process group of its own, which the
// site's stand-ins join: what has not ended in time is killed.
class Site {
 public:
  Site(const std::vector<std::string>& args, const std::string& program = SITE_SCRIPT, int stopSignal = SIGTERM)
      : mScript(program == SITE_SCRIPT), mStopSignal(stopSignal) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(mIn, O_CLOEXEC) != 0) return;
    mPid = fork();
    if (mPid == 0) {
      testchild::lead();
      dup2(mIn[0], STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
      // The script stays the site (its input held here) rather than
      // detaching.
      std::vector<std::string> all = {program};
      if (mScript) all.push_back("--foreground");
      all.insert(all.end(), args.begin(), args.end());
      std::vector<char*> argv;
      for (std::string& a : all) argv.push_back(&a[0]);
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    if (mPid > 0) testchild::lead(mPid);
    close(mIn[0]);
    close(out[1]);
    mOut = out[0];
  }
  ~Site() {
    if (mIn[1] >= 0) close(mIn[1]);  // end of input stops the site
    if (mPid > 0) {
      if (mScript) {
        kill(mPid, SIGTERM);  // as does SIGTERM, also while it boots
        until("site down", 60000);
      }
      testchild::end(mPid, mScript ? 0 : mStopSignal, 30000, true);
    }
    if (mOut >= 0) close(mOut);
  }
  bool until(const std::string& what, int ms = 180000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      size_t nl;
      while ((nl = mBuf.find('\n')) != std::string::npos) {
        std::string l = mBuf.substr(0, nl);
        mBuf.erase(0, nl + 1);
        mSeen += l + "\n";
        if (l.rfind(what, 0) == 0) return true;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (mOut < 0 || left.count() <= 0) return false;
      pollfd p = {mOut, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char buf[512];
      ssize_t k = read(mOut, buf, sizeof(buf));
      if (k <= 0) return false;
      mBuf.append(buf, static_cast<size_t>(k));
    }
  }

  // Ends the program now (its stop signal, or sig), as the destructor
  // would; its wait status (-1 when it was not running).
  int stop() { return stop(mStopSignal); }
  int stop(int sig) {
    if (mIn[1] >= 0) close(mIn[1]);
    mIn[1] = -1;
    int st = -1;
    if (mPid > 0 && !mScript) {
      st = testchild::end(mPid, sig, 30000, true);
      mPid = -1;
    }
    return st;
  }
  // The output seen so far (lines passed by until included).
  std::string mSeen;

 private:
  bool mScript;
  int mStopSignal;
  pid_t mPid = -1;
  int mIn[2] = {-1, -1};
  int mOut = -1;
  std::string mBuf;
};

// The whole site of the process: every block construction reaches, the
// distributor in a cluster of its own, the database on 127.0.0.1 (with
// twoDb a replicated pair on 127.0.0.1 and 127.0.0.2), every segment key
// private (keys[1..13]), a small capacity. torqClusters and more add
// topology lines.
inline void writeFullTopo(const std::string& path, const key_t* keys, const std::string& torqClusters = "",
                        const std::string& more = "", bool twoDb = false) {
  const unsigned short port = bkt::freePortRange(16);
  auto p = [&](int i) { return std::to_string(port + i); };
  auto k = [&](int i) { return std::to_string(keys[i]); };
  std::ofstream(path) << "host 1 @local subsys=1,2\n"
                         "subsys 1 CSCF blocks=1,2,6,7,8,9,10,11,12,13\n"
                         "subsys 2 SLD blocks=20,21\n"
                         "block 1 ICSM maxinst=1 ports=" + p(0) + "\n"
                         "block 2 ICRD maxinst=1 ports=" + p(1) + "\n"
                         "block 6 LCDH maxinst=1 ports=" + p(2) + "\n"
                         "block 7 TORQ maxinst=2 ports=" + p(3) + "," + p(15) + "\n"
                         "block 8 NRSH maxinst=1 ports=" + p(4) + "\n"
                         "block 9 NRCM maxinst=1 ports=" + p(5) + "\n"
                         "block 10 LCSH maxinst=1\n"
                         "block 11 DBHA maxinst=1 ports=" + p(6) + "\n"
                         "block 12 DBRM maxinst=1 ports=" + p(7) + "\n"
                         "block 13 CMIF maxinst=1 ports=" + p(8) + "\n"
                         "block 20 GAXL maxinst=1\n"
                         "block 21 FYRD maxinst=1\n"
                         "inst 1 1 0\ninst 1 2 0\ninst 1 6 0\ninst 1 7 0\ninst 1 8 0\ninst 1 9 0\n"
                         "inst 1 10 0\ninst 1 11 0\ninst 1 12 0\ninst 1 13 0\ninst 1 20 0\ninst 1 7 1\n"
                         "linkset 1 ipc-h1 1 0x4 127.0.0.2\n"
                         "vserver 1 vs-torq 1 subsys=1\n"
                         "vserver 2 vs-sld 1 subsys=2\n"
                         "vcluster 1 vc-torq type=ACT_STBY vservers=1\n"
                         "vcluster 2 vc-sld type=ACT_STBY vservers=2\n"
                         "vip 1 vip-torq 1 127.0.0.10\n"
                         "vip 2 vip-sld 2 127.0.0.10\n" +
                             torqClusters +
                             "param GSSB_PORT " + p(9) + "\n"
                             "param HA_PORT " + p(10) + "\n"
                             "param DMB_PORT " + p(11) + "\n"
                             "param LDDH_PORT " + p(12) + "\n"
                             "param LDSH_PORT " + p(13) + "\n"
                             "param DB_IP_VERSION IPv4\nparam DB_USER_ID torq\nparam DB_USER_PASSWD secret\n"
                             "param DB_SYS_ID sys\nparam DB_SYS_PASSWD manager\nparam DB_HOST1 127.0.0.1\n"
                             "param DB_HOST2 " + (twoDb ? "127.0.0.2" : "127.0.0.1") + "\nparam DB_PORT " + p(14) + "\n" +
                             (twoDb ? "param DB_REP_NAME REP1\nparam DB_REP_HOST1 127.0.0.1\nparam DB_REP_HOST2 127.0.0.2\n"
                                      "param DB_REP_PORT 1\n" : "") +
                             "param SYSTEMID 7\n"
                             "param CSCF_BINDING_NUM 100\nparam CSCF_CALL_CPS 1\nparam CSCF_CALL_AHT 10\n"
                             "shmkey IPC_SHMKEY " + k(1) + "\n"
                             "shmkey HA_SHMKEY " + k(2) + "\n"
                             "shmkey CSCF_SYS_PARAM_SHMKEY " + k(3) + "\n"
                             "shmkey CSCF_FAIL_CODE_SHMKEY " + k(4) + "\n"
                             "shmkey CSCF_OVLD " + k(5) + "\n"
                             "shmkey OAM_COMMON_SHMKEY " + k(6) + "\n"
                             "semkey OAMA_COMMON_SEMKEY " + k(7) + "\n"
                             "shmkey CSCF_FS_BIND_SHMKEY " + k(8) + "\n"
                             "shmkey CSCF_FS_CALL_SHMKEY " + k(9) + "\n"
                             "shmkey CSCF_FS_SUBS_SHMKEY " + k(10) + "\n"
                             "shmkey CSCF_FS_DIALOG_SHMKEY " + k(11) + "\n"
                             "shmkey CSCF_TORQ_CONTEXT_SHMKEY " + k(12) + "\n"
                             "shmkey CSCF_BCM_PA_CONTEXT_SHMKEY " + k(13) + "\n" + more;
}

// Whether the frame's log says that its link to the host's IPC relay is up:
// the last of the frame's IPC monitor lines about the relay (IPCRDM) says
// CONN. Messages to other blocks (NRSH's domain status that answers an
// OPTIONS, routing, policy, IPsec) go over that link; it can come up after
// the distributor's In Service and after the IPC layer's init complete.
inline bool relayLinkUp(const std::string& logText) {
  const std::string monitor = "<bcmIpcEventHandler> : ";
  bool up = false;
  for (size_t at = logText.find(monitor); at != std::string::npos; at = logText.find(monitor, at + monitor.size())) {
    const size_t end = logText.find('\n', at);
    const std::string line = logText.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (line.find("with(IPCRDM)") != std::string::npos) up = line.find("State(CONN)") != std::string::npos;
  }
  return up;
}

// The frame hears that the distributor link is in service from its loop
// (a MIN line of its log). A cluster made active before that cannot use the
// link yet (routing keys are refused, relayed text is dropped), and one
// whose relay link is not up yet cannot ask other blocks (an OPTIONS is
// answered 500), so the live runs wait for both, in the log at aLogPath,
// within a minute, before they change a status.
inline bool ldInService(const std::string& aLogPath) {
  for (int i = 0; i < 600; ++i) {
    const std::string text = slurp(aLogPath);
    if (text.find("<bcmSldcEventHandler> : In Service") != std::string::npos && relayLinkUp(text)) return true;
    pollfd none = {-1, 0, 0};
    poll(&none, 0, 100);
  }
  return false;
}

// A stand-in's command FIFO answered through its output FIFO: the first line
// that is an answer ("ok..." or "err..."); event lines before it are passed.
inline std::string ask(const std::string& rundir, const std::string& name, const std::string& cmd) {
  const int out = open((rundir + "/" + name + ".out").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  const int in = open((rundir + "/" + name + ".in").c_str(), O_WRONLY | O_CLOEXEC);
  if (out < 0 || in < 0) {
    if (out >= 0) close(out);
    if (in >= 0) close(in);
    return "<no fifo>";
  }
  const std::string line = cmd + "\n";
  const bool sent = write(in, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  close(in);
  fcntl(out, F_SETFL, 0);
  std::string answer;
  // A stand-in that keeps printing events is given 60 s in all to answer.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (bool done = !sent; !done;) {
    answer.clear();
    char ch;
    pollfd p = {out, POLLIN, 0};
    while (poll(&p, 1, 30000) > 0 && read(out, &ch, 1) == 1 && ch != '\n') answer += ch;
    done = answer.empty() || answer.rfind("ok", 0) == 0 || answer.rfind("err", 0) == 0;
    if (!done && std::chrono::steady_clock::now() > end) {
      answer.clear();
      done = true;
    }
  }
  close(out);
  return answer;
}

// One OPTIONS from sipp on 127.0.0.20 to the process's address; true when
// it was answered with `code` within 4 s.
inline bool sippOptions(const std::string& dir, unsigned short port, int code) {
  const std::string xml = dir + "/options.xml";
  std::ofstream(xml) << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n"
                        "<scenario name=\"options\">\n"
                        "<send retrans=\"500\"><![CDATA[\n"
                        "OPTIONS sip:[remote_ip]:[remote_port] SIP/2.0\n"
                        "Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]\n"
                        "Max-Forwards: 70\n"
                        "To: <sip:[remote_ip]:[remote_port]>\n"
                        "From: <sip:probe@[local_ip]:[local_port]>;tag=[pid]SIPpTag00[call_number]\n"
                        "Call-ID: [call_id]\n"
                        "CSeq: 1 OPTIONS\n"
                        "Contact: <sip:probe@[local_ip]:[local_port]>\n"
                        "Content-Length: 0\n\n"
                        "]]></send>\n"
                        "<recv response=\"" + std::to_string(code) + "\" timeout=\"4000\"/>\n"
                        "</scenario>\n";
  const unsigned short own = bkt::freePort();
  const std::string cmd = "timeout 60 sipp -sf '" + xml + "' -i 127.0.0.20 -p " + std::to_string(own) +
                          " -m 1 -nostdin -trace_err -error_file '" + dir + "/sipp.err' 127.0.0.10:" +
                          std::to_string(port) + " > '" + dir + "/sipp.out' 2>&1";
  return system(cmd.c_str()) == 0;
}

}  // namespace bcmsite

#endif
