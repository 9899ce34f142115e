// The client trace log: level parsing, file names, record format, dumps and
// writers of several threads, with files under a temporary directory.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "UlnTestUtil.h"
#include "ulnTraceLog.h"

namespace {

namespace fs = std::filesystem;

// Per the cases, a value counts when it begins with a full level name in any letter case, and
// extra text after it is accepted ("Lowest", "middle"). "hi", digits, a leading space, empty text
// and null all give 0.
TEST(UlnTraceLevel, PrefixInAnyLetterCase) {
  struct {
    const char* mValue;
    acp_uint32_t mLevel;
  } sCases[] = {{"low", 1}, {"LOW", 1}, {"Lowest", 1}, {"mid", 2},  {"MID", 2},  {"middle", 2}, {"high", 3},
                {"HIGH", 3}, {"hi", 0}, {"2", 0},      {"off", 0}, {"", 0},    {" low", 0},   {nullptr, 0}};
  for (const auto& sCase : sCases) {
    // A null value is printed as "(null)", since streaming a null char pointer is undefined.
    EXPECT_EQ(sCase.mLevel, ulnTraceLogParseLevel(sCase.mValue)) << (sCase.mValue ? sCase.mValue : "(null)");
  }
}

TEST(UlnTraceText, SeparatorsAndLastCharacter) {
  char sText[] = "a,,b";
  char* sCursor = sText;
  std::vector<std::string> sTokens;
  // Each call returns the text up to the next separator, which is overwritten with a terminator.
  // So "a,,b" yields "a", an empty token and "b". After the last token the cursor is set to null,
  // and the next call returns null.
  while (char* sToken = ulnStrSep(&sCursor, ",")) {
    sTokens.push_back(sToken);
  }
  EXPECT_EQ((std::vector<std::string>{"a", "", "b"}), sTokens);
  EXPECT_EQ(nullptr, sCursor);
  char* sNull = nullptr;
  EXPECT_EQ(nullptr, ulnStrSep(&sNull, ","));
  char sPath[] = "/a/b/c";
  // The last slash of "/a/b/c" is at offset 4. Searching for the terminator returns the string's
  // end at offset 6, as strrchr does.
  EXPECT_EQ(sPath + 4, ulnStrRchr(sPath, '/'));
  EXPECT_EQ(sPath + 6, ulnStrRchr(sPath, '\0'));
  EXPECT_EQ(nullptr, ulnStrRchr(sPath, 'x'));
}

// Builds the trace file name for the local hour of aWhen. The prefix is followed by month, day and
// hour in two digits each, so prefix "/d/cli" at 14h on 3 March gives "/d/cli_030314.log".
std::string sHourFile(const std::string& aPrefix, std::time_t aWhen) {
  std::tm sLocal;
  localtime_r(&aWhen, &sLocal);
  char sName[32];
  std::snprintf(sName, sizeof(sName), "_%02d%02d%02d.log", sLocal.tm_mon + 1, sLocal.tm_mday, sLocal.tm_hour);
  return aPrefix + sName;
}

// A missing file yields an empty string, so callers can join two hours' files without checking
// which one exists.
std::string sRead(const std::string& aPath) {
  std::ifstream sIn(aPath);
  std::stringstream sAll;
  sAll << sIn.rdbuf();
  return sAll.str();
}

// The client started (the trace latch exists) with the trace pointed into a
// temporary directory at level high; everything restored afterwards.
class Trace : public ulntest::Family {
 protected:
  void SetUp() override {
    Family::SetUp();
    char sTemplate[] = "/tmp/uln_trace_XXXXXX";
    // mkdtemp rewrites the Xs in place, so the template is copied into mDir only after it
    // succeeds.
    ASSERT_NE(nullptr, mkdtemp(sTemplate));
    mDir = sTemplate;
    // The level and prefix are process-wide. The level is saved here and restored in TearDown, so
    // later tests keep their setting.
    mSavedLevel = gTraceLogFile.mLevel;
    std::snprintf(gTraceLogFile.mFileNamePrefix, sizeof(gTraceLogFile.mFileNamePrefix), "%s/cli", mDir.c_str());
    gTraceLogFile.mLevel = ULN_TRACE_LOG_HIGH;
  }
  void TearDown() override {
    gTraceLogFile.mLevel = mSavedLevel;
    std::snprintf(gTraceLogFile.mFileNamePrefix, sizeof(gTraceLogFile.mFileNamePrefix), "%s", "vuvuzure_cli");
    fs::remove_all(mDir);
    Family::TearDown();
  }
  // The contents of the hour's file (the hour may turn while writing).
  std::string traced(std::time_t aBefore) {
    std::string sText = sRead(sHourFile(mDir + "/cli", aBefore));
    std::string sAfter = sHourFile(mDir + "/cli", std::time(nullptr));
    // If the hour turned while writing, records are split across two files and the second is
    // appended. When both names match, the file is read once.
    if (sAfter != sHourFile(mDir + "/cli", aBefore)) {
      sText += sRead(sAfter);
    }
    return sText;
  }

