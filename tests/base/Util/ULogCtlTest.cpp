// Log opening from the log-level INI file, history, generated sections and
// run-time commands.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "LogTestUtil.h"
#include "ULog.h"
#include "ULogCtl.h"
#include "ULogNet.h"

using namespace logtest;

namespace {

// UTIL_FIXTURE_DIR comes from the build. kSessionLine is what each history update ends with.
const std::string kFixture = UTIL_FIXTURE_DIR "/QZ_LOG_LEVEL.ini";
const std::string kSessionLine = "\nSTART A NEW LOG SESSION ------------------------------------------\n\n";

// Sets environment variables for one test and puts the old values back.
class EnvGuard {
 public:
  // A name that had no value before the test is removed again rather than set to an empty string.
  ~EnvGuard() {
    for (auto& kv : mSaved) {
      if (kv.second)
        setenv(kv.first.c_str(), kv.second->c_str(), 1);
      else
        unsetenv(kv.first.c_str());
    }
  }
  // Only the first set of a name saves the old value, so several sets in one test still restore
  // the value from before the test.
  void mSet(const std::string& name, const char* value) {
    if (mSaved.find(name) == mSaved.end()) {
      const char* old = getenv(name.c_str());
      mSaved[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value)
      setenv(name.c_str(), value, 1);
    else
      unsetenv(name.c_str());
  }

 private:
  std::map<std::string, std::optional<std::string>> mSaved;
};

class CwdGuard {
 public:
  explicit CwdGuard(const std::string& dir) {
    char buf[PATH_MAX];
    mOld = getcwd(buf, sizeof(buf)) ? buf : "/";
    if (chdir(dir.c_str()) != 0) ADD_FAILURE() << "chdir " << dir;
  }
  ~CwdGuard() {
    if (chdir(mOld.c_str()) != 0) ADD_FAILURE() << "chdir back";
  }

 private:
  std::string mOld;
};

// The count includes "." and ".." and the descriptor opendir itself holds. Only comparisons
// between two counts are meaningful; -1 means /proc is not available.
int sCountFds() {
  int n = 0;
  DIR* d = opendir("/proc/self/fd");
  if (d == nullptr) return -1;
  while (readdir(d) != nullptr) ++n;
  closedir(d);
  return n;
}

// All logging is off, and pre.log and pre.msg in the temporary directory take any record made
// before a section applies. UTILTEST_LOGDIR and QZ_HOME point at the temporary directory, and
// QZ_LOG_LEVEL is unset.
class ULogCtlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_logLev = 0;
    g_procMask = 0xFFFFFFFF;
    g_logSize = 4000000;
    m_bkupNo = 1;
    snprintf(g_destFile, sizeof(g_destFile), "%s", mPre.c_str());
    snprintf(m_msgFile, sizeof(m_msgFile), "%s", mDir.mFile("pre.msg").c_str());
    snprintf(g_destAddr, sizeof(g_destAddr), "%s", "localhost");
    m_portNum = 0;
    m_destFd = -1;
    m_msgFd = -1;
    m_netFd = 0;
    m_tag[0] = '\0';
    m_defTag[0] = '\0';
    mEnv.mSet("UTILTEST_LOGDIR", mDir.mPath().c_str());
    mEnv.mSet("QZ_LOG_LEVEL", nullptr);
    mEnv.mSet("QZ_HOME", mDir.mPath().c_str());
  }

  // Opens with the release lines and terminal records kept off the test output.
  void mOpen(const char* blk, int inst, const char* cfg, const char* tag = nullptr) {
    // Captures the terminal output for the length of the open, including the release lines and any
    // TTY records, and keeps it in mStdout for the checks.
    StdoutCapture cap;
    uLogOpen(blk, inst, cfg, tag);
    mStdout = cap.mStop();
  }

  LogStateGuard mGuard;
  TempDir mDir;
  EnvGuard mEnv;
  // mCwd is declared after mDir, so it is destroyed first and the old working directory is
  // restored before the temporary directory goes away.
  CwdGuard mCwd{mDir.mPath()};
  std::string mPre = mDir.mFile("pre.log");
  std::string mStdout;
};

// Formats a mask the way the log records do, for example 0x1000 as "0x00001000".
std::string sHex(xui32 v) {
  char b[16];
  snprintf(b, sizeof(b), "0x%08x", v);
  return b;
}

