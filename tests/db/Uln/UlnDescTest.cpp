// Descriptor fields and records through the three entry operations.
#include <cstring>

#include "UlnTestUtil.h"

namespace {

using ulntest::Diag;
using ulntest::diagOf;

class Descriptors : public ulntest::Family {
 protected:
  void SetUp() override {
    Family::SetUp();
    connected();
    mStmt = newStmt();
  }
  // A record as binding or describing would make it.
  ulnDescRec* addRecord(ulnDesc* aDesc, acp_uint16_t aIndex) {
    // Each step is checked with EXPECT_EQ, so a failing step is reported and the following steps
    // still run and the pointer is still returned; the record is created, given its index, and
    // only then added to the descriptor.
    ulnDescRec* sRec = nullptr;
    EXPECT_EQ(0, ulnDescRecCreate(aDesc, &sRec));
    EXPECT_EQ(0, ulnDescRecInitialize(aDesc, sRec, aIndex));
    EXPECT_EQ(0, ulnDescAddDescRec(aDesc, sRec));
    return sRec;
  }
  // ulnSetDescField takes integer field values in its pointer argument, so a number such as 12 or
  // 65536 is carried as a void* rather than pointed to.
  void* value(acp_sint64_t aValue) { return reinterpret_cast<void*>(aValue); }

