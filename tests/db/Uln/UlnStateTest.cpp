// The call gates and the three state tables: refusals (which keep the state
// and post the cell's SQLSTATE and text), exit transitions by return code,
// and the main roads through allocation and release.
#include "UlnTestUtil.h"

namespace {

using ulntest::Diag;
using ulntest::diagOf;
using ulntest::Family;
using ulntest::gatedCall;
using ulntest::setState;
using ulntest::stateOf;

constexpr const char* kSequence = "Function sequence error.";
constexpr const char* kCursor = "Invalid cursor state.";

// One cell of the statement state table. mFuncId and mState pick the cell, while mPrepared and
// mArg supply what some cells also read. A null mSqlState marks a cell that lets the call through,
// and then mMessage is not checked.
struct RefusalCase {
  const char* mName;
  acp_uint32_t mFuncId;
  acp_uint16_t mState;
  // Copied into mIsPrepared, which some cells read before the cursor state. ExecuteS5NotPrepared
  // gets HY010, but the same call in S5 when prepared gets 24000.
  bool mPrepared;
  acp_sint32_t mArg;       // attribute, length or option when the cell reads one
  const char* mSqlState;   // nullptr: the call runs
  const char* mMessage;
};

// The Family base supplies connected(), newStmt(), mDbc and mEnv. The parameter adds one table row
// per test instance.
class StmtCells : public Family, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(StmtCells, RefuseWithTheCellErrorAndKeepTheState) {
  const RefusalCase& sCase = GetParam();
  connected();
  ulnStmt* sStmt = newStmt();
  // setState puts the statement straight into the row's state without the calls that would
  // normally lead there. The prepared flag is set on its own because the state does not imply it.
  setState(sStmt, sCase.mState);
  sStmt->mIsPrepared = sCase.mPrepared ? 1 : 0;
  // Both widths are built from the same mArg because SQLFreeStmt's cell reads a 16-bit option and
  // the other cells read a 32-bit value. For example, FreeStmtNeedData passes SQL_CLOSE through
  // sOption.
  acp_sint32_t sArg = sCase.mArg;
  acp_uint16_t sOption = static_cast<acp_uint16_t>(sCase.mArg);
  void* sArgs = sCase.mFuncId == ULN_FID_FREESTMT ? static_cast<void*>(&sOption) : static_cast<void*>(&sArg);