TEST_F(ULogCtlTest, SectionSetsEveryValueAndKeepsHistory) {
  const std::string log = mDir.mFile("torq.log");
  writeFile(log, "previous content\n");
  mOpen("TORQ", 1, kFixture.c_str(), "DEFTAG");

  const xui32 lev = L_INFO | L_WARN | L_MIN | L_DATE | L_FILE;
  EXPECT_EQ(lev, g_logLev);
  EXPECT_EQ(LIBCFG, g_procMask);
  EXPECT_EQ(100000, g_logSize);
  EXPECT_EQ(3, m_bkupNo);
  EXPECT_EQ(log, g_destFile);
  EXPECT_EQ(mDir.mFile("TORQ_1.msg"), m_msgFile);
  EXPECT_STREQ("127.0.0.1", g_destAddr);
  EXPECT_EQ(5555, m_portNum);
  EXPECT_STREQ("DEFTAG", m_defTag);
  EXPECT_STREQ("TORQ", g_blkName);
  EXPECT_EQ(1u, g_instId);
  // A positive descriptor shows the open set up the network sink named by destaddr.
  EXPECT_GT(m_netFd, 0);
  EXPECT_NE(std::string::npos, mStdout.find("QZ_REL (this release is for testing)\n"));
  EXPECT_NE(std::string::npos, mStdout.find("QZ_VIEW(@(#) none)\n"));

  const std::string banner = "INF DEFTAG uLogOpen(blkName=TORQ, instId=1)\n\tcfgFile=" + kFixture + "\n\tlogLev=" +
                             sHex(lev) + ", procMask=0x00001000, destFile=" + log +
                             ",\n\tdestAddr=127.0.0.1, logSize=100000 bytes, msgFile=" + mDir.mFile("TORQ_1.msg") +
                             "\n";
  const std::string text = readFile(log);
  ASSERT_GT(text.size(), banner.size());
  EXPECT_EQ(0u, text.find("previous content\n"));
  EXPECT_EQ(banner, text.substr(text.size() - banner.size()));
  // 17 is the length of "previous content\n". What lies between that and the banner is the record
  // prefix: time, process mask 1 and the source name.
  const std::string head = text.substr(17, text.size() - banner.size() - 17);
  EXPECT_TRUE(reMatch(head, "[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}[.][0-9]{4} 1 \\(ULogCtl {7}, +[0-9]+\\) ")) << head;

  // The history holds the previous log followed by the new banner.
  EXPECT_EQ(text + kSessionLine, readFile(log + ".history"));
}

// The fixture has no TORQ_2 section. The file is found, so only the WAR "filename(...)" record is
// written, with no Open Fail, and the names are built from block and instance.
TEST_F(ULogCtlTest, FallbackSectionsNameTheFileAfterTheInstance) {
  g_logLev = L_FILE;  // the open's own records land in pre.log
  mOpen("TORQ", 2, kFixture.c_str());
  EXPECT_EQ(mDir.mFile("TORQ_2.log"), g_destFile);
  EXPECT_EQ(mDir.mFile("TORQ_2.msg"), m_msgFile);
  EXPECT_EQ(L_CRIT | L_FILE, g_logLev);
  EXPECT_NE(std::string::npos, readFile(mPre).find("WAR uLogOpen():: filename(" + kFixture + ")\n"));
  EXPECT_EQ(std::string::npos, readFile(mPre).find("Open Fail"));

  // Neither "%s_%d" nor "%s_0": the section of "./QZ_LOG_LEVEL.ini".
  writeFile("QZ_LOG_LEVEL.ini", "[OTHER_5]\nloglevel: LOG_WARN\ndestmask: FILE\ndestfile: $UTILTEST_LOGDIR/x.log\n");
  // Both values are reset so this open's records again land in pre.log rather than in TORQ_2.log.
  snprintf(g_destFile, sizeof(g_destFile), "%s", mPre.c_str());
  g_logLev = L_FILE;
  mOpen("OTHER", 5, kFixture.c_str());
  EXPECT_EQ(mDir.mFile("OTHER_5.log"), g_destFile);
  EXPECT_EQ(L_WARN | L_FILE, g_logLev);
  EXPECT_NE(std::string::npos,
            readFile(mPre).find("WAR uLogOpen()::uCfgGetSection(\"" + kFixture + "\") fail ==> Open Fail\n"));
  EXPECT_EQ(std::string::npos, readFile(mPre).find("uCfgGetSection(\"./QZ_LOG_LEVEL.ini\") fail"));
}