  std::string mDir;
  acp_uint32_t mSavedLevel = 0;
};

TEST_F(Trace, RecordsGoToTheHourFileWithTheirHeader) {
  std::time_t sBefore = std::time(nullptr);
  ULN_TRACE_LOG(nullptr, ULN_TRACE_LOG_LOW, nullptr, 0, "%-18s| %d", "ulnSomething", 42);
  std::string sText = traced(sBefore);
  // The header holds a time with milliseconds, the process id, the thread id and two dashed
  // columns where the handles would be. The message follows after the bracket.
  std::regex sRecord(R"(\[\d\d:\d\d:\d\d:\d\d\d\| +\d+\| \d+\|   --------- ---------\] ulnSomething      \| 42\n)");
  EXPECT_TRUE(std::regex_match(sText, sRecord)) << sText;
  // The process id is right-aligned in five columns: pid 123 gets two pad spaces, giving "|
  // 123|", and longer ids get none.
  EXPECT_NE(std::string::npos, sText.find("| " + std::string(5 - std::min<size_t>(5, std::to_string(getpid()).size()), ' ') +
                                          std::to_string(getpid()) + "|"));
}

TEST_F(Trace, LevelsAboveTheSettingAreNotWritten) {
  std::time_t sBefore = std::time(nullptr);
  // A mid record under a low setting and a low record with the trace off are both dropped. Neither
  // should even create the hour's file.
  gTraceLogFile.mLevel = ULN_TRACE_LOG_LOW;
  ULN_TRACE_LOG(nullptr, ULN_TRACE_LOG_MID, nullptr, 0, "%s", "hidden");
  gTraceLogFile.mLevel = ULN_TRACE_LOG_OFF;
  ULN_TRACE_LOG(nullptr, ULN_TRACE_LOG_LOW, nullptr, 0, "%s", "hidden");
  EXPECT_FALSE(fs::exists(sHourFile(mDir + "/cli", sBefore)));
}

TEST_F(Trace, DumpsShowAtMostThirtyBytes) {
  std::time_t sBefore = std::time(nullptr);
  std::vector<acp_uint8_t> sBytes(100);
  for (size_t i = 0; i < sBytes.size(); i++) {
    // Distinct bytes from 0xA0 upward show exactly which bytes were dumped. Only the first 30
    // (0xa0 to 0xbd) are expected, each as two lowercase hex digits and a space, after a two-space
    // indent.
    sBytes[i] = static_cast<acp_uint8_t>(0xA0 + i);
  }
  ULN_TRACE_LOG(nullptr, ULN_TRACE_LOG_HIGH, sBytes.data(), 100, "%s", "dump");
  // A zero length writes the message line with no dump line.
  ULN_TRACE_LOG(nullptr, ULN_TRACE_LOG_HIGH, sBytes.data(), 0, "%s", "none");
  std::string sText = traced(sBefore);
  std::string sExpected = "dump\n  ";
  for (int i = 0; i < 30; i++) {
    char sHex[4];
    std::snprintf(sHex, sizeof(sHex), "%02x ", 0xA0 + i);
    sExpected += sHex;
  }
  EXPECT_NE(std::string::npos, sText.find(sExpected + "\n")) << sText;
  EXPECT_NE(std::string::npos, sText.find("] none\n"));
}

TEST_F(Trace, HeaderNamesTheHandlesOfTheContext) {
  connected();
  ulnStmt* sStmt = newStmt();
  ulnFnContext sStmtContext;
  ulnFnContext sDbcContext;
  ulnFnContext sEmpty;
  ulnInitializeFnContext(&sStmtContext, ULN_FID_EXECUTE, &sStmt->mObj, ULN_OBJ_TYPE_STMT);
  ulnInitializeFnContext(&sDbcContext, ULN_FID_GETINFO, &mDbc->mObj, ULN_OBJ_TYPE_DBC);
  ulnInitializeFnContext(&sEmpty, ULN_FID_GETINFO, nullptr, ULN_OBJ_TYPE_DBC);
  std::time_t sBefore = std::time(nullptr);
  ULN_TRACE_LOG(&sStmtContext, ULN_TRACE_LOG_LOW, nullptr, 0, "%s", "stmt");
  ULN_TRACE_LOG(&sDbcContext, ULN_TRACE_LOG_LOW, nullptr, 0, "%s", "dbc");
  ULN_TRACE_LOG(&sEmpty, ULN_TRACE_LOG_LOW, nullptr, 0, "%s", "empty");
  std::string sText = traced(sBefore);
  char sPair[64];
  // A statement context names its connection, then the statement. A connection context puts
  // "unknown" in the statement column, and a null object prints "context object null".
  std::snprintf(sPair, sizeof(sPair), "%#lx %#lx] stmt", reinterpret_cast<unsigned long>(mDbc),
                reinterpret_cast<unsigned long>(sStmt));
  EXPECT_NE(std::string::npos, sText.find(sPair)) << sText;
  std::snprintf(sPair, sizeof(sPair), "%#lx unknown  ] dbc", reinterpret_cast<unsigned long>(mDbc));
  EXPECT_NE(std::string::npos, sText.find(sPair)) << sText;
  EXPECT_NE(std::string::npos, sText.find("  context object null] empty")) << sText;
  // A failure recorded on a handle leaves its level-1 line.
  EXPECT_EQ(-1, ulnError(&sDbcContext, ulnErrorCode_FunctionSequenceError));
  sText = traced(sBefore);
  char sLine[160];
  std::snprintf(sLine, sizeof(sLine), "%#lx unknown  ] ulnErrorAddDiagRec| row: -1 col: -1 code: 0x00051014\n msg [%s]",
                reinterpret_cast<unsigned long>(mDbc), "Function sequence error.");
  EXPECT_NE(std::string::npos, sText.find(sLine)) << sText;
}

// Eight threads write at once: every record arrives whole, none interleaved.
TEST_F(Trace, WritersOfEightThreadsNeverInterleave) {
  constexpr int kThreads = 8;
  constexpr int kRecords = 60;
  std::time_t sBefore = std::time(nullptr);
  std::vector<std::thread> sThreads;
  for (int t = 0; t < kThreads; t++) {
    sThreads.emplace_back([t] {
      std::string sPayload(300, static_cast<char>('a' + t));
      for (int i = 0; i < kRecords; i++) {
        // Each record carries a 300-letter message and a 30-byte dump of the same letter. Records
        // that long would show any interleaving of unserialised writes.
        ULN_TRACE_LOG(nullptr, ULN_TRACE_LOG_MID, sPayload.data(), 30, "T%d R%03d %s", t, i, sPayload.c_str());
      }
    });
  }
  for (std::thread& sThread : sThreads) {
    sThread.join();
  }
  std::string sText = traced(sBefore);
  std::regex sRecord(R"(\[[^\]]*\] T(\d) R(\d{3}) ([a-h])\3{299}\n  (?:[0-9a-f]{2} ){30})");
  std::istringstream sLines(sText);
  std::string sHead;
  std::string sDump;
  std::vector<int> sPerThread(kThreads, 0);
  int sCount = 0;
  // Lines are read in header and dump pairs. The backreference \3{299} demands one letter 300
  // times, so a fragment from another thread fails the match.
  while (std::getline(sLines, sHead) && std::getline(sLines, sDump)) {
    std::smatch sMatch;
    std::string sRecordText = sHead + "\n" + sDump;
    ASSERT_TRUE(std::regex_match(sRecordText, sMatch, sRecord)) << sRecordText.substr(0, 120);
    int sThread = std::stoi(sMatch[1]);
    EXPECT_EQ('a' + sThread, sMatch[3].str()[0]);
    // Per-thread counters require each thread's records to arrive numbered 0 to 59 in order. The
    // final total must be 8 × 60 = 480.
    EXPECT_EQ(sPerThread[sThread], std::stoi(sMatch[2])) << "a thread's records keep their order";
    sPerThread[sThread]++;
    sCount++;
  }
  EXPECT_EQ(kThreads * kRecords, sCount);
}

// The variables are read when the client starts; the default base name puts
// the files in the current directory.
TEST(UlnTraceStart, VariablesAreReadAtClientStart) {
  char sTemplate[] = "/tmp/uln_trace_env_XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(sTemplate));
  std::string sDir = sTemplate;
  // A child is used because the variables are read once per process, when the client starts. A
  // process that has already started it would keep its old settings.
  pid_t sPid = fork();
  ASSERT_GE(sPid, 0);
  if (sPid == 0) {
    if (chdir(sDir.c_str()) != 0) {
      _exit(9);
    }
    // Without the file variable, the default prefix is used relative to the working directory,
    // which is the temporary directory here.
    unsetenv("VUVUZURE_CLI_TRCLOG_FILE");
    // Mixed case checks that the start-up parse accepts any letter case.
    setenv("VUVUZURE_CLI_TRCLOG_LEVEL", "Mid", 1);
    ulnEnv* sEnv = nullptr;
    std::time_t sBefore = std::time(nullptr);
    if (ulnAllocHandle(SQL_HANDLE_ENV, nullptr, reinterpret_cast<void**>(&sEnv)) != SQL_SUCCESS ||
        gTraceLogFile.mLevel != ULN_TRACE_LOG_MID || std::string(gTraceLogFile.mFileNamePrefix) != "vuvuzure_cli") {
      // Distinct exit codes 9 to 12 tell the parent which step failed.
      _exit(10);
    }
    ulnDbc* sDbc = nullptr;
    if (ulnAllocHandle(SQL_HANDLE_DBC, sEnv, reinterpret_cast<void**>(&sDbc)) != SQL_SUCCESS) {
      _exit(11);
    }
    (void)ulnFreeHandle(SQL_HANDLE_DBC, sDbc);
    (void)ulnFreeHandle(SQL_HANDLE_ENV, sEnv);
    std::string sText = sRead(sHourFile("vuvuzure_cli", sBefore)) + sRead(sHourFile("vuvuzure_cli", std::time(nullptr)));
    char sAlloc[96];
    std::snprintf(sAlloc, sizeof(sAlloc), "ulnAllocHandle    | dbc  [in: %#lx out: %#lx] 0",
                  reinterpret_cast<unsigned long>(sEnv), reinterpret_cast<unsigned long>(sDbc));
    char sFree[96];
    std::snprintf(sFree, sizeof(sFree), "ulnFreeHandle     | dbc  [%#lx] 0", reinterpret_cast<unsigned long>(sDbc));
    // The connection's allocation and free must each leave a line naming its handles with return
    // code 0.
    _exit(sText.find(sAlloc) != std::string::npos && sText.find(sFree) != std::string::npos ? 0 : 12);
  }
  int sStatus = 0;
  ASSERT_EQ(sPid, waitpid(sPid, &sStatus, 0));
  // The directory is removed before the status is asserted, so a failing child still leaves
  // nothing behind.
  fs::remove_all(sDir);
  ASSERT_TRUE(WIFEXITED(sStatus));
  EXPECT_EQ(0, WEXITSTATUS(sStatus));
}

}  // namespace
