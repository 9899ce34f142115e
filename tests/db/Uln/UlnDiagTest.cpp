// Diagnostics: raising client errors (formatting, return codes, ordering,
// the spare record), the readers, server error results and communication
// errors.
#include <cerrno>
#include <cstring>
#include <vector>

#include "UlnTestUtil.h"
#include "cmbEndian.h"
#include "cmbError.h"

namespace {

using ulntest::Diag;
using ulntest::diagOf;
using ulntest::setState;

// The connection comes only from Family::SetUp and is not connected here; ulnError records on the
// connection's diagnostic header through mFnContext and updates its mSqlReturn.
class Diagnostics : public ulntest::Family {
 protected:
  // A function context on the connection as an operation holds it.
  void SetUp() override {
    Family::SetUp();
    ulnInitializeFnContext(&mFnContext, ULN_FID_GETINFO, &mDbc->mObj, ULN_OBJ_TYPE_DBC);
  }
  // Set up for ULN_FID_GETINFO on the connection; several tests initialize it again to reset its
  // return code.
  ulnFnContext mFnContext;
};

// The checks pin table entries by index, so inserting or reordering entries in gUlnErrorFactory
// breaks them.
TEST(UlnErrorTable, EntriesAndCodesAgree) {
  EXPECT_STREQ("CIDLE", gUlnErrorFactory[7].mErrorState);
  EXPECT_STREQ("Connected to idle instance.", gUlnErrorFactory[7].mErrorMsg);
  EXPECT_STREQ("IH", gUlnErrorFactory[2].mErrorState);
  EXPECT_STREQ("Invalid connection string format: <0%d> : [<1%c>]", gUlnErrorFactory[99].mErrorMsg);
  EXPECT_STREQ("S1090", gUlnErrorFactory[121].mErrorState);
  EXPECT_STREQ("SSL link failure. <0%s>", gUlnErrorFactory[153].mErrorMsg);
  // The server map ends with a zero error code at index ULN_SERVER_ERROR_MAP_SIZE, and every entry
  // before it is nonzero.
  EXPECT_EQ(0u, gUlnServerErrorSQLSTATEMap[ULN_SERVER_ERROR_MAP_SIZE].mErrorCode);
  for (acp_uint32_t i = 0; i < ULN_SERVER_ERROR_MAP_SIZE; i++) {
    EXPECT_NE(0u, gUlnServerErrorSQLSTATEMap[i].mErrorCode) << i;
  }
  // The lookup ignores the low 12 bits of a server code: 0x31031FFF still matches 0x31031. A code
  // with no entry, 0x99999000, gives HY000 and reports 0 as matched.
  struct {
    acp_uint32_t mCode;
    const char* mState;
    acp_uint32_t mMatched;
  } sCases[] = {{0x4102D000, "28000", 0x4102D}, {0x31031FFF, "42S02", 0x31031}, {0x2100B123, "07001", 0x2100B},
                {0x11075000, "HYT00", 0x11075}, {0x99999000, "HY000", 0}};
  for (const auto& sCase : sCases) {
    // Preset to 1 so the 0 that an unmatched code reports is seen to be written.
    acp_uint32_t sMatched = 1;
    EXPECT_STREQ(sCase.mState, ulnErrorMgrGetSQLSTATE_Server(sCase.mCode, &sMatched));
    EXPECT_EQ(sCase.mMatched, sMatched);
  }
}

// The return code follows the first two characters of the state: "00" gives success, "01" and "02"
// give success with info, and anything else is an error, including the two-character "IH" and
// "CIDLE".
TEST(UlnErrorTable, ReturnCodeFromTheSqlStateClass) {
  struct {
    const char* mState;
    SQLRETURN mRc;
  } sCases[] = {{"00000", SQL_SUCCESS}, {"01004", SQL_SUCCESS_WITH_INFO}, {"02502", SQL_SUCCESS_WITH_INFO},
                {"07009", SQL_ERROR},   {"HY000", SQL_ERROR},            {"IH", SQL_ERROR},
                {"CIDLE", SQL_ERROR}};
  for (const auto& sCase : sCases) {
    EXPECT_EQ(sCase.mRc, ulnErrorDecideSqlReturnCode(sCase.mState)) << sCase.mState;
  }
}

TEST_F(Diagnostics, PlaceholdersAreFilledAndLongArgumentsLeftOut) {
  // errno is cleared first so the link-failure message is built only from the arguments given,
  // 0x7101A and 11.
  errno = 0;
  // The code fills the first placeholder in lowercase hexadecimal, 0x7101a, and the second in
  // decimal.
  EXPECT_EQ(-1, ulnError(&mFnContext, ulnErrorCode_CmErrorLinkFailure, 0x7101Au, 11));
  EXPECT_EQ(-1, ulnError(&mFnContext, ulnErrorCode_MemoryAllocError, std::string(2000, 'a').c_str()));
  // The 2000-character argument fits in the message, but the 2100-character one does not, so it is
  // left out.
  EXPECT_EQ(-1, ulnError(&mFnContext, ulnErrorCode_MemoryAllocError, std::string(2100, 'b').c_str()));
  EXPECT_EQ("Communication link failure. CM ErrorCode : 0x7101a, System errno : 11",
            diagOf(SQL_HANDLE_DBC, mDbc, 3).mMessage);
  // Memory errors go first: the later records come before the first one.
  std::string sFits = diagOf(SQL_HANDLE_DBC, mDbc, 2).mMessage;
  EXPECT_EQ("Memory allocation error. " + std::string(2000, 'a') + ".", sFits);
  EXPECT_EQ("Memory allocation error. .", diagOf(SQL_HANDLE_DBC, mDbc, 1).mMessage)
      << "an argument that would reach 2048 characters is left out";
  // Memory allocation errors carry native code 0x5000C.
  EXPECT_EQ(0x5000C, diagOf(SQL_HANDLE_DBC, mDbc, 1).mNative);
  EXPECT_EQ("08S01", diagOf(SQL_HANDLE_DBC, mDbc, 3).mState);
}

// Records are added in this order: a warning, a sequence error, a memory management error and an
// error with a row and column; the memory error moves to the front while the others keep their
// order.
TEST_F(Diagnostics, RecordsKeepTheirOrderAndMemoryErrorsComeFirst) {
  // OptionValueChanged is a warning, so ulnError returns 0; the later errors return -1.
  EXPECT_EQ(0, ulnError(&mFnContext, ulnErrorCode_OptionValueChanged, "first"));
  EXPECT_EQ(-1, ulnError(&mFnContext, ulnErrorCode_FunctionSequenceError));
  EXPECT_EQ(-1, ulnError(&mFnContext, ulnErrorCode_MemoryManagementError, "late"));
  EXPECT_EQ(-1, ulnErrorExtended(&mFnContext, 4, 2, ulnErrorCode_InvalidCursorState));
  std::vector<std::string> sStates;
  for (acp_sint16_t i = 1; i <= 4; i++) {
    sStates.push_back(diagOf(SQL_HANDLE_DBC, mDbc, i).mState);
  }
  EXPECT_EQ((std::vector<std::string>{"HY013", "01S02", "HY010", "24000"}), sStates);
  EXPECT_EQ(331796, diagOf(SQL_HANDLE_DBC, mDbc, 3).mNative) << "0x5101400d >> 12";
  acp_sint32_t sRow = 0;
  acp_sint32_t sColumn = 0;
  // ulnErrorExtended stored row 4 and column 2 on the fourth record; the second record, made by
  // plain ulnError, has row number -1.
  ASSERT_EQ(SQL_SUCCESS, ulnGetDiagField(SQL_HANDLE_DBC, &mDbc->mObj, 4, SQL_DIAG_ROW_NUMBER, &sRow, 0, nullptr));
  ASSERT_EQ(SQL_SUCCESS, ulnGetDiagField(SQL_HANDLE_DBC, &mDbc->mObj, 4, SQL_DIAG_COLUMN_NUMBER, &sColumn, 0, nullptr));
  EXPECT_EQ(4, sRow);
  EXPECT_EQ(2, sColumn);
  ASSERT_EQ(SQL_SUCCESS, ulnGetDiagField(SQL_HANDLE_DBC, &mDbc->mObj, 2, SQL_DIAG_ROW_NUMBER, &sRow, 0, nullptr));
  EXPECT_EQ(-1, sRow);
  // The next call on the handle starts clean.
  ulnObjectSetSqlErrorRecordNumber(&mDbc->mObj, 3);
  ulnFnContext sNext;
  // After ULN_FID_ENDTRAN passes through gatedCall on the connection, no records remain and the
  // error record number is back at 1.
  ASSERT_EQ(0, ulntest::gatedCall(&sNext, &mDbc->mObj, ULN_OBJ_TYPE_DBC, ULN_FID_ENDTRAN, nullptr));
  EXPECT_EQ(0, ulntest::diagCount(mDbc));
  EXPECT_EQ(1, ulnObjectGetSqlErrorRecordNumber(&mDbc->mObj));
}

// A warning after an error leaves the call failed; success records do not
// lower a warning either.
TEST_F(Diagnostics, AnAddedRecordNeverLowersTheSeverity) {
  // Once the call has failed, a later warning returns -1 and leaves both the context and the
  // diagnostic header at SQL_ERROR.
  EXPECT_EQ(-1, ulnError(&mFnContext, ulnErrorCode_FunctionSequenceError));
  EXPECT_EQ(-1, ulnError(&mFnContext, ulnErrorCode_OptionValueChanged, "x"));
  EXPECT_EQ(SQL_ERROR, mFnContext.mSqlReturn);
  EXPECT_EQ(SQL_ERROR, ulnDiagGetReturnCode(&mDbc->mObj.mDiagHeader));

  // Reinitializing resets the context's return code, so the next warning can raise it to success
  // with info.
  ulnInitializeFnContext(&mFnContext, ULN_FID_GETINFO, &mDbc->mObj, ULN_OBJ_TYPE_DBC);
  EXPECT_EQ(0, ulnError(&mFnContext, ulnErrorCode_StringRightTruncated));
  aci_client_error_mgr_t sSuccess;
  ulnErrorMgrSetUlError(&sSuccess, ulnErrorCode_Success);
  // A success record, added with row and column -1, does not lower SUCCESS_WITH_INFO.
  EXPECT_EQ(0, ulnErrorAddDiagRec(&mFnContext, &sSuccess, -1, -1));
  EXPECT_EQ(SQL_SUCCESS_WITH_INFO, mFnContext.mSqlReturn);
  // A need-data or no-data outcome is replaced by what a record says.
  ulnInitializeFnContext(&mFnContext, ULN_FID_GETINFO, &mDbc->mObj, ULN_OBJ_TYPE_DBC);
  // The context is forced to SQL_NO_DATA so that the warning can be seen replacing it.
  mFnContext.mSqlReturn = SQL_NO_DATA;
  EXPECT_EQ(0, ulnError(&mFnContext, ulnErrorCode_StringRightTruncated));
  EXPECT_EQ(SQL_SUCCESS_WITH_INFO, mFnContext.mSqlReturn);
}

// A body that failed without a diagnostic must not report success.
TEST_F(Diagnostics, FailedBodyWithoutDiagnosticIsNoSuccess) {
  // In each case, mBefore is the return code before the check, mBody the body's result, mAfter the
  // expected return code, and mRecords the number of records then present.
  struct {
    SQLRETURN mBefore;
    acp_sint32_t mBody;
    SQLRETURN mAfter;
    acp_sint32_t mRecords;
  } sCases[] = {{SQL_SUCCESS, -1, SQL_ERROR, 1},     {SQL_SUCCESS_WITH_INFO, -1, SQL_ERROR, 1},
                {SQL_SUCCESS, 0, SQL_SUCCESS, 0},    {SQL_NEED_DATA, -1, SQL_NEED_DATA, 0},
                {SQL_NO_DATA, -1, SQL_NO_DATA, 0},   {SQL_ERROR, -1, SQL_ERROR, 0}};
  for (const auto& sCase : sCases) {
    // Each case starts from an empty diagnostic list and a fresh context, so the record counts do
    // not carry over between cases.
    ASSERT_EQ(0, ulnClearDiagnosticInfoFromObject(&mDbc->mObj));
    ulnInitializeFnContext(&mFnContext, ULN_FID_GETINFO, &mDbc->mObj, ULN_OBJ_TYPE_DBC);
    mFnContext.mSqlReturn = sCase.mBefore;
    ulnErrorCheckBodyFailure(&mFnContext, sCase.mBody, "ulnSomething");
    EXPECT_EQ(sCase.mAfter, mFnContext.mSqlReturn);
    EXPECT_EQ(sCase.mRecords, ulntest::diagCount(mDbc));
    if (sCase.mRecords == 1) {
      Diag sDiag = diagOf(SQL_HANDLE_DBC, mDbc);
      EXPECT_EQ("HY000", sDiag.mState);
      EXPECT_EQ("Internal Error : Invalid Protocol. (ulnSomething)", sDiag.mMessage);
    }
  }
}

// Exhausted record memory: the spare record carries the first error (with
// an empty message), later ones are lost, and invalid handle needs nothing.
TEST_F(Diagnostics, SpareRecordWhenMemoryIsExhausted) {
  // Only the diagnostic memory's malloc is replaced, in a copy of its op set, so that every record
  // allocation fails; the real set is put back before the records are read.
  uluMemory* sMemory = mDbc->mObj.mDiagHeader.mMemory;
  uluMemoryOpSet* sReal = sMemory->mOp;
  uluMemoryOpSet sFailing = *sReal;
  sFailing.mMalloc = [](uluMemory*, void** aPtr, acp_uint32_t) -> acp_sint32_t {
    *aPtr = nullptr;
    return -1;
  };
  sMemory->mOp = &sFailing;
  // The first error goes into the spare record, and the second has nowhere to go.
  EXPECT_EQ(-1, ulnError(&mFnContext, ulnErrorCode_FunctionSequenceError));
  EXPECT_EQ(-1, ulnError(&mFnContext, ulnErrorCode_InvalidCursorState));
  // Invalid handle sets the return code to SQL_INVALID_HANDLE without any record.
  EXPECT_EQ(-1, ulnError(&mFnContext, ulnErrorCode_InvalidHandle));
  EXPECT_EQ(SQL_INVALID_HANDLE, mFnContext.mSqlReturn);
  sMemory->mOp = sReal;
  EXPECT_EQ(1, ulntest::diagCount(mDbc));
  Diag sDiag = diagOf(SQL_HANDLE_DBC, mDbc);
  EXPECT_EQ("HY010", sDiag.mState);
  EXPECT_EQ("", sDiag.mMessage);
  // The spare record keeps the sequence error's native code, 0x5101400d shifted right by 12, even
  // though its message is empty.
  EXPECT_EQ(0x5101400d >> 12, sDiag.mNative);
  EXPECT_EQ(ACP_TRUE, mDbc->mObj.mDiagHeader.mStaticDiagRec.mIsStatic);
  // The next call makes its records normally again.
  ASSERT_EQ(0, ulnClearDiagnosticInfoFromObject(&mDbc->mObj));
  EXPECT_EQ(-1, ulnError(&mFnContext, ulnErrorCode_InvalidCursorState));
  EXPECT_EQ("Invalid cursor state.", diagOf(SQL_HANDLE_DBC, mDbc).mMessage);
}

TEST_F(Diagnostics, GetDiagRecCases) {
  // One record is made here, a 26-character message on the connection.
  EXPECT_EQ(-1, ulnError(&mFnContext, ulnErrorCode_ConnectionDoesNotExist));  // 26 characters
  // Each output starts with junk so that the clearing on refusal can be seen.
  acp_char_t sState[6] = "xxxxx";
  acp_sint32_t sNative = 7;
  acp_char_t sText[64] = "junk";
  acp_sint16_t sLength = 9;
  // Record 0, a negative number, a negative buffer length: SQL_ERROR with the
  // outputs cleared; past the count: SQL_NO_DATA, cleared as well.
  const struct {
    acp_sint16_t mRecord;
    acp_sint16_t mBufferLength;
    SQLRETURN mRc;
  } sRefused[] = {{0, 64, SQL_ERROR}, {-1, 64, SQL_ERROR}, {1, -1, SQL_ERROR}, {2, 64, SQL_NO_DATA}};
  // The outputs are reset before each case so that every case's own clearing is checked.
  for (const auto& sCase : sRefused) {
    std::strcpy(sState, "xxxxx");
    sNative = 7;
    std::strcpy(sText, "junk");
    sLength = 9;
    EXPECT_EQ(sCase.mRc, ulnGetDiagRec(SQL_HANDLE_DBC, &mDbc->mObj, sCase.mRecord, sState, &sNative, sText,
                                       sCase.mBufferLength, &sLength, ACP_FALSE, ACP_FALSE));
    EXPECT_STREQ("", sState);
    EXPECT_EQ(0, sNative);
    EXPECT_EQ(0, sLength);
    // The text is checked only when the buffer length is positive.
    if (sCase.mBufferLength > 0) {
      EXPECT_STREQ("", sText);
    }
  }
  // A buffer of exactly the message length: one character short, with info.
  acp_char_t sExact[26];
  // A 26-byte buffer holds 25 characters and the terminator; the reported length is still the full
  // 26.
  EXPECT_EQ(SQL_SUCCESS_WITH_INFO, ulnGetDiagRec(SQL_HANDLE_DBC, &mDbc->mObj, 1, sState, &sNative, sExact,
                                                 sizeof(sExact), &sLength, ACP_FALSE, ACP_FALSE));
  EXPECT_STREQ("Connection does not exist", sExact);
  EXPECT_EQ(26, sLength);
  EXPECT_STREQ("08003", sState);
  // The state, native and length outputs may be null; the text alone is returned.
  EXPECT_EQ(SQL_SUCCESS, ulnGetDiagRec(SQL_HANDLE_DBC, &mDbc->mObj, 1, nullptr, nullptr, sText, sizeof(sText),
                                       nullptr, ACP_FALSE, ACP_FALSE));
  // Wrong handle types are invalid handles.
  EXPECT_EQ(SQL_INVALID_HANDLE, ulnGetDiagRec(SQL_HANDLE_STMT, &mDbc->mObj, 1, sState, nullptr, nullptr, 0, nullptr,
                                              ACP_FALSE, ACP_FALSE));
  EXPECT_EQ(SQL_INVALID_HANDLE,
            ulnGetDiagRec(SQL_HANDLE_DBC, nullptr, 1, sState, nullptr, nullptr, 0, nullptr, ACP_FALSE, ACP_FALSE));
  // The old-style reader removes what it read.
  EXPECT_EQ(SQL_SUCCESS, ulnGetDiagRec(SQL_HANDLE_DBC, &mDbc->mObj, 1, sState, nullptr, sText, sizeof(sText),
                                       nullptr, ACP_TRUE, ACP_FALSE));
  // With ACP_TRUE in the ninth argument the record was removed, so asking for record 1 again gives
  // SQL_NO_DATA.
  EXPECT_EQ(SQL_NO_DATA, ulnGetDiagRec(SQL_HANDLE_DBC, &mDbc->mObj, 1, sState, nullptr, sText, sizeof(sText),
                                       nullptr, ACP_FALSE, ACP_FALSE));
}

// The statement holds one sequence-error record and a row count above 32 bits, 0x100000005.
TEST_F(Diagnostics, GetDiagFieldCases) {
  connected();
  ulnStmt* sStmt = newStmt();
  ulnFnContext sStmtContext;
  ulnInitializeFnContext(&sStmtContext, ULN_FID_EXECUTE, &sStmt->mObj, ULN_OBJ_TYPE_STMT);
  EXPECT_EQ(-1, ulnError(&sStmtContext, ulnErrorCode_FunctionSequenceError));
  // The row count needs more than 32 bits, so the later read shows which part survives.
  ulnDiagSetRowCount(&sStmt->mObj.mDiagHeader, 0x100000005LL);
  struct {
    const char* mName;
    void* mHandle;
    acp_sint16_t mType;
    acp_uint16_t mState;
    acp_sint16_t mRecord;
    acp_sint16_t mField;
    acp_sint16_t mBufferLength;
    SQLRETURN mRc;
  } sCases[] = {
      {"ReturnCode", sStmt, SQL_HANDLE_STMT, ULN_S_S1, 0, SQL_DIAG_RETURNCODE, 0, SQL_SUCCESS},
      {"RowCountInS1", sStmt, SQL_HANDLE_STMT, ULN_S_S1, 0, SQL_DIAG_ROW_COUNT, 0, SQL_ERROR},
      {"RowCountInS4", sStmt, SQL_HANDLE_STMT, ULN_S_S4, 0, SQL_DIAG_ROW_COUNT, 0, SQL_SUCCESS},
      {"RowCountOnDbc", mDbc, SQL_HANDLE_DBC, ULN_S_C5, 0, SQL_DIAG_ROW_COUNT, 0, SQL_ERROR},
      {"DynamicFunctionOnDbc", mDbc, SQL_HANDLE_DBC, ULN_S_C5, 0, SQL_DIAG_DYNAMIC_FUNCTION, 8, SQL_ERROR},
      {"DynamicFunction", sStmt, SQL_HANDLE_STMT, ULN_S_S1, 0, SQL_DIAG_DYNAMIC_FUNCTION, 8, SQL_SUCCESS},
      {"DynamicFunctionNoBuffer", sStmt, SQL_HANDLE_STMT, ULN_S_S1, 0, SQL_DIAG_DYNAMIC_FUNCTION, 0, SQL_ERROR},
      {"CursorRowCount", sStmt, SQL_HANDLE_STMT, ULN_S_S1, 0, SQL_DIAG_CURSOR_ROW_COUNT, 0, SQL_SUCCESS},
      {"Number", sStmt, SQL_HANDLE_STMT, ULN_S_S1, 0, SQL_DIAG_NUMBER, 0, SQL_SUCCESS},
      {"SqlState", sStmt, SQL_HANDLE_STMT, ULN_S_S1, 1, SQL_DIAG_SQLSTATE, 6, SQL_SUCCESS},
      {"SqlStateShort", sStmt, SQL_HANDLE_STMT, ULN_S_S1, 1, SQL_DIAG_SQLSTATE, 3, SQL_SUCCESS_WITH_INFO},
      {"SqlStateNoBuffer", sStmt, SQL_HANDLE_STMT, ULN_S_S1, 1, SQL_DIAG_SQLSTATE, 0, SQL_ERROR},
      {"RecordZero", sStmt, SQL_HANDLE_STMT, ULN_S_S1, 0, SQL_DIAG_NATIVE, 0, SQL_ERROR},
      {"NoSuchRecord", sStmt, SQL_HANDLE_STMT, ULN_S_S1, 2, SQL_DIAG_NATIVE, 0, SQL_NO_DATA},
      {"ClassOrigin", sStmt, SQL_HANDLE_STMT, ULN_S_S1, 1, SQL_DIAG_CLASS_ORIGIN, 8, SQL_SUCCESS},
      {"UnknownField", sStmt, SQL_HANDLE_STMT, ULN_S_S1, 1, 99, 8, SQL_ERROR},
      {"WrongType", sStmt, SQL_HANDLE_DBC, ULN_S_S1, 1, SQL_DIAG_NATIVE, 0, SQL_INVALID_HANDLE},
  };
  // Each case first puts its handle into mState with setState; the table shows that the row count
  // is available on a statement in S4 only, never on a connection, and that text fields need a
  // positive buffer length.
  for (const auto& sCase : sCases) {
    setState(sCase.mHandle, sCase.mState);
    // The value buffer is 16 bytes and zeroed, so the short SQLSTATE case truncates into a 3-byte
    // length.
    acp_char_t sValue[16] = {};
    acp_sint16_t sLength = -1;
    EXPECT_EQ(sCase.mRc, ulnGetDiagField(sCase.mType, static_cast<ulnObject*>(sCase.mHandle), sCase.mRecord,
                                         sCase.mField, sValue, sCase.mBufferLength, &sLength))
        << sCase.mName;
  }
  setState(sStmt, ULN_S_S4);
  acp_sint32_t sValue = 0;
  acp_sint16_t sLength = 0;
  // Reading 0x100000005 into a 32-bit value gives 5, with a length of 4.
  ASSERT_EQ(SQL_SUCCESS, ulnGetDiagField(SQL_HANDLE_STMT, &sStmt->mObj, 0, SQL_DIAG_ROW_COUNT, &sValue, 0, &sLength));
  EXPECT_EQ(5, sValue) << "the low 32 bits";
  EXPECT_EQ(4, sLength);
  acp_sint16_t sRc = 0;
  // The return code is written as 16 bits, so the length is 2; it holds the statement's SQL_ERROR.
  ASSERT_EQ(SQL_SUCCESS, ulnGetDiagField(SQL_HANDLE_STMT, &sStmt->mObj, 0, SQL_DIAG_RETURNCODE, &sRc, 0, &sLength));
  EXPECT_EQ(SQL_ERROR, sRc);
  EXPECT_EQ(2, sLength);
  acp_char_t sState[3];
  // A 3-byte buffer takes "HY" and the terminator; the length still reports all 5 characters, and
  // the call returns with info.
  ASSERT_EQ(SQL_SUCCESS_WITH_INFO,
            ulnGetDiagField(SQL_HANDLE_STMT, &sStmt->mObj, 1, SQL_DIAG_SQLSTATE, sState, sizeof(sState), &sLength));
  EXPECT_STREQ("HY", sState);
  EXPECT_EQ(5, sLength);
  acp_char_t sMessage[64];
  ASSERT_EQ(SQL_SUCCESS, ulnGetDiagField(SQL_HANDLE_STMT, &sStmt->mObj, 1, SQL_DIAG_MESSAGE_TEXT, sMessage,
                                         sizeof(sMessage), &sLength));
  EXPECT_STREQ("Function sequence error.", sMessage);
  // A null value pointer for SQL_DIAG_NATIVE gives SQL_ERROR.
  EXPECT_EQ(SQL_ERROR, ulnGetDiagField(SQL_HANDLE_STMT, &sStmt->mObj, 1, SQL_DIAG_NATIVE, nullptr, 0, &sLength));
  // The statement is put back in ULN_S_S1, the state it had in most cases above.
  setState(sStmt, ULN_S_S1);
}

// The parent starts with 24000; the child holds HY001 then HY010, since memory errors go first.
TEST_F(Diagnostics, MovingRecordsToAnotherHandle) {
  connected();
  ulnStmt* sChild = newStmt();
  ulnStmt* sParent = newStmt();
  ulnFnContext sChildContext;
  ulnFnContext sParentContext;
  ulnInitializeFnContext(&sChildContext, ULN_FID_EXECUTE, &sChild->mObj, ULN_OBJ_TYPE_STMT);
  ulnInitializeFnContext(&sParentContext, ULN_FID_SETPOS, &sParent->mObj, ULN_OBJ_TYPE_STMT);
  EXPECT_EQ(-1, ulnError(&sParentContext, ulnErrorCode_InvalidCursorState));
  EXPECT_EQ(-1, ulnErrorExtended(&sChildContext, 2, 3, ulnErrorCode_FunctionSequenceError));
  EXPECT_EQ(-1, ulnError(&sChildContext, ulnErrorCode_MemoryAllocError, "x"));
  // The destination is the first argument: after the move, the child is empty, and the parent
  // reads HY001 first, then its own 24000, then HY010.
  ASSERT_EQ(0, ulnDiagRecMoveAll(&sParent->mObj, &sChild->mObj));
  EXPECT_EQ(0, ulntest::diagCount(sChild));
  ASSERT_EQ(3, ulntest::diagCount(sParent));
  EXPECT_EQ("HY001", diagOf(SQL_HANDLE_STMT, sParent, 1).mState);
  EXPECT_EQ("24000", diagOf(SQL_HANDLE_STMT, sParent, 2).mState);
  EXPECT_EQ("HY010", diagOf(SQL_HANDLE_STMT, sParent, 3).mState);
  ulnDiagRecRemoveAll(&sParent->mObj);
  EXPECT_EQ(0, ulntest::diagCount(sParent));
}

// A server error result in a read block, as the server would send it.
class ErrorResults : public ulntest::Family {
 protected:
  // The protocol context is zeroed and given a read block over mData, so each test only writes one
  // result and delivers it.
  void SetUp() override {
    Family::SetUp();
    std::memset(&mPt, 0, sizeof(mPt));
    mBlock.mBlockSize = sizeof(mData);
    mBlock.mData = mData;
    mPt.mReadBlock = &mBlock;
    mPt.mProtocol.mOpID = CMP_OP_DB_ErrorResult;
  }
  // One ErrorResult after the block header; aCut bytes missing at the end.
  void put(acp_uint8_t aOperation, acp_uint32_t aIndex, acp_uint32_t aCode, const std::string& aMessage,
           acp_uint32_t aCut = 0) {
    // The record starts after a 16-byte header: the operation is at +0, the index at +1, the code
    // at +5, the 16-bit message length at +9 and the text at +11.
    acp_uint8_t* sAt = mData + 16;
    sAt[0] = aOperation;
    cmbPutU32(sAt + 1, aIndex);
    cmbPutU32(sAt + 5, aCode);
    cmbPutU16(sAt + 9, static_cast<acp_uint16_t>(aMessage.size()));
    std::memcpy(sAt + 11, aMessage.data(), aMessage.size());
    mBlock.mCursor = 16;
    // For example, "Table not found" with no cut gives 16 + 11 + 15 = 42 bytes of data; aCut then
    // trims that many bytes off the end.
    mBlock.mDataSize = static_cast<acp_uint16_t>(16 + 11 + aMessage.size() - aCut);
  }
  // The third argument to the callback is passed as null.
  ACI_RC deliver(ulnFnContext* aFnContext) { return ulnCallbackErrorResult(&mPt, &mPt.mProtocol, nullptr, aFnContext); }