TEST_F(ULogCtlTest, NoSectionGivesBuiltInDefaults) {
  g_logLev = L_FILE;
  mOpen("NOSEC", 3, kFixture.c_str());
  EXPECT_EQ(0x3F1F45u, g_logLev);
  EXPECT_EQ(0x0FFFFFFFu, g_procMask);
  EXPECT_STREQ("./NOSEC_3.log", g_destFile);
  EXPECT_EQ(mDir.mFile("pre.msg"), m_msgFile);  // keeps its name
  const std::string pre = readFile(mPre);
  EXPECT_NE(std::string::npos, pre.find("uLogOpen()::uCfgGetSection(\"" + kFixture + "\") fail ==> Open Fail"));
  EXPECT_NE(std::string::npos, pre.find("uLogOpen()::uCfgGetSection(\"./QZ_LOG_LEVEL.ini\") fail ==> Open Fail"));
  // The banner went to the new file in the working directory and the terminal.
  EXPECT_NE(std::string::npos, readFile(mDir.mFile("NOSEC_3.log")).find("uLogOpen(blkName=NOSEC, instId=3)"));
  EXPECT_NE(std::string::npos, mStdout.find("uLogOpen(blkName=NOSEC, instId=3)"));
  EXPECT_TRUE(fileExists(mDir.mFile("NOSEC_3.log.history")));
}

// A level of 0 writes no records, so neither the log file nor its history is created.
TEST_F(ULogCtlTest, SectionWithOnlyADestinationLogsNothing) {
  mOpen("ONLYDEST", 1, kFixture.c_str());
  EXPECT_EQ(0u, g_logLev);
  EXPECT_EQ(mDir.mFile("onlydest.log"), g_destFile);
  EXPECT_FALSE(fileExists(g_destFile));
  EXPECT_FALSE(fileExists(std::string(g_destFile) + ".history"));
}

// Only logs_c/log exists at first, so it is used. Once logs_b/log exists it is chosen instead,
// which shows logs_b comes before logs_c in the section's list.
TEST_F(ULogCtlTest, DirectoryListTakesTheFirstExistingDirectory) {
  ASSERT_EQ(0, mkdir(mDir.mFile("logs_c").c_str(), 0755));
  ASSERT_EQ(0, mkdir(mDir.mFile("logs_c/log").c_str(), 0755));
  mOpen("LIST", 1, kFixture.c_str());
  EXPECT_EQ(mDir.mFile("logs_c/log/LIST_1.log"), g_destFile);
  EXPECT_EQ(mDir.mFile("logs_c/log/LIST_1.msg"), m_msgFile);

  ASSERT_EQ(0, mkdir(mDir.mFile("logs_b").c_str(), 0755));
  ASSERT_EQ(0, mkdir(mDir.mFile("logs_b/log").c_str(), 0755));
  mOpen("LIST", 1, kFixture.c_str());
  EXPECT_EQ(mDir.mFile("logs_b/log/LIST_1.log"), g_destFile);
}

TEST_F(ULogCtlTest, PathForms) {
  mEnv.mSet("UTILTEST_PATHVAR", "/var/x");
  mEnv.mSet("UTILTEST_UNSETVAR", nullptr);
  const struct {
    const char* in;
    const char* dir;
    const char* file;  // nullptr for the directory-list form
  } rows[] = {
      {"/a/b/c.log", "/a/b", "c.log"},
      {"rel/c.log", "rel", "c.log"},
      {"c.log", ".", "c.log"},  // a bare name stays in the working directory
      {"/c.log", "", "c.log"},
      {"$(UTILTEST_PATHVAR)/sub/app.log", "/var/x/sub", "app.log"},
      {"$UTILTEST_PATHVAR/app.log", "/var/x", "app.log"},
      {"$(UTILTEST_UNSETVAR)/sub/app.log", "./sub", "app.log"},
      {"[ none1 | none2 ]", "/tmp", nullptr},
  };
  for (const auto& r : rows) {
    char* dir = nullptr;
    // file starts as a non-null value so that the null expected for the list form proves the call
    // wrote null.
    char* file = reinterpret_cast<char*>(1);
    uLogPathInfo(r.in, &dir, &file);
    ASSERT_NE(nullptr, dir) << r.in;
    EXPECT_STREQ(r.dir, dir) << r.in;
    if (r.file)
      EXPECT_STREQ(r.file, file) << r.in;
    else
      EXPECT_EQ(nullptr, file) << r.in;
  }
}

