// Test equipment of the database layer: configuration stores that plsm
// builds with the database parameters, and two database servers
// (tools/dbsrv on SQLite) on 127.0.0.1 and 127.0.0.2 with one port, as
// DB_HOST1/2 and DB_REP_HOST1/2. The servers know the service user
// TORQ/SECRET and the system user SYS/MANAGER and the replication REP1;
// each writes its request log into a private directory. A server can be
// killed and started again on its address; everything is stopped and
// removed again, also after a failure.
#ifndef XDIDBUTIL_H
#define XDIDBUTIL_H

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "BkCTCPTestUtil.h"
#include "Scfg.h"
#include "ScfgTestUtil.h"
#include "XdiConn.h"

namespace xdidb {

using Params = std::map<std::string, std::string>;

inline Params with(Params p, const Params& more) {
  for (const auto& kv : more) p[kv.first] = kv.second;
  return p;
}
inline Params without(Params p, const std::string& name) {
  p.erase(name);
  return p;
}

// A store holding exactly these parameters.
class Store {
 public:
  bool start(const Params& params) {
    std::string topo = "host 1 @local\n";
    for (const auto& kv : params) topo += "param " + kv.first + " " + kv.second + "\n";
    if (scfgIsOpen() == uTrue) scfgClose();
    return mPlsm.start(mDir.write("site.topo", topo), mKeys.plsm());
  }
  ~Store() {
    if (scfgIsOpen() == uTrue) scfgClose();
    mPlsm.stop();
  }
  scfgtest::Keys mKeys;
  scfgtest::TempDir mDir;
  scfgtest::Plsm mPlsm;
};

// One dbsrv process.
class DbServer {
 public:
  ~DbServer() { stop(); }
  // Serves `addr`:`port` with its own in-memory database; `more` are
  // further session settings (faults).
  bool start(const std::string& addr, int port, scfgtest::TempDir* dir, const std::vector<std::string>& more) {
    mLog = dir->file("requests-" + addr + ".log");
    std::vector<std::string> args = {DBSRV_PATH,  "-a",        addr,          "-p",
                                     std::to_string(port), "-q", "--session", "sql=:memory:",
                                     "--session", "user=TORQ:SECRET", "--session", "user=SYS:MANAGER",
                                     "--session", "log=" + mLog, "--session", "replication=REP1"};
    for (const std::string& m : more) {
      args.push_back("--session");
      args.push_back(m);
    }
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0) return false;
    if (pipe2(out, O_CLOEXEC) != 0) {
      close(in[0]);
      close(in[1]);
      return false;
    }
    const std::string err = dir->file("stderr-" + addr + ".log");
    mPid = fork();
    if (mPid == 0) {
      dup2(in[0], STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
      int e = open(err.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
      if (e >= 0) dup2(e, STDERR_FILENO);
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(&a[0]);
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    mIn = in[1];
    mOut = out[0];
    std::string line;
    char c;
    while (read(mOut, &c, 1) == 1 && c != '\n') line += c;
    return line.rfind("dbsrv ready", 0) == 0;
  }
  bool up() const { return mPid > 0; }
  // Ends the process at once, as a crash would.
  void kill() {
    if (mPid > 0) ::kill(mPid, SIGKILL);
    reap();
  }
  void stop() {
    if (mIn >= 0) close(mIn);
    mIn = -1;
    reap();
  }
  // The request log, one line per request or reply.
  std::vector<std::string> requests() const {
    std::vector<std::string> lines;
    std::ifstream in(mLog);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
  }
  // Request lines holding `needle`.
  int count(const std::string& needle) const {
    int n = 0;
    for (const std::string& l : requests()) n += l.find(needle) != std::string::npos ? 1 : 0;
    return n;
  }
  std::string mLog;

 private:
  void reap() {
    if (mPid > 0) waitpid(mPid, nullptr, 0);
    mPid = -1;
    if (mIn >= 0) close(mIn);
    if (mOut >= 0) close(mOut);
    mIn = mOut = -1;
  }
  pid_t mPid = -1;
  int mIn = -1;
  int mOut = -1;
};

// The two servers: index 0 on 127.0.0.1 (DB_HOST1), 1 on 127.0.0.2.
class DbPair {
 public:
  DbPair() : mPort(bkt::freePort()) {}
  bool start(int idx, const std::vector<std::string>& more = {}) {
    mSrv[idx].stop();
    return mSrv[idx].start(kAddr[idx], mPort, &mDir, more);
  }
  bool startBoth() { return start(0) && start(1); }
  // A fresh log for a restarted server.
  void clearLog(int idx) { truncate(mSrv[idx].mLog.c_str(), 0); }
  static constexpr const char* kAddr[2] = {"127.0.0.1", "127.0.0.2"};
  int mPort;
  scfgtest::TempDir mDir;
  DbServer mSrv[2];
};

// Parameters naming the pair (with the replication REP1 on both when asked).
inline Params pairParams(const DbPair& pair, bool withRepl) {
  Params p = {{"DB_IP_VERSION", "IPv4"}, {"DB_USER_ID", "torq"},        {"DB_USER_PASSWD", "secret"},
              {"DB_SYS_ID", "sys"},      {"DB_SYS_PASSWD", "manager"},  {"DB_HOST1", DbPair::kAddr[0]},
              {"DB_HOST2", DbPair::kAddr[1]}, {"DB_PORT", std::to_string(pair.mPort)}};
  if (withRepl) {
    p["DB_REP_NAME"] = "REP1";
    p["DB_REP_HOST1"] = DbPair::kAddr[0];
    p["DB_REP_HOST2"] = DbPair::kAddr[1];
    p["DB_REP_PORT"] = "1";
  }
  return p;
}

// A fresh connection set read from a store of these parameters; every
// runtime connection of the layer's names is gone first.
inline bool readSet(const Params& params, Store* store) {
  xdiVuvuzureDisconnect(const_cast<char*>("DB_C0"));
  xdiVuvuzureDisconnect(const_cast<char*>("REP_C0"));
  xdiVuvuzureDisconnect(const_cast<char*>("REP_C1"));
  gXdiConn = XdiConn();
  gAutoCommitFlag = uTrue;
  return store->start(params) && gXdiConn.mSetup() == uTrue;
}

// The hosts the connect attempts in the log aimed at, in order ("1" for
// 127.0.0.1, "2" for 127.0.0.2).
inline std::string attempts(const scfgtest::LogCapture& log) {
  std::string hosts;
  const std::string t = log.text();
  const std::string key = "CONNECT STR:DSN=127.0.0.";
  for (size_t at = t.find(key); at != std::string::npos; at = t.find(key, at + 1)) hosts += t[at + key.size()];
  return hosts;
}

// A valid connection set on the pair's two hosts without reading a store:
// service user TORQ, system user SYS, one replication slot on DB_HOST1, main
// connection down, host index 0. The runtime holds none of the layer's
// names afterwards.
inline void pairSet(const DbPair& pair) {
  xdiVuvuzureDisconnect(const_cast<char*>("DB_C0"));
  xdiVuvuzureDisconnect(const_cast<char*>("REP_C0"));
  gXdiConn = XdiConn();
  gAutoCommitFlag = uTrue;
  XdiConnScfg& c = gXdiConn.mConnScfg;
  c.mIpMode = bkIPvModeV4;
  snprintf(c.mUserId, sizeof(c.mUserId), "TORQ");
  snprintf(c.mUserPasswd, sizeof(c.mUserPasswd), "SECRET");
  snprintf(c.mSysId, sizeof(c.mSysId), "SYS");
  snprintf(c.mSysPasswd, sizeof(c.mSysPasswd), "MANAGER");
  for (int i = 0; i < 2; ++i) {
    snprintf(c.mDbHost[i], sizeof(c.mDbHost[i]), "%s", DbPair::kAddr[i]);
    snprintf(c.mDbAddr[i], sizeof(c.mDbAddr[i]), "%s", DbPair::kAddr[i]);
  }
  c.mDbPort = static_cast<xui16>(pair.mPort);
  snprintf(c.mRepHost[0], sizeof(c.mRepHost[0]), "%s", DbPair::kAddr[0]);
  gXdiConn.mRepCnt = 1;
  gXdiConn.mIsValid = uTrue;
}

}  // namespace xdidb

#endif  // XDIDBUTIL_H