  // The protocol context reads the block through mReadBlock.
  cmiProtocolContext mPt;
  cmbBlock mBlock;
  // The 512 bytes must hold the 16-byte header, the 11 fixed bytes and the message.
  acp_uint8_t mData[512];
};

TEST_F(ErrorResults, ServerErrorBecomesARecord) {
  ulnFnContext sFnContext;
  ulnInitializeFnContext(&sFnContext, ULN_FID_GETINFO, &mDbc->mObj, ULN_OBJ_TYPE_DBC);
  put(CMP_OP_DB_Prepare, 0, 0x31031000, "Table not found");
  EXPECT_EQ(ACI_SUCCESS, deliver(&sFnContext));
  // The cursor ending exactly at the data size shows that no byte past the record was read.
  EXPECT_EQ(mBlock.mDataSize, mBlock.mCursor) << "exactly its fields are read";
  EXPECT_EQ(SQL_ERROR, sFnContext.mSqlReturn);
  Diag sDiag = diagOf(SQL_HANDLE_DBC, mDbc);
  EXPECT_EQ("42S02", sDiag.mState);
  EXPECT_EQ("Table not found", sDiag.mMessage);
  // The native code is the server code shifted right by 12: 0x31031000 gives 0x31031. The record's
  // column number is -2.
  EXPECT_EQ(0x31031, sDiag.mNative);
  acp_sint32_t sColumn = 0;
  ASSERT_EQ(SQL_SUCCESS, ulnGetDiagField(SQL_HANDLE_DBC, &mDbc->mObj, 1, SQL_DIAG_COLUMN_NUMBER, &sColumn, 0, nullptr));
  EXPECT_EQ(-2, sColumn);
  // A server code whose action is "ignore" leaves no trace.
  put(CMP_OP_DB_Prepare, 0, 0x42001000, "ignored");
  EXPECT_EQ(ACI_SUCCESS, deliver(&sFnContext));
  EXPECT_EQ(1, ulntest::diagCount(mDbc));
  // Not a connection or statement: the error cannot be placed.
  ulnFnContext sEnvContext;
  ulnInitializeFnContext(&sEnvContext, ULN_FID_ENDTRAN, &mEnv->mObj, ULN_OBJ_TYPE_ENV);
  put(CMP_OP_DB_Transaction, 0, 0x31031000, "x");
  // The delivery still succeeds even though the error is placed on the environment as a memory
  // management diagnostic.
  EXPECT_EQ(ACI_SUCCESS, deliver(&sEnvContext));
  EXPECT_EQ("Memory management error CallbackErrorResult", diagOf(SQL_HANDLE_ENV, mEnv).mMessage);
}

// With a parameter set of 5, status array entries are 1-based by server index: index 3 marks
// sStatus[2].
TEST_F(ErrorResults, ArrayExecutionMarksOnlyARowOfTheParameterSet) {
  connected();
  ulnStmt* sStmt = newStmt();
  // The statement type is given a fixed value before the array execution is delivered.
  sStmt->mStatementType = 0x10003;
  acp_uint16_t sStatus[5] = {0, 0, 0, 0, 0};
  ulnStmtSetAttrParamStatusPtr(sStmt, sStatus);
  ulnStmtSetAttrParamsetSize(sStmt, 5);
  ulnFnContext sFnContext;
  ulnInitializeFnContext(&sFnContext, ULN_FID_EXECUTE, &sStmt->mObj, ULN_OBJ_TYPE_STMT);
  put(CMP_OP_DB_Execute, 3, 0x3102A000, "unique violated");
  EXPECT_EQ(ACI_SUCCESS, deliver(&sFnContext));
  EXPECT_EQ((std::vector<acp_uint16_t>{0, 0, SQL_PARAM_ERROR, 0, 0}), std::vector<acp_uint16_t>(sStatus, sStatus + 5));
  EXPECT_EQ(SQL_ERROR, sFnContext.mSqlReturn);
  acp_sint32_t sRow = 0;
  ASSERT_EQ(SQL_SUCCESS, ulnGetDiagField(SQL_HANDLE_STMT, &sStmt->mObj, 1, SQL_DIAG_ROW_NUMBER, &sRow, 0, nullptr));
  EXPECT_EQ(3, sRow);
  EXPECT_EQ("23000", diagOf(SQL_HANDLE_STMT, sStmt).mState);
  // Index 0 and indexes beyond the parameter set name no element: nothing
  // is written outside the array.
  std::memset(sStatus, 0, sizeof(sStatus));
  // Index 0, 6 (past the 5-element set) and 0xFFFFFFFF name no element, so each delivery succeeds
  // and the array stays all zeros.
  for (acp_uint32_t sIndex : {0u, 6u, 0xFFFFFFFFu}) {
    put(CMP_OP_DB_Execute, sIndex, 0x3102A000, "x");
    EXPECT_EQ(ACI_SUCCESS, deliver(&sFnContext));
  }
  EXPECT_EQ((std::vector<acp_uint16_t>{0, 0, 0, 0, 0}), std::vector<acp_uint16_t>(sStatus, sStatus + 5));
  // Without a status array nothing is written either.
  ulnStmtSetAttrParamStatusPtr(sStmt, nullptr);
  // With the status pointer set to null, the delivery still returns ACI_SUCCESS.
  put(CMP_OP_DB_Execute, 2, 0x3102A000, "x");
  EXPECT_EQ(ACI_SUCCESS, deliver(&sFnContext));
}

TEST_F(ErrorResults, UnknownPropertyIsSwitchedOff) {
  ulnFnContext sFnContext;
  ulnInitializeFnContext(&sFnContext, ULN_FID_DRIVERCONNECT, &mDbc->mObj, ULN_OBJ_TYPE_DBC);
  // mTxnIsolation is set to 4 first, so its clearing to 0 by the refusal of property 8 can be
  // seen.
  mDbc->mTxnIsolation = 4;
  put(CMP_OP_DB_PropertySet, 8, 0x420DB000, "unknown property");
  EXPECT_EQ(ACI_SUCCESS, deliver(&sFnContext));
  EXPECT_EQ(0u, mDbc->mTxnIsolation);
  EXPECT_EQ(0, ulnConnAttrArrHasId(&mDbc->mUnsupportedProperties, ULN_CONN_ATTR_TXN_ISOLATION));
  EXPECT_EQ(0, ulnConnAttrArrHasPropertyId(&mDbc->mUnsupportedProperties, 8));
  EXPECT_EQ(0, ulntest::diagCount(mDbc)) << "the refusal is not an error of the call";
  // A refusal of a PropertyGet, here property 29, clears mLobCacheThreshold in the same way.
  put(CMP_OP_DB_PropertyGet, 29, 0x420DB000, "unknown property");
  EXPECT_EQ(ACI_SUCCESS, deliver(&sFnContext));
  EXPECT_EQ(0u, mDbc->mLobCacheThreshold);
  EXPECT_EQ(0, ulnConnAttrArrHasId(&mDbc->mUnsupportedProperties, ULN_CONN_ATTR_LOB_CACHE_THRESHOLD));
  // Property 12 is not switched off; it leaves an HY000 record naming the property as UNKNOWN.
  put(CMP_OP_DB_PropertySet, 12, 0x420DB000, "unknown property");
  EXPECT_EQ(ACI_SUCCESS, deliver(&sFnContext));
  Diag sDiag = diagOf(SQL_HANDLE_DBC, mDbc);
  EXPECT_EQ("HY000", sDiag.mState);
  EXPECT_EQ("Incompatible property : [UNKNOWN]. Upgrade server.", sDiag.mMessage);
}

// A fetch error on a fresh statement gives a memory management diagnostic about registering the
// fetch error.
TEST_F(ErrorResults, FetchErrorWithoutCacheAndTruncatedResults) {
  connected();
  ulnStmt* sStmt = newStmt();
  ulnFnContext sFnContext;
  ulnInitializeFnContext(&sFnContext, ULN_FID_FETCH, &sStmt->mObj, ULN_OBJ_TYPE_STMT);
  put(CMP_OP_DB_Fetch, 0, 0x31031000, "row error");
  EXPECT_EQ(ACI_SUCCESS, deliver(&sFnContext));
  EXPECT_EQ("Memory management error ulnCallbackErrorResult : while registering fetch error",
            diagOf(SQL_HANDLE_STMT, sStmt).mMessage);
  // A message that runs past the block's data, or fixed fields that do, fail
  // the read without reading past the block.
  ulnInitializeFnContext(&sFnContext, ULN_FID_PREPARE, &sStmt->mObj, ULN_OBJ_TYPE_STMT);
  ASSERT_EQ(0, ulnClearDiagnosticInfoFromObject(&sStmt->mObj));
  // Cutting 3 bytes leaves the message length pointing past the data, so the read fails.
  put(CMP_OP_DB_Prepare, 0, 0x31031000, "cut message", 3);
  EXPECT_EQ(ACI_FAILURE, deliver(&sFnContext));
  // With an empty message, cutting 5 bytes ends the data at 22, inside the 4-byte code field at
  // offsets 21 to 24, so the read fails as well.
  put(CMP_OP_DB_Prepare, 0, 0x31031000, "", 5);
  EXPECT_EQ(ACI_FAILURE, deliver(&sFnContext));
  // Each of the two failures leaves one invalid-protocol record.
  ASSERT_EQ(2, ulntest::diagCount(sStmt));
  Diag sDiag = diagOf(SQL_HANDLE_STMT, sStmt);
  EXPECT_EQ("HY000", sDiag.mState);
  EXPECT_EQ("Internal Error : Invalid Protocol. (ulnCallbackErrorResult)", sDiag.mMessage);
}

// Communication errors become client errors; link failures end the
// connected state.
TEST_F(Diagnostics, CommunicationErrorsAreTranslated) {
  // In each case, mEndsLink states whether the error clears mIsConnected; every case sets it to 1
  // beforehand.
  struct {
    acp_uint32_t mCmError;
    acp_sint32_t mPrivilege;
    const char* mState;
    const char* mMessage;
    bool mEndsLink;
  } sCases[] = {
      {cmERR_TIMED_OUT, 0, "HYT01", "Connection timeout.", true},
      {cmERR_CONNECTION_CLOSED, 0, "08S01", "Communication link failure. Connection closed", true},
      {cmERR_CALLBACK_DOES_NOT_EXIST, 0, "HY013", "Communication module callback function does not exist.", false},
      {cmERR_CONNECT_FAIL, 0, "08001", "Client unable to establish connection.", true},
      {cmERR_CONNECT_INVALID_ARGUMENT, 0, "HY000", "Invalid connect() argument.", true},
      {cmERR_READ_FAIL, 0, "08S01", "Communication link failure. CM ErrorCode : 0x71018, System errno : 5", false},
  };
  for (const auto& sCase : sCases) {
    ASSERT_EQ(0, ulnClearDiagnosticInfoFromObject(&mDbc->mObj));
    ulnInitializeFnContext(&mFnContext, ULN_FID_GETINFO, &mDbc->mObj, ULN_OBJ_TYPE_DBC);
    mDbc->mIsConnected = 1;
    mDbc->mPrivilege = sCase.mPrivilege;
    // errno is set to 5 so that messages that report the system errno show 5, as the read-failure
    // case does.
    errno = 5;
    (void)aciSetErrorCode(sCase.mCmError);
    EXPECT_EQ(-1, ulnErrHandleCmError(&mFnContext, nullptr));
    Diag sDiag = diagOf(SQL_HANDLE_DBC, mDbc);
    EXPECT_EQ(sCase.mState, sDiag.mState) << std::hex << sCase.mCmError;
    EXPECT_EQ(sCase.mMessage, sDiag.mMessage);
    EXPECT_EQ(sCase.mEndsLink ? 0 : 1, mDbc->mIsConnected) << std::hex << sCase.mCmError;
  }
  // Out of IPC channels: another SYSDBA session runs when this one is SYSDBA.
  aci_client_error_mgr_t sMgr;
  // Without privilege, running out of IPC channels gives the generic connection failure; with
  // privilege 1, the SYSDBA message.
  ulnErrorMgrSetCmError(mDbc, &sMgr, cmERR_NO_MORE_IPC_CHANNELS);
  EXPECT_STREQ("Client unable to establish connection.", sMgr.mErrorMessage);
  mDbc->mPrivilege = 1;
  ulnErrorMgrSetCmError(mDbc, &sMgr, cmERR_NO_MORE_IPC_CHANNELS);
  EXPECT_STREQ("Another SYSDBA session is already running.", sMgr.mErrorMessage);
  // The unlisted code 0x710A3061 gives state 08S01.
  ulnErrorMgrSetCmError(mDbc, &sMgr, 0x710A3061);
  EXPECT_STREQ("08S01", sMgr.mErrorState);
  ulnErrorMgrSetCmError(mDbc, &sMgr, cmERR_DL_OPEN_FAIL);
  // cmERR_DL_OPEN_FAIL is translated to error code 0x5120d098.
  EXPECT_EQ(0x5120d098u, sMgr.mErrorCode);
  // Privilege and the connected flag are restored to 0 after the direct checks.
  mDbc->mPrivilege = 0;
  mDbc->mIsConnected = 0;
  // Only a connection or statement can take a communication error.
  ulnFnContext sEnvContext;
  ulnInitializeFnContext(&sEnvContext, ULN_FID_ENDTRAN, &mEnv->mObj, ULN_OBJ_TYPE_ENV);
  // On an environment the call still returns -1 but records only a memory management diagnostic.
  EXPECT_EQ(-1, ulnErrHandleCmError(&sEnvContext, nullptr));
  EXPECT_EQ("Memory management error ulnErrHandleCmError : object type is neither DBC nor STMT.",
            diagOf(SQL_HANDLE_ENV, mEnv).mMessage);
}

}  // namespace