TEST_F(ULogCtlTest, SizeAndGenerationLimits) {
  const struct {
    const char* blk;
    xi32 size;
    xi32 bkup;
  } rows[] = {{"SIZES", 2000000, 1}, {"SIZES", 100000000, 4}, {"SIZES", 2000000, 7}};
  int inst = 1;
  for (const auto& r : rows) {
    // Both values are preset before each open, so any value the section leaves alone shows up as
    // 12345 or 7.
    g_logSize = 12345;
    m_bkupNo = 7;
    mOpen(r.blk, inst, kFixture.c_str());
    EXPECT_EQ(r.size, g_logSize) << inst;
    EXPECT_EQ(r.bkup, m_bkupNo) << inst;
    ++inst;
  }

  // Bad values are reported under the masks in force before the section.
  g_logLev = L_FILE | L_MIN;
  g_procMask = APP;
  g_logSize = 12345;
  mOpen("SIZES", 4, kFixture.c_str());
  EXPECT_EQ(12345, g_logSize);
  EXPECT_EQ(L_FILE | L_MIN, g_logLev);
  EXPECT_EQ(APP, g_procMask);
  const std::string pre = readFile(mPre);
  EXPECT_NE(std::string::npos, pre.find("MIN invalid logsize\n"));
  EXPECT_NE(std::string::npos, pre.find("MIN unknown loglevel(=LOG_BOGUS)\n"));
  EXPECT_NE(std::string::npos, pre.find("MIN unknown loglevel (NOTALIB)\n"));
}

TEST_F(ULogCtlTest, ConfigurationFileResolution) {
  const std::string own = mDir.mFile("own.ini");
  writeFile(own, readFile(kFixture));
  ASSERT_EQ(0, mkdir(mDir.mFile("home").c_str(), 0755));
  ASSERT_EQ(0, mkdir(mDir.mFile("home/COMMON").c_str(), 0755));
  ASSERT_EQ(0, mkdir(mDir.mFile("home/COMMON/config").c_str(), 0755));
  writeFile(mDir.mFile("home/COMMON/config/QZ_LOG_LEVEL.ini"), readFile(kFixture));
  ASSERT_EQ(0, mkdir(mDir.mFile("COMMON").c_str(), 0755));
  ASSERT_EQ(0, mkdir(mDir.mFile("COMMON/config").c_str(), 0755));
  writeFile(mDir.mFile("COMMON/config/QZ_LOG_LEVEL.ini"), readFile(kFixture));

  // Each row names QZ_LOG_LEVEL, QZ_HOME and the file the open should report. Every copy holds the
  // same TORQ_1 section, so the destination is the same in each row.
  const struct {
    const char* qzLogLevel;
    const char* qzHome;
    std::string want;
  } rows[] = {
      {"/no/such/file.ini", nullptr, own},  // the caller's file wins (given below)
      {own.c_str(), nullptr, own},
      {nullptr, "home", mDir.mFile("home") + "/COMMON/config/QZ_LOG_LEVEL.ini"},
      {nullptr, nullptr, "./COMMON/config/QZ_LOG_LEVEL.ini"},
  };
  bool first = true;
  for (const auto& r : rows) {
    mEnv.mSet("QZ_LOG_LEVEL", r.qzLogLevel);
    mEnv.mSet("QZ_HOME", r.qzHome ? mDir.mFile(r.qzHome).c_str() : nullptr);
    snprintf(g_destFile, sizeof(g_destFile), "%s", mPre.c_str());
    // pre.log is removed before each open, so the search finds only this open's "filename(...)"
    // record.
    unlink(mPre.c_str());
    g_logLev = L_FILE;
    // The caller's own file is passed only in the first row. Later rows pass null so the
    // environment and the directory rules decide.
    mOpen("TORQ", 1, first ? own.c_str() : nullptr);
    first = false;
    EXPECT_NE(std::string::npos, readFile(mPre).find("uLogOpen():: filename(" + r.want + ")")) << r.want;
    EXPECT_EQ(mDir.mFile("torq.log"), g_destFile) << r.want;
  }
}