  // Fresh for each test from SetUp; its four descriptors mAttrApd, mAttrArd, mAttrIpd and mAttrIrd
  // are the ones the tests use.
  ulnStmt* mStmt = nullptr;
};

// Only the APD has an upper bound on SQL_DESC_ARRAY_SIZE: 65535 is the largest value accepted
// there, while the ARD takes 65536 and reads it back unchanged.
TEST_F(Descriptors, ArraySizeIsLimitedOnTheApdOnly) {
  EXPECT_EQ(SQL_ERROR, ulnSetDescField(mStmt->mAttrApd, 0, SQL_DESC_ARRAY_SIZE, value(65536), 0));
  Diag sDiag = diagOf(SQL_HANDLE_DESC, mStmt->mAttrApd);
  EXPECT_EQ("HY024", sDiag.mState);
  EXPECT_EQ("Invalid array size. Please decrease the array size.", sDiag.mMessage);
  // The refused set leaves the APD's array size at its initial value of 1.
  EXPECT_EQ(1u, mStmt->mAttrApd->mArraySize);
  EXPECT_EQ(SQL_SUCCESS, ulnSetDescField(mStmt->mAttrApd, 0, SQL_DESC_ARRAY_SIZE, value(65535), 0));
  // The same 65536 that failed on the APD succeeds on the ARD.
  EXPECT_EQ(SQL_SUCCESS, ulnSetDescField(mStmt->mAttrArd, 0, SQL_DESC_ARRAY_SIZE, value(65536), 0));
  acp_sint32_t sSize = 0;
  EXPECT_EQ(SQL_SUCCESS, ulnGetDescField(mStmt->mAttrArd, 0, SQL_DESC_ARRAY_SIZE, &sSize, 0, nullptr));
  EXPECT_EQ(65536, sSize);
}

// Each case sets the field to 12 on one descriptor; only cases that expect SQL_ERROR are checked
// for the HY091 read-only diagnostic, whose message embeds the decimal field identifier.
TEST_F(Descriptors, ReadOnlyHeaderFields) {
  struct {
    ulnDesc* mDesc;
    acp_sint16_t mField;
    SQLRETURN mRc;
  } sCases[] = {{mStmt->mAttrIrd, SQL_DESC_COUNT, SQL_ERROR},
                {mStmt->mAttrArd, SQL_DESC_COUNT, SQL_SUCCESS},
                {mStmt->mAttrArd, SQL_DESC_ALLOC_TYPE, SQL_ERROR},
                {mStmt->mAttrIpd, SQL_DESC_ROWS_PROCESSED_PTR, SQL_SUCCESS},
                {mStmt->mAttrApd, SQL_DESC_BIND_TYPE, SQL_SUCCESS}};
  for (const auto& sCase : sCases) {
    // The field identifier is streamed so a failing case can be told apart from the others in the
    // table.
    EXPECT_EQ(sCase.mRc, ulnSetDescField(sCase.mDesc, 0, sCase.mField, value(12), 0)) << sCase.mField;
    if (sCase.mRc == SQL_ERROR) {
      Diag sDiag = diagOf(SQL_HANDLE_DESC, sCase.mDesc);
      EXPECT_EQ("HY091", sDiag.mState);
      EXPECT_EQ("Invalid attribute/option identifier : " + std::to_string(sCase.mField) +
                    ". The attribute is read-only.",
                sDiag.mMessage);
    }
  }
  EXPECT_EQ(0, mStmt->mAttrArd->mHighestRecordNumber) << "SQL_DESC_COUNT is accepted and not stored";
  EXPECT_EQ(nullptr, mStmt->mAttrIpd->mRowsProcessedPtr) << "pointers are set as statement attributes";
  // SQL_DESC_BIND_TYPE is the one case whose 12 is really stored.
  EXPECT_EQ(12u, mStmt->mAttrApd->mBindType);
}

// A header field such as SQL_DESC_COUNT must be read with record number 0; asking with 1 fails
// with 07009 even though record 1 exists.
TEST_F(Descriptors, HeaderFieldsNeedRecordZero) {
  addRecord(mStmt->mAttrArd, 1);
  acp_sint16_t sCount = 0;
  EXPECT_EQ(SQL_ERROR, ulnGetDescField(mStmt->mAttrArd, 1, SQL_DESC_COUNT, &sCount, 0, nullptr));
  Diag sDiag = diagOf(SQL_HANDLE_DESC, mStmt->mAttrArd);
  EXPECT_EQ("07009", sDiag.mState);
  EXPECT_EQ("Invalid descriptor index : 1.", sDiag.mMessage);
  EXPECT_EQ(SQL_SUCCESS, ulnGetDescField(mStmt->mAttrArd, 0, SQL_DESC_COUNT, &sCount, 0, nullptr));
  // The count is 1 because addRecord made exactly one record, numbered 1.
  EXPECT_EQ(1, sCount);
  acp_sint16_t sAlloc = 0;
  EXPECT_EQ(SQL_SUCCESS, ulnGetDescField(mStmt->mAttrArd, 0, SQL_DESC_ALLOC_TYPE, &sAlloc, 0, nullptr));
  // SQL_DESC_ALLOC_TYPE is read into a 16-bit value, so the expected constant is cast to the same
  // width.
  EXPECT_EQ(static_cast<acp_sint16_t>(SQL_DESC_ALLOC_AUTO), sAlloc);
}

// On an IRD whose cursor is not open, reading the count gives SQL_NO_DATA, leaves the output
// untouched and adds no diagnostic; once the cursor opens, the same call reports the one record.
TEST_F(Descriptors, IrdOfAClosedCursorHasNoData) {
  addRecord(mStmt->mAttrIrd, 1);
  // Preset to -1 so the untouched output can be seen after the SQL_NO_DATA call.
  acp_sint16_t sCount = -1;
  EXPECT_EQ(SQL_NO_DATA, ulnGetDescField(mStmt->mAttrIrd, 0, SQL_DESC_COUNT, &sCount, 0, nullptr));
  EXPECT_EQ(-1, sCount);
  EXPECT_EQ(0, ulntest::diagCount(mStmt->mAttrIrd));
  ulnCursorOpen(&mStmt->mCursor);
  EXPECT_EQ(SQL_SUCCESS, ulnGetDescField(mStmt->mAttrIrd, 0, SQL_DESC_COUNT, &sCount, 0, nullptr));
  EXPECT_EQ(1, sCount);
}

// With records 1 and 3 the highest record is 3: a number above it (5 or 4) gives SQL_NO_DATA,
// while the gap at 2, inside the count, is an error.
TEST_F(Descriptors, RecordNumbersBeyondTheCountAndGaps) {
  addRecord(mStmt->mAttrArd, 1);
  addRecord(mStmt->mAttrArd, 3);
  acp_sint16_t sPrecision = 0;
  EXPECT_EQ(SQL_NO_DATA, ulnGetDescField(mStmt->mAttrArd, 5, SQL_DESC_PRECISION, &sPrecision, 0, nullptr));
  EXPECT_EQ(SQL_ERROR, ulnGetDescField(mStmt->mAttrArd, 2, SQL_DESC_PRECISION, &sPrecision, 0, nullptr));
  EXPECT_EQ("07009", diagOf(SQL_HANDLE_DESC, mStmt->mAttrArd).mState);
  EXPECT_EQ(SQL_NO_DATA, ulnGetDescRec(mStmt->mAttrArd, 4, nullptr, 0, nullptr, nullptr, nullptr, nullptr,
                                       nullptr, nullptr, nullptr));
  // ulnGetDescRec on the gap reports a memory management diagnostic, unlike ulnGetDescField on the
  // same gap, which gives 07009.
  EXPECT_EQ(SQL_ERROR, ulnGetDescRec(mStmt->mAttrArd, 2, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, nullptr));
  EXPECT_EQ("Memory management error ulnColAttribute2", diagOf(SQL_HANDLE_DESC, mStmt->mAttrArd).mMessage);
  // Record 0 is refused by ulnGetDescRec with 07009.
  EXPECT_EQ(SQL_ERROR, ulnGetDescRec(mStmt->mAttrArd, 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, nullptr));
  EXPECT_EQ("07009", diagOf(SQL_HANDLE_DESC, mStmt->mAttrArd).mState);
}

// On a statement's descriptor, setting SQL_DESC_TYPE on a record that does not exist creates it
// and raises the highest record number to that index.
TEST_F(Descriptors, SettingATypeMakesTheRecordOnAStatementDescriptor) {
  // -6 is passed as the type; the record's C type becomes ULN_CTYPE_STINYINT.
  EXPECT_EQ(SQL_SUCCESS, ulnSetDescField(mStmt->mAttrArd, 4, SQL_DESC_TYPE, value(-6), 0));
  EXPECT_EQ(4, mStmt->mAttrArd->mHighestRecordNumber);
  ulnDescRec* sRec = ulnDescGetDescRec(mStmt->mAttrArd, 4);
  ASSERT_NE(nullptr, sRec);
  EXPECT_EQ(ULN_CTYPE_STINYINT, sRec->mMeta.mCTYPE) << "SQL_C_TINYINT is the signed tiny integer";
  // The new record's mParamInOut is 4 after the set.
  EXPECT_EQ(4u, sRec->mParamInOut);
  // Unknown types are refused, the record made for them stays.
  EXPECT_EQ(SQL_ERROR, ulnSetDescField(mStmt->mAttrApd, 2, SQL_DESC_TYPE, value(9), 0));
  Diag sDiag = diagOf(SQL_HANDLE_DESC, mStmt->mAttrApd);
  EXPECT_EQ("HY003", sDiag.mState);
  EXPECT_EQ("Invalid application buffer type : 9.", sDiag.mMessage);
  // Record 2 was made before the type was checked, so it remains after the HY003 refusal.
  EXPECT_NE(nullptr, ulnDescGetDescRec(mStmt->mAttrApd, 2));
  // On the IPD the type is checked as an SQL data type, so the refusal is HY004 and names the SQL
  // type rather than the application buffer type.
  EXPECT_EQ(SQL_ERROR, ulnSetDescField(mStmt->mAttrIpd, 1, SQL_DESC_TYPE, value(10002), 0));
  sDiag = diagOf(SQL_HANDLE_DESC, mStmt->mAttrIpd);
  EXPECT_EQ("HY004", sDiag.mState);
  EXPECT_EQ("Invalid SQL data type : 10002.", sDiag.mMessage);
  // Type 10 is accepted on the IPD and sets the record's mMTYPE to ULN_MTYPE_INTERVAL.
  EXPECT_EQ(SQL_SUCCESS, ulnSetDescField(mStmt->mAttrIpd, 1, SQL_DESC_TYPE, value(10), 0));
  EXPECT_EQ(ULN_MTYPE_INTERVAL, ulnDescGetDescRec(mStmt->mAttrIpd, 1)->mMeta.mMTYPE);
  // An application descriptor has no statement to make the record on.
  ulnDesc* sDesc = newDesc();
  // On the separately allocated descriptor, record 1 does not exist and is not created, so the set
  // fails with 07009.
  EXPECT_EQ(SQL_ERROR, ulnSetDescField(sDesc, 1, SQL_DESC_TYPE, value(1), 0));
  sDiag = diagOf(SQL_HANDLE_DESC, sDesc);
  EXPECT_EQ("07009", sDiag.mState);
  EXPECT_EQ("Invalid descriptor index : 1.", sDiag.mMessage);
}

// Record 1 of the ARD is never added explicitly; the first set succeeds and every later read finds
// the record.
TEST_F(Descriptors, RecordFieldsSetAndRead) {
  acp_sint32_t sLength = 0;
  acp_sint32_t sIndicator = 0;
  char sData[8];
  ulnDesc* sArd = mStmt->mAttrArd;
  ASSERT_EQ(SQL_SUCCESS, ulnSetDescField(sArd, 1, SQL_DESC_DATA_PTR, sData, 0));
  ASSERT_EQ(SQL_SUCCESS, ulnSetDescField(sArd, 1, SQL_DESC_OCTET_LENGTH_PTR, &sLength, 0));
  ASSERT_EQ(SQL_SUCCESS, ulnSetDescField(sArd, 1, SQL_DESC_INDICATOR_PTR, &sIndicator, 0));
  ASSERT_EQ(SQL_SUCCESS, ulnSetDescField(sArd, 1, SQL_DESC_PRECISION, value(12), 0));
  ASSERT_EQ(SQL_SUCCESS, ulnSetDescField(sArd, 1, SQL_DESC_SCALE, value(3), 0));
  // Field identifier 999 is unknown to the setter and is refused with HY013.
  ASSERT_EQ(SQL_SUCCESS, ulnSetDescField(sArd, 1, SQL_DESC_NULLABLE, value(0), 0)) << "accepted, not stored";
  EXPECT_EQ(SQL_ERROR, ulnSetDescField(sArd, 1, 999, value(0), 0));
  EXPECT_EQ("HY013", diagOf(SQL_HANDLE_DESC, sArd).mState);
  void* sPointer = nullptr;
  EXPECT_EQ(SQL_SUCCESS, ulnGetDescField(sArd, 1, SQL_DESC_DATA_PTR, &sPointer, 0, nullptr));
  EXPECT_EQ(static_cast<void*>(sData), sPointer);
  EXPECT_EQ(SQL_SUCCESS, ulnGetDescField(sArd, 1, SQL_DESC_INDICATOR_PTR, &sPointer, 0, nullptr));
  EXPECT_EQ(static_cast<void*>(&sIndicator), sPointer);
  acp_sint16_t sSmall = 0;
  // Precision was set from 12 and reads back into a 16-bit buffer as 12.
  EXPECT_EQ(SQL_SUCCESS, ulnGetDescField(sArd, 1, SQL_DESC_PRECISION, &sSmall, 0, nullptr));
  EXPECT_EQ(12, sSmall);
  // The 0 set for SQL_DESC_NULLABLE above is not kept; the read returns 2.
  EXPECT_EQ(SQL_SUCCESS, ulnGetDescField(sArd, 1, SQL_DESC_NULLABLE, &sSmall, 0, nullptr));
  EXPECT_EQ(2, sSmall) << "nullable unknown";
  EXPECT_EQ(SQL_SUCCESS, ulnGetDescField(sArd, 1, SQL_DESC_UPDATABLE, &sSmall, 0, nullptr));
  EXPECT_EQ(SQL_ATTR_READWRITE_UNKNOWN, sSmall);
  // The implementation descriptors ignore the application's pointers.
  ASSERT_EQ(SQL_SUCCESS, ulnSetDescField(mStmt->mAttrIpd, 1, SQL_DESC_DATA_PTR, sData, 0));
  // The IPD set returned success, yet the record's mDataPtr stays null.
  EXPECT_EQ(nullptr, ulnDescGetDescRec(mStmt->mAttrIpd, 1)->mDataPtr);
  // Each of these four fields is refused on read with the same not-implemented message.
  for (acp_sint16_t sField : {SQL_DESC_AUTO_UNIQUE_VALUE, SQL_DESC_CASE_SENSITIVE, SQL_DESC_NUM_PREC_RADIX,
                              SQL_DESC_ROWVER}) {
    EXPECT_EQ(SQL_ERROR, ulnGetDescField(sArd, 1, sField, &sSmall, 0, nullptr));
    EXPECT_EQ("This optional feature is not implemented.", diagOf(SQL_HANDLE_DESC, sArd).mMessage);
  }
  // An unknown field on read gives a memory management diagnostic, not the HY013 that the setter
  // gives.
  EXPECT_EQ(SQL_ERROR, ulnGetDescField(sArd, 1, 999, &sSmall, 0, nullptr));
  EXPECT_EQ("Memory management error ulnGetDescRecordField", diagOf(SQL_HANDLE_DESC, sArd).mMessage);
}

// The cursor is opened first because an IRD with a closed cursor answers SQL_NO_DATA.
TEST_F(Descriptors, TextFieldsAndParameterTypes) {
  ulnCursorOpen(&mStmt->mCursor);
  ulnDescRec* sRec = addRecord(mStmt->mAttrIrd, 1);
  ulnDescRecSetBaseColumnName(sRec, "BASE_COL");
  ulnDescRecSetTableName(sRec, "TABLE_ALIAS");
  ulnDescRecSetBaseTableName(sRec, "BASE_TABLE");
  ulnDescRecSetDisplayName(sRec, "LABEL");
  // Setting an empty column name marks the record as SQL_UNNAMED.
  ulnDescRecSetColumnName(sRec, "");
  EXPECT_EQ(SQL_UNNAMED, sRec->mUnnamed);
  // SQL_DESC_NAME reads the display name, LABEL, not the column name, which was set empty; the
  // type and catalog names read as empty strings.
  struct {
    acp_sint16_t mField;
    const char* mText;
  } sCases[] = {{SQL_DESC_BASE_COLUMN_NAME, "BASE_COL"}, {SQL_DESC_TABLE_NAME, "TABLE_ALIAS"},
                {SQL_DESC_BASE_TABLE_NAME, "BASE_TABLE"}, {SQL_DESC_LABEL, "LABEL"},
                {SQL_DESC_NAME, "LABEL"}, {SQL_DESC_TYPE_NAME, ""}, {SQL_DESC_CATALOG_NAME, ""}};
  for (const auto& sCase : sCases) {
    // The buffer starts as "x" and the length as -1 so that both can be seen to be overwritten;
    // the reported length excludes the terminator.
    char sText[32] = "x";
    acp_sint32_t sLength = -1;
    EXPECT_EQ(SQL_SUCCESS, ulnGetDescField(mStmt->mAttrIrd, 1, sCase.mField, sText, sizeof(sText), &sLength));
    EXPECT_STREQ(sCase.mText, sText) << sCase.mField;
    EXPECT_EQ(static_cast<acp_sint32_t>(std::strlen(sCase.mText)), sLength);
  }
  // Too small: cut, terminated, full length, 01004.
  char sShort[5] = {};
  acp_sint32_t sLength = 0;
  EXPECT_EQ(SQL_SUCCESS_WITH_INFO,
            ulnGetDescField(mStmt->mAttrIrd, 1, SQL_DESC_BASE_COLUMN_NAME, sShort, sizeof(sShort), &sLength));
  // A 5-byte buffer holds four characters and the terminator, so "BASE_COL" comes back as "BASE"
  // while the length still reports all 8 characters.
  EXPECT_STREQ("BASE", sShort);
  EXPECT_EQ(8, sLength);
  EXPECT_EQ("01004", diagOf(SQL_HANDLE_DESC, mStmt->mAttrIrd).mState);
  // A negative buffer length is refused with HY090 before anything is copied.
  EXPECT_EQ(SQL_ERROR, ulnGetDescField(mStmt->mAttrIrd, 1, SQL_DESC_LABEL, sShort, -1, &sLength));
  Diag sDiag = diagOf(SQL_HANDLE_DESC, mStmt->mAttrIrd);
  EXPECT_EQ("HY090", sDiag.mState);
  EXPECT_EQ("Invalid string or buffer length : -1.", sDiag.mMessage);

  // Each case writes mParamInOut directly and reads SQL_DESC_PARAMETER_TYPE: 0 gives unknown, 1
  // input, 2 input-output, 3 output, and 4 input again.
  ulnDescRec* sParam = addRecord(mStmt->mAttrIpd, 1);
  const struct {
    acp_uint32_t mDirection;
    acp_sint16_t mType;
  } sDirections[] = {{0, SQL_PARAM_TYPE_UNKNOWN}, {1, SQL_PARAM_INPUT}, {2, SQL_PARAM_INPUT_OUTPUT},
                     {3, SQL_PARAM_OUTPUT}, {4, SQL_PARAM_INPUT}};
  for (const auto& sCase : sDirections) {
    sParam->mParamInOut = sCase.mDirection;
    // Preset to -99 so a read that writes nothing cannot pass as one of the expected types.
    acp_sint16_t sType = -99;
    EXPECT_EQ(SQL_SUCCESS, ulnGetDescField(mStmt->mAttrIpd, 1, SQL_DESC_PARAMETER_TYPE, &sType, 0, nullptr));
    EXPECT_EQ(sCase.mType, sType) << sCase.mDirection;
  }
}

// The metadata is written straight into mMeta, and ulnGetDescRec reports it through its separate
// outputs.
TEST_F(Descriptors, RecordsOfGetDescRec) {
  ulnCursorOpen(&mStmt->mCursor);
  ulnDescRec* sRec = addRecord(mStmt->mAttrIrd, 1);
  ulnDescRecSetDisplayName(sRec, "C1");
  sRec->mMeta.mOdbcType = SQL_DATETIME;
  sRec->mMeta.mDatetimeIntCode = 3;
  sRec->mMeta.mOctetLength = 16;
  sRec->mMeta.mPrecision = 6;
  sRec->mMeta.mScale = 0;
  sRec->mMeta.mNullable = 1;
  char sName[8];
  acp_sint16_t sNameLength = 0, sType = 0, sSubType = 0, sPrecision = 0, sScale = 0, sNullable = 0;
  acp_sint32_t sLength = 0;
  // The 8-byte buffer is large enough for "C1", so the name comes back whole with a length of 2.
  ASSERT_EQ(SQL_SUCCESS, ulnGetDescRec(mStmt->mAttrIrd, 1, sName, sizeof(sName), &sNameLength, &sType, &sSubType,
                                       &sLength, &sPrecision, &sScale, &sNullable));
  EXPECT_STREQ("C1", sName);
  EXPECT_EQ(2, sNameLength);
  EXPECT_EQ(SQL_DATETIME, sType);
  // The subtype comes from mDatetimeIntCode, here 3.
  EXPECT_EQ(3, sSubType);
  EXPECT_EQ(16, sLength) << "the octet length itself";
  EXPECT_EQ(6, sPrecision);
  EXPECT_EQ(1, sNullable);
  // A large object shows as long data with the compatibility switched on.
  sRec->mMeta.mOdbcType = 30;
  mDbc->mLongDataCompat = 1;
  ASSERT_EQ(SQL_SUCCESS, ulnGetDescRec(mStmt->mAttrIrd, 1, nullptr, 0, nullptr, &sType, &sSubType, nullptr,
                                       nullptr, nullptr, nullptr));
  EXPECT_EQ(-4, sType);
  EXPECT_EQ(0, sSubType);
  // Buffer length -2 is refused with HY090, as negative lengths are in ulnGetDescField.
  EXPECT_EQ(SQL_ERROR, ulnGetDescRec(mStmt->mAttrIrd, 1, sName, -2, nullptr, &sType, nullptr, nullptr, nullptr,
                                     nullptr, nullptr));
  EXPECT_EQ("HY090", diagOf(SQL_HANDLE_DESC, mStmt->mAttrIrd).mState);
}

// With records 1, 2 and 5, the highest bound index is 5; searching down from 4 skips the empty 4
// and 3 and finds 2.
TEST_F(Descriptors, RemovingTheHighestRecordSkipsGaps) {
  ulnDesc* sArd = mStmt->mAttrArd;
  addRecord(sArd, 1);
  addRecord(sArd, 2);
  ulnDescRec* sFive = addRecord(sArd, 5);
  ulnDescRec* sTwo = ulnDescGetDescRec(sArd, 2);
  EXPECT_EQ(5, ulnDescGetHighestBoundIndex(sArd));
  EXPECT_EQ(2, ulnDescFindHighestBoundIndex(sArd, 4));
  // Removing record 5 lowers the highest index past the gaps at 4 and 3 to 2.
  ASSERT_EQ(0, ulnDescRemoveDescRec(sArd, sFive));
  EXPECT_EQ(2, ulnDescGetHighestBoundIndex(sArd));
  // After record 2 is removed, only record 1 remains, so the count and mDescRecCount are both 1.
  ASSERT_EQ(0, ulnDescRemoveDescRec(sArd, sTwo));
  acp_sint16_t sCount = 0;
  EXPECT_EQ(SQL_SUCCESS, ulnGetDescField(sArd, 0, SQL_DESC_COUNT, &sCount, 0, nullptr));
  EXPECT_EQ(1, sCount);
  EXPECT_EQ(1, sArd->mDescRecCount);
}

// The record array starts with room for 50; index 49 fits without growth, while index 120 grows it
// by whole steps of fifty to 150.
TEST_F(Descriptors, RecordArrayGrowsInStepsOfFifty) {
  ulnDesc* sArd = mStmt->mAttrArd;
  EXPECT_EQ(50u, sArd->mDescRecArraySize);
  addRecord(sArd, 49);
  EXPECT_EQ(50u, sArd->mDescRecArraySize);
  addRecord(sArd, 120);
  EXPECT_EQ(150u, sArd->mDescRecArraySize);
  EXPECT_NE(nullptr, ulnDescGetDescRec(sArd, 49)) << "records move with the array";
  // Index 200 lies beyond the 150-entry array and yields null rather than a record.
  EXPECT_EQ(nullptr, ulnDescGetDescRec(sArd, 200));
  // Rolling back to the initial save point drops every record and the
  // grown array.
  ASSERT_EQ(0, ulnDescRollBackToInitial(sArd));
  // The array shrinks back to its initial 50 entries, and no records remain.
  EXPECT_EQ(50u, sArd->mDescRecArraySize);
  EXPECT_EQ(nullptr, ulnDescGetDescRec(sArd, 49));
  EXPECT_EQ(0, sArd->mHighestRecordNumber);
}

// With no length pointer, a parameter is never data-at-execution; with one, a length equal to
// SQL_DATA_AT_EXEC or at or below SQL_LEN_DATA_AT_EXEC_OFFSET (as -101 is) counts, while 5 does
// not.
TEST_F(Descriptors, DataAtExecutionLengths) {
  ulnDesc* sApd = mStmt->mAttrApd;
  ulnDescRec* sRec = addRecord(sApd, 1);
  EXPECT_EQ(ACP_FALSE, ulnDescRecIsDataAtExecParam(sRec, 0));
  acp_sint32_t sLengths[3] = {5, SQL_DATA_AT_EXEC, -101};
  sRec->mOctetLengthPtr = sLengths;
  EXPECT_EQ(ACP_FALSE, ulnDescRecIsDataAtExecParam(sRec, 0));
  EXPECT_EQ(ACP_TRUE, ulnDescRecIsDataAtExecParam(sRec, 1));
  EXPECT_EQ(ACP_TRUE, ulnDescRecIsDataAtExecParam(sRec, 2));
  // Row-wise binding strides by the bind type; the bind offset moves the base.
  struct Row {
    acp_sint32_t mValue;
    acp_sint32_t mLength;
  } sRows[2] = {{0, 3}, {0, SQL_LEN_DATA_AT_EXEC_OFFSET - 5}};
  // The length pointer is aimed at row 0's length, and the bind type is the row size, so row 1's
  // length is read sizeof(Row) bytes further on, where SQL_LEN_DATA_AT_EXEC_OFFSET - 5 is stored.
  sRec->mOctetLengthPtr = &sRows[0].mLength;
  sApd->mBindType = sizeof(Row);
  EXPECT_EQ(ACP_TRUE, ulnDescRecIsDataAtExecParam(sRec, 1));
  // A bind offset of one row shifts the base, so asking for row 0 reads row 1's length and is
  // data-at-execution as well.
  acp_sint32_t sOffset = sizeof(Row);
  sApd->mBindOffsetPtr = &sOffset;
  EXPECT_EQ(ACP_TRUE, ulnDescRecIsDataAtExecParam(sRec, 0));
}

TEST_F(Descriptors, AnObjectThatIsNoDescriptorIsAnInvalidHandle) {
  ulnDesc* sArd = mStmt->mAttrArd;
  // ULN_DESC_TYPE_MAX is not a descriptor type, so the call returns SQL_INVALID_HANDLE; the type
  // is restored to ARD before the next step.
  sArd->mObj.mDescType = ULN_DESC_TYPE_MAX;
  acp_sint32_t sSize = 0;
  EXPECT_EQ(SQL_INVALID_HANDLE, ulnGetDescField(sArd, 0, SQL_DESC_ARRAY_SIZE, &sSize, 0, nullptr));
  sArd->mObj.mDescType = ULN_DESC_TYPE_ARD;
  // A statement handle passed in place of a descriptor is also reported as an invalid handle.
  EXPECT_EQ(SQL_INVALID_HANDLE,
            ulnGetDescField(reinterpret_cast<ulnDesc*>(mStmt), 0, SQL_DESC_ARRAY_SIZE, &sSize, 0, nullptr));
  // ulnDescCheckConsistency returns 0 for the ARD and -1 for the IRD.
  EXPECT_EQ(0, ulnDescCheckConsistency(sArd));
  EXPECT_EQ(-1, ulnDescCheckConsistency(mStmt->mAttrIrd));
}

}  // namespace
