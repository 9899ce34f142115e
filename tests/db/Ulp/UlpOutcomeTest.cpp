// Outcomes: the runtime's own (ulpSetErrorInfo4PCOMP, error records and
// codes), those of CLI calls (ulpSetErrorInfo4CLI over the scripted CLI),
// and the per-thread outcome objects.
#include <cstdio>
#include <thread>

#include "UlpFakeCli.h"
#include "UlpTestUtil.h"
#include "ulpLibCore.h"
#include "ulpLibError.h"

using ulpfake::Diag;
using ulpfake::gFake;

namespace {

// Holds one set of outputs for the outcome calls; the constructor fills them with marker values so
// a test can tell which fields a call wrote and which it left alone.
struct Outcome {
  ulpSqlca mCa;
  ulpSqlcode mCode;
  ulpSqlstate mState;
  Outcome() {
    // Every byte starts as 0x55 rather than zero, so a zero read back proves a write; only the
    // message text is terminated, so string checks cannot run off the end.
    std::memset(&mCa, 0x55, sizeof(mCa));
    mCa.sqlerrm.sqlerrmc[0] = '\0';
    // 12345 and "XXXXX" are markers: KeepCodeStillRewritesTheRest relies on mCode still holding
    // 12345 after the call.
    mCode = 12345;
    std::strcpy(mState, "XXXXX");
  }
};

// Codes 0, 1, 100, -1 and -2 pass unchanged into both the area code and the sqlcode; any other
// code sets the area to -1 and the sqlcode to its negation, so 0x51068 (331880) gives -331880 and
// -7 gives 7.
TEST(UlpOutcome, RuntimeCodesTable) {
  struct Case {
    int mCode;
    int mArea;
    int mSqlcode;
  } sCases[] = {
      {0, 0, 0},        {1, 1, 1},         {100, 100, 100}, {-1, -1, -1},
      {-2, -2, -2},     {589826, -1, -589826}, {589841, -1, -589841}, {0x51068, -1, -331880},
      {-7, -1, 7},
  };
  for (const Case& sCase : sCases) {
    Outcome sOut;
    // sqlerrd[2] and sqlerrd[3] start at 9, so the expectations below prove that the call resets
    // them to 0.
    sOut.mCa.sqlerrd[2] = 9;
    sOut.mCa.sqlerrd[3] = 9;
    ulpSetErrorInfo4PCOMP(&sOut.mCa, &sOut.mCode, sOut.mState, "text", sCase.mCode, "HY000");
    EXPECT_EQ(sCase.mArea, sOut.mCa.sqlcode) << sCase.mCode;
    EXPECT_EQ(sCase.mSqlcode, sOut.mCode) << sCase.mCode;
    EXPECT_STREQ("HY000", sOut.mState);
    EXPECT_STREQ("text", sOut.mCa.sqlerrm.sqlerrmc);
    EXPECT_EQ(4, sOut.mCa.sqlerrm.sqlerrml);
    EXPECT_EQ(0, sOut.mCa.sqlerrd[2]);
    EXPECT_EQ(0, sOut.mCa.sqlerrd[3]);
  }
}

// ULP_SQLCODE_KEEP leaves both sqlca.sqlcode (77) and the separate sqlcode (marker 12345)
// untouched, while state, message and sqlerrd[2] are still rewritten.
TEST(UlpOutcome, KeepCodeStillRewritesTheRest) {
  Outcome sOut;
  sOut.mCa.sqlcode = 77;
  sOut.mCa.sqlerrd[2] = 5;
  ulpSetErrorInfo4PCOMP(&sOut.mCa, &sOut.mCode, sOut.mState, "kept", ULP_SQLCODE_KEEP, "01000");
  EXPECT_EQ(77, sOut.mCa.sqlcode);
  EXPECT_EQ(12345, sOut.mCode);
  EXPECT_STREQ("01000", sOut.mState);
  EXPECT_STREQ("kept", sOut.mCa.sqlerrm.sqlerrmc);
  EXPECT_EQ(0, sOut.mCa.sqlerrd[2]);
}

// sqlerrml records the full message length while the text buffer keeps at most 2047 characters
// plus its terminator; the state keeps at most five characters, so "ABCDEFG" becomes "ABCDE".
TEST(UlpOutcome, LongMessageAndMissingTexts) {
  Outcome sOut;
  std::string sLong(3000, 'm');
  ulpSetErrorInfo4PCOMP(&sOut.mCa, &sOut.mCode, sOut.mState, sLong.c_str(), -1, "ABCDEFG");
  EXPECT_EQ(3000, sOut.mCa.sqlerrm.sqlerrml);
  EXPECT_EQ(2047u, std::strlen(sOut.mCa.sqlerrm.sqlerrmc));
  EXPECT_STREQ("ABCDE", sOut.mState);

  std::string sHuge(40000, 'h');
  // A 40000-character text caps sqlerrml at 32767, and an empty state stays empty.
  ulpSetErrorInfo4PCOMP(&sOut.mCa, &sOut.mCode, sOut.mState, sHuge.c_str(), -1, "");
  EXPECT_EQ(32767, sOut.mCa.sqlerrm.sqlerrml);
  EXPECT_STREQ("", sOut.mState);

  // Null message and state pointers both read back as empty strings, with length 0.
  ulpSetErrorInfo4PCOMP(&sOut.mCa, &sOut.mCode, sOut.mState, nullptr, 0, nullptr);
  EXPECT_EQ(0, sOut.mCa.sqlerrm.sqlerrml);
  EXPECT_STREQ("", sOut.mCa.sqlerrm.sqlerrmc);
  EXPECT_STREQ("", sOut.mState);
}

// An error record keeps a code, a state and a message formatted from the code's template and the
// extra arguments, here a name or a line and file.
TEST(UlpOutcome, ErrorRecordsFormatRowsAndCodes) {
  ulpErrorRecord sRecord;
  ulpSetErrorCode(&sRecord, ulpERR_ABORT_CONNAME_EXIST, "CONN1");
  EXPECT_EQ(0x5105Bu, ulpGetErrorCODE(&sRecord));
  EXPECT_STREQ("HY000", ulpGetErrorSTATE(&sRecord));
  EXPECT_STREQ("The connection already exists. (Name:CONN1)", ulpGetErrorMSG(&sRecord));

  ulpSetErrorCode(&sRecord, ulpERR_ABORT_LATCH_READ_ERROR, 42, "ulpLibConnection.cpp");
  EXPECT_STREQ("Latch read error. (ulpLibConnection.cpp:42 )", ulpGetErrorMSG(&sRecord));
  EXPECT_STREQ("107H0", ulpGetErrorSTATE(&sRecord));

  char* sText = nullptr;
  size_t sSize = 0;
  // open_memstream gathers what ulpPrintfErrorCode writes into a heap buffer, which fclose
  // completes and the test frees.
  FILE* sStream = open_memstream(&sText, &sSize);
  ulpSetErrorCode(&sRecord, ulpERR_ABORT_Unknown_StmtType);
  ulpPrintfErrorCode(sStream, &sRecord);
  std::fclose(sStream);
  EXPECT_STREQ("[ERR-5104A : Unknown embedded SQL statement type.]\n", sText);
  std::free(sText);

  // Clearing leaves code 0 and state "00000".
  ulpClearError(&sRecord);
  EXPECT_EQ(0u, sRecord.mCode);
  EXPECT_STREQ("00000", sRecord.mState);

  // Row and displayed code travel together in every raised code.
  EXPECT_EQ(0x51068u * 4096 + 78, ulpERR_ABORT_TOO_MANY_ROWS);
  // The displayed code 0x51068 sits above the low 12 bits, which carry 78, so the value's top four
  // bits read 5.
  EXPECT_EQ(5u, ulpERR_ABORT_TOO_MANY_ROWS >> 28);
}

// Each thread owns its sqlca and sqlcode: a fresh thread sees sqlcode 0 and a different sqlca
// address, and its reads leave this thread's 99 intact.
TEST(UlpOutcome, ObjectsArePerThread) {
  *ulpGetSqlcode() = 99;
  ulpSqlca* sMine = ulpGetSqlca();
  ulpSqlca* sTheirs = nullptr;
  int sTheirCode = -5;
  std::thread sThread([&]() {
    sTheirs = ulpGetSqlca();
    sTheirCode = *ulpGetSqlcode();
  });
  sThread.join();
  EXPECT_NE(sMine, sTheirs);
  EXPECT_EQ(0, sTheirCode);
  EXPECT_EQ(99, *ulpGetSqlcode());
}

// ---------------------------------------------------------------------------
// Outcomes of CLI calls

class UlpCliOutcome : public ::testing::Test {
 protected:
  // Each case starts from a reset script and a zeroed connection record holding handles from the
  // scripted CLI, so ulpSetErrorInfo4CLI has real handles to read diagnostics from.
  void SetUp() override {
    gFake.reset();
    std::memset(&mConn, 0, sizeof(mConn));
    ASSERT_EQ(SQL_SUCCESS, SQLAllocEnv(&mConn.mHenv));
    ASSERT_EQ(SQL_SUCCESS, SQLAllocConnect(mConn.mHenv, &mConn.mHdbc));
    ASSERT_EQ(SQL_SUCCESS, SQLAllocStmt(mConn.mHdbc, &mStmt));
  }
  void TearDown() override {
    SQLFreeStmt(mStmt, SQL_DROP);
    SQLFreeConnect(mConn.mHdbc);
    SQLFreeEnv(mConn.mHenv);
  }
  // The diagnostics a failed call leaves on the statement.
  void leave(std::vector<Diag> aDiags) {
    // Scripting Execute to fail and calling it once leaves aDiags on mStmt for the next outcome
    // call to read.
    gFake.script("Execute", SQL_ERROR, std::move(aDiags));
    SQLExecute(mStmt);
  }
  // Writes into mOut what the CLI result aRc means for the kind aKind, and returns what
  // ulpSetErrorInfo4CLI returns.
  int record(int aRc, unsigned aKind, SQLHSTMT aStmt) {
    return ulpSetErrorInfo4CLI(&mConn, aStmt, aRc, &mOut.mCa, &mOut.mCode, mOut.mState, aKind);
  }
  ulpLibConnNode mConn;
  SQLHSTMT mStmt = nullptr;
  Outcome mOut;
};

// Only ULP_CLI_KIND_ROWCOUNT copies the row count (7) into sqlerrd[2]; SQL_NO_DATA gives 100 with
// "02000", SQL_SUCCESS_WITH_INFO gives 1 with the record's state and text, and SQL_INVALID_HANDLE
// returns -1 and reports a missing connection with -2.
TEST_F(UlpCliOutcome, ResultsByKind) {
  gFake.mRowCount = 7;
  EXPECT_EQ(0, record(SQL_SUCCESS, ULP_CLI_KIND_ROWCOUNT, mStmt));
  EXPECT_EQ(0, mOut.mCode);
  EXPECT_STREQ("00000", mOut.mState);
  EXPECT_STREQ("Execute successfully", mOut.mCa.sqlerrm.sqlerrmc);
  EXPECT_EQ(7, mOut.mCa.sqlerrd[2]);

  EXPECT_EQ(0, record(SQL_SUCCESS, ULP_CLI_KIND_GENERAL, mStmt));
  EXPECT_EQ(0, mOut.mCa.sqlerrd[2]);

  EXPECT_EQ(0, record(SQL_NO_DATA, ULP_CLI_KIND_NO_ROWCOUNT, mStmt));
  EXPECT_EQ(100, mOut.mCa.sqlcode);
  EXPECT_EQ(100, mOut.mCode);
  EXPECT_STREQ("02000", mOut.mState);
  EXPECT_STREQ("Not found data", mOut.mCa.sqlerrm.sqlerrmc);

  // A warning is read (and taken) with the old-style error call.
  leave({{"01004", 3, "cut"}});
  EXPECT_EQ(0, record(SQL_SUCCESS_WITH_INFO, ULP_CLI_KIND_GENERAL, mStmt));
  EXPECT_EQ(1, mOut.mCa.sqlcode);
  EXPECT_EQ(1, mOut.mCode);
  EXPECT_STREQ("01004", mOut.mState);
  EXPECT_STREQ("cut", mOut.mCa.sqlerrm.sqlerrmc);

  EXPECT_EQ(-1, record(SQL_INVALID_HANDLE, ULP_CLI_KIND_GENERAL, mStmt));
  EXPECT_EQ(-2, mOut.mCa.sqlcode);
  EXPECT_EQ(-2, mOut.mCode);
  EXPECT_STREQ("08003", mOut.mState);
  EXPECT_STREQ("The connection does not exist. (Name:)", mOut.mCa.sqlerrm.sqlerrmc);
}

// On SQL_ERROR the area code is -1 and the sqlcode is the negated native code of the first record,
// or -1 when that code is zero or there is no record; a later record with native 332176 wins
// instead and sets mNeedReprepare.
TEST_F(UlpCliOutcome, ErrorsTakeTheFirstRecordOrTheFailoverReport) {
  struct Case {
    std::vector<Diag> mDiags;
    int mSqlcode;
    const char* mState;
    bool mReprepare;
  } sCases[] = {
      {{{"42000", 0x31001, "syntax"}, {"HY000", 5, "second"}}, -0x31001, "42000", false},
      {{{"HY000", 0, "native zero"}}, -1, "HY000", false},
      {{{"HY000", 7, "first"}, {"08001", 332176, "Failover success"}}, -332176, "08001", true},
      {{}, -1, "", false},
  };
  for (const Case& sCase : sCases) {
    // Reset each round, since the failover case sets the flag and it would otherwise carry into
    // the next case.
    mConn.mNeedReprepare = 0;
    leave(sCase.mDiags);
    EXPECT_EQ(0, record(SQL_ERROR, ULP_CLI_KIND_NO_ROWCOUNT, mStmt));
    EXPECT_EQ(-1, mOut.mCa.sqlcode);
    EXPECT_EQ(sCase.mSqlcode, mOut.mCode);
    EXPECT_STREQ(sCase.mState, mOut.mState);
    EXPECT_EQ(sCase.mReprepare ? 1 : 0, mConn.mNeedReprepare);
  }
}

// With a null statement handle the diagnostics come from the connection, here left there by the
// failed SQLDisconnect.
TEST_F(UlpCliOutcome, WithoutStatementTheConnectionSpeaks) {
  gFake.script("Disconnect", SQL_ERROR, {{"08S01", 0x41001, "link lost"}});
  SQLDisconnect(mConn.mHdbc);
  EXPECT_EQ(0, record(SQL_ERROR, ULP_CLI_KIND_GENERAL, nullptr));
  EXPECT_EQ(-0x41001, mOut.mCode);
  EXPECT_STREQ("08S01", mOut.mState);
  EXPECT_STREQ("link lost", mOut.mCa.sqlerrm.sqlerrmc);
}

// When reading the row count fails the call returns -1 and sets the area code to -1, yet the
// success message written before the read stays, as its length shows.
TEST_F(UlpCliOutcome, FailedRowCountReadIsAFailure) {
  gFake.mRowCountFails = true;
  EXPECT_EQ(-1, record(SQL_SUCCESS, ULP_CLI_KIND_ROWCOUNT, mStmt));
  EXPECT_EQ(-1, mOut.mCa.sqlcode);
  EXPECT_EQ(0, mOut.mCa.sqlerrd[2]);
  EXPECT_EQ(static_cast<short>(std::strlen("Execute successfully")), mOut.mCa.sqlerrm.sqlerrml);
}

}  // namespace
