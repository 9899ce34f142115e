// Handle objects and their allocation and release: defaults, statement ids,
// application descriptors, statement-level free, limits, stale handles and
// the memory that a family of handles gives back.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "UlnTestUtil.h"

namespace {

using ulntest::Diag;
using ulntest::diagOf;
using ulntest::Family;
using ulntest::setState;
using ulntest::stateOf;

TEST_F(Family, NewHandlesCarryTheirDefaults) {
  // The Family environment answers ODBC 2, while ulnAllocHandleStd in the next test gives ODBC 3.
  EXPECT_EQ(SQL_OV_ODBC2, ulnEnvGetOdbcVersion(mEnv));
  EXPECT_EQ(SQL_TRUE, ulnEnvGetOutputNts(mEnv));
  EXPECT_EQ(1u, ulnEnvGetDbcCount(mEnv));
  EXPECT_EQ(mEnv, mDbc->mParentEnv);
  EXPECT_EQ(2, mDbc->mOdbcVersion);
  EXPECT_STREQ("US7ASCII", mDbc->mNlsUse);
  EXPECT_EQ(60u, mDbc->mQueryTimeout);
  EXPECT_EQ(60u, ulnDbcGetLoginTimeout(mDbc));
  // The connection timeout starts at the largest signed 64-bit value.
  EXPECT_EQ(0x7FFFFFFFFFFFFFFFLL, mDbc->mConnectionTimeoutUs);
  EXPECT_EQ(8192u, mDbc->mPacketSize);
  EXPECT_EQ(255, mDbc->mAttrAutoCommit);
  EXPECT_EQ(0xFFFFFFFFu, mDbc->mStackSize);
  EXPECT_EQ(3u, mDbc->mOdbcCompatibility);
  EXPECT_EQ(CMN_LINK_IMPL_MAX, static_cast<acp_uint32_t>(ulnDbcGetCmiLinkImpl(mDbc)));
  EXPECT_EQ(1u, ulnDbcGetConnectionRetryCount(mDbc));
  EXPECT_EQ(30u, ulnDbcGetHealthCheckDuration(mDbc));
  EXPECT_EQ(1u, mDbc->mNlsCharactersetValidation);
  EXPECT_EQ(0u, mDbc->mNlsNcharLiteralReplace);
  // The connection's client character set module is the one exposed for unit tests.
  EXPECT_EQ(mDbc->mClientCharsetLangModule, ulnGetNlsModuleForUT());

  // Statements are allocated only after the connection is made.
  connected();
  ulnStmt* sStmt = newStmt();
  EXPECT_EQ(mDbc, sStmt->mParentDbc);
  EXPECT_EQ(ULN_FID_NONE, sStmt->mNeedDataFuncID);
  // The first statement's prefetch differs from ACP_SINT32_MAX; the second, made after the
  // fetch-ahead change, takes exactly that value.
  EXPECT_EQ(static_cast<acp_uint32_t>(ACP_SINT32_MAX) == sStmt->mAttrPrefetchRows, false);
  EXPECT_EQ(255, sStmt->mAttrDeferredPrepare);
  EXPECT_EQ(ULN_STMT_CHUNK_SIZE, sStmt->mChunkSize);
  // The four descriptors, each with the statement as parent.
  EXPECT_EQ(ULN_DESC_TYPE_APD, sStmt->mAttrApd->mObj.mDescType);
  EXPECT_EQ(ULN_DESC_TYPE_ARD, sStmt->mAttrArd->mObj.mDescType);
  EXPECT_EQ(ULN_DESC_TYPE_IPD, sStmt->mAttrIpd->mObj.mDescType);
  EXPECT_EQ(ULN_DESC_TYPE_IRD, sStmt->mAttrIrd->mObj.mDescType);
  EXPECT_EQ(SQL_DESC_ALLOC_AUTO, sStmt->mAttrArd->mAllocType);
  EXPECT_EQ(sStmt, sStmt->mAttrIrd->mStmt);
  // The descriptor shares the connection's lock object rather than getting one of its own.
  EXPECT_EQ(mDbc->mObj.mLock, sStmt->mAttrApd->mObj.mLock);
  // A negative fetch-ahead count becomes the largest prefetch.
  ulnDbcSetAttrFetchAheadRows(mDbc, -1);
  ulnStmt* sSecond = newStmt();
  EXPECT_EQ(static_cast<acp_uint32_t>(ACP_SINT32_MAX), sSecond->mAttrPrefetchRows);
}

TEST(UlnEnv, StdAllocationAsksForOdbc3AndVersionsAreChecked) {
  ulnEnv* sEnv = nullptr;
  ASSERT_EQ(SQL_SUCCESS, ulnAllocHandleStd(SQL_HANDLE_ENV, nullptr, reinterpret_cast<void**>(&sEnv)));
  EXPECT_EQ(SQL_OV_ODBC3, ulnEnvGetOdbcVersion(sEnv));
  // ODBC version 4 is refused with -1, and version 2 is accepted with 0.
  EXPECT_EQ(-1, ulnEnvSetOdbcVersion(sEnv, 4));
  EXPECT_EQ(0, ulnEnvSetOdbcVersion(sEnv, SQL_OV_ODBC2));
  int sMarker = 0;
  // The stored value is an opaque pointer, returned exactly as given.
  ulnEnvSetUlnVersion(sEnv, &sMarker);
  EXPECT_EQ(&sMarker, ulnEnvGetUlnVersion(sEnv));
  EXPECT_EQ(SQL_SUCCESS, ulnFreeHandle(SQL_HANDLE_ENV, sEnv));
  // An unknown handle type allocates nothing and gives no handle.
  void* sOut = &sMarker;
  EXPECT_EQ(SQL_ERROR, ulnAllocHandle(9, nullptr, &sOut));
  EXPECT_EQ(nullptr, sOut);
  // A null handle and an unknown handle type both give SQL_INVALID_HANDLE rather than an error
  // with a record.
  EXPECT_EQ(SQL_INVALID_HANDLE, ulnFreeHandle(SQL_HANDLE_ENV, nullptr));
  EXPECT_EQ(SQL_INVALID_HANDLE, ulnFreeHandle(9, &sMarker));
}

TEST_F(Family, NullOutputPointerIsHY009) {
  EXPECT_EQ(SQL_ERROR, ulnAllocHandle(SQL_HANDLE_DBC, mEnv, nullptr));
  // The null-pointer diagnostic is posted on the parent environment, and its connection count
  // stays at the Family's one connection.
  Diag sDiag = diagOf(SQL_HANDLE_ENV, mEnv);
  EXPECT_EQ("HY009", sDiag.mState);
  EXPECT_EQ("Invalid use of null pointer.", sDiag.mMessage);
  EXPECT_EQ(1u, ulnEnvGetDbcCount(mEnv));
  void* sOut = nullptr;
  // A statement with no parent connection has nowhere to post a record, so the answer is
  // SQL_INVALID_HANDLE.
  EXPECT_EQ(SQL_INVALID_HANDLE, ulnAllocHandle(SQL_HANDLE_STMT, nullptr, &sOut));
}

TEST_F(Family, StatementIdsFollowTheSessionAndTheNextSequence) {
  connected();
  ulnStmt* sBefore = newStmt();
  EXPECT_EQ(0u, sBefore->mStmtCID) << "no session yet";
  ASSERT_EQ(SQL_SUCCESS, ulnFreeHandle(SQL_HANDLE_STMT, sBefore));

  // A statement id is the session id shifted left by 16 and ORed with a 16-bit sequence: session 7
  // gives 458752 for sequence 0 and 458753 for sequence 1.
  mDbc->mSessionID = 7;
  ulnStmt* sFirst = newStmt();
  ulnStmt* sSecond = newStmt();
  EXPECT_EQ(7u << 16, sFirst->mStmtCID);
  EXPECT_EQ((7u << 16) | 1, sSecond->mStmtCID);
  ASSERT_EQ(SQL_SUCCESS, ulnFreeHandle(SQL_HANDLE_STMT, sFirst));
  // Sequence 0 is free again after sFirst is freed, yet sThird takes 2.
  ulnStmt* sThird = newStmt();
  EXPECT_EQ((7u << 16) | 2, sThird->mStmtCID) << "the search starts after the last one handed out";
  EXPECT_EQ((7u << 16) | 3, ulnDbcGetNextStmtCID(mDbc));
  // Sequence 0 comes back only once the sequence wraps past 65535.
  mDbc->mNextCIDSeq = 65535;
  ulnStmt* sLast = newStmt();
  ulnStmt* sWrapped = newStmt();
  EXPECT_EQ((7u << 16) | 65535, sLast->mStmtCID);
  EXPECT_EQ(7u << 16, sWrapped->mStmtCID);
  ulnStmt* sNext = newStmt();
  EXPECT_EQ((7u << 16) | 3, sNext->mStmtCID) << "1 and 2 are in use";

  // After a session fail-over every statement gets a fresh id of the new
  // session and loses its server state.
  sSecond->mIsPrepared = 1;
  sSecond->mStatementID = 44;
  mDbc->mSessionID = 9;
  mDbc->mNextCIDSeq = 0;
  // With session 9 and the sequence reset to 0, the live statements get sequences 0 through 4 in
  // the order they were allocated, as the expected vector shows.
  ulnDbcCloseAllStatement(mDbc);
  std::vector<acp_uint32_t> sIds;
  for (ulnStmt* sStmt : {sSecond, sThird, sLast, sWrapped, sNext}) {
    sIds.push_back(sStmt->mStmtCID);
  }
  EXPECT_EQ((std::vector<acp_uint32_t>{9u << 16, (9u << 16) | 1, (9u << 16) | 2, (9u << 16) | 3, (9u << 16) | 4}),
            sIds);
  EXPECT_EQ(0, sSecond->mIsPrepared);
  EXPECT_EQ(0u, sSecond->mStatementID);
  // Closing all statements leaves the connection flag set; the test clears it by hand before it
  // ends.
  EXPECT_EQ(1, mDbc->mIsConnected);
  mDbc->mIsConnected = 0;
}

TEST_F(Family, TheStatementAfterTheLimitIsRefused) {
  connected();
  ulnStmt* sReal = newStmt();
  // Stand in for 65535 statements already held (real ones would need gigabytes).
  mDbc->mStmtCount = 65535;
  ulnStmt* sLimit = newStmt();
  ASSERT_NE(nullptr, sLimit) << "the 65536th statement can be allocated";
  ulnStmt* sOver = nullptr;
  EXPECT_EQ(SQL_ERROR, ulnAllocHandle(SQL_HANDLE_STMT, mDbc, reinterpret_cast<void**>(&sOver)));
  Diag sDiag = diagOf(SQL_HANDLE_DBC, mDbc);
  EXPECT_EQ("HY000", sDiag.mState);
  EXPECT_EQ("There are too many allocated statements.", sDiag.mMessage);
  // The refusal carries native code 0x51200 together with HY000 and the message.
  EXPECT_EQ(0x51200, sDiag.mNative);
  // Set back to 2, the number of statements really allocated here (sReal and sLimit).
  mDbc->mStmtCount = 2;
  (void)sReal;
}

TEST_F(Family, ApplicationDescriptorOutlivesTheStatementsThatUseIt) {
  connected();
  ulnStmt* sStmt = newStmt();
  // A user-allocated descriptor starts as an ARD with SQL_DESC_ALLOC_USER.
  ulnDesc* sDesc = newDesc();
  EXPECT_EQ(ULN_DESC_TYPE_ARD, sDesc->mObj.mDescType);
  EXPECT_EQ(SQL_DESC_ALLOC_USER, sDesc->mAllocType);
  ulnDesc* sOwnApd = sStmt->mAttrApd;
  // Setting a user descriptor as APD keeps the statement's own APD in mOrgApd, so it can be
  // restored.
  ASSERT_EQ(0, ulnStmtSetApd(sStmt, sDesc));
  EXPECT_EQ(sOwnApd, sStmt->mOrgApd);
  ASSERT_EQ(SQL_SUCCESS, ulnSetDescField(sDesc, 0, SQL_DESC_ARRAY_SIZE, reinterpret_cast<void*>(7), 0));
  // Freeing the statement removes it from the descriptor's associated list, but the descriptor
  // stays a live descriptor object that keeps its array size of 7.
  ASSERT_EQ(SQL_SUCCESS, ulnFreeHandle(SQL_HANDLE_STMT, sStmt));
  EXPECT_EQ(ACP_TRUE, acpListIsEmpty(&sDesc->mAssociatedStmtList));
  EXPECT_EQ(ULN_OBJ_TYPE_DESC, ulnObjectGetType(&sDesc->mObj));
  // Usable on another statement.
  ulnStmt* sOther = newStmt();
  ASSERT_EQ(0, ulnStmtSetArd(sOther, sDesc));
  acp_uint32_t sSize = 0;
  EXPECT_EQ(SQL_SUCCESS, ulnGetDescField(ulnStmtGetArd(sOther), 0, SQL_DESC_ARRAY_SIZE, &sSize, 0, nullptr));
  EXPECT_EQ(7u, sSize);
  // Freeing it gives the statement its own ARD back.
  ulnDesc* sOwnArd = sOther->mOrgArd;
  // Freeing the descriptor puts sOther's own ARD back, clears mOrgArd and leaves the connection
  // with no user descriptors.
  ASSERT_EQ(SQL_SUCCESS, ulnFreeHandle(SQL_HANDLE_DESC, sDesc));
  EXPECT_EQ(sOwnArd, ulnStmtGetArd(sOther));
  EXPECT_EQ(nullptr, sOther->mOrgArd);
  EXPECT_EQ(0u, ulnDbcGetDescCount(mDbc));
}

TEST_F(Family, DescriptorsAStatementMadeCannotBeFreed) {
  connected();
  ulnStmt* sStmt = newStmt();
  // A descriptor the statement allocated itself cannot be freed directly: HY017, and the object
  // stays a descriptor.
  EXPECT_EQ(SQL_ERROR, ulnFreeHandle(SQL_HANDLE_DESC, sStmt->mAttrIrd));
  Diag sDiag = diagOf(SQL_HANDLE_DESC, sStmt->mAttrIrd);
  EXPECT_EQ("HY017", sDiag.mState);
  EXPECT_EQ("Invalid use of an automatically allocated descriptor handle.", sDiag.mMessage);
  EXPECT_EQ(ULN_OBJ_TYPE_DESC, ulnObjectGetType(&sStmt->mAttrIrd->mObj));
}

TEST_F(Family, FreeStmtOptions) {
  connected();
  ulnStmt* sStmt = newStmt();
  // Option 4 is unknown; the HY092 message names the option number.
  EXPECT_EQ(SQL_ERROR, ulnFreeStmt(sStmt, 4));
  Diag sDiag = diagOf(SQL_HANDLE_STMT, sStmt);
  EXPECT_EQ("HY092", sDiag.mState);
  EXPECT_EQ("Invalid attribute/option identifier : 4.", sDiag.mMessage);

  // Unbind drops the ARD's records and keeps the statements that share an
  // application ARD; reset drops the APD's and IPD's records.
  ulnDesc* sShared = newDesc();
  ulnStmt* sOther = newStmt();
  ASSERT_EQ(0, ulnStmtSetArd(sStmt, sShared));
  ASSERT_EQ(0, ulnStmtSetArd(sOther, sShared));
  // Records of an application descriptor come from binding, not from
  // setting fields.
  ASSERT_EQ(SQL_ERROR, ulnSetDescField(sShared, 3, SQL_DESC_DATA_PTR, &sShared, 0));
  EXPECT_EQ("07009", diagOf(SQL_HANDLE_DESC, sShared).mState);
  ulnDescRec* sBound = nullptr;
  ASSERT_EQ(0, ulnDescRecCreate(sShared, &sBound));
  ASSERT_EQ(0, ulnDescRecInitialize(sShared, sBound, 3));
  ASSERT_EQ(0, ulnDescAddDescRec(sShared, sBound));
  ASSERT_EQ(SQL_SUCCESS, ulnSetDescField(sShared, 3, SQL_DESC_DATA_PTR, &sShared, 0));
  // The statement's own APD accepts a field on record 120 with no record created first, unlike the
  // user descriptor above.
  ASSERT_EQ(SQL_SUCCESS, ulnSetDescField(sStmt->mAttrApd, 120, SQL_DESC_DATA_PTR, &sShared, 0));
  ASSERT_EQ(SQL_SUCCESS, ulnSetDescField(sStmt->mAttrIpd, 2, SQL_DESC_PRECISION, reinterpret_cast<void*>(5), 0));
  // Set to 2 so that its reset to 0 by SQL_RESET_PARAMS can be seen.
  sStmt->mParamCount = 2;
  EXPECT_EQ(1, sShared->mDescRecCount);
  // Unbind empties the shared ARD's records and brings its highest bound index to 0, yet both
  // statements stay on its associated list.
  ASSERT_EQ(SQL_SUCCESS, ulnFreeStmt(sStmt, SQL_UNBIND));
  EXPECT_EQ(0, sShared->mDescRecCount);
  EXPECT_EQ(0, ulnDescGetHighestBoundIndex(sShared));
  acp_uint32_t sAssociated = 0;
  for (acp_list_node_t* sNode = sShared->mAssociatedStmtList.mNext; sNode != &sShared->mAssociatedStmtList;
       sNode = sNode->mNext) {
    sAssociated++;
  }
  EXPECT_EQ(2u, sAssociated);
  EXPECT_EQ(SQL_ERROR, ulnSetDescField(sShared, 3, SQL_DESC_DATA_PTR, &sShared, 0)) << "the record went";

  EXPECT_EQ(120, ulnDescGetHighestBoundIndex(sStmt->mAttrApd));
  // Reset params empties the APD and IPD, shrinks the APD's record array back to
  // ULN_DESC_REC_ARRAY_STEP and zeroes the parameter count; afterwards the APD accepts record 60.
  ASSERT_EQ(SQL_SUCCESS, ulnFreeStmt(sStmt, SQL_RESET_PARAMS));
  EXPECT_EQ(0, sStmt->mAttrApd->mDescRecCount);
  EXPECT_EQ(ULN_DESC_REC_ARRAY_STEP, sStmt->mAttrApd->mDescRecArraySize);
  EXPECT_EQ(0, sStmt->mAttrIpd->mDescRecCount);
  EXPECT_EQ(0, sStmt->mParamCount);
  EXPECT_EQ(SQL_SUCCESS, ulnSetDescField(sStmt->mAttrApd, 60, SQL_DESC_DATA_PTR, &sShared, 0));
}

TEST_F(Family, StaleStatementAndDescriptorHandlesAreInvalid) {
  connected();
  ulnStmt* sStmt = newStmt();
  ulnDesc* sDesc = newDesc();
  ASSERT_EQ(SQL_SUCCESS, ulnFreeHandle(SQL_HANDLE_STMT, sStmt));
  ASSERT_EQ(SQL_SUCCESS, ulnFreeHandle(SQL_HANDLE_DESC, sDesc));
  // A freed statement is marked destroyed, so every later call with the stale handle answers
  // SQL_INVALID_HANDLE, including diagnostic reads.
  EXPECT_EQ(ULN_OBJ_TYPE_DESTROYED, ulnObjectGetType(&sStmt->mObj));
  EXPECT_EQ(SQL_INVALID_HANDLE, ulnFreeHandle(SQL_HANDLE_STMT, sStmt));
  EXPECT_EQ(SQL_INVALID_HANDLE, ulnFreeStmt(sStmt, SQL_CLOSE));
  EXPECT_EQ(SQL_INVALID_HANDLE, ulnFreeHandle(SQL_HANDLE_DESC, sDesc));
  acp_uint32_t sSize = 0;
  EXPECT_EQ(SQL_INVALID_HANDLE, ulnGetDescField(sDesc, 0, SQL_DESC_ARRAY_SIZE, &sSize, 0, nullptr));
  EXPECT_EQ(SQL_INVALID_HANDLE, diagOf(SQL_HANDLE_STMT, sStmt).mRc);
}

TEST_F(Family, ThousandStatementsWithDescriptorsGiveTheirMemoryBack) {
  connected();
  uluChunkPool* sPool = mDbc->mObj.mPool;
  uluChunkPool* sDiagPool = mDbc->mObj.mDiagHeader.mPool;
  // Reference counts of the connection's chunk pool and diagnostic pool are taken before 1000
  // rounds. Each round binds two user descriptors, sets an IPD record and posts a diagnostic
  // through an invalid option 9. Equal counts afterwards mean the rounds together took nothing
  // they did not give back.
  acp_uint32_t sBefore = uluChunkPoolGetReferenceCount(sPool);
  acp_uint32_t sDiagBefore = uluChunkPoolGetReferenceCount(sDiagPool);
  for (int i = 0; i < 1000; i++) {
    ulnStmt* sStmt = newStmt();
    ulnDesc* sApd = newDesc();
    ulnDesc* sArd = newDesc();
    ASSERT_EQ(0, ulnStmtSetApd(sStmt, sApd));
    ASSERT_EQ(0, ulnStmtSetArd(sStmt, sArd));
    ASSERT_EQ(SQL_SUCCESS, ulnSetDescField(sStmt->mAttrIpd, 1, SQL_DESC_SCALE, reinterpret_cast<void*>(2), 0));
    ASSERT_EQ(SQL_ERROR, ulnFreeStmt(sStmt, 9));  // a diagnostic record too
    ASSERT_EQ(SQL_SUCCESS, ulnFreeHandle(SQL_HANDLE_STMT, sStmt));
    ASSERT_EQ(SQL_SUCCESS, ulnFreeHandle(SQL_HANDLE_DESC, sApd));
    ASSERT_EQ(SQL_SUCCESS, ulnFreeHandle(SQL_HANDLE_DESC, sArd));
  }
  EXPECT_EQ(sBefore, uluChunkPoolGetReferenceCount(sPool));
  EXPECT_EQ(sDiagBefore, uluChunkPoolGetReferenceCount(sDiagPool));
}

TEST_F(Family, ColumnCountLeavesOutTheBookmark) {
  connected();
  ulnStmt* sStmt = newStmt();
  // IRD records 0 through 3 are added. Record 0 is the bookmark, so the column count is 3, and
  // there is no record 4.
  for (acp_uint16_t sColumn = 0; sColumn <= 3; sColumn++) {
    ulnDescRec* sRec = nullptr;
    ASSERT_EQ(0, ulnDescRecCreate(sStmt->mAttrIrd, &sRec));
    ASSERT_EQ(0, ulnDescRecInitialize(sStmt->mAttrIrd, sRec, sColumn));
    ASSERT_EQ(0, ulnDescAddDescRec(sStmt->mAttrIrd, sRec));
  }
  EXPECT_EQ(3, ulnStmtGetColumnCount(sStmt));
  EXPECT_NE(nullptr, ulnStmtGetIrdRec(sStmt, 3));
  EXPECT_EQ(nullptr, ulnStmtGetIrdRec(sStmt, 4));
  // The update target comes from the first column's table and schema.
  EXPECT_EQ(-1, ulnStmtBuildTableNameForUpdate(sStmt));
  ulnDescRec* sFirst = ulnStmtGetIrdRec(sStmt, 1);
  ulnDescRecSetBaseTableName(sFirst, "T1");
  ulnDescRecSetSchemaName(sFirst, "SYS");
  // Schema SYS and table T1 give "SYS"."T1": 3 + 2 + 1 + 2 + 2 quote, dot and name bytes make 10.
  ASSERT_EQ(0, ulnStmtBuildTableNameForUpdate(sStmt));
  EXPECT_STREQ("\"SYS\".\"T1\"", sStmt->mTableNameForUpdate);
  EXPECT_EQ(10u, sStmt->mTableNameForUpdateLen);
}

TEST_F(Family, ResultsAreWalkedByParameterRow) {
  connected();
  ulnStmt* sStmt = newStmt();
  EXPECT_EQ(nullptr, ulnStmtGetNextResult(sStmt));
  EXPECT_EQ(ACP_TRUE, ulnStmtIsLastResult(sStmt));
  ulnResult* sRows = nullptr;
  ulnResult* sSet = nullptr;
  ASSERT_EQ(0, ulnResultCreate(sStmt, &sRows));
  ASSERT_EQ(0, ulnResultCreate(sStmt, &sSet));
  EXPECT_EQ(-1, sRows->mAffectedRowCount);
  // The row-count result spans parameter rows 0 to 1, and the result set covers row 2 only.
  sRows->mType = ULN_RESULT_TYPE_ROWCOUNT;
  sRows->mFromRowNumber = 0;
  sRows->mToRowNumber = 1;
  sSet->mType = ULN_RESULT_TYPE_RESULTSET;
  sSet->mFromRowNumber = 2;
  sSet->mToRowNumber = 2;
  acpListAppendNode(&sStmt->mResultList, &sRows->mList);
  acpListAppendNode(&sStmt->mResultList, &sSet->mList);
  sStmt->mResultSetCount = 1;
  // The first result for its first row, the same result again for each
  // further row up to its last, then the next result.
  sStmt->mCurrentResult = ulnStmtGetNextResult(sStmt);
  EXPECT_EQ(sRows, sStmt->mCurrentResult);
  EXPECT_EQ(1u, sStmt->mCurrentResultRowNumber);
  EXPECT_EQ(ACP_FALSE, ulnStmtIsLastResult(sStmt));
  sStmt->mCurrentResult = ulnStmtGetNextResult(sStmt);
  EXPECT_EQ(sRows, sStmt->mCurrentResult);
  EXPECT_EQ(2u, sStmt->mCurrentResultRowNumber);
  sStmt->mCurrentResult = ulnStmtGetNextResult(sStmt);
  EXPECT_EQ(sSet, sStmt->mCurrentResult);
  EXPECT_EQ(3u, sStmt->mCurrentResultRowNumber);
  EXPECT_EQ(ACP_FALSE, ulnStmtIsLastResult(sStmt)) << "its result set is not the current one yet";
  // The result set becomes the last result only when the current result set id reaches
  // mResultSetCount, 1 here.
  sStmt->mCurrentResultSetID = 1;
  EXPECT_EQ(ACP_TRUE, ulnStmtIsLastResult(sStmt));
  EXPECT_EQ(nullptr, ulnStmtGetNextResult(sStmt));
}

TEST_F(Family, SubStatementsAreFreedRoundTheRing) {
  connected();
  ulnStmt* sStmt = newStmt();
  ulnStmt* sSubA = nullptr;
  ulnStmt* sSubB = nullptr;
  // Each new sub-statement joins a ring: sStmt to sSubA to sSubB and back to sStmt.
  ASSERT_EQ(0, ulnStmtMakeSubStmt(sStmt, &sSubA));
  ASSERT_EQ(0, ulnStmtMakeSubStmt(sSubA, &sSubB));
  EXPECT_EQ(sSubA, ulnStmtGetNextSubStmt(sStmt));
  EXPECT_EQ(sSubB, ulnStmtGetNextSubStmt(sSubA));
  EXPECT_EQ(sStmt, ulnStmtGetNextSubStmt(sSubB));
  sStmt->mIsSubStmtMode = 1;
  sStmt->mParamCount = 2;
  sSubA->mParamCount = 1;
  sSubB->mParamCount = 3;
  ulnStmt* sOwner = sStmt;
  acp_uint16_t sNumber = 5;
  // Parameter 5 against counts 2, 1 and 3: 5 - 2 = 3, then 3 - 1 = 2, which falls in sSubB as its
  // parameter 2.
  ulnStmtAdjustParamNumber(&sOwner, &sNumber);
  EXPECT_EQ(sSubB, sOwner);
  EXPECT_EQ(2, sNumber);
  sSubA->mResultSetCount = 1;
  // The SELECT lookup returns the sub-statement holding a result set, sSubA.
  EXPECT_EQ(sSubA, ulnStmtGetSubStmtBySELECT(sStmt, sStmt));
  // Close walks the ring from the one after the handle round to it.
  setState(sSubA, ULN_S_S5);
  sSubA->mIsPrepared = 1;
  // Close takes sSubA from S5 back to S3 and points the current sub-statement back at the handle;
  // all 3 statements stay allocated.
  ASSERT_EQ(SQL_SUCCESS, ulnFreeStmt(sStmt, SQL_CLOSE));
  EXPECT_EQ(ULN_S_S3, stateOf(sSubA));
  EXPECT_EQ(sStmt, sStmt->mCurrentSubStmt);
  EXPECT_EQ(3u, ulnDbcGetStmtCount(mDbc));
  // Freeing the head frees the whole ring: the count drops from 3 to 0 and the connection returns
  // to C4.
  ASSERT_EQ(SQL_SUCCESS, ulnFreeHandle(SQL_HANDLE_STMT, sStmt));
  EXPECT_EQ(0u, ulnDbcGetStmtCount(mDbc));
  EXPECT_EQ(ULN_S_C4, stateOf(mDbc));
}

TEST_F(Family, StatementBuffersGrowAndNeverShrink) {
  connected();
  ulnStmt* sStmt = newStmt();
  acp_uint8_t* sChunk = nullptr;
  // A 100-byte request fits the default chunk, whose size is unchanged; 40000 grows it to exactly
  // 40000.
  ASSERT_EQ(0, ulnStmtAllocChunk(sStmt, 100, &sChunk));
  EXPECT_EQ(ULN_STMT_CHUNK_SIZE, sStmt->mChunkSize);
  ASSERT_EQ(0, ulnStmtAllocChunk(sStmt, 40000, &sChunk));
  EXPECT_EQ(40000u, sStmt->mChunkSize);
  ASSERT_EQ(0, ulnStmtEnsureReallocQstrForRowset(sStmt, 8));
  std::memcpy(sStmt->mQstrForRowset, "SELECT ", 8);
  // Growing the rowset query buffer from 8 to 5000 bytes keeps the text already in it.
  ASSERT_EQ(0, ulnStmtEnsureReallocQstrForRowset(sStmt, 5000));
  EXPECT_STREQ("SELECT ", sStmt->mQstrForRowset) << "the rowset query keeps its text";
  ASSERT_EQ(0, ulnStmtEnsureAllocQstrForUpdate(sStmt, 64));
  sStmt->mQstrForUpdateLen = 10;
  // A smaller request keeps the 64-byte update buffer but resets its length to 0.
  ASSERT_EQ(0, ulnStmtEnsureAllocQstrForUpdate(sStmt, 32));
  EXPECT_EQ(64u, sStmt->mQstrForUpdateSize);
  EXPECT_EQ(0u, sStmt->mQstrForUpdateLen);
  ASSERT_EQ(0, ulnStmtEnsureAllocColumnIgnoreFlagsBuf(sStmt, 10));
  EXPECT_EQ(10u, sStmt->mColumnIgnoreFlagsBufSize);
}

TEST_F(Family, StatementAttributeAccessors) {
  connected();
  ulnStmt* sStmt = newStmt();
  acp_uint16_t sStatus[4] = {9, 9, 9, 9};
  ulnStmtSetAttrRowStatusPtr(sStmt, sStatus);
  ulnBusyStore(&sStmt->mObj.mExecFuncID, ULN_FID_EXTENDEDFETCH);
  // Under extended fetch, SUCCESS_WITH_INFO is stored as SQL_ROW_SUCCESS while SQL_ROW_ERROR is
  // kept; under plain fetch SUCCESS_WITH_INFO is kept.
  ulnStmtSetAttrRowStatusValue(sStmt, 0, SQL_ROW_SUCCESS_WITH_INFO);
  ulnStmtSetAttrRowStatusValue(sStmt, 1, SQL_ROW_ERROR);
  ulnBusyStore(&sStmt->mObj.mExecFuncID, ULN_FID_FETCH);
  ulnStmtSetAttrRowStatusValue(sStmt, 2, SQL_ROW_SUCCESS_WITH_INFO);
  ulnBusyStore(&sStmt->mObj.mExecFuncID, ULN_FID_NONE);
  EXPECT_EQ(SQL_ROW_SUCCESS, sStatus[0]);
  EXPECT_EQ(SQL_ROW_ERROR, sStatus[1]);
  EXPECT_EQ(SQL_ROW_SUCCESS_WITH_INFO, sStatus[2]);
  // Fills from index 1 up to, not including, index 4 with the value 3, leaving index 0 as it was.
  ulnStmtInitRowStatusArrayValue(sStmt, 1, 4, 3);
  EXPECT_EQ((std::vector<acp_uint16_t>{SQL_ROW_SUCCESS, 3, 3, 3}), std::vector<acp_uint16_t>(sStatus, sStatus + 4));
  EXPECT_EQ(-1, ulnStmtSetAttrCursorSensitivity(sStmt, 0));
  acp_sint64_t sBookmark = 0x1122334455667788LL;
  ulnStmtSetAttrFetchBookmarkPtr(sStmt, &sBookmark);
  ulnStmtSetAttrUseBookMarks(sStmt, SQL_UB_VARIABLE);
  // With SQL_UB_VARIABLE the full 64-bit bookmark is returned; with 1 only its lower 32 bits,
  // 0x55667788.
  EXPECT_EQ(sBookmark, ulnStmtGetAttrFetchBookmarkVal(sStmt));
  ulnStmtSetAttrUseBookMarks(sStmt, 1);
  EXPECT_EQ(0x55667788, ulnStmtGetAttrFetchBookmarkVal(sStmt));
  // Prepare mode: bit 2 unless cursor hold is on, bit 4 for keyset cursors.
  EXPECT_EQ(3, ulnStmtGetPrepareMode(sStmt, 1));
  ulnStmtSetAttrCursorHold(sStmt, 1);
  ulnStmtSetAttrCursorType(sStmt, SQL_CURSOR_KEYSET_DRIVEN);
  EXPECT_EQ(5, ulnStmtGetPrepareMode(sStmt, 3));
  EXPECT_EQ(4, ulnStmtGetCmParamInOutType(2));
  EXPECT_EQ(2, ulnStmtGetCmParamInOutType(3));
}

TEST(UlnDbcText, StringAttributesCopyAtMostTheLength) {
  acp_char_t* sField = nullptr;
  // A negative length is refused with -1.
  EXPECT_EQ(-1, ulnDbcSetStringAttr(&sField, "abc", -1));
  // At most the given length is copied, and the copy ends at an embedded NUL, so "ab\0cd" with 5
  // keeps "ab". A length of 0 leaves the field null.
  ASSERT_EQ(0, ulnDbcSetStringAttr(&sField, "abcdef", 3));
  EXPECT_STREQ("abc", sField);
  ASSERT_EQ(0, ulnDbcSetStringAttr(&sField, "ab\0cd", 5));
  EXPECT_STREQ("ab", sField);
  ASSERT_EQ(0, ulnDbcSetStringAttr(&sField, "x", 0));
  EXPECT_EQ(nullptr, sField);
  // ulnDbcAttrMem with size 4 gives an empty string; with 0 it leaves the field null.
  ASSERT_EQ(0, ulnDbcAttrMem(&sField, 4));
  EXPECT_STREQ("", sField);
  ASSERT_EQ(0, ulnDbcAttrMem(&sField, 0));
  EXPECT_EQ(nullptr, sField);
}

// The client character set is read from the environment for every new
// connection; an unknown one makes each allocation fail, and the environment
// can still be freed (the failed allocation leaves it in E1).
TEST(UlnDbcCharset, UnknownClientCharsetRefusesEveryConnection) {
  // Runs in a child so that the environment variable and the failed allocations do not touch the
  // test process; each exit code from 10 to 15 names the step that failed.
  pid_t sPid = fork();
  ASSERT_GE(sPid, 0);
  if (sPid == 0) {
    setenv("VUVUZURE_NLS_USE", "klingon", 1);
    ulnEnv* sEnv = nullptr;
    if (ulnAllocHandle(SQL_HANDLE_ENV, nullptr, reinterpret_cast<void**>(&sEnv)) != SQL_SUCCESS) {
      _exit(10);
    }
    for (int i = 0; i < 2; i++) {
      void* sDbc = &sEnv;
      // sDbc starts non-null, so the null written by the failed allocation shows; the loop checks
      // that the second allocation fails the same way.
      if (ulnAllocHandle(SQL_HANDLE_DBC, sEnv, &sDbc) != SQL_ERROR || sDbc != nullptr) {
        _exit(11);
      }
      Diag sDiag = diagOf(SQL_HANDLE_ENV, sEnv);
      if (sDiag.mState != "HY000" || sDiag.mMessage != "No idn Default Factory found.") {
        _exit(12);
      }
    }
    if (stateOf(sEnv) != ULN_S_E1 || ulnFreeHandle(SQL_HANDLE_ENV, sEnv) != SQL_SUCCESS) {
      _exit(13);
    }
    // A known name in any letter case is upper-cased.
    setenv("VUVUZURE_NLS_USE", "utf8", 1);
    ulnDbc* sDbc = nullptr;
    if (ulnAllocHandle(SQL_HANDLE_ENV, nullptr, reinterpret_cast<void**>(&sEnv)) != SQL_SUCCESS ||
        ulnAllocHandle(SQL_HANDLE_DBC, sEnv, reinterpret_cast<void**>(&sDbc)) != SQL_SUCCESS ||
        std::string(sDbc->mNlsUse) != "UTF8") {
      _exit(14);
    }
    _exit(ulnFreeHandle(SQL_HANDLE_DBC, sDbc) == SQL_SUCCESS && ulnFreeHandle(SQL_HANDLE_ENV, sEnv) == SQL_SUCCESS
              ? 0
              : 15);
  }
  int sStatus = 0;
  ASSERT_EQ(sPid, waitpid(sPid, &sStatus, 0));
  ASSERT_TRUE(WIFEXITED(sStatus));
  EXPECT_EQ(0, WEXITSTATUS(sStatus));
}

}  // namespace
