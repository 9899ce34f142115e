// The per-thread error manager: codes and actions, message templates,
// clearing and dumping, client records, the debug trail and message files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "aciErrorMgr.h"
#include "aciVersion.h"

namespace {

// Message table of section 9 used by these tests (sections 7, 2 and 5
// belong to the client's layers).
acp_char_t* gTable[] = {
    const_cast<char*>("plain text without arguments"),               // 0
    const_cast<char*>("first <1%s> then <0%d>"),                     // 1
    const_cast<char*>("<0%s> twice <0%s>"),                          // 2
    const_cast<char*>("char <0%c> int <1%d> uint <2%u> hex <3%x>"),  // 3
    const_cast<char*>("<0%ld> <1%lu> <2%vd> <3%vu> <4%lx> <5%vx>"),  // 4
    const_cast<char*>("<0%d> and <2%d>"),                            // 5: skips 1
    const_cast<char*>("bad <31%d>"),                                 // 6
    const_cast<char*>("bad <0%q>"),                                  // 7
    const_cast<char*>("bad <0%d"),                                   // 8
    const_cast<char*>("a < b and <0%d> <x> <"),                      // 9: literal "<"
    nullptr,                                                         // 10
    const_cast<char*>("<30%d>"),                                     // 11: skips 0 to 29
    const_cast<char*>("bad <1a%d>"),                                 // 12
    const_cast<char*>("bad <123456789%d>"),                          // 13
    const_cast<char*>("lead <0%s> tail"),                            // 14
};
// The top four bits select the section, here 9.
constexpr acp_uint32_t SECTION = 0x90000000;
// The number of entries in gTable, 15, counting the null one.
constexpr acp_uint64_t TABLE_SIZE = sizeof(gTable) / sizeof(gTable[0]);

class AciError : public ::testing::Test {
 protected:
  // Registers the test table again before each test and clears this thread's error, so every test
  // starts from the same state.
  void SetUp() override {
    ASSERT_EQ(aciRegistErrorFromBuffer(SECTION, aciVersionID, TABLE_SIZE, gTable), 0);
    aciClearError();
  }
};

// Code with the test section, abort action, the index as sub-code and index.
constexpr acp_uint32_t sCode(acp_uint32_t aIndex, acp_uint32_t aAction = ACI_E_ACTION_ABORT) {
  // Index 3, for example, gives SECTION | aAction | 0x3000 | 3. The low 12 bits select the table
  // entry.
  return SECTION | aAction | (aIndex << 12) | aIndex;
}

TEST_F(AciError, TemplatesReorderRepeatAndFormat) {
  aciSetErrorCode(sCode(0));
  EXPECT_STREQ(aciGetErrorMsg(sCode(0)), "plain text without arguments");
  // A placeholder <n%f> formats argument n, so template 1 prints its second argument first.
  aciSetErrorCode(sCode(1), 42, "text");
  EXPECT_STREQ(aciGetErrorMsg(sCode(1)), "first text then 42");
  aciSetErrorCode(sCode(2), "x");
  EXPECT_STREQ(aciGetErrorMsg(sCode(2)), "x twice x");
  aciSetErrorCode(sCode(3), 'q', -5, 4000000000u, 0xbeefu);
  EXPECT_STREQ(aciGetErrorMsg(sCode(3)), "char q int -5 uint 4000000000 hex beef");
  aciSetErrorCode(sCode(4), INT64_MIN, UINT64_MAX, -7LL, 7ULL, 0x123456789aULL, 0xffULL);
  EXPECT_STREQ(aciGetErrorMsg(sCode(4)),
               "-9223372036854775808 18446744073709551615 -7 7 123456789a ff");
  // A "<" that does not start a well-formed placeholder is copied as text, including one at the
  // very end.
  aciSetErrorCode(sCode(9), 5);
  EXPECT_STREQ(aciGetErrorMsg(sCode(9)), "a < b and 5 <x> <");
  // A null string argument is printed as "(null)".
  aciSetErrorCode(sCode(14), static_cast<char*>(nullptr));
  EXPECT_STREQ(aciGetErrorMsg(sCode(14)), "lead (null) tail");
  // The highest argument number, 30, with all the ones before it, in
  // reverse order.
  static std::string sAll;
  // sAll and sAllTable are static because the registered table keeps pointing at them after this
  // test returns.
  sAll.clear();
  for (int i = 30; i >= 0; i--) sAll += "<" + std::to_string(i) + "%d>,";
  static acp_char_t* sAllTable[] = {const_cast<char*>(sAll.c_str())};
  // Section 14 gets a one-entry table, and code 0xE1000000 selects its entry 0.
  ASSERT_EQ(aciRegistErrorFromBuffer(0xE0000000, aciVersionID, 1, sAllTable), 0);
  // 31 arguments, numbered 0 to 30, matched by the placeholders in reverse order.
  aciSetErrorCode(0xE1000000, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22,
                  23, 24, 25, 26, 27, 28, 29, 30);
  std::string sExpected;
  for (int i = 30; i >= 0; i--) sExpected += std::to_string(i) + ",";
  EXPECT_EQ(std::string(aciGetErrorMsg(0xE1000000)), sExpected);
}

TEST_F(AciError, MalformedTemplatesAreRefused) {
  // Each refused template gets a fixed message, and its code is still recorded. The templates are:
  // a gap in the argument numbers (5 and 11), a number above 30 (6 and 13), an unknown conversion
  // (7), an unclosed placeholder (8) and a non-digit number (12).
  for (acp_uint32_t i : {5u, 6u, 7u, 8u, 11u, 12u, 13u}) {
    aciSetErrorCode(sCode(i), 1, 2, 3);
    EXPECT_STREQ(aciGetErrorMsg(sCode(i)), "Invalid Error-Formatted String") << i;
    EXPECT_EQ(aciGetErrorCode(), sCode(i));
  }
}

TEST_F(AciError, ArgumentsThatDoNotFitAreDropped) {
  // 100 characters of text, then a 2000-character argument: dropped, the
  // text after it still appears.
  static std::string sTemplate = std::string(100, 't') + "<0%s>|after|<1%d>";
  static acp_char_t* sTable[] = {const_cast<char*>(sTemplate.c_str())};
  ASSERT_EQ(aciRegistErrorFromBuffer(0xA0000000, aciVersionID, 1, sTable), 0);
  const std::string sLong(2000, 'L');
  // The 2000-character argument does not fit, so it is left out whole rather than cut.
  aciSetErrorCode(0xA1000000, sLong.c_str(), 9);
  EXPECT_EQ(std::string(aciGetErrorMsg(0xA1000000)), std::string(100, 't') + "|after|9");
  // Numbers need 128 characters of room below the limit.
  static std::string sNearFull = std::string(1930, 'n') + "<0%d>" + std::string(200, 'm');
  sTable[0] = const_cast<char*>(sNearFull.c_str());
  aciSetErrorCode(0xA1000000, 12345);
  const std::string sMessage = aciGetErrorMsg(0xA1000000);
  EXPECT_EQ(sMessage.size(), 2047u);
  EXPECT_EQ(sMessage.find("12345"), std::string::npos);
  EXPECT_EQ(sMessage, std::string(1930, 'n') + std::string(117, 'm'));
}

TEST_F(AciError, MissingMessages) {
  // errno is read when the code is set and kept with it.
  errno = 13;
  aciSetErrorCode(0xB1000001);  // no table for section 11
  EXPECT_EQ(aciGetErrorCode(), 0xB1000001u);
  EXPECT_EQ(aciGetSystemErrno(), 13);
  EXPECT_STREQ(aciGetErrorMsg(0xB1000001), "No Error Message Loaded");
  aciSetErrorCode(sCode(10));  // a null template
  EXPECT_STREQ(aciGetErrorMsg(sCode(10)), "No Error Message Loaded");
  // Index 0xFFF lies beyond the 15 entries of the table.
  aciSetErrorCode(SECTION | 0xFFF);
  EXPECT_STREQ(aciGetErrorMsg(SECTION | 0xFFF), "Out of ErrorCode Bound");
  // Only the last code set has a message, so asking for any other code fails.
  EXPECT_STREQ(aciGetErrorMsg(sCode(0)), "Can't find Error Message");
}

TEST_F(AciError, ActionsAndClearing) {
  aciSetErrorCode(0);
  EXPECT_EQ(aciIsFatal(), ACI_SUCCESS);  // code 0 has the fatal action
  // Setting the code with each action bit must make exactly that action's predicate succeed and
  // every other one fail.
  struct {
    acp_uint32_t mAction;
    ACI_RC (*mTest)();
  } const sActions[] = {{ACI_E_ACTION_FATAL, aciIsFatal},
                        {ACI_E_ACTION_ABORT, aciIsAbort},
                        {ACI_E_ACTION_IGNORE, aciIsIgnore},
                        {ACI_E_ACTION_RETRY, aciIsRetry},
                        {ACI_E_ACTION_REBUILD, aciIsRebuild}};
  for (const auto& sSet : sActions) {
    aciSetErrorCode(sCode(0, sSet.mAction));
    for (const auto& sTest : sActions) {
      EXPECT_EQ(sTest.mTest(), sTest.mAction == sSet.mAction ? ACI_SUCCESS : ACI_FAILURE);
    }
    EXPECT_EQ(aciFindErrorAction(sSet.mAction), ACI_SUCCESS);
  }
  // aciFindErrorCode compares the whole code, so changing only the last digit no longer matches.
  aciSetErrorCode(0x73031031);
  EXPECT_EQ(aciIsRetry(), ACI_SUCCESS);
  EXPECT_EQ(aciFindErrorCode(0x73031031), ACI_SUCCESS);
  EXPECT_EQ(aciFindErrorCode(0x73031030), ACI_FAILURE);

  errno = 5;
  aci_error_mgr_t* sMgr = aciSetErrorCode(sCode(1), 1, "x");
  // Only the base name of the path is kept.
  aciSetErrorFileLine(sMgr, "/build/src/cm/cmi/cmiSend.c", 321);
  EXPECT_STREQ(aciGetErrorFile(), "cmiSend.c");
  EXPECT_EQ(aciGetErrorLine(), 321u);
  aciClearError();
  // After clearing, the code is 0x42000000, which counts as the ignore action; errno and the
  // message are zeroed.
  EXPECT_EQ(aciGetErrorCode(), 0x42000000u);
  EXPECT_EQ(aciIsIgnore(), ACI_SUCCESS);
  EXPECT_EQ(aciGetSystemErrno(), 0);
  EXPECT_STREQ(aciGetErrorMgr()->LastErrorMsg, "");
  EXPECT_STREQ(aciGetErrorFile(), "cmiSend.c");  // file and line are kept
  EXPECT_EQ(aciGetErrorLine(), 321u);

  aci_error_mgr_t sOther;
  // Filled with 0x55 so the checks show what clearing writes: the code and message bytes 0 and
  // 2047, but not byte 2048.
  memset(&sOther, 0x55, sizeof(sOther));
  aciClearTSDError(&sOther);
  EXPECT_EQ(sOther.LastError, 0x42000000u);
  EXPECT_EQ(sOther.LastErrorMsg[0], '\0');
  EXPECT_EQ(sOther.LastErrorMsg[2047], '\0');
  EXPECT_EQ(sOther.LastErrorMsg[2048], 0x55);
}

TEST_F(AciError, CodeAndFixedMessage) {
  const std::string sLong(3000, 'z');
  aciSetErrorCodeAndMsg(0x71000001, sLong.c_str());
  // A fixed message is cut to 2047 characters.
  EXPECT_EQ(strlen(aciGetErrorMsg(0x71000001)), 2047u);
  aciSetErrorCodeAndMsg(0x71000001, "short");
  EXPECT_STREQ(aciGetErrorMsg(0x71000001), "short");
}

TEST_F(AciError, ArgumentCount) {
  // Placeholders are counted, not distinct arguments: template 2 uses argument 0 twice and counts
  // 2. A null template, an index past the table and a section without a table all count 0.
  EXPECT_EQ(aciGetErrorArgCount(sCode(0)), 0u);
  EXPECT_EQ(aciGetErrorArgCount(sCode(1)), 2u);
  EXPECT_EQ(aciGetErrorArgCount(sCode(2)), 2u);
  EXPECT_EQ(aciGetErrorArgCount(sCode(4)), 6u);
  EXPECT_EQ(aciGetErrorArgCount(sCode(9)), 1u);
  EXPECT_EQ(aciGetErrorArgCount(sCode(10)), 0u);  // null template
  EXPECT_EQ(aciGetErrorArgCount(SECTION | 0xFFF), 0u);
  EXPECT_EQ(aciGetErrorArgCount(0xB1000001), 0u);
}

// Eight threads record different errors at the same time; each reads back
// its own, and a fresh thread starts with 0.
TEST_F(AciError, EveryThreadHasItsOwnManager) {
  // Each thread counts its own mismatches in its own slot, so the threads never write the same
  // element.
  std::vector<std::thread> sThreads;
  std::vector<int> sMismatches(8, 0);
  for (int t = 0; t < 8; t++) {
    sThreads.emplace_back([t, &sMismatches] {
      // A new thread must start with code 0, which shows the manager belongs to the thread.
      if (aciGetErrorCode() != 0) sMismatches[t]++;
      for (int n = 0; n < 2000; n++) {
        const std::string sText = "thread" + std::to_string(t) + "/" + std::to_string(n);
        errno = t + 1;
        aciSetErrorCode(sCode(1), n, sText.c_str());
        if (aciGetErrorCode() != sCode(1) || aciGetSystemErrno() != t + 1 ||
            std::string(aciGetErrorMsg(sCode(1))) != "first " + sText + " then " + std::to_string(n)) {
          sMismatches[t]++;
        }
        // Clearing now and then checks that a clear does not disturb the next set in the same
        // thread.
        if (n % 100 == 0) aciClearError();
      }
    });
  }
  for (std::thread& sThread : sThreads) sThread.join();
  for (int t = 0; t < 8; t++) EXPECT_EQ(sMismatches[t], 0) << t;
}

// Standard error is redirected into a pipe for the dump.
std::string sCaptureStderr(void (*aBody)()) {
  // Pending output is flushed first so it does not end up in the pipe. Everything is read only
  // after aBody returns, so its output must fit in the pipe's buffer.
  fflush(stderr);
  int sPipe[2];
  EXPECT_EQ(pipe(sPipe), 0);
  const int sSaved = dup(2);
  dup2(sPipe[1], 2);
  // The write end stays open only through fd 2, so restoring fd 2 closes it and the read loop sees
  // end of file.
  close(sPipe[1]);
  aBody();
  fflush(stderr);
  dup2(sSaved, 2);
  close(sSaved);
  std::string sOut;
  char sBuf[4096];
  ssize_t n;
  while ((n = read(sPipe[0], sBuf, sizeof(sBuf))) > 0) sOut.append(sBuf, static_cast<size_t>(n));
  close(sPipe[0]);
  return sOut;
}

TEST_F(AciError, DumpPrintsTheErrorAndClears) {
  static acp_char_t* sComm[] = {const_cast<char*>("Connection closed")};
  // Section 7 with a table whose index 0 stands in for the real entry 26.
  ASSERT_EQ(aciRegistErrorFromBuffer(0x70000000, aciVersionID, 1, sComm), 0);
  // The code's low 12 bits are zero, so the dump prints entry 0 of the section 7 table. The code
  // appears as its first five hex digits (7101A), then file:line, errno and the message, a blank
  // line follows, and the error is cleared.
  const std::string sOut = sCaptureStderr([] {
    errno = 104;
    aci_error_mgr_t* sMgr = aciSetErrorCode(0x7101A000);
    aciSetErrorFileLine(sMgr, "src/cm/cmn/cmnSock.c", 88);
    EXPECT_EQ(aciDump(), 0);
  });
  EXPECT_EQ(sOut, "ERR-7101A (cmnSock.c:88)[errno=104] : Connection closed\n\n");
  EXPECT_EQ(aciGetErrorCode(), 0x42000000u);
}

TEST_F(AciError, ClientRecords) {
  // Each row gives an SQLSTATE and a template, and is picked by the code's low 12 bits, so
  // 0x51001001 selects row 1.
  static const aci_client_error_factory_t sFactory[] = {
      {"08S01", "Communication link failure: <0%s>"},
      {nullptr, "no state <0%d>"},
      {"HY000", nullptr},
      {"22003", "bad <0%zz>"},
      {"4200012345", "long state"},
  };
  // The lambda takes variable arguments and hands them to aciSetClientErrorCode as a va_list.
  auto sSet = [](aci_client_error_mgr_t* aMgr, acp_uint32_t aCode, ...) {
    va_list sArgs;
    va_start(sArgs, aCode);
    aciSetClientErrorCode(aMgr, sFactory, aCode, sArgs);
    va_end(sArgs);
  };
  aci_client_error_mgr_t sMgr;
  // Zeroed so that the state starts as an empty string.
  memset(&sMgr, 0, sizeof(sMgr));
  sSet(&sMgr, 0x51000000, "peer gone");
  EXPECT_EQ(sMgr.mErrorCode, 0x51000000u);
  EXPECT_STREQ(sMgr.mErrorState, "08S01");
  EXPECT_STREQ(sMgr.mErrorMessage, "Communication link failure: peer gone");
  // A row without a state keeps the previous one; a null template or a malformed one gives the
  // fixed texts; a state over five characters is cut to five.
  sSet(&sMgr, 0x51001001, 7);
  EXPECT_STREQ(sMgr.mErrorMessage, "no state 7");
  EXPECT_STREQ(sMgr.mErrorState, "08S01");  // a row without SQLSTATE keeps the old one
  sSet(&sMgr, 0x51002002);
  EXPECT_STREQ(sMgr.mErrorMessage, "No Error Message Loaded");
  EXPECT_STREQ(sMgr.mErrorState, "08S01");
  sSet(&sMgr, 0x51003003, 1);
  EXPECT_STREQ(sMgr.mErrorMessage, "Invalid Error-Formatted String");
  EXPECT_STREQ(sMgr.mErrorState, "08S01");
  sSet(&sMgr, 0x51004004);
  EXPECT_STREQ(sMgr.mErrorState, "42000");  // five characters at most
}

TEST_F(AciError, DebugTrail) {
  aci_error_mgr_t* sMgr = aciGetErrorMgr();
  // Each call writes the file, the line and the test text wrapped as shown into the slot at
  // ErrorIndex, then moves it on.
  aciSetDebugInfo("a.c", 10, "x == 1");
  EXPECT_EQ(sMgr->ErrorIndex, 1u);
  EXPECT_STREQ(sMgr->TestLine[0], "ideSetErrorCode( x == 1 )");
  EXPECT_STREQ(sMgr->ErrorFile[0], "a.c");
  EXPECT_EQ(sMgr->ErrorLine[0], 10u);
  // With ErrorTested set, the next call skips one slot: the index goes from 1 to 3 and entry 2 is
  // written.
  sMgr->ErrorTested = 1;
  aciSetDebugInfo("b.c", 20, "y");
  EXPECT_EQ(sMgr->ErrorIndex, 3u);  // skipped one, then wrote entry 2
  EXPECT_STREQ(sMgr->ErrorFile[2], "b.c");
  // Sixty more calls each return 0, but the index stops at 50.
  for (int i = 0; i < 60; i++) EXPECT_EQ(aciSetDebugInfo("c.c", 30, "z"), 0);
  EXPECT_EQ(sMgr->ErrorIndex, 50u);
  aciClearError();
  // Clearing the error also resets the trail.
  EXPECT_EQ(sMgr->ErrorIndex, 0u);
}

// ---------------------------------------------------------------------------
// Message files

struct MsbFile {
  std::string mPath;
  // Writes a temporary message file: a 256-byte header filled with 0xEE and holding the big-endian
  // version, section and count, then the text lines. A smaller aHeaderBytes writes only the start
  // of the header. The destructor deletes the file.
  MsbFile(acp_uint32_t aVersion, acp_uint32_t aSection, acp_uint64_t aCount, const std::string& aLines,
          size_t aHeaderBytes = 256) {
    char sTemplate[64];
    snprintf(sTemplate, sizeof(sTemplate), "/tmp/aci_msb_%d_XXXXXX", getpid());
    const int sFd = mkstemp(sTemplate);
    mPath = sTemplate;
    unsigned char sHeader[256];
    memset(sHeader, 0xEE, sizeof(sHeader));
    // For example, version 0x05030000 is written as 05 03 00 00 in bytes 0 to 3.
    for (int i = 0; i < 4; i++) sHeader[i] = static_cast<unsigned char>(aVersion >> (24 - 8 * i));
    for (int i = 0; i < 4; i++) sHeader[4 + i] = static_cast<unsigned char>(aSection >> (24 - 8 * i));
    for (int i = 0; i < 8; i++) sHeader[8 + i] = static_cast<unsigned char>(aCount >> (56 - 8 * i));
    EXPECT_EQ(write(sFd, sHeader, aHeaderBytes), static_cast<ssize_t>(aHeaderBytes));
    EXPECT_EQ(write(sFd, aLines.data(), aLines.size()), static_cast<ssize_t>(aLines.size()));
    close(sFd);
  }
  ~MsbFile() { unlink(mPath.c_str()); }
};

TEST_F(AciError, MessageFileLoaded) {
  MsbFile sFile(0x05030000, 12, 3, "zero <0%s>\none\t\ntwo\n");
  ASSERT_EQ(aciRegistErrorMsb(sFile.mPath.c_str()), 0);
  // Section 12's slot keeps the header as read, including the filler after the count.
  const aci_error_factory_t& sEntry = aciErrorStorage[12];
  EXPECT_EQ(sEntry.MsbHeader.mHeader.ErrorCount, 3u);
  EXPECT_EQ(sEntry.MsbHeader.mHeader.DbVersionId, 0x05030000u);
  EXPECT_EQ(sEntry.MsbHeader.mRest[0], 0xEE);
  aciSetErrorCode(0xC1000000, "arg");
  EXPECT_STREQ(aciGetErrorMsg(0xC1000000), "zero arg");
  aciSetErrorCode(0xC1001001);
  EXPECT_STREQ(aciGetErrorMsg(0xC1001001), "one\t");  // only the last white-space character goes
  aciSetErrorCode(0xC1002002);
  EXPECT_STREQ(aciGetErrorMsg(0xC1002002), "two");

  // Fewer lines than the count: the missing ones stay empty; a last line
  // without newline keeps its last character.
  MsbFile sShort(0x05030000, 12, 4, "a\nb");
  ASSERT_EQ(aciRegistErrorMsb(sShort.mPath.c_str()), 0);
  aciSetErrorCode(0xC1001001);
  EXPECT_STREQ(aciGetErrorMsg(0xC1001001), "b");
  aciSetErrorCode(0xC1003003);
  EXPECT_STREQ(aciGetErrorMsg(0xC1003003), "No Error Message Loaded");
}

TEST_F(AciError, MessageFileRefused) {
  MsbFile sGood(0x05030000, 13, 1, "kept\n");
  // A good file for section 13 is loaded first, so each refused load that follows can be shown to
  // leave it unchanged.
  ASSERT_EQ(aciRegistErrorMsb(sGood.mPath.c_str()), 0);
  const struct {
    acp_uint32_t mVersion;
    acp_uint32_t mSection;
    acp_uint64_t mCount;
    size_t mHeaderBytes;
  } sBad[] = {
      {0x05030001, 13, 1, 256},
      {0x05030000, 16, 1, 256},
      {0x05030000, 13, UINT64_MAX, 256},
      {0x05030000, 13, 1, 200},  // a header cut short
  };
  for (const auto& sCase : sBad) {
    // The refused files are a wrong version, section 16, a count of UINT64_MAX and a header of 200
    // bytes; each load returns -1.
    MsbFile sFile(sCase.mVersion, sCase.mSection, sCase.mCount, "", sCase.mHeaderBytes);
    EXPECT_EQ(aciRegistErrorMsb(sFile.mPath.c_str()), -1);
    // The section keeps its count and table together.
    EXPECT_EQ(aciErrorStorage[13].MsbHeader.mHeader.ErrorCount, 1u);
    aciSetErrorCode(0xD1000000);
    EXPECT_STREQ(aciGetErrorMsg(0xD1000000), "kept");
  }
  // A null path, a missing file, a null table and a table whose first entry is null are refused
  // too, and section 13 still gives its old message.
  EXPECT_EQ(aciRegistErrorMsb(nullptr), -1);
  EXPECT_EQ(aciRegistErrorMsb("/nonexistent/file.msb"), -1);
  EXPECT_EQ(aciRegistErrorFromBuffer(0xD0000000, aciVersionID, 1, nullptr), -1);
  acp_char_t* sNullFirst[] = {nullptr};
  EXPECT_EQ(aciRegistErrorFromBuffer(0xD0000000, aciVersionID, 1, sNullFirst), -1);
  aciSetErrorCode(0xD1000000);
  EXPECT_STREQ(aciGetErrorMsg(0xD1000000), "kept");
}

}  // namespace
