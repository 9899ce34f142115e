// The type vocabularies: server type ids, SQL and C types, the size rules
// of the type table, and the bind information map.
#include <gtest/gtest.h>

#include <cstdio>

#include "ulnBind.h"
#include "ulnTypes.h"

namespace {

// Each case pairs a server type id with the MTYPE it must map to. Several ids share one MTYPE, as
// 30 and 31 both give BLOB and 40 and 41 both give CLOB, so the map is not one-to-one.
TEST(UlnTypes, ServerTypesMapToMTypes) {
  struct Case {
    acp_uint32_t mServer;
    acp_uint32_t mMType;
  };
  // Negative ids go through a cast to acp_uint32_t, which wraps them modulo 2^32, so the lookup
  // receives that wrapped value.
  const Case sCases[] = {
      {1, ULN_MTYPE_CHAR},       {12, ULN_MTYPE_VARCHAR},     {2, ULN_MTYPE_NUMERIC},  {10002, ULN_MTYPE_NUMBER},
      {6, ULN_MTYPE_FLOAT},      {5, ULN_MTYPE_SMALLINT},     {4, ULN_MTYPE_INTEGER},  {static_cast<acp_uint32_t>(-5), ULN_MTYPE_BIGINT},
      {9, ULN_MTYPE_TIMESTAMP},  {30, ULN_MTYPE_BLOB},        {31, ULN_MTYPE_BLOB},    {40, ULN_MTYPE_CLOB},
      {41, ULN_MTYPE_CLOB},      {10003, ULN_MTYPE_GEOMETRY}, {static_cast<acp_uint32_t>(-8), ULN_MTYPE_NCHAR},
      {0, ULN_MTYPE_NULL},       {20002, ULN_MTYPE_NIBBLE},   {static_cast<acp_uint32_t>(-100), ULN_MTYPE_VARBIT}};
  for (const Case& c : sCases) {
    // The failure message casts the id back to signed, so a wrapped id prints as -5 rather than
    // 4294967291.
    EXPECT_EQ(c.mMType, ulnTypeMap_MTD_MTYPE(c.mServer)) << static_cast<acp_sint32_t>(c.mServer);
  }
  // An unknown id: 28 and one line on stderr per lookup.
  testing::internal::CaptureStderr();
  // Both lookups must sit between CaptureStderr and GetCapturedStderr, because the comparison
  // below is exact: the order of the two lines, their spacing and each trailing newline all count.
  EXPECT_EQ(ULN_MTYPE_MAX, ulnTypeMap_MTD_MTYPE(777));
  EXPECT_EQ(ULN_MTYPE_MAX, ulnTypeMap_MTD_MTYPE(778));
  EXPECT_EQ("ulnTypeMap_MTD_MTYPE : unhandled mtd type. mtd type id = 777\n"
            "ulnTypeMap_MTD_MTYPE : unhandled mtd type. mtd type id = 778\n",
            testing::internal::GetCapturedStderr());
}

TEST(UlnTypes, SqlAndCTypes) {
  EXPECT_EQ(ULN_MTYPE_INTERVAL, ulnTypeMap_SQL_MTYPE(10));
  EXPECT_EQ(ULN_MTYPE_TIMESTAMP, ulnTypeMap_SQL_MTYPE(9));
  EXPECT_EQ(ULN_MTYPE_TIMESTAMP, ulnTypeMap_SQL_MTYPE(11));
  // 10002 maps to NUMBER as a server id above, yet the SQL-type lookup rejects it with
  // ULN_MTYPE_MAX. The two lookups take different id vocabularies and cannot be swapped.
  EXPECT_EQ(ULN_MTYPE_MAX, ulnTypeMap_SQL_MTYPE(10002));
  EXPECT_EQ(ULN_CTYPE_MAX, ulnTypeMap_SQLC_CTYPE(9));   // SQL_C_DATE of ODBC 2
  EXPECT_EQ(ULN_CTYPE_DATE, ulnTypeMap_SQLC_CTYPE(91));
  EXPECT_EQ(ULN_CTYPE_STINYINT, ulnTypeMap_SQLC_CTYPE(-6));
  EXPECT_EQ(ULN_CTYPE_MAX, ulnTypeMap_SQLC_CTYPE(-29));
  EXPECT_EQ(ULN_CTYPE_MAX, ulnTypeMap_SQLC_CTYPE(114));
  // DATE, TIME and TIMESTAMP C types all map back to the same 93, so this direction loses which of
  // the three was bound.
  for (acp_uint32_t sCType : {ULN_CTYPE_DATE, ULN_CTYPE_TIME, ULN_CTYPE_TIMESTAMP}) {
    EXPECT_EQ(93, ulnTypeMap_CTYPE_SQLC(sCType));
  }
  // The TIMESTAMP MTYPE reports 93 as its SQL type, yet its info name is the string DATE; both are
  // pinned here.
  EXPECT_EQ(93, ulnTypeMap_MTYPE_SQL(ULN_MTYPE_TIMESTAMP));
  EXPECT_STREQ("DATE", ulnTypeGetInfoName(ULN_MTYPE_TIMESTAMP));
  EXPECT_EQ(11, ulnTypeGetDefault_SQL_C_TYPE(ULN_MTYPE_DATE));
  EXPECT_EQ(9, ulnTypeGetDefault_SQL_C_TYPE(ULN_MTYPE_INTERVAL));
}

TEST(UlnTypes, SizeRules) {
  // One meta record serves every case in this test, and only mMTYPE changes later, so the expected
  // sizes in both tables follow from the four values set here.
  ulnMeta sMeta;
  ulnMetaInitialize(&sMeta);
  sMeta.mLength = 20;
  sMeta.mPrecision = 10;
  sMeta.mScale = 3;
  sMeta.mOctetLength = 60;
  struct Case {
    acp_uint32_t mMType;
    acp_sint32_t mColumnSize;
    acp_sint16_t mDigits;
    acp_sint32_t mDisplay;
  };
  // Read against the meta: NUMERIC gives precision 10, scale 3 and a display of 12, two above the
  // precision; BINARY displays 40, twice mLength 20; NVARCHAR displays 60, the octet length. BLOB
  // returns -4 from all three calls, GEOMETRY only from the display size.
  const Case sCases[] = {{ULN_MTYPE_VARCHAR, 20, 0, 20},    {ULN_MTYPE_NUMERIC, 10, 3, 12},
                         {ULN_MTYPE_NUMBER, 10, 0, 12},     {ULN_MTYPE_SMALLINT, 5, 0, 6},
                         {ULN_MTYPE_INTEGER, 10, 0, 11},    {ULN_MTYPE_BIGINT, 19, 0, 20},
                         {ULN_MTYPE_DOUBLE, 15, 0, 24},     {ULN_MTYPE_BINARY, 20, 0, 40},
                         {ULN_MTYPE_TIMESTAMP, 30, 3, 30},  {ULN_MTYPE_INTERVAL, 10, 3, 40},
                         {ULN_MTYPE_BLOB, -4, 0, -4},       {ULN_MTYPE_NVARCHAR, 20, 0, 60},
                         {ULN_MTYPE_GEOMETRY, 20, 0, -4}};
  for (const Case& c : sCases) {
    // The MTYPE is streamed on failure, so a broken row can be found in the case list.
    EXPECT_EQ(c.mColumnSize, ulnTypeGetColumnSizeOfType(c.mMType, &sMeta)) << c.mMType;
    EXPECT_EQ(c.mDigits, ulnTypeGetDecimalDigitsOfType(c.mMType, &sMeta)) << c.mMType;
    EXPECT_EQ(c.mDisplay, ulnTypeGetDisplaySize(c.mMType, &sMeta)) << c.mMType;
  }
  // GEOMETRY reports 0, not fixed, here, though the wire table below still gives it a largest
  // size.
  EXPECT_EQ(0u, ulnTypeIsFixedMType(ULN_MTYPE_GEOMETRY));
  EXPECT_EQ(22u, ulnTypeGetSizeOfFixedType(ULN_MTYPE_NUMERIC));
  EXPECT_EQ(8u, ulnTypeGetSizeOfFixedType(ULN_MTYPE_CLOB_LOCATOR));
  // Largest wire sizes, NULL and GEOMETRY included (they must not stop the
  // process when a parameter described as such is executed unbound).
  struct Wire {
    acp_uint32_t mMType;
    acp_uint32_t mSize;
  };
  const Wire sWire[] = {{ULN_MTYPE_VARCHAR, 22},  {ULN_MTYPE_NUMERIC, 21}, {ULN_MTYPE_BIT, 7},
                        {ULN_MTYPE_BINARY, 28},   {ULN_MTYPE_NIBBLE, 11},  {ULN_MTYPE_NCHAR, 62},
                        {ULN_MTYPE_NULL, 1},      {ULN_MTYPE_GEOMETRY, 28}, {ULN_MTYPE_CLOB, 8}};
  for (const Wire& w : sWire) {
    // The meta is reused, so these sizes depend on the fields set above: VARCHAR's 22 and NCHAR's
    // 62 sit two above mLength 20 and mOctetLength 60. Changing those fields means rechecking this
    // table. The lookup is given a null first argument.
    sMeta.mMTYPE = w.mMType;
    EXPECT_EQ(w.mSize, ulnTypeGetMaxMtSize(nullptr, &sMeta)) << w.mMType;
  }
}

// The bindable cells, as the binding table lists them per C-type row.
TEST(UlnTypes, BindInfoMapMatchesTheTable) {
  // Each cell names a C type and a target MTYPE, the MTYPE the bind info map says is sent for that
  // pair, and its builder index. A sent value of ULN_MTYPE_MAX marks a pair that cannot be bound.
  struct Cell {
    acp_uint32_t mCType;
    acp_uint32_t mMType;
    acp_uint32_t mSent;
    acp_uint32_t mBuilder;
  };
  const Cell sCells[] = {
      {ULN_CTYPE_DEFAULT, ULN_MTYPE_NUMERIC, ULN_MTYPE_VARCHAR, 1},
      {ULN_CTYPE_DEFAULT, ULN_MTYPE_FLOAT, ULN_MTYPE_DOUBLE, 30},
      {ULN_CTYPE_DEFAULT, ULN_MTYPE_GEOMETRY, ULN_MTYPE_BINARY, 33},
      {ULN_CTYPE_DEFAULT, ULN_MTYPE_VARBYTE, ULN_MTYPE_VARBYTE, 37},
      {ULN_CTYPE_DEFAULT, ULN_MTYPE_TIME, ULN_MTYPE_TIMESTAMP, 49},
      {ULN_CTYPE_CHAR, ULN_MTYPE_NULL, ULN_MTYPE_CHAR, 0},
      {ULN_CTYPE_CHAR, ULN_MTYPE_VARBIT, ULN_MTYPE_VARBIT, 6},
      {ULN_CTYPE_CHAR, ULN_MTYPE_DATE, ULN_MTYPE_TIMESTAMP, 13},
      {ULN_CTYPE_CHAR, ULN_MTYPE_NVARCHAR, ULN_MTYPE_NVARCHAR, 15},
      {ULN_CTYPE_NUMERIC, ULN_MTYPE_NCHAR, ULN_MTYPE_NUMERIC, 16},
      {ULN_CTYPE_BIT, ULN_MTYPE_FLOAT, ULN_MTYPE_REAL, 24},
      {ULN_CTYPE_BIT, ULN_MTYPE_VARBIT, ULN_MTYPE_BIT, 20},
      {ULN_CTYPE_UTINYINT, ULN_MTYPE_BIGINT, ULN_MTYPE_SMALLINT, 26},
      {ULN_CTYPE_USHORT, ULN_MTYPE_NCHAR, ULN_MTYPE_SMALLINT, 26},
      {ULN_CTYPE_USHORT, ULN_MTYPE_DOUBLE, ULN_MTYPE_INTEGER, 27},
      {ULN_CTYPE_SLONG, ULN_MTYPE_SMALLINT, ULN_MTYPE_SMALLINT, 26},
      {ULN_CTYPE_ULONG, ULN_MTYPE_NVARCHAR, ULN_MTYPE_INTEGER, 27},
      {ULN_CTYPE_ULONG, ULN_MTYPE_NULL, ULN_MTYPE_BIGINT, 0},
      {ULN_CTYPE_UBIGINT, ULN_MTYPE_INTEGER, ULN_MTYPE_INTEGER, 27},
      {ULN_CTYPE_FLOAT, ULN_MTYPE_CHAR, ULN_MTYPE_REAL, 29},
      {ULN_CTYPE_BINARY, ULN_MTYPE_FLOAT, ULN_MTYPE_REAL, 42},
      {ULN_CTYPE_BINARY, ULN_MTYPE_DOUBLE, ULN_MTYPE_DOUBLE, 41},
      {ULN_CTYPE_BINARY, ULN_MTYPE_TIME, ULN_MTYPE_TIMESTAMP, 45},
      {ULN_CTYPE_BINARY, ULN_MTYPE_NCHAR, ULN_MTYPE_NCHAR, 32},
      {ULN_CTYPE_DATE, ULN_MTYPE_TIME, ULN_MTYPE_MAX, 0},
      {ULN_CTYPE_TIME, ULN_MTYPE_TIME, ULN_MTYPE_TIMESTAMP, 47},
      {ULN_CTYPE_TIMESTAMP, ULN_MTYPE_DATE, ULN_MTYPE_TIMESTAMP, 48},
      {ULN_CTYPE_INTERVAL, ULN_MTYPE_INTERVAL, ULN_MTYPE_MAX, 0},
      {ULN_CTYPE_BLOB_LOCATOR, ULN_MTYPE_BLOB, ULN_MTYPE_BLOB_LOCATOR, 28},
      {ULN_CTYPE_FILE, ULN_MTYPE_CLOB, ULN_MTYPE_CLOB, 0},
      {ULN_CTYPE_WCHAR, ULN_MTYPE_NULL, ULN_MTYPE_NCHAR, 0},
      {ULN_CTYPE_WCHAR, ULN_MTYPE_BIT, ULN_MTYPE_MAX, 0},
      {ULN_CTYPE_WCHAR, ULN_MTYPE_INTERVAL, ULN_MTYPE_INTERVAL, 14},
      {ULN_CTYPE_NULL, ULN_MTYPE_CHAR, ULN_MTYPE_MAX, 0}};
  for (const Cell& c : sCells) {
    const ulnBindInfoMapCell sCell = ulnBindInfoMap(c.mCType, c.mMType);
    EXPECT_EQ(c.mSent, sCell.mMTYPE) << c.mCType << "/" << c.mMType;
    // For unbindable pairs only the sent MTYPE is checked; their builder index is not compared.
    if (c.mSent != ULN_MTYPE_MAX) {
      EXPECT_EQ(c.mBuilder, sCell.mBuilderIndex) << c.mCType << "/" << c.mMType;
    }
  }
  // Bindable cells per row: the counts the table gives.
  const acp_uint32_t sRowCounts[ULN_CTYPE_MAX] = {0,  24, 25, 13, 15, 13, 13, 13, 13, 13, 13, 13,
                                                  13, 13, 13, 25, 7,  7,  8,  1,  3,  3,  3,  24};
  for (acp_uint32_t r = 0; r < ULN_CTYPE_MAX; r++) {
    acp_uint32_t n = 0;
    // A cell counts when the MTYPE to set is anything but ULN_MTYPE_MAX; for example, row 1 must
    // yield 24 such cells across all MTYPEs.
    for (acp_uint32_t m = 0; m < ULN_MTYPE_MAX; m++) n += ulnBindInfoGetMTYPEtoSet(r, m) != ULN_MTYPE_MAX ? 1 : 0;
    EXPECT_EQ(sRowCounts[r], n) << "row " << r;
  }
  // Lookups one past the last row, or one past the last column, must answer ULN_MTYPE_MAX.
  EXPECT_EQ(ULN_MTYPE_MAX, ulnBindInfoGetMTYPEtoSet(ULN_CTYPE_MAX, ULN_MTYPE_CHAR));
  EXPECT_EQ(ULN_MTYPE_MAX, ulnBindInfoGetMTYPEtoSet(ULN_CTYPE_CHAR, ULN_MTYPE_MAX));
  EXPECT_EQ(1, gUlnParamTypeMap[1]);
  EXPECT_EQ(4, gUlnParamTypeMap[2]);
  EXPECT_EQ(2, gUlnParamTypeMap[3]);
}

}  // namespace