// With the CREATE flag, the old content and the first banner move to the history. The file
// restarts with a second four-line banner, then "ONCEOPEN detected".
TEST_F(ULogCtlTest, CreateFlagRestartsTheFileWithTheBanner) {
  const std::string log = mDir.mFile("created.log");
  writeFile(log, "old stuff\n");
  mOpen("CREATE", 1, kFixture.c_str());
  const std::string text = readFile(log);
  auto lines = splitLines(text);
  ASSERT_EQ(5u, lines.size()) << text;  // banner of four lines, then "ONCEOPEN detected"
  EXPECT_NE(std::string::npos, lines[0].find("INF uLogOpen(blkName=CREATE, instId=1)"));
  EXPECT_NE(std::string::npos, lines[4].find("INF ONCEOPEN detected"));
  // The history got the first banner (its time may differ from the second).
  const std::string hist = readFile(log + ".history");
  EXPECT_EQ(0u, hist.find("old stuff\n"));
  EXPECT_NE(std::string::npos, hist.find("INF uLogOpen(blkName=CREATE, instId=1)"));
  const std::string tail = "INF ONCEOPEN detected\n" + kSessionLine;
  EXPECT_EQ(tail, hist.substr(hist.size() - tail.size()));

  // Later records reach the new file through the kept descriptor.
  ASSERT_GE(m_destFd, 0);
  ULOG(L_INFO, APP, "T", "after create");
  EXPECT_NE(std::string::npos, readFile(log).find("after create"));
}

TEST_F(ULogCtlTest, HistoryKeepsTheLast40000BytesAndRotates) {
  const std::string log = mDir.mFile("h.log");
  std::string big;
  for (int i = 0; i < 5000; ++i) big += "line " + std::to_string(10000 + i) + "\n";  // 55,000 bytes
  writeFile(log, big);
  g_logSize = 1000000;
  EXPECT_EQ(uTrue, uLogFnHistory(log.c_str()));
  EXPECT_EQ(big.substr(big.size() - 40000) + kSessionLine, readFile(log + ".history"));

  // The history already holds about 40,000 bytes, well over a limit of 5,000. That forces a move
  // to ".old", and the new history stays within the limit plus 1,024.
  g_logSize = 5000;  // the history rotates to one ".old" generation as it grows
  EXPECT_EQ(uTrue, uLogFnHistory(log.c_str()));
  EXPECT_TRUE(fileExists(log + ".history.old"));
  EXPECT_LE(fileSize(log + ".history"), 5000 + 1024);
  EXPECT_EQ(kSessionLine, readFile(log + ".history").substr(fileSize(log + ".history") - kSessionLine.size()));

  // A missing log returns uFalse and creates no history.
  EXPECT_EQ(uFalse, uLogFnHistory(mDir.mFile("absent.log").c_str()));
  EXPECT_FALSE(fileExists(mDir.mFile("absent.log.history")));
}

