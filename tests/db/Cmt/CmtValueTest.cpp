// Protocol values: variables built of pieces, any-values and the flat
// elements of collections, including hostile element sizes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../Cmb/CmTestEnv.h"
#include "aciVarString.h"
#include "cmtAny.h"
#include "cmtCollection.h"

namespace {

::testing::Environment* const sEnv = ::testing::AddGlobalTestEnvironment(new CmTestEnv);

// The 26 letters plus the terminating zero give 27 bytes; each test takes a prefix of them, so
// piece contents are easy to read back.
acp_uint8_t sBytes[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

TEST(CmtVariable, PiecesRangesAndCopies) {
  cmtVariable v;
  cmtVariableInitialize(&v);
  // A zero-length set still records one piece, so the variable counts as filled even though its
  // size is 0.
  ASSERT_EQ(ACI_SUCCESS, cmtVariableSetData(&v, sBytes, 0));
  EXPECT_EQ(0U, cmtVariableGetSize(&v));
  EXPECT_EQ(1, v.mPieceCount);
  // A second whole-data set on a variable that already holds a piece is refused; the same error
  // code comes back for a second text set below.
  EXPECT_EQ(ACI_FAILURE, cmtVariableSetData(&v, sBytes, 3));
  EXPECT_EQ(0x71027027U, aciGetErrorCode());
  cmtVariableFinalize(&v);

  // Pieces must join end to end: after 0..10, a piece at 12 leaves a gap and is refused, and the
  // size stays 10.
  ASSERT_EQ(ACI_SUCCESS, cmtVariableAddPiece(&v, 0, 10, sBytes));
  EXPECT_EQ(ACI_FAILURE, cmtVariableAddPiece(&v, 12, 3, sBytes + 12));
  EXPECT_EQ(0x71028028U, aciGetErrorCode());
  EXPECT_EQ(10U, cmtVariableGetSize(&v));
  ASSERT_EQ(ACI_SUCCESS, cmtVariableAddPiece(&v, 10, 5, sBytes + 10));
  EXPECT_EQ(15U, cmtVariableGetSize(&v));
  // With two pieces there is no single contiguous block, so no piece pointer is given.
  EXPECT_EQ(nullptr, cmtVariableGetPieceData(&v));

  acp_uint8_t sOut[20];
  memset(sOut, '.', sizeof(sOut));
  // GetData copies at most the requested count: 4 fills "ABCD", while 20 stops at the 15 bytes
  // held and leaves the tail untouched.
  ASSERT_EQ(ACI_SUCCESS, cmtVariableGetData(&v, sOut, 4));
  EXPECT_EQ("ABCD................", std::string(reinterpret_cast<char*>(sOut), 20));
  ASSERT_EQ(ACI_SUCCESS, cmtVariableGetData(&v, sOut, 20));
  EXPECT_EQ("ABCDEFGHIJKLMNO.....", std::string(reinterpret_cast<char*>(sOut), 20));
  memset(sOut, '.', sizeof(sOut));
  // Copy takes an offset and a length across the pieces: offset 8, length 5 spans from the first
  // piece into the second and gives "IJKLM".
  ASSERT_EQ(ACI_SUCCESS, cmtVariableCopy(&v, sOut, 8, 5));
  EXPECT_EQ("IJKLM", std::string(reinterpret_cast<char*>(sOut), 5));
  // 10 + 6 = 16 runs past the 15 bytes held, so the copy is refused.
  EXPECT_EQ(ACI_FAILURE, cmtVariableCopy(&v, sOut, 10, 6));
  EXPECT_EQ(0x7103C03CU, aciGetErrorCode());
  // In 32-bit arithmetic 0xFFFFFFFF + 2 is 1, which would fit within 15, so this case only fails
  // if the bound is checked without that wrap.
  EXPECT_EQ(ACI_FAILURE, cmtVariableCopy(&v, sOut, 0xFFFFFFFFU, 2));  // no 32-bit wrap
  cmtVariableFinalize(&v);
  EXPECT_EQ(0U, cmtVariableGetSize(&v));

  // A variable whose pieces do not cover its size is incomplete.
  ASSERT_EQ(ACI_SUCCESS, cmtVariableAddPiece(&v, 0, 4, sBytes));
  // Forcing the total to 9 while the pieces cover only 4 bytes makes the variable incomplete; both
  // GetData and Copy must notice this.
  v.mTotalSize = 9;
  EXPECT_EQ(ACI_FAILURE, cmtVariableGetData(&v, sOut, 20));
  EXPECT_EQ(0x71026026U, aciGetErrorCode());
  EXPECT_EQ(ACI_FAILURE, cmtVariableCopy(&v, sOut, 2, 4));
  cmtVariableFinalize(&v);
}

// A 200-character text built in a pool is handed over piece by piece; reading back all 200 bytes
// shows the pieces were taken in order.
TEST(CmtVariable, TakesThePiecesOfAPieceBuiltText) {
  acl_mem_pool_t sPool;
  ASSERT_EQ(0, aclMemPoolCreate(&sPool, 64, 4, 0));
  aciVarString sText;
  aciVarStringInitialize(&sText, &sPool, 64);
  std::string sLong;
  // Cycles a..z so that every position is predictable.
  for (int i = 0; i < 200; i++) sLong += static_cast<char>('a' + i % 26);
  ASSERT_EQ(ACE_RC_SUCCESS, aciVarStringAppend(&sText, sLong.c_str()));
  cmtVariable v;
  cmtVariableInitialize(&v);
  ASSERT_EQ(ACI_SUCCESS, cmtVariableSetVarString(&v, &sText));
  std::vector<acp_uint8_t> sOut(200);
  ASSERT_EQ(ACI_SUCCESS, cmtVariableGetData(&v, sOut.data(), 200));
  EXPECT_EQ(sLong, std::string(sOut.begin(), sOut.end()));
  // A variable that already holds the text refuses a second one.
  EXPECT_EQ(ACI_FAILURE, cmtVariableSetVarString(&v, &sText));
  EXPECT_EQ(0x71027027U, aciGetErrorCode());
  cmtVariableFinalize(&v);
  // A text whose length disagrees with its pieces.
  sText.mLength += 1;
  // Bumping the length by one makes it disagree with the pieces' total, and the set must fail
  // rather than trust the length.
  EXPECT_EQ(ACI_FAILURE, cmtVariableSetVarString(&v, &sText));
  EXPECT_EQ(0x7103B03BU, aciGetErrorCode());
  cmtVariableFinalize(&v);
  aciVarStringFinalize(&sText);
  aclMemPoolDestroy(&sPool);
}

// Widening follows the stored type's signedness, narrowing is refused, and type families do not
// mix.
TEST(CmtAny, ReadersConvertByTheSourcesSignedness) {
  cmtAny a;
  acp_sint64_t sLong = 0;
  // An unsigned 65535 widens to 65535, not -1.
  cmtAnyWriteUShort(&a, 65535);
  ASSERT_EQ(ACI_SUCCESS, cmtAnyReadSLong(&a, &sLong));
  EXPECT_EQ(65535, sLong);
  // A signed -1 sign-extends, so read as a 32-bit unsigned value it becomes 0xFFFFFFFF.
  cmtAnyWriteSChar(&a, -1);
  ASSERT_EQ(ACI_SUCCESS, cmtAnyReadSLong(&a, &sLong));
  EXPECT_EQ(-1, sLong);
  acp_uint32_t sUInt = 0;
  ASSERT_EQ(ACI_SUCCESS, cmtAnyReadUInt(&a, &sUInt));
  EXPECT_EQ(0xFFFFFFFFU, sUInt);
  acp_double_t d = 0;
  // Float to double is allowed, but double to float is refused even for an exact 2.0.
  cmtAnyWriteSFloat(&a, 1.5f);
  ASSERT_EQ(ACI_SUCCESS, cmtAnyReadSDouble(&a, &d));
  EXPECT_EQ(1.5, d);
  acp_float_t f = 0;
  cmtAnyWriteSDouble(&a, 2.0);
  EXPECT_EQ(ACI_FAILURE, cmtAnyReadSFloat(&a, &f));
  EXPECT_EQ(0x7102B02BU, aciGetErrorCode());
  cmtAnyWriteSLong(&a, 5);
  acp_sint32_t sInt = 0;
  EXPECT_EQ(ACI_FAILURE, cmtAnyReadSInt(&a, &sInt));  // 8 bytes do not narrow
  acp_uint8_t c = 0;
  // A signed short is not read as an unsigned char, even for the value 1.
  cmtAnyWriteSShort(&a, 1);
  EXPECT_EQ(ACI_FAILURE, cmtAnyReadUChar(&a, &c));
  cmtVariable* v = nullptr;
  // A binary value reads only as binary, not as a variable.
  cmtAnyWriteBinary(&a, sBytes, 3);
  EXPECT_EQ(ACI_FAILURE, cmtAnyReadVariable(&a, &v));
  ASSERT_EQ(ACI_SUCCESS, cmtAnyReadBinary(&a, &v));
  EXPECT_EQ(3U, v->mTotalSize);
  cmtAnyFinalize(&a);
  // Finalize resets the type to NONE.
  EXPECT_EQ(CMT_ID_NONE, cmtAnyGetType(&a));
  cmtNumeric n = {};
  // A numeric of size 18 is refused both when written whole and when reserved for in-place
  // writing.
  n.mSize = 18;
  EXPECT_EQ(ACI_FAILURE, cmtAnyWriteNumeric(&a, &n));
  EXPECT_EQ(0x7102E02EU, aciGetErrorCode());
  cmtNumeric* np = nullptr;
  EXPECT_EQ(ACI_FAILURE, cmtAnyGetNumericForWrite(&a, &np, 18));
  acp_uint64_t sLoc = 0;
  acp_uint32_t sSize = 0;
  cmtAnyWriteLobLocator(&a, 99, 7);
  ASSERT_EQ(ACI_SUCCESS, cmtAnyReadLobLocator(&a, &sLoc, &sSize));
  EXPECT_EQ(99U, sLoc);
  EXPECT_EQ(7U, sSize);
  cmtAnySetNull(&a);
  EXPECT_EQ(ACP_TRUE, cmtAnyIsNull(&a));
}

// Flattens one value to hex in either layout. The mapped form is sized by cmtAnyGetSize and
// written with cmtAnyWriteAnyToBuffer; the collection form is sized by cmtCollectionAnySize and
// written with cmtCollectionWriteAny, which must advance the offset by exactly that size.
std::string sFlat(cmtAny* aAny, bool aMapped) {
  const acp_uint32_t sSize = aMapped ? cmtAnyGetSize(aAny) : cmtCollectionAnySize(aAny);
  std::vector<acp_uint8_t> sBuf(sSize);
  acp_uint32_t sOffset = 0;
  if (aMapped) {
    EXPECT_EQ(ACI_SUCCESS, cmtAnyWriteAnyToBuffer(aAny, sBuf.data()));
  } else {
    EXPECT_EQ(ACI_SUCCESS, cmtCollectionWriteAny(sBuf.data(), &sOffset, aAny));
    EXPECT_EQ(sSize, sOffset);
  }
  return cmTestHex(sBuf.data(), sBuf.size());
}

TEST(CmtFlat, ElementBytes) {
  cmtAny a;
  acp_uint8_t sAbc[] = {'a', 'b', 'c'};
  cmtAnyWriteVariable(&a, sAbc, 3);
  // 9 = one type byte + 4-byte big-endian length 3 + "abc" + a trailing zero byte.
  EXPECT_EQ(9U, cmtAnyGetSize(&a));
  EXPECT_EQ("1000000003616263" "00", sFlat(&a, true));
  EXPECT_EQ("0F", sFlat(&a, false));  // collections take strings by reference only
  cmtAnyFinalize(&a);
  cmtAnyWriteBit(&a, sAbc, 20);
  // 20 bits (0x14) in 3 bytes: 1 + 4-byte bit count + 4-byte byte count + 3 data bytes = 12. In a
  // collection the element is a single byte.
  EXPECT_EQ("14" "00000014" "00000003" "616263", sFlat(&a, true));
  EXPECT_EQ(12U, cmtAnyGetSize(&a));
  EXPECT_EQ(1U, cmtCollectionAnySize(&a));
  cmtAnyFinalize(&a);
  cmtAnyWriteInBinary(&a, sAbc, 3);
  EXPECT_EQ("1200000003616263" "00", sFlat(&a, false));
  cmtAnyWriteSShort(&a, -2);
  // Multi-byte numbers are big-endian: -2 as a short is FFFE.
  EXPECT_EQ("04FFFE", sFlat(&a, false));
  cmtAnyWriteSFloat(&a, 1.0f);
  // 1.0f is the IEEE-754 pattern 3F800000, written big-endian.
  EXPECT_EQ("0A3F800000", sFlat(&a, true));
  cmtAnyWriteLobLocator(&a, 1, 2);
  // An 8-byte locator followed by a 4-byte size.
  EXPECT_EQ("17" "0000000000000001" "00000002", sFlat(&a, true));
  cmtNumeric* n = nullptr;
  cmtAnyGetNumericForWrite(&a, &n, 1);
  n->mPrecision = 3;
  n->mScale = 1;
  n->mSign = 1;
  n->mMantissa[0] = 0x99;
  // The fields follow the type byte in this order: size 01, precision 03, a two-byte scale 0001,
  // sign 01, then the one mantissa byte 99.
  EXPECT_EQ("0E" "01" "03" "0001" "01" "99", sFlat(&a, true));
  // A type with no known layout flattens to its type byte alone.
  a.mType = 24;
  EXPECT_EQ("18", sFlat(&a, true));
}

TEST(CmtFlat, WalkersStayInsideTheCollection) {
  // Write a row of several elements, then read it back with both walkers.
  std::vector<acp_uint8_t> sRow(200);
  acp_uint32_t sOffset = 0;
  cmtAny a;
  cmtAnyWriteUInt(&a, 0xCAFEBABE);
  ASSERT_EQ(ACI_SUCCESS, cmtCollectionWriteAny(sRow.data(), &sOffset, &a));
  acp_uint8_t sText[] = {'x', 'y'};
  cmtAnyWriteInVariable(&a, sText, 2);
  ASSERT_EQ(ACI_SUCCESS, cmtCollectionWriteAny(sRow.data(), &sOffset, &a));
  cmtAnyWriteInNibble(&a, sText, 3);
  ASSERT_EQ(ACI_SUCCESS, cmtCollectionWriteAny(sRow.data(), &sOffset, &a));
  cmtDateTime sDate = {2000, 1, 2, 3, 4, 5, 6, 0};
  cmtAnyWriteDateTime(&a, &sDate);
  ASSERT_EQ(ACI_SUCCESS, cmtCollectionWriteAny(sRow.data(), &sOffset, &a));
  cmtAnyWriteVariable(&a, sText, 2);  // by copy: the type byte alone
  ASSERT_EQ(ACI_SUCCESS, cmtCollectionWriteAny(sRow.data(), &sOffset, &a));
  cmtAnyFinalize(&a);
  const acp_uint32_t sSize = sOffset;
  // The element sizes are, in order: uint, in-variable, in-nibble, datetime, and the by-copy
  // variable.
  ASSERT_EQ(5U + 8U + 11U + 14U + 1U, sSize);

  acp_uint32_t sAt = 0;
  cmtAny r;
  // Each successful read advances sAt past the element it read.
  ASSERT_EQ(ACI_SUCCESS, cmtCollectionReadAnyNext(sRow.data(), sSize, &sAt, &r));
  EXPECT_EQ(0xCAFEBABEU, r.mValue.mUInt);
  ASSERT_EQ(ACI_SUCCESS, cmtCollectionReadAnyNext(sRow.data(), sSize, &sAt, &r));
  EXPECT_EQ(CMT_ID_IN_VARIABLE, r.mType);
  EXPECT_EQ(2U, r.mValue.mInVariable.mSize);
  // In-collection strings are not copied: the data pointer lands inside the row at 5 (the uint
  // element) + 1 type byte + 4 size bytes = 10.
  EXPECT_EQ(sRow.data() + 10, r.mValue.mInVariable.mData);
  ASSERT_EQ(ACI_SUCCESS, cmtCollectionReadAnyNext(sRow.data(), sSize, &sAt, &r));
  EXPECT_EQ(3U, r.mValue.mInBit.mCount);
  ASSERT_EQ(ACI_SUCCESS, cmtCollectionReadAnyNext(sRow.data(), sSize, &sAt, &r));
  EXPECT_TRUE(cmTestSameDateTime(sDate, r.mValue.mDateTime));
  ASSERT_EQ(ACI_SUCCESS, cmtCollectionReadAnyNext(sRow.data(), sSize, &sAt, &r));
  EXPECT_EQ(CMT_ID_VARIABLE, r.mType);
  EXPECT_EQ(sSize, sAt);
  // At the end of the row a further read fails instead of reading past sSize.
  EXPECT_EQ(ACI_FAILURE, cmtCollectionReadAnyNext(sRow.data(), sSize, &sAt, &r));  // nothing left
  EXPECT_EQ(0x71023023U, aciGetErrorCode());

  // The data walker.
  sAt = 0;
  acp_uint8_t sType = 0;
  acp_uint8_t sStore[32];
  // For fixed-size values the data walker copies into the caller's buffer at sData, but for
  // in-collection strings it replaces sData with a pointer into the row; that is why sData is
  // reset to sStore before each later read.
  void* sData = sStore;
  acp_uint32_t sDataSize = 0;
  acp_uint32_t sCount = 0;
  acp_uint64_t sLocator = 0;
  ASSERT_EQ(ACI_SUCCESS, cmtCollectionReadDataNext(sRow.data(), sSize, &sAt, &sType, &sData, &sDataSize, &sCount, &sLocator));
  EXPECT_EQ(CMT_ID_UINT, sType);
  EXPECT_EQ(4U, sDataSize);
  acp_uint32_t sValue;
  memcpy(&sValue, sStore, 4);
  EXPECT_EQ(0xCAFEBABEU, sValue);
  ASSERT_EQ(ACI_SUCCESS, cmtCollectionReadDataNext(sRow.data(), sSize, &sAt, &sType, &sData, &sDataSize, &sCount, &sLocator));
  EXPECT_EQ(sRow.data() + 10, sData);
  EXPECT_EQ(2U, sDataSize);
  sData = sStore;
  ASSERT_EQ(ACI_SUCCESS, cmtCollectionReadDataNext(sRow.data(), sSize, &sAt, &sType, &sData, &sDataSize, &sCount, &sLocator));
  EXPECT_EQ(3U, sCount);
  sData = sStore;
  ASSERT_EQ(ACI_SUCCESS, cmtCollectionReadDataNext(sRow.data(), sSize, &sAt, &sType, &sData, &sDataSize, &sCount, &sLocator));
  EXPECT_EQ(16U, sDataSize);
  ASSERT_EQ(ACI_SUCCESS, cmtCollectionReadDataNext(sRow.data(), sSize, &sAt, &sType, &sData, &sDataSize, &sCount, &sLocator));
  // A by-copy variable carries no bytes in a collection, so its data size is 0.
  EXPECT_EQ(0U, sDataSize);
  EXPECT_EQ(sSize, sAt);
}

// Each hostile case starts with a valid type byte, but its size, count or body claims more than
// the bytes present. Both walkers must refuse it and leave the position at 0.
TEST(CmtFlat, HostileElementsAreRefused) {
  struct {
    std::vector<acp_uint8_t> mBytes;
    acp_uint32_t mCode;
  } sCases[] = {
      {{CMT_ID_IN_VARIABLE, 0xFF, 0xFF, 0xFF, 0xFF, 'a', 0}, 0x71023023},
      {{CMT_ID_IN_VARIABLE, 0x00, 0x00, 0x00, 0x02, 'a', 'b'}, 0x71023023},  // zero byte missing
      {{CMT_ID_IN_BIT, 0, 0, 0, 9, 0xFF, 0xFF, 0xFF, 0xF0, 1}, 0x71023023},
      {{CMT_ID_IN_NIBBLE, 0, 0, 0, 9}, 0x71023023},
      {{CMT_ID_NUMERIC, 18, 0, 0, 0, 1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}, 0x7102E02E},
      {{CMT_ID_NUMERIC, 17, 0, 0, 0, 1, 1, 2, 3}, 0x71023023},
      {{CMT_ID_SLONG, 1, 2, 3}, 0x71023023},
      {{CMT_ID_DATETIME, 7, 0xD0}, 0x71023023},
  };
  // Every case is checked with both walkers, so each one's bounds are tested on its own.
  for (const auto& c : sCases) {
    // The bytes live at the end of a heap buffer of exactly their size, so a
    // read past the collection is an ASan report.
    std::vector<acp_uint8_t> sBuf(c.mBytes);
    acp_uint32_t sAt = 0;
    cmtAny r;
    EXPECT_EQ(ACI_FAILURE, cmtCollectionReadAnyNext(sBuf.data(), static_cast<acp_uint32_t>(sBuf.size()), &sAt, &r));
    EXPECT_EQ(c.mCode, aciGetErrorCode());
    EXPECT_EQ(0U, sAt);
    acp_uint8_t sType;
    acp_uint8_t sStore[32];
    void* sData = sStore;
    acp_uint32_t sSize, sCount;
    acp_uint64_t sLoc;
    EXPECT_EQ(ACI_FAILURE, cmtCollectionReadDataNext(sBuf.data(), static_cast<acp_uint32_t>(sBuf.size()), &sAt, &sType,
                                                     &sData, &sSize, &sCount, &sLoc));
  }
  // An element beyond the collection's size, though inside the buffer.
  std::vector<acp_uint8_t> sBuf = {CMT_ID_UINT, 1, 2, 3, 4};
  acp_uint32_t sAt = 0;
  cmtAny r;
  // The uint element needs 5 bytes but the collection is declared as 4, so the byte inside the
  // buffer must not be read.
  EXPECT_EQ(ACI_FAILURE, cmtCollectionReadAnyNext(sBuf.data(), 4, &sAt, &r));
  cmtCollectionParamInfoSet sParam;
  // A param info set is 20 bytes, as the write below shows, so 5 bytes cannot hold one.
  EXPECT_EQ(ACI_FAILURE, cmtCollectionReadParamInfoSetNext(sBuf.data(), 5, &sAt, &sParam));
  // Type 15 and unknown types take one byte.
  sBuf = {CMT_ID_VARIABLE, 30};
  // The by-copy variable type and unknown type 30 each move the position by exactly one byte.
  ASSERT_EQ(ACI_SUCCESS, cmtCollectionReadAnyNext(sBuf.data(), 2, &sAt, &r));
  EXPECT_EQ(1U, sAt);
  ASSERT_EQ(ACI_SUCCESS, cmtCollectionReadAnyNext(sBuf.data(), 2, &sAt, &r));
  EXPECT_EQ(30, r.mType);
  EXPECT_EQ(2U, sAt);
}

TEST(CmtFlat, DescriptionElements) {
  std::vector<acp_uint8_t> sBuf(100);
  acp_uint32_t sOffset = 0;
  const cmtCollectionParamInfoSet sParam = {3, 0x01020304, 10000, 1, -5, 7, 2};
  ASSERT_EQ(ACI_SUCCESS, cmtCollectionWriteParamInfoSet(sBuf.data(), &sOffset, &sParam));
  EXPECT_EQ(20U, sOffset);
  // 2 + 4 + 4 + 1 + 4 + 4 + 1 = 20 bytes. For example, 10000 is 00002710 and -5 is FFFFFFFB as a
  // signed 4-byte value.
  EXPECT_EQ("0003" "01020304" "00002710" "01" "FFFFFFFB" "00000007" "02", cmTestHex(sBuf.data(), 20));
  cmtCollectionColumnInfoGetResult sColumn = {12, 10000, 0, 38, 0, 1, {}};
  acp_uint8_t sName[] = {'I', 'D'};
  cmtAnyWriteInVariable(&sColumn.mDisplayName, sName, 2);
  ASSERT_EQ(ACI_SUCCESS, cmtCollectionWriteColumnInfoGetResult(sBuf.data(), &sOffset, &sColumn));
  // The column info takes 18 bytes, followed by the display name as an in-collection string "ID":
  // 1 + 4 + 2 + trailing zero = 8.
  EXPECT_EQ(20U + 18U + 8U, sOffset);
  acp_uint32_t sAt = 0;
  cmtCollectionParamInfoSet sParam2;
  ASSERT_EQ(ACI_SUCCESS, cmtCollectionReadParamInfoSetNext(sBuf.data(), sOffset, &sAt, &sParam2));
  EXPECT_EQ(sParam.mPrecision, sParam2.mPrecision);
  EXPECT_EQ(sParam.mDataType, sParam2.mDataType);
  cmtCollectionColumnInfoGetResult sColumn2;
  ASSERT_EQ(ACI_SUCCESS, cmtCollectionReadColumnInfoGetResultNext(sBuf.data(), sOffset, &sAt, &sColumn2));
  EXPECT_EQ(sOffset, sAt);
  EXPECT_EQ(38, sColumn2.mPrecision);
  // The display name points into sBuf, so it stays valid only while sBuf lives.
  EXPECT_EQ(std::string("ID"), std::string(reinterpret_cast<char*>(sColumn2.mDisplayName.mValue.mInVariable.mData), 2));
  // The display name may not run past the collection.
  sAt = 20;
  // One byte short cuts off the name's trailing zero byte; the read fails and sAt stays at the
  // element's start.
  EXPECT_EQ(ACI_FAILURE, cmtCollectionReadColumnInfoGetResultNext(sBuf.data(), sOffset - 1, &sAt, &sColumn2));
  EXPECT_EQ(20U, sAt);
}

}  // namespace