  ulnFnContext sFnContext;
  // ulnEnter is called directly rather than through gatedCall, so only the entry gate decides the
  // outcome. 0 means the call may run, and -1 means it was refused.
  ulnInitializeFnContext(&sFnContext, sCase.mFuncId, &sStmt->mObj, ULN_OBJ_TYPE_STMT);
  acp_sint32_t sEntered = ulnEnter(&sFnContext, sArgs);
  if (sCase.mSqlState == nullptr) {
    ASSERT_EQ(0, sEntered) << sCase.mName;
    // While the call is inside, the busy mark holds its function id.
    EXPECT_EQ(sCase.mFuncId, ulnBusyLoad(&sStmt->mObj.mExecFuncID));
    // The row's state is set again before ulnExit, so the exit transition starts from the row's
    // state whatever the entry did.
    setState(sStmt, sCase.mState);
    (void)ulnExit(&sFnContext);
  } else {
    // A refusal returns -1, leaves SQL_ERROR in the context and posts exactly the cell's SQLSTATE
    // and text on the statement. The state must stay where it was.
    ASSERT_EQ(-1, sEntered) << sCase.mName;
    EXPECT_EQ(SQL_ERROR, sFnContext.mSqlReturn);
    Diag sDiag = diagOf(SQL_HANDLE_STMT, sStmt);
    EXPECT_EQ(sCase.mSqlState, sDiag.mState) << sCase.mName;
    EXPECT_EQ(sCase.mMessage, sDiag.mMessage) << sCase.mName;
    EXPECT_EQ(sCase.mState, stateOf(sStmt)) << sCase.mName;
  }
  // Whatever happened, the lock and the busy mark are given back.
  EXPECT_EQ(ULN_FID_NONE, ulnBusyLoad(&sStmt->mObj.mExecFuncID));
  // The connection's lock is the one taken on entry; a refusal path that kept it would block every
  // later call on the connection.
  EXPECT_EQ(ACP_FALSE, mDbc->mObj.mLock->mHeld);
}

// Test names come from mName, so each must be unique and a valid identifier. Rows in pairs show
// what a cell reads besides the state. CursorTypeS2, CursorTypeS4 and CursorTypeS1Runs give three
// outcomes for one attribute. OtherAttributeS4Runs passes because attribute 0 is not a cursor
// attribute. PutData with SQL_NULL_DATA after a piece is refused, while a length of 10 runs.
INSTANTIATE_TEST_SUITE_P(
    Table, StmtCells,
    ::testing::Values(
        RefusalCase{"ExecuteUnprepared", ULN_FID_EXECUTE, ULN_S_S1, false, 0, "HY010", kSequence},
        RefusalCase{"ExecuteOpenCursorS5", ULN_FID_EXECUTE, ULN_S_S5, true, 0, "24000", kCursor},
        RefusalCase{"ExecuteOpenCursorS6", ULN_FID_EXECUTE, ULN_S_S6, true, 0, "24000", kCursor},
        RefusalCase{"ExecuteOpenCursorS7", ULN_FID_EXECUTE, ULN_S_S7, true, 0, "24000", kCursor},
        RefusalCase{"ExecuteS5NotPrepared", ULN_FID_EXECUTE, ULN_S_S5, false, 0, "HY010", kSequence},
        RefusalCase{"ExecuteS4NotPrepared", ULN_FID_EXECUTE, ULN_S_S4, false, 0, "HY010", kSequence},
        RefusalCase{"FetchS4", ULN_FID_FETCH, ULN_S_S4, true, 0, "24000", kCursor},
        RefusalCase{"FetchS1", ULN_FID_FETCH, ULN_S_S1, false, 0, "HY010", kSequence},
        RefusalCase{"FetchS2", ULN_FID_FETCH, ULN_S_S2, true, 0, "HY010", kSequence},
        RefusalCase{"FetchScrollS3", ULN_FID_FETCHSCROLL, ULN_S_S3, true, 0, "HY010", kSequence},
        RefusalCase{"CloseCursorS1", ULN_FID_CLOSECURSOR, ULN_S_S1, false, 0, "24000", kCursor},
        RefusalCase{"CloseCursorS4", ULN_FID_CLOSECURSOR, ULN_S_S4, true, 0, "24000", kCursor},
        RefusalCase{"CursorTypeS2", ULN_FID_SETSTMTATTR, ULN_S_S2, true, SQL_ATTR_CURSOR_TYPE, "HY011",
                    "Attribute cannot be set now."},
        RefusalCase{"CursorTypeS4", ULN_FID_SETSTMTATTR, ULN_S_S4, true, SQL_ATTR_CURSOR_TYPE, "24000", kCursor},
        RefusalCase{"CursorTypeS1Runs", ULN_FID_SETSTMTATTR, ULN_S_S1, false, SQL_ATTR_CURSOR_TYPE, nullptr, ""},
        RefusalCase{"OtherAttributeS4Runs", ULN_FID_SETSTMTATTR, ULN_S_S4, true, 0, nullptr, ""},
        RefusalCase{"CursorAttributeNeedData", ULN_FID_SETSTMTATTR, ULN_S_S8, true, SQL_ATTR_CONCURRENCY, "HY011",
                    "Attribute cannot be set now."},
        RefusalCase{"AttributeNeedData", ULN_FID_SETSTMTATTR, ULN_S_S9, true, 0, "HY010", kSequence},
        RefusalCase{"PutDataNullAfterPiece", ULN_FID_PUTDATA, ULN_S_S10, true, SQL_NULL_DATA, "HY011",
                    "This attribute cannot be set now. You can not call SQLPutData() with StrLen_or_Ind set to "
                    "SQL_NULL_DATA after one or more previous calls to SQLPutData() for the same parameter have been "
                    "returned."},
        RefusalCase{"PutDataPieceRuns", ULN_FID_PUTDATA, ULN_S_S10, true, 10, nullptr, ""},
        RefusalCase{"RowNumberBeforeFetch", ULN_FID_GETSTMTATTR, ULN_S_S5, true, SQL_ATTR_ROW_NUMBER, "24000", kCursor},
        RefusalCase{"DescribeColNoCursorSpec", ULN_FID_DESCRIBECOL, ULN_S_S2, true, 0, "07005",
                    "The prepared statement is not a cursor specification."},
        RefusalCase{"PrepareWithOpenCursor", ULN_FID_PREPARE, ULN_S_S6, true, 0, "24000", kCursor},
        RefusalCase{"FreeStmtNeedData", ULN_FID_FREESTMT, ULN_S_S9, true, SQL_CLOSE, "HY010", kSequence},
        RefusalCase{"BulkS4", ULN_FID_BULKOPERATIONS, ULN_S_S4, true, 0, "24000", kCursor},
        RefusalCase{"GetDataS5", ULN_FID_GETDATA, ULN_S_S5, true, 0, "24000", kCursor},
        RefusalCase{"ParamDataS9", ULN_FID_PARAMDATA, ULN_S_S9, true, 0, "HY010", kSequence},
        RefusalCase{"CatalogWithCursor", ULN_FID_TABLES, ULN_S_S5, true, 0, "24000", kCursor},
        RefusalCase{"LobStillExecuting", ULN_FID_GETLOB, ULN_S_S11, true, 0, "HY010", kSequence},
        RefusalCase{"BindNeedData", ULN_FID_BINDCOL, ULN_S_S8, true, 0, "HY010", kSequence}),
    [](const ::testing::TestParamInfo<RefusalCase>& aInfo) { return aInfo.param.mName; });

// Exit transitions: the state after a call that ran, by return code.
struct ExitCase {
  // One exit transition: the row's state and flags before the call, the return code the call is
  // treated as producing, and the state it must end in.
  const char* mName;
  acp_uint32_t mFuncId;
  acp_uint16_t mFrom;
  bool mPrepared;
  // Copied into mResultSetCount, which separates a query from a statement with no result. For
  // example, PrepareSelect with 1 ends in S3, and PrepareInsert with 0 ends in S2.
  acp_uint16_t mResultSets;
  SQLRETURN mRc;
  acp_uint16_t mTo;
  // Read by cells that look at an argument; FREESTMT rows give SQL_CLOSE or SQL_UNBIND here.
  acp_sint32_t mArg;
};

class StmtExits : public Family, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(StmtExits, MoveByReturnCode) {
  const ExitCase& sCase = GetParam();
  connected();
  ulnStmt* sStmt = newStmt();
  setState(sStmt, sCase.mFrom);
  sStmt->mIsPrepared = sCase.mPrepared ? 1 : 0;
  sStmt->mResultSetCount = sCase.mResultSets;
  acp_sint32_t sArg = sCase.mArg;
  acp_uint16_t sOption = static_cast<acp_uint16_t>(sCase.mArg);
  // The same width choice as in StmtCells: FREESTMT gets a 16-bit option.
  void* sArgs = sCase.mFuncId == ULN_FID_FREESTMT ? static_cast<void*>(&sOption) : static_cast<void*>(&sArg);
  ulnFnContext sFnContext;
  // mRc is handed to gatedCall as the outcome whose exit transition is checked, so no server is
  // involved.
  ASSERT_EQ(0, gatedCall(&sFnContext, &sStmt->mObj, ULN_OBJ_TYPE_STMT, sCase.mFuncId, sArgs, sCase.mRc));
  EXPECT_EQ(sCase.mTo, stateOf(sStmt)) << sCase.mName;
  // Cursor opening is checked only for rows that move into S5 from another state.
  // FreeStmtUnbindKeeps starts and ends in S5 and opens nothing.
  bool sOpen = sCase.mTo == ULN_S_S5 && sCase.mFrom != ULN_S_S5;
  if (sOpen) {
    EXPECT_EQ(ACP_TRUE, ulnStmtIsCursorOpen(sStmt)) << sCase.mName;
  }
}

// Error codes do not always keep the state. RePrepareFromS4Fails and ExecDirectFailsFromS2 fall to
// S1, ReExecuteFails falls to S2, and CloseCursorPrepared reaches S3 even with SQL_ERROR.
// SQL_NO_DATA moves like success in ReExecuteSelect and FetchNoData.
INSTANTIATE_TEST_SUITE_P(
    Table, StmtExits,
    ::testing::Values(
        ExitCase{"PrepareSelect", ULN_FID_PREPARE, ULN_S_S1, true, 1, SQL_SUCCESS, ULN_S_S3, 0},
        ExitCase{"PrepareInsert", ULN_FID_PREPARE, ULN_S_S1, true, 0, SQL_SUCCESS_WITH_INFO, ULN_S_S2, 0},
        ExitCase{"PrepareFailsKeepsS1", ULN_FID_PREPARE, ULN_S_S1, false, 0, SQL_ERROR, ULN_S_S1, 0},
        ExitCase{"RePrepareFromS4Fails", ULN_FID_PREPARE, ULN_S_S4, true, 0, SQL_ERROR, ULN_S_S1, 0},
        ExitCase{"ExecuteNoResult", ULN_FID_EXECUTE, ULN_S_S2, true, 0, SQL_SUCCESS, ULN_S_S4, 0},
        ExitCase{"ExecuteNeedData", ULN_FID_EXECUTE, ULN_S_S2, true, 0, SQL_NEED_DATA, ULN_S_S8, 0},
        ExitCase{"ExecuteSelect", ULN_FID_EXECUTE, ULN_S_S3, true, 1, SQL_SUCCESS, ULN_S_S5, 0},
        ExitCase{"ReExecuteFails", ULN_FID_EXECUTE, ULN_S_S4, true, 0, SQL_ERROR, ULN_S_S2, 0},
        ExitCase{"ReExecuteSelect", ULN_FID_EXECUTE, ULN_S_S4, true, 2, SQL_NO_DATA, ULN_S_S5, 0},
        ExitCase{"ExecDirectSelect", ULN_FID_EXECDIRECT, ULN_S_S1, false, 1, SQL_SUCCESS, ULN_S_S5, 0},
        ExitCase{"ExecDirectFailsFromS2", ULN_FID_EXECDIRECT, ULN_S_S2, true, 0, SQL_ERROR, ULN_S_S1, 0},
        ExitCase{"Fetch", ULN_FID_FETCH, ULN_S_S5, true, 1, SQL_SUCCESS, ULN_S_S6, 0},
        ExitCase{"FetchNoData", ULN_FID_FETCH, ULN_S_S5, true, 1, SQL_NO_DATA, ULN_S_S6, 0},
        ExitCase{"CloseCursorPrepared", ULN_FID_CLOSECURSOR, ULN_S_S6, true, 1, SQL_ERROR, ULN_S_S3, 0},
        ExitCase{"CloseCursorDirect", ULN_FID_CLOSECURSOR, ULN_S_S5, false, 1, SQL_SUCCESS, ULN_S_S1, 0},
        ExitCase{"FreeStmtCloseS5Prepared", ULN_FID_FREESTMT, ULN_S_S5, true, 1, SQL_SUCCESS, ULN_S_S3, SQL_CLOSE},
        ExitCase{"FreeStmtCloseS5Direct", ULN_FID_FREESTMT, ULN_S_S5, false, 1, SQL_SUCCESS, ULN_S_S1, SQL_CLOSE},
        ExitCase{"FreeStmtCloseS4", ULN_FID_FREESTMT, ULN_S_S4, true, 0, SQL_SUCCESS, ULN_S_S2, SQL_CLOSE},
        ExitCase{"FreeStmtUnbindKeeps", ULN_FID_FREESTMT, ULN_S_S5, true, 1, SQL_SUCCESS, ULN_S_S5, SQL_UNBIND},
        ExitCase{"ParamDataMustPut", ULN_FID_PARAMDATA, ULN_S_S8, true, 0, SQL_NEED_DATA, ULN_S_S9, 0},
        ExitCase{"ParamDataFails", ULN_FID_PARAMDATA, ULN_S_S8, true, 0, SQL_ERROR, ULN_S_S2, 0},
        ExitCase{"PutDataCanPut", ULN_FID_PUTDATA, ULN_S_S9, true, 0, SQL_SUCCESS, ULN_S_S10, 0},
        ExitCase{"ParamDataDone", ULN_FID_PARAMDATA, ULN_S_S10, true, 0, SQL_SUCCESS, ULN_S_S4, 0},
        ExitCase{"CatalogOpensCursor", ULN_FID_TABLES, ULN_S_S1, false, 0, SQL_SUCCESS, ULN_S_S5, 0},
        ExitCase{"CatalogFailsFromS2", ULN_FID_COLUMNS, ULN_S_S2, true, 0, SQL_ERROR, ULN_S_S1, 0}),
    [](const ::testing::TestParamInfo<ExitCase>& aInfo) { return aInfo.param.mName; });

// Cancel in S9 goes back to where the pending function came from. mNeedDataFuncID picks the road,
// and the result-set count or last fetch function settles it. EXECUTE with 1 result set ends in S3
// and with 0 in S2. SETPOS after FETCH ends in S6 and after EXTENDEDFETCH in S7.
TEST_F(Family, CancelEndsANeedDataPhaseByItsPendingFunction) {
  connected();
  ulnStmt* sStmt = newStmt();
  struct {
    acp_uint32_t mPending;
    acp_uint32_t mLastFetch;
    acp_uint16_t mResultSets;
    acp_uint16_t mTo;
  } sCases[] = {{ULN_FID_EXECDIRECT, ULN_FID_NONE, 0, ULN_S_S1},
                {ULN_FID_EXECUTE, ULN_FID_NONE, 1, ULN_S_S3},
                {ULN_FID_EXECUTE, ULN_FID_NONE, 0, ULN_S_S2},
                {ULN_FID_SETPOS, ULN_FID_FETCH, 0, ULN_S_S6},
                {ULN_FID_SETPOS, ULN_FID_EXTENDEDFETCH, 0, ULN_S_S7},
                {ULN_FID_BULKOPERATIONS, ULN_FID_NONE, 0, ULN_S_S5}};
  for (const auto& sCase : sCases) {
    // Each row starts again from S9, because the previous cancel moved the statement.
    setState(sStmt, ULN_S_S9);
    sStmt->mNeedDataFuncID = sCase.mPending;
    sStmt->mLastFetchFuncID = sCase.mLastFetch;
    sStmt->mResultSetCount = sCase.mResultSets;
    ulnFnContext sFnContext;
    ASSERT_EQ(0, gatedCall(&sFnContext, &sStmt->mObj, ULN_OBJ_TYPE_STMT, ULN_FID_CANCEL, nullptr));
    EXPECT_EQ(sCase.mTo, stateOf(sStmt));
    // Cancel also clears the pending function, so no later call sees a stale need-data phase.
    EXPECT_EQ(ULN_FID_NONE, sStmt->mNeedDataFuncID);
  }
}

// Runs the refused execute and the close through their public paths. The close from S5 on a
// prepared statement lands in S3, not S1.
TEST_F(Family, ExecuteWithOpenCursorThenCloseReturnsToPrepared) {
  connected();
  ulnStmt* sStmt = newStmt();
  setState(sStmt, ULN_S_S5);
  sStmt->mIsPrepared = 1;
  ulnFnContext sFnContext;
  ASSERT_EQ(-1, gatedCall(&sFnContext, &sStmt->mObj, ULN_OBJ_TYPE_STMT, ULN_FID_EXECUTE, nullptr));
  // A refusal on entry leaves the statement in S5 with its cursor open, which the close below
  // depends on.
  EXPECT_EQ("24000", diagOf(SQL_HANDLE_STMT, sStmt).mState);
  ASSERT_EQ(SQL_SUCCESS, ulnFreeStmt(sStmt, SQL_CLOSE));
  EXPECT_EQ(ULN_S_S3, stateOf(sStmt));
  EXPECT_EQ(ACP_FALSE, ulnStmtIsCursorOpen(sStmt));
  // The next call starts with the handle's diagnostics cleared.
  EXPECT_EQ(0, ulntest::diagCount(sStmt));
}

// sAttr is one buffer shared by all rows. Each row writes its attribute or info type there and
// passes its address, because some cells read it. GETINFO in C2 is refused for one info type but
// runs for SQL_DRIVER_ODBC_VER.
TEST_F(Family, ConnectionCells) {
  acp_sint32_t sAttr = 0;
  struct {
    acp_uint16_t mState;
    acp_uint32_t mFuncId;
    acp_sint32_t mAttr;
    const char* mSqlState;
    const char* mMessage;
  } sCases[] = {
      {ULN_S_C4, ULN_FID_CONNECT, 0, "08002", "Connection name in use."},
      {ULN_S_C5, ULN_FID_DRIVERCONNECT, 0, "08002", "Connection name in use."},
      {ULN_S_C2, ULN_FID_DISCONNECT, 0, "08003", "Connection does not exist."},
      {ULN_S_C6, ULN_FID_DISCONNECT, 0, "25000", "Invalid transaction state."},
      {ULN_S_C4, ULN_FID_FREEHANDLE_DBC, 0, "HY010", kSequence},
      {ULN_S_C2, ULN_FID_GETINFO, 20, "08003", "Connection does not exist."},
      {ULN_S_C2, ULN_FID_GETINFO, SQL_DRIVER_ODBC_VER, nullptr, nullptr},
      {ULN_S_C2, ULN_FID_GETCONNECTATTR, 2010, nullptr, nullptr},
      {ULN_S_C2, ULN_FID_GETCONNECTATTR, 2015, "08003", "Connection does not exist."},
      {ULN_S_C2, ULN_FID_SETCONNECTATTR, 106, "08003", "Connection does not exist."},
      {ULN_S_C4, ULN_FID_SETCONNECTATTR, 2005, "08002", "Connection name in use."},
      {ULN_S_C5, ULN_FID_SETCONNECTATTR, 2025, "HY011", "Attribute cannot be set now."},
      {ULN_S_C6, ULN_FID_SETCONNECTATTR, 121, "HY011", "Attribute cannot be set now."},
      {ULN_S_C6, ULN_FID_SETCONNECTATTR, 2007, "08002", "Connection name in use."},
      {ULN_S_C4, ULN_FID_SETCONNECTATTR, 0, nullptr, nullptr},
      {ULN_S_C2, ULN_FID_NATIVESQL, 0, "08003", "Connection does not exist."},
  };
  for (const auto& sCase : sCases) {
    setState(mDbc, sCase.mState);
    sAttr = sCase.mAttr;
    ulnFnContext sFnContext;
    acp_sint32_t sEntered = gatedCall(&sFnContext, &mDbc->mObj, ULN_OBJ_TYPE_DBC, sCase.mFuncId, &sAttr);
    if (sCase.mSqlState == nullptr) {
      // The state constant is streamed as a number after "C", to name the failing row.
      EXPECT_EQ(0, sEntered) << sCase.mFuncId << " in C" << sCase.mState;
      continue;
    }
    EXPECT_EQ(-1, sEntered) << sCase.mFuncId << " in C" << sCase.mState;
    Diag sDiag = diagOf(SQL_HANDLE_DBC, mDbc);
    EXPECT_EQ(sCase.mSqlState, sDiag.mState);
    EXPECT_EQ(sCase.mMessage, sDiag.mMessage);
    EXPECT_EQ(sCase.mState, stateOf(mDbc));
  }
  // Puts the connection back in C2, the state the fixture starts in, as
  // EnvironmentAndConnectionRoads checks.
  setState(mDbc, ULN_S_C2);
}

// Ids that no operation uses refuse as an invalid handle in every state,
// without a record; row 12 of the environment table holds ulnSFID_91.
TEST_F(Family, UnusedFunctionIdsAreInvalidHandles) {
  // Each id is tried in every state of all three tables.
  const acp_uint32_t sUnused[] = {3, 8, 11, 12, 29, 31, 33, 34, 39, 53, 55, 63, 72};
  connected();
  ulnStmt* sStmt = newStmt();
  for (acp_uint32_t sFuncId : sUnused) {
    // The loops rely on each table's state constants being consecutive: S1 to S12, C2 to C6 and E1
    // to E2.
    for (acp_uint16_t sState = ULN_S_S1; sState <= ULN_S_S12; sState++) {
      setState(sStmt, sState);
      ulnFnContext sFnContext;
      EXPECT_EQ(-1, gatedCall(&sFnContext, &sStmt->mObj, ULN_OBJ_TYPE_STMT, sFuncId, nullptr));
      EXPECT_EQ(SQL_INVALID_HANDLE, sFnContext.mSqlReturn);
      // An invalid handle result adds no diagnostic record.
      EXPECT_EQ(0, ulntest::diagCount(sStmt));
    }
    for (acp_uint16_t sState = ULN_S_C2; sState <= ULN_S_C6; sState++) {
      setState(mDbc, sState);
      ulnFnContext sFnContext;
      EXPECT_EQ(-1, gatedCall(&sFnContext, &mDbc->mObj, ULN_OBJ_TYPE_DBC, sFuncId, nullptr));
      EXPECT_EQ(SQL_INVALID_HANDLE, sFnContext.mSqlReturn);
    }
    for (acp_uint16_t sState = ULN_S_E1; sState <= ULN_S_E2; sState++) {
      setState(mEnv, sState);
      ulnFnContext sFnContext;
      acp_sint32_t sEntered = gatedCall(&sFnContext, &mEnv->mObj, ULN_OBJ_TYPE_ENV, sFuncId, nullptr);
      // In the environment table only row 12 holds a function, so it runs there while the ODBC
      // version is set.
      if (sFuncId == 12) {
        EXPECT_EQ(0, sEntered) << "row 12 runs ulnSFID_91 with ODBC version set";
      } else {
        EXPECT_EQ(SQL_INVALID_HANDLE, sFnContext.mSqlReturn);
      }
    }
  }
  // The connection is set to C5 and the ODBC version to 0 to reach row 12's refusal path. The
  // version is restored to SQL_OV_ODBC2 afterwards.
  setState(mEnv, ULN_S_E2);
  setState(mDbc, ULN_S_C5);
  // Row 12 refuses with HY010 while the environment has no ODBC version.
  mEnv->mOdbcVersion = 0;
  ulnFnContext sFnContext;
  EXPECT_EQ(-1, gatedCall(&sFnContext, &mEnv->mObj, ULN_OBJ_TYPE_ENV, 12, nullptr));
  EXPECT_EQ("HY010", diagOf(SQL_HANDLE_ENV, mEnv).mState);
  mEnv->mOdbcVersion = SQL_OV_ODBC2;
  // Checks the table wiring directly: ulnStateEnvTbl is indexed by function id and then state, and
  // mFuncIndex selects the entry of ulnStateFuncTbl.
  EXPECT_EQ(ulnSFID_95, ulnStateFuncTbl[ulnStateEnvTbl[ULN_FID_FREEHANDLE_DBC][ULN_S_E2].mFuncIndex]);
}

// A connection object passed with the statement type is invalid. The return code is kept on the
// object's diagnostic header without any record. A null object is refused the same way.
TEST_F(Family, WrongHandleTypeIsInvalidAndMarksTheHeader) {
  ulnFnContext sFnContext;
  EXPECT_EQ(-1, gatedCall(&sFnContext, &mDbc->mObj, ULN_OBJ_TYPE_STMT, ULN_FID_EXECUTE, nullptr));
  EXPECT_EQ(SQL_INVALID_HANDLE, sFnContext.mSqlReturn);
  EXPECT_EQ(SQL_INVALID_HANDLE, ulnDiagGetReturnCode(&mDbc->mObj.mDiagHeader));
  EXPECT_EQ(0, ulntest::diagCount(mDbc));
  EXPECT_EQ(-1, gatedCall(&sFnContext, nullptr, ULN_OBJ_TYPE_STMT, ULN_FID_EXECUTE, nullptr));
  EXPECT_EQ(SQL_INVALID_HANDLE, sFnContext.mSqlReturn);
}

// Descriptor fields are read without a state gate, so the APD's array size of 1 comes back in
// every statement state from S1 to S12.
TEST_F(Family, DescriptorsAreNeverRefused) {
  connected();
  ulnStmt* sStmt = newStmt();
  for (acp_uint16_t sState = ULN_S_S1; sState <= ULN_S_S12; sState++) {
    setState(sStmt, sState);
    acp_uint32_t sSize = 0;
    EXPECT_EQ(SQL_SUCCESS, ulnGetDescField(sStmt->mAttrApd, 0, SQL_DESC_ARRAY_SIZE, &sSize, 0, nullptr));
    EXPECT_EQ(1u, sSize);
  }
}

// A failed exit transition still gives back the lock and the busy mark.
TEST_F(Family, FailingExitTransitionReleasesTheLock) {
  connected();
  ulnStmt* sStmt = newStmt();
  setState(sStmt, ULN_S_S4);
  sStmt->mIsPrepared = 1;
  ulnFnContext sFnContext;
  ulnInitializeFnContext(&sFnContext, ULN_FID_EXECUTE, &sStmt->mObj, ULN_OBJ_TYPE_STMT);
  ASSERT_EQ(0, ulnEnter(&sFnContext, nullptr));
  // The mismatch happens after a successful entry, so only the exit path runs into it.
  sFnContext.mSqlReturn = SQL_STILL_EXECUTING;  // not a code ulnSFID_21 knows
  // The exit reports -1 and posts HY013, yet the two checks below show the busy mark and lock were
  // still released.
  EXPECT_EQ(-1, ulnExit(&sFnContext));
  EXPECT_EQ("HY013", diagOf(SQL_HANDLE_STMT, sStmt).mState);
  EXPECT_EQ("Memory management error Unknown SQLRETURN value. Stack corruption.",
            diagOf(SQL_HANDLE_STMT, sStmt).mMessage);
  EXPECT_EQ(ULN_FID_NONE, ulnBusyLoad(&sStmt->mObj.mExecFuncID));
  EXPECT_EQ(ACP_FALSE, mDbc->mObj.mLock->mHeld);
}

// Calls ulnSFID_50 by itself, setting up what ulnEnter would: the argument pointer, the
// entry-point phase and a held lock. SQL_ATTR_CURSOR_SCROLLABLE is an attribute this function does
// not handle, so it returns -1 with its own message.
TEST_F(Family, SetStmtAttrCellWithAnUnknownArgumentReportsSFID50) {
  connected();
  ulnStmt* sStmt = newStmt();
  setState(sStmt, ULN_S_S3);
  sStmt->mIsPrepared = 1;
  acp_sint32_t sAttr = SQL_ATTR_CURSOR_SCROLLABLE;
  ulnFnContext sFnContext;
  ulnInitializeFnContext(&sFnContext, ULN_FID_SETSTMTATTR, &sStmt->mObj, ULN_OBJ_TYPE_STMT);
  sFnContext.mArgs = &sAttr;
  sFnContext.mWhere = ULN_STATE_ENTRY_POINT;
  ulnLockAcquire(mDbc->mObj.mLock);
  sFnContext.mUlErrorCode = ulnErrorCode_FunctionSequenceError;
  EXPECT_EQ(-1, ulnSFID_50(&sFnContext));
  // The lock was taken by hand, so it is given back by hand before the diagnostics are read.
  ulnLockRelease(mDbc->mObj.mLock);
  EXPECT_EQ("Memory management error SFID_50", diagOf(SQL_HANDLE_STMT, sStmt).mMessage);
}

// A deferred prepare learns its statement kind only inside the body. The state and a non-null
// mDeferredPrepareStateFunc stand for the body's work. ulnUpdateDeferredState then consumes the
// marker and looks up the cell again for the new S3, giving ulnSFID_07.
TEST_F(Family, DeferredStateLooksTheCellUpAgain) {
  connected();
  ulnStmt* sStmt = newStmt();
  setState(sStmt, ULN_S_S2);
  sStmt->mIsPrepared = 1;
  ulnFnContext sFnContext;
  ulnInitializeFnContext(&sFnContext, ULN_FID_NUMRESULTCOLS, &sStmt->mObj, ULN_OBJ_TYPE_STMT);
  ASSERT_EQ(0, ulnEnter(&sFnContext, nullptr));
  // The body completes a deferred prepare that turned out to be a query.
  setState(sStmt, ULN_S_S3);
  int sMarker = 0;
  sStmt->mDeferredPrepareStateFunc = &sMarker;
  ulnUpdateDeferredState(&sFnContext, sStmt);
  EXPECT_EQ(nullptr, sStmt->mDeferredPrepareStateFunc);
  EXPECT_EQ(ulnSFID_07, sFnContext.mStateFunc);
  // The exit runs with the function chosen again.
  EXPECT_EQ(0, ulnExit(&sFnContext));
  // Without the marker nothing changes.
  ulnStateFunc* sBefore = sFnContext.mStateFunc;
  ulnUpdateDeferredState(&sFnContext, sStmt);
  EXPECT_EQ(sBefore, sFnContext.mStateFunc);
}

// The main roads through allocation and release.
TEST_F(Family, EnvironmentAndConnectionRoads) {
  // The fixture starts with an allocated environment (E2) and a connection that is allocated but
  // not connected (C2).
  EXPECT_EQ(ULN_S_E2, stateOf(mEnv));
  EXPECT_EQ(ULN_S_C2, stateOf(mDbc));
  // An environment with a connection cannot go.
  EXPECT_EQ(SQL_ERROR, ulnFreeHandle(SQL_HANDLE_ENV, mEnv));
  EXPECT_EQ("HY010", diagOf(SQL_HANDLE_ENV, mEnv).mState);
  // A statement needs a connected handle.
  ulnStmt* sStmt = nullptr;
  EXPECT_EQ(SQL_ERROR, ulnAllocHandle(SQL_HANDLE_STMT, mDbc, reinterpret_cast<void**>(&sStmt)));
  EXPECT_EQ(nullptr, sStmt);
  Diag sDiag = diagOf(SQL_HANDLE_DBC, mDbc);
  EXPECT_EQ("08003", sDiag.mState);
  EXPECT_EQ("Connection does not exist.", sDiag.mMessage);
  EXPECT_EQ(ULN_S_C2, stateOf(mDbc));

  // connected() brings the connection to C4. The first statement makes it C5, and C5 lasts until
  // the last statement is freed: freeing one of two keeps C5, and freeing the second returns to
  // C4.
  connected();
  sStmt = newStmt();
  EXPECT_EQ(ULN_S_C5, stateOf(mDbc));
  EXPECT_EQ(ULN_S_S1, stateOf(sStmt));
  ulnStmt* sSecond = newStmt();
  EXPECT_EQ(SQL_SUCCESS, ulnFreeHandle(SQL_HANDLE_STMT, sStmt));
  EXPECT_EQ(ULN_S_C5, stateOf(mDbc));
  EXPECT_EQ(SQL_SUCCESS, ulnFreeHandle(SQL_HANDLE_STMT, sSecond));
  EXPECT_EQ(ULN_S_C4, stateOf(mDbc));

  // A connected connection cannot go, and stays usable.
  EXPECT_EQ(SQL_ERROR, ulnFreeHandle(SQL_HANDLE_DBC, mDbc));
  EXPECT_EQ("HY010", diagOf(SQL_HANDLE_DBC, mDbc).mState);
  sStmt = newStmt();
  EXPECT_EQ(SQL_SUCCESS, ulnFreeHandle(SQL_HANDLE_STMT, sStmt));
  // A successful disconnect returns to C2; then it can be freed and the
  // environment is back in E1.
  ulnFnContext sFnContext;
  // The disconnect passes through gatedCall, so only the state tables act and no server is needed.
  ASSERT_EQ(0, gatedCall(&sFnContext, &mDbc->mObj, ULN_OBJ_TYPE_DBC, ULN_FID_DISCONNECT, nullptr));
  EXPECT_EQ(ULN_S_C2, stateOf(mDbc));
  EXPECT_EQ(SQL_SUCCESS, ulnFreeHandle(SQL_HANDLE_DBC, mDbc));
  // The handle is freed, so the pointer is cleared.
  mDbc = nullptr;
  EXPECT_EQ(ULN_S_E1, stateOf(mEnv));
}

// A failed CONNECT leaves C2. SQL_SUCCESS_WITH_INFO counts as success, so the DRIVERCONNECT moves
// to C4.
TEST_F(Family, ConnectMovesToC4AndDisconnectRefusesWhileAStatementNeedsData) {
  ulnFnContext sFnContext;
  ASSERT_EQ(0, gatedCall(&sFnContext, &mDbc->mObj, ULN_OBJ_TYPE_DBC, ULN_FID_CONNECT, nullptr, SQL_ERROR));
  EXPECT_EQ(ULN_S_C2, stateOf(mDbc));
  ASSERT_EQ(0, gatedCall(&sFnContext, &mDbc->mObj, ULN_OBJ_TYPE_DBC, ULN_FID_DRIVERCONNECT, nullptr,
                         SQL_SUCCESS_WITH_INFO));
  EXPECT_EQ(ULN_S_C4, stateOf(mDbc));
  ulnStmt* sStmt = newStmt();
  // A statement in S8 (waiting for data) makes the connection refuse to disconnect with HY010.
  setState(sStmt, ULN_S_S8);
  EXPECT_EQ(-1, gatedCall(&sFnContext, &mDbc->mObj, ULN_OBJ_TYPE_DBC, ULN_FID_DISCONNECT, nullptr));
  EXPECT_EQ("HY010", diagOf(SQL_HANDLE_DBC, mDbc).mState);
  // A statement waiting for data may be freed.
  EXPECT_EQ(SQL_SUCCESS, ulnFreeHandle(SQL_HANDLE_STMT, sStmt));
  EXPECT_EQ(ULN_S_C4, stateOf(mDbc));
}

TEST_F(Family, AllocationOfAnUnknownHandleTypeOnAConnection) {
  setState(mDbc, ULN_S_C2);
  // 7 is not a handle type the allocation accepts. The HY092 message includes the number as given.
  acp_sint16_t sType = 7;
  ulnFnContext sFnContext;
  EXPECT_EQ(-1, gatedCall(&sFnContext, &mDbc->mObj, ULN_OBJ_TYPE_DBC, ULN_FID_ALLOCHANDLE, &sType));
  Diag sDiag = diagOf(SQL_HANDLE_DBC, mDbc);
  EXPECT_EQ("HY092", sDiag.mState);
  EXPECT_EQ("Invalid attribute/option identifier : 7.", sDiag.mMessage);
}

}  // namespace