TEST_F(ULogCtlTest, GeneratedSectionIsAppendedOnce) {
  const std::string ini = mDir.mFile("gen.ini");
  writeFile(ini, "[SOMETHING_1]\nloglevel: LOG_INFO\n");
  // The pid in the block name keeps the /tmp files of concurrent runs apart. Cleanup removes every
  // file the generated section can create.
  const std::string blk = "UGEN" + std::to_string(getpid());
  const std::string base = "/tmp/" + blk + "_7";
  struct Cleanup {
    std::string b;
    ~Cleanup() {
      for (const char* s : {".log", ".log.history", ".log.history.old", ".log.old", ".msg"}) unlink((b + s).c_str());
    }
  } cleanup{base};

  {
    StdoutCapture cap;
    uLogOpen2(blk.c_str(), 7, ini.c_str(), nullptr);
  }
  // This is the exact text appended to the INI file for an instance it lacks. The destination goes
  // under /tmp, named after the block and instance.
  const std::string gen = "\n## automatic generated .... for [" + blk + "_7]\n[" + blk +
                          "_7]\n"
                          "loglevel: LOG_INFO LOG_WARN LOG_MIN LOG_MAJ LOG_CRIT LOG_DEB0 LOG_DEB1 \n"
                          "logformat: DATE \n"
                          "destmask: TTY FILE \n"
                          "logsize: 10000000\n"
                          "fileflag: CREATE\n"
                          "procmask: APP \n"
                          "destfile: " +
                          base + ".log\ndestaddr: localhost:5000:TCP\n";
  EXPECT_EQ("[SOMETHING_1]\nloglevel: LOG_INFO\n" + gen, readFile(ini));
  EXPECT_EQ(base + ".log", g_destFile);
  EXPECT_EQ(base + ".msg", m_msgFile);
  EXPECT_EQ(5000, m_portNum);
  EXPECT_EQ(10000000, g_logSize);
  EXPECT_EQ(L_INFO | L_WARN | L_MIN | L_MAJ | L_CRIT | L_DEB0 | L_DEB1 | L_FILE | L_TTY | L_DATE, g_logLev);
  EXPECT_EQ(APP, g_procMask);
  // CREATE: the file holds only the banner of this open; what came before
  // (the generation records) is in the history.
  auto lines = splitLines(readFile(base + ".log"));
  ASSERT_EQ(4u, lines.size());
  EXPECT_NE(std::string::npos, lines[0].find("INF uLogOpen(blkName=" + blk + ", instId=7)"));
  EXPECT_NE(std::string::npos, readFile(base + ".log.history").find("INF uMakeLogFile writing...."));

  {
    StdoutCapture cap;
    // A second open finds the section it generated, so the file is left unchanged.
    uLogOpen2(blk.c_str(), 7, ini.c_str(), nullptr);
  }
  EXPECT_EQ("[SOMETHING_1]\nloglevel: LOG_INFO\n" + gen, readFile(ini)) << "appended once";

  StdoutCapture cap;
  // A configuration path under a directory that does not exist makes generation fail with 0.
  EXPECT_EQ(0, uMakeLogFile(blk.c_str(), 7, mDir.mFile("no/dir/x.ini").c_str(), nullptr));
}

TEST_F(ULogCtlTest, RepeatedOpensKeepOneSinkSocket) {
  mOpen("TORQ", 1, kFixture.c_str());
  const int fds = sCountFds();
  for (int i = 0; i < 3; ++i) mOpen("TORQ", 1, kFixture.c_str());
  // An equal descriptor count after three more opens shows the network socket is not opened again
  // on each open.
  EXPECT_EQ(fds, sCountFds());
  EXPECT_GT(m_netFd, 0);
}

TEST_F(ULogCtlTest, OpenedSinkCarriesTheSession) {
  // Port 0 lets the kernel pick a free port, which getsockname then reads for the destaddr line.
  int server = uLogNetEstablishUdpServer(0);
  ASSERT_GT(server, 0);
  struct sockaddr_in sa;
  socklen_t len = sizeof(sa);
  ASSERT_EQ(0, getsockname(server, reinterpret_cast<struct sockaddr*>(&sa), &len));
  const std::string ini = mDir.mFile("net.ini");
  writeFile(ini, "[NETB_1]\nloglevel: LOG_INFO\ndestmask: NET FILE\ndestfile: $UTILTEST_LOGDIR/net.log\n"
                 "procmask: LIBBK\n"
                 "destaddr: 127.0.0.1:" + std::to_string(ntohs(sa.sin_port)) + ":TCP\n");
  mOpen("NETB", 1, ini.c_str());
  EXPECT_EQ(L_INFO | L_NET | L_FILE, g_logLev);

  struct pollfd p = {server, POLLIN, 0};
  ASSERT_EQ(1, poll(&p, 1, 2000));
  char buf[4096];
  ssize_t n = recv(server, buf, sizeof(buf), 0);
  close(server);
  ASSERT_GT(n, 80);
  // The first 80 bytes are a header whose text, up to its NUL, names the block and instance. The
  // banner record follows it.
  EXPECT_STREQ("NETB_1 O", buf);
  EXPECT_NE(std::string::npos, std::string(buf + 80, static_cast<size_t>(n) - 80).find("NET uLogOpen(blkName=NETB"));
  EXPECT_FALSE(fileExists(mDir.mFile("net.log"))) << "records of the session stay off the file";
}

