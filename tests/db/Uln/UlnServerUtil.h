// The database server stand-in (tools/dbsrv) with its session stage as a
// child process of a test: a private directory (usable as VUVUZURE_HOME,
// with trc/ for the Unix-domain socket), the request log it writes there,
// and its standard error in a file. Ends by closing its stdin; every file it
// leaves is removed.
#ifndef ULN_SERVER_UTIL_H
#define ULN_SERVER_UTIL_H

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "UlnTestUtil.h"

namespace ulntest {

struct SessionServer {
  pid_t mPid = -1;
  int mStdin = -1;
  int mStdout = -1;
  int mPort = 0;
  std::string mDir;
  std::string mUnixPath;  // <dir>/trc/cm-unix
  std::string mLogPath;
  std::string mErrPath;
  std::string mInitPath;  // startOnTables: the statements and the database
  std::string mDbPath;

  // aSession: "--session" items; aExtra: further dbsrv arguments.
  bool start(const std::vector<std::string>& aSession = {}, std::vector<std::string> aExtra = {},
             bool aUnix = false) {
    char sTemplate[64];
    snprintf(sTemplate, sizeof(sTemplate), "/tmp/uln_dbsrv_%d_XXXXXX", getpid());
    if (mkdtemp(sTemplate) == nullptr) return false;
    mDir = sTemplate;
    mkdir((mDir + "/trc").c_str(), 0700);
    mUnixPath = mDir + "/trc/cm-unix";
    mLogPath = mDir + "/requests.log";
    mErrPath = mDir + "/stderr.log";
    std::vector<std::string> sArgs = {DBSRV_PATH, "-a", "127.0.0.1", "--session", "log=" + mLogPath};
    if (aUnix) {
      sArgs.push_back("-u");
      sArgs.push_back(mUnixPath);
    }
    for (const std::string& s : aSession) {
      sArgs.push_back("--session");
      sArgs.push_back(s);
    }
    sArgs.insert(sArgs.end(), aExtra.begin(), aExtra.end());
    int sIn[2], sOut[2];
    if (pipe2(sIn, O_CLOEXEC) != 0 || pipe2(sOut, O_CLOEXEC) != 0) return false;
    mPid = fork();
    if (mPid == 0) {
      dup2(sIn[0], STDIN_FILENO);
      dup2(sOut[1], STDOUT_FILENO);
      int sErr = open(mErrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (sErr >= 0) dup2(sErr, STDERR_FILENO);
      std::vector<char*> sArgv;
      for (auto& a : sArgs) sArgv.push_back(const_cast<char*>(a.c_str()));
      sArgv.push_back(nullptr);
      execv(sArgv[0], sArgv.data());
      _exit(127);
    }
    close(sIn[0]);
    close(sOut[1]);
    mStdin = sIn[1];
    mStdout = sOut[0];
    std::string sLine;
    char c;
    while (read(mStdout, &c, 1) == 1 && c != '\n') sLine += c;
    return sscanf(sLine.c_str(), "dbsrv ready port=%d", &mPort) == 1 && mPort > 0;
  }
  // Starts the server with its SQL stage on a database file of its own,
  // created from aTables (SQL statements); the file and its journals go
  // when the server stops.
  bool startOnTables(const std::string& aTables) {
    char sPath[64];
    snprintf(sPath, sizeof(sPath), "/tmp/uln_tables_%d_XXXXXX", getpid());
    const int sFd = mkstemp(sPath);
    if (sFd < 0) return false;
    mInitPath = sPath;
    mDbPath = mInitPath + ".db";
    const bool sWritten = write(sFd, aTables.data(), aTables.size()) == static_cast<ssize_t>(aTables.size());
    ::close(sFd);
    return sWritten && start({"sql=" + mDbPath}, {"--init", mInitPath});
  }
  std::string portText() const { return std::to_string(mPort); }
  // Ends the process at once, as a crash would.
  void kill() {
    if (mPid <= 0) return;
    ::kill(mPid, SIGKILL);
    reap();
  }
  void stop() {
    if (mPid > 0) {
      close(mStdin);
      reap();
    }
    if (!mInitPath.empty()) {
      unlink(mInitPath.c_str());
      for (const char* sSuffix : {"", "-wal", "-shm", "-journal"}) unlink((mDbPath + sSuffix).c_str());
      mInitPath.clear();
    }
  }
  std::vector<std::string> requests() const {
    std::vector<std::string> sLines;
    std::ifstream sIn(mLogPath);
    std::string sLine;
    while (std::getline(sIn, sLine)) sLines.push_back(sLine);
    return sLines;
  }
  // The request lines (not replies) without their "conn=<n> " prefix.
  std::vector<std::string> requestsOf(int aConn) const {
    std::vector<std::string> sOut;
    const std::string sPrefix = "conn=" + std::to_string(aConn) + " ";
    for (const std::string& s : requests()) {
      if (s.compare(0, sPrefix.size(), sPrefix) == 0 && s.compare(sPrefix.size(), 6, "reply ") != 0) {
        sOut.push_back(s.substr(sPrefix.size()));
      }
    }
    return sOut;
  }
  std::string errors() const {
    std::ifstream sIn(mErrPath);
    return std::string(std::istreambuf_iterator<char>(sIn), std::istreambuf_iterator<char>());
  }
  ~SessionServer() { stop(); }

 private:
  void reap() {
    int sStatus = 0;
    waitpid(mPid, &sStatus, 0);
    close(mStdout);
    if (mStdin >= 0) close(mStdin);
    mStdin = -1;
    mPid = -1;
    unlink(mLogPath.c_str());
    unlink(mErrPath.c_str());
    unlink(mUnixPath.c_str());  // left only by a killed server
    rmdir((mDir + "/trc").c_str());
    EXPECT_EQ(0, rmdir(mDir.c_str())) << mDir << " not empty";
  }
};

// A field of every header dbsrv logged on standard error for connection
// aConn ("length", "last", "session"), in order.
inline std::vector<unsigned> headerField(const SessionServer& aServer, int aConn, const std::string& aField) {
  std::vector<unsigned> sValues;
  const std::string sAll = aServer.errors();
  const std::string sPrefix = "dbsrv conn=" + std::to_string(aConn) + " header ";
  size_t sAt = 0;
  while ((sAt = sAll.find(sPrefix, sAt)) != std::string::npos) {
    const size_t sEnd = sAll.find('\n', sAt);
    const std::string sLine = sAll.substr(sAt, sEnd - sAt);
    const size_t sField = sLine.find(" " + aField + "=");
    unsigned sValue = 0;
    if (sField != std::string::npos && sscanf(sLine.c_str() + sField + aField.size() + 2, "%u", &sValue) == 1) {
      sValues.push_back(sValue);
    }
    sAt = sEnd;
  }
  return sValues;
}

// The blocks connection aConn sent: "<length>/<last>" each.
inline std::vector<std::string> blocksOf(const SessionServer& aServer, int aConn) {
  std::vector<unsigned> sLengths = headerField(aServer, aConn, "length");
  std::vector<unsigned> sLast = headerField(aServer, aConn, "last");
  std::vector<std::string> sBlocks;
  for (size_t i = 0; i < sLengths.size() && i < sLast.size(); i++) {
    sBlocks.push_back(std::to_string(sLengths[i]) + "/" + std::to_string(sLast[i]));
  }
  return sBlocks;
}

}  // namespace ulntest

#endif  // ULN_SERVER_UTIL_H