TEST_F(ULogCtlTest, RunTimeCommands) {
  g_logLev = L_FILE | L_DEB1 | L_INFO;
  g_procMask = APP;
  // Words are split at spaces, commas, tabs and newlines. A leading '-' clears a keyword, and '+'
  // or a bare word sets it. The command is also logged as it was given.
  EXPECT_EQ(uTrue, uLogSet("-DEB1, +MSGBD\tLIBBK\n", nullptr));
  EXPECT_EQ(L_FILE | L_INFO | L_MSGBD, g_logLev);
  EXPECT_EQ(APP | LIBBK, g_procMask);

  // Words match case-insensitively; STK sets LIBPS and LIBPD together, and -STK clears both.
  EXPECT_EQ(uTrue, uLogSet("stk", nullptr));
  EXPECT_EQ(APP | LIBBK | LIBPS | LIBPD, g_procMask);
  EXPECT_EQ(uTrue, uLogSet("-STK", nullptr));
  EXPECT_EQ(APP | LIBBK, g_procMask);

  // Unknown words: skipped without pErr, stop the command with it.
  EXPECT_EQ(uTrue, uLogSet("bogus DEB2 LIBPE", nullptr));
  EXPECT_TRUE(g_logLev & L_DEB2);
  char err[256];
  // Words before the unknown one still apply, so DEB2 is cleared. Words after it do not, so DEB0
  // stays off.
  EXPECT_EQ(uFalse, uLogSet("INFO -DEB2 strange DEB0", err));
  EXPECT_STREQ("'strange' UNKNOWN PARAMETER", err);
  EXPECT_FALSE(g_logLev & L_DEB2);
  EXPECT_FALSE(g_logLev & L_DEB0);

  std::string word(400, 'w');
  // The error text is cut to fit 255 characters, so the 400-character word is shortened while "
  // UNKNOWN PARAMETER" stays whole at the end.
  EXPECT_EQ(uFalse, uLogSet(word.c_str(), err));
  EXPECT_EQ(255u, strlen(err));
  EXPECT_EQ(" UNKNOWN PARAMETER", std::string(err + 255 - 18));

  const std::string log = readFile(mPre);
  EXPECT_NE(std::string::npos, log.find("WAR uLogSet() cmd   :: -DEB1, +MSGBD\tLIBBK\n\n"));
  EXPECT_NE(std::string::npos, log.find("WAR uLogSet() fail  :: unknown bogus\n"));
  EXPECT_NE(std::string::npos, log.find("WAR uLogSet() fail  :: unknown LIBPE\n"));
  EXPECT_NE(std::string::npos,
            log.find("WAR uLogSet() done   : OLD logLev=" + sHex(L_FILE | L_DEB1 | L_INFO) + ", procMask=0x00000001\n"));
  EXPECT_NE(std::string::npos,
            log.find("WAR uLogSet() done   : NEW logLev=" + sHex(L_FILE | L_INFO | L_MSGBD) + ", procMask=0x00000011\n"));

  // A command is cut at 511 characters.
  std::string longCmd = "INFO" + std::string(600, ' ') + "DEB3";
  EXPECT_EQ(uTrue, uLogSet(longCmd.c_str(), nullptr));
  EXPECT_FALSE(g_logLev & L_DEB3);
}

TEST_F(ULogCtlTest, CommandsCloseKeptDescriptors) {
  // ONCEOPEN keeps the record and message descriptors open between writes.
  g_logLev = L_FILE | L_ONCEOPEN | L_MSGBD | L_INFO;
  g_procMask = APP;
  uLogGen(L_INFO, "T", 1, "record");
  uLogGen(L_MSGBD, "T", 2, "body");
  ASSERT_GE(m_destFd, 0);
  ASSERT_GE(m_msgFd, 0);
  // Clearing MSGBD closes only the message descriptor. A later MSGBD record opens it again.
  uLogSet("-MSGBD", nullptr);
  EXPECT_EQ(-1, m_msgFd);
  EXPECT_GE(m_destFd, 0);
  uLogGen(L_MSGBD, "T", 3, "body again");
  ASSERT_GE(m_msgFd, 0);
  // Clearing APP closes the kept record file: its own "done" records then
  // open the file anew, so a file moved away is recreated.
  ASSERT_EQ(0, rename(mPre.c_str(), mDir.mFile("moved.log").c_str()));
  // The "cmd" record of this call still goes through the kept descriptor to the moved file. The
  // "done" records come after the close and recreate pre.log.
  uLogSet("-APP", nullptr);
  EXPECT_EQ(-1, m_msgFd);
  const std::string newLine = "NEW logLev=0x00000181, procMask=0x00000000";
  EXPECT_NE(std::string::npos, readFile(mPre).find(newLine));
  EXPECT_EQ(std::string::npos, readFile(mDir.mFile("moved.log")).find(newLine));
  EXPECT_NE(std::string::npos, readFile(mDir.mFile("moved.log")).find("uLogSet() cmd   :: -APP"));
}

TEST_F(ULogCtlTest, CallerHeldMasksAndKeywordText) {
  g_logLev = L_FILE | L_INFO;
  xui32 lev = L_DEB1, mask = APP;
  // With caller-held masks, only lev and mask change, and the unknown word is skipped without an
  // "unknown" record. The "done" record still reaches pre.log under the global level.
  EXPECT_EQ(1, uLogSet("-DEB1 TTY nonsense LIBXDI", &lev, &mask));
  EXPECT_EQ(L_TTY, lev);
  EXPECT_EQ(APP | LIBXDI, mask);
  EXPECT_EQ(L_FILE | L_INFO, g_logLev);
  EXPECT_NE(std::string::npos, readFile(mPre).find("INF uLogSet() done   : NEW logLev=0x00000004, procMask=0x00040001"));
  EXPECT_EQ(std::string::npos, readFile(mPre).find("unknown nonsense"));

  // Each known bit becomes its keyword followed by a space; masks with no known bits give an empty
  // string.
  EXPECT_STREQ("INFO FILE APP ", uLogGet(0x101, 0x1));
  EXPECT_STREQ("", uLogGet(0, 0));
  EXPECT_STREQ("LIBPS STK ", uLogGet(0, LIBPS));
  EXPECT_STREQ("LIBPS LIBPD STK ", uLogGet(0, LIBPS | LIBPD));
  EXPECT_STREQ("MSGBD SEQNO ONCEOPEN NET ", uLogGet(0x200092, 0));
  EXPECT_EQ(240u, strlen(uLogGet(0xFFFFFFFF, 0xFFFFFFFF)));

  int rows = 0;
  while (m_keyword[rows].name[0] != '\0') ++rows;
  EXPECT_EQ(40, rows);
  KeywordInfo* k = uLogFnGetKeywordInfo("stk");
  ASSERT_NE(nullptr, k);
  EXPECT_EQ(0x102, k->id);
  EXPECT_EQ(ULOG_PROCMASK, k->holder);
  EXPECT_EQ(nullptr, uLogFnGetKeywordInfo("LIBPE"));
  // Only run-time keywords are known: the INI spelling "LOG_INFO" and an empty or null name give
  // nullptr.
  EXPECT_EQ(nullptr, uLogFnGetKeywordInfo("LOG_INFO"));
  EXPECT_EQ(nullptr, uLogFnGetKeywordInfo(""));
  EXPECT_EQ(nullptr, uLogFnGetKeywordInfo(nullptr));

  xui32 l = 0, m = 0;
  xi32 size = 0, port = -1;
  char* file = nullptr;
  char* addr = nullptr;
  uLogGetInfo(&l, &size, &m, &file, &addr, &port);
  EXPECT_EQ(g_logLev, l);
  EXPECT_EQ(g_procMask, m);
  EXPECT_EQ(g_logSize, size);
  // The returned pointers are compared as addresses: file and addr point at the globals
  // themselves, not at copies.
  EXPECT_EQ(g_destFile, file);
  EXPECT_EQ(g_destAddr, addr);
  EXPECT_EQ(m_portNum, port);

  g_procMask = APP;
  // Closing returns 1 and writes a final INF record to the destination.
  EXPECT_EQ(1, uLogClose());
  EXPECT_NE(std::string::npos, readFile(mPre).find("INF uLogClose\n"));
}

}  // namespace
