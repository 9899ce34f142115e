// Blocks, pools and the block codec: hand-written wire bytes, values split
// across block boundaries, hostile sizes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "CmTestEnv.h"
#include "cmbBlockCodec.h"
#include "cmbEndian.h"
#include "cmbShm.h"
#include "cmtAny.h"

namespace {

::testing::Environment* const sEnv = ::testing::AddGlobalTestEnvironment(new CmTestEnv);

// Hex of everything written at or after aFrom, up to the block's data size; used to check exact
// wire bytes.
std::string sBytesAt(cmbBlock* aBlock, acp_uint16_t aFrom) {
  return cmTestHex(aBlock->mData + aFrom, aBlock->mDataSize - aFrom);
}

// The expectations place each channel's server buffer, then its client buffer, 32768 bytes each,
// after a 32-byte start: channel 0 server at 32, client at 32 + 32768, channel 1 client at 32 + 3
// * 32768. Channel records are 16 bytes apart.
TEST(CmbLayout, RecordsAndSegmentArithmetic) {
  EXPECT_EQ(65552U, cmbShmGetFullSize(1));
  EXPECT_EQ(65552U * 7, cmbShmGetFullSize(7));
  EXPECT_EQ(0x10000ULL * 65552, cmbShmGetFullSize(0x10000));  // no 32-bit wrap
  acp_uint8_t* sBase = reinterpret_cast<acp_uint8_t*>(0x100000);
  EXPECT_EQ(sBase + 32 + 32768, cmbShmGetDefaultClientBuffer(sBase, 2, 0));
  EXPECT_EQ(sBase + 32, cmbShmGetDefaultServerBuffer(sBase, 2, 0));
  EXPECT_EQ(sBase + 32 + 3 * 32768, cmbShmGetDefaultClientBuffer(sBase, 2, 1));
  EXPECT_EQ(sBase + 16 * 5, cmbShmGetChannelInfo(sBase, 5));
  EXPECT_STREQ("LOCAL", gCmbPoolSharedPoolClient[CMB_POOL_IMPL_LOCAL]->mOp->mName);
  EXPECT_STREQ("IPC", gCmbPoolSharedPoolClient[CMB_POOL_IMPL_IPC]->mOp->mName);
}

TEST(CmbPool, BlocksAreFreshAndSharedPoolsRegistered) {
  BlockSet sSet;
  cmbBlock* b = sSet.take(0);
  EXPECT_EQ(32768, b->mBlockSize);
  // The block header takes the first 40 bytes; the data area follows directly.
  EXPECT_EQ(reinterpret_cast<acp_uint8_t*>(b) + 40, b->mData);
  // A fresh block's list node links to itself, so it is in no list.
  EXPECT_EQ(&b->mListNode, b->mListNode.mNext);
  EXPECT_EQ(b, b->mListNode.mObj);
  b->mData[32767] = 1;  // the whole data area is the block's
  // Freeing unlinks the block from the list that holds it.
  acp_list_t sList;
  acpListInit(&sList);
  cmbBlock* c = sSet.take(0);
  acpListAppendNode(&sList, &c->mListNode);
  // Dropped from the set so the set's destructor does not free the block a second time.
  sSet.mBlocks.pop_back();
  cmbPool* sPool = gCmbPoolSharedPoolClient[CMB_POOL_IMPL_LOCAL];
  EXPECT_EQ(ACI_SUCCESS, sPool->mOp->mFreeBlock(sPool, c));
  EXPECT_EQ(ACP_TRUE, acpListIsEmpty(&sList));

  cmbPool* sFound = nullptr;
  EXPECT_EQ(ACI_SUCCESS, cmbPoolGetSharedPool(&sFound, CMB_POOL_IMPL_IPC));
  EXPECT_EQ(gCmbPoolSharedPoolClient[CMB_POOL_IMPL_IPC], sFound);
  // No shared pool is registered under CMB_POOL_IMPL_NONE, so the lookup fails and sets the error
  // code checked next.
  EXPECT_EQ(ACI_FAILURE, cmbPoolGetSharedPool(&sFound, CMB_POOL_IMPL_NONE));
  EXPECT_EQ(0x71036036U, aciGetErrorCode());
  EXPECT_STREQ("Shared pool does not exist", aciGetErrorMsg(0x71036036));
}

TEST(CmbBlock, MoveHandsTheTailOver) {
  BlockSet sSet;
  cmbBlock* sSource = sSet.take(0);
  cmbBlock* sTarget = sSet.take(0);
  for (int i = 0; i < 100; i++) sSource->mData[i] = static_cast<acp_uint8_t>(i);
  sSource->mDataSize = 100;
  sTarget->mCursor = 5;
  // Moves source bytes from offset 99 to the end into the target's start: of 100 source bytes one
  // (value 99) moves, the source is cut to 99, and the target's cursor is left where it was.
  EXPECT_EQ(ACI_SUCCESS, cmbBlockMove(sTarget, sSource, 99));
  EXPECT_EQ(1, sTarget->mDataSize);
  EXPECT_EQ(99, sTarget->mData[0]);
  EXPECT_EQ(99, sSource->mDataSize);
  EXPECT_EQ(5, sTarget->mCursor);
}

TEST(CmbCodec, FixedValuesOnTheWire) {
  BlockSet sSet;
  cmbBlock* b = sSet.take(16);
  acp_bool_t sDone = ACP_FALSE;
  ASSERT_EQ(ACI_SUCCESS, cmbBlockWriteUInt(b, 0x01020304, &sDone));
  ASSERT_EQ(ACI_SUCCESS, cmbBlockWriteSShort(b, -2, &sDone));
  ASSERT_EQ(ACI_SUCCESS, cmbBlockWriteSDouble(b, 1.0, &sDone));
  cmtDateTime sDate = {2024, 2, 29, 23, 59, 58, 123456, 0};
  ASSERT_EQ(ACI_SUCCESS, cmbBlockWriteDateTime(b, &sDate, &sDone));
  cmtNumeric sNum = {};
  sNum.mSize = 2;
  sNum.mPrecision = 5;
  sNum.mScale = -1;
  sNum.mSign = 1;
  sNum.mMantissa[0] = 0xAB;
  sNum.mMantissa[1] = 0xCD;
  ASSERT_EQ(ACI_SUCCESS, cmbBlockWriteNumeric(b, &sNum, &sDone));
  cmtLobLocator sLob = {0x0102030405060708ULL, 9};
  ASSERT_EQ(ACI_SUCCESS, cmbBlockWriteLobLocator(b, &sLob, &sDone));
  // All values are big-endian from cursor 16: the date is year 07E8, month, day, hour, minute and
  // second as single bytes, microseconds 0001E240 (123456), reserved 00; the numeric is size 02,
  // precision 05, scale FFFF, sign 01, then its two mantissa bytes; the LOB locator is its 8-byte
  // id followed by the 4-byte size 9.
  EXPECT_EQ("01020304" "FFFE" "3FF0000000000000" "07E8021D173B3A0001E2400000" "0205FFFF01ABCD"
            "010203040506070800000009",
            sBytesAt(b, 16));
  // Writing advances cursor and data size together.
  EXPECT_EQ(b->mCursor, b->mDataSize);

  // Rewinding to the first value reads the same bytes back.
  b->mCursor = 16;
  acp_uint32_t u = 0;
  acp_sint16_t s = 0;
  acp_double_t d = 0;
  cmtDateTime sDate2;
  cmtNumeric sNum2;
  cmtLobLocator sLob2;
  ASSERT_EQ(ACI_SUCCESS, cmbBlockReadUInt(b, &u, &sDone));
  ASSERT_EQ(ACI_SUCCESS, cmbBlockReadSShort(b, &s, &sDone));
  ASSERT_EQ(ACI_SUCCESS, cmbBlockReadSDouble(b, &d, &sDone));
  ASSERT_EQ(ACI_SUCCESS, cmbBlockReadDateTime(b, &sDate2, &sDone));
  ASSERT_EQ(ACI_SUCCESS, cmbBlockReadNumeric(b, &sNum2, &sDone));
  ASSERT_EQ(ACI_SUCCESS, cmbBlockReadLobLocator(b, &sLob2, &sDone));
  EXPECT_EQ(0x01020304U, u);
  EXPECT_EQ(-2, s);
  EXPECT_EQ(1.0, d);
  EXPECT_TRUE(cmTestSameDateTime(sDate, sDate2));
  EXPECT_EQ(0, memcmp(&sNum, &sNum2, sizeof(sNum)));
  EXPECT_EQ(sLob.mLocatorID, sLob2.mLocatorID);
  EXPECT_EQ(b->mDataSize, b->mCursor);
}

TEST(CmbCodec, RoomAndUsedUpRules) {
  BlockSet sSet;
  // Cursor 32764 leaves exactly the 4 bytes a UInt needs, so it fits and the block ends full.
  cmbBlock* b = sSet.take(32764);
  acp_bool_t sDone = ACP_FALSE;
  ASSERT_EQ(ACI_SUCCESS, cmbBlockWriteUInt(b, 7, &sDone));
  EXPECT_EQ(ACP_TRUE, sDone);
  EXPECT_EQ(32768, b->mCursor);
  // At 32765 only 3 bytes remain: nothing is written and sDone stays false, telling the caller to
  // continue in a new block.
  b = sSet.take(32765);
  ASSERT_EQ(ACI_SUCCESS, cmbBlockWriteUInt(b, 7, &sDone));
  EXPECT_EQ(ACP_FALSE, sDone);
  EXPECT_EQ(32765, b->mCursor);

  b = sSet.take(16);
  b->mDataSize = 18;
  acp_uint32_t u = 0;
  EXPECT_EQ(ACI_FAILURE, cmbBlockReadUInt(b, &u, &sDone));  // 2 bytes left
  EXPECT_EQ(0x71023023U, aciGetErrorCode());
  // With the cursor at the data end nothing is left to read, which succeeds but reports the value
  // as not done.
  b->mCursor = 18;
  EXPECT_EQ(ACI_SUCCESS, cmbBlockReadUInt(b, &u, &sDone));  // used up
  EXPECT_EQ(ACP_FALSE, sDone);

  // A numeric of 17 mantissa bytes is 23 bytes with its type byte; 18 is
  // refused both ways.
  cmtAny sAny;
  cmtNumeric* sNum = nullptr;
  // 1 type byte, 1 size, 1 precision, 2 scale and 1 sign byte plus 17 mantissa bytes give the 23
  // bytes checked below.
  ASSERT_EQ(ACI_SUCCESS, cmtAnyGetNumericForWrite(&sAny, &sNum, 17));
  b = sSet.take(16);
  acp_uint32_t sRemain = 0;
  ASSERT_EQ(ACI_SUCCESS, cmbBlockWriteAny(b, &sAny, &sRemain, &sDone));
  EXPECT_EQ(16 + 23, b->mCursor);
  sNum->mSize = 18;
  EXPECT_EQ(ACI_FAILURE, cmbBlockWriteNumeric(b, sNum, &sDone));
  EXPECT_EQ(0x7102E02EU, aciGetErrorCode());
  b = sSet.take(16);
  // Size 18, then precision, two scale bytes and sign; the 0xEE fill supplies more than 18
  // mantissa bytes, so the refusal comes from the size alone and the cursor is put back to 16.
  const acp_uint8_t sBad[] = {18, 0, 0, 0, 1};
  memcpy(b->mData + 16, sBad, sizeof(sBad));
  memset(b->mData + 21, 0xEE, 40);
  b->mDataSize = 61;
  cmtNumeric sOut;
  EXPECT_EQ(ACI_FAILURE, cmbBlockReadNumeric(b, &sOut, &sDone));
  EXPECT_EQ(0x7102E02EU, aciGetErrorCode());
  EXPECT_EQ(16, b->mCursor);
}

// A variable of 100000 bytes from cursor 17 travels as 3 x 32744 + 1768.
TEST(CmbCodec, LongVariableTravelsInFullPieces) {
  std::vector<acp_uint8_t> sValue(100000);
  for (size_t i = 0; i < sValue.size(); i++) sValue[i] = static_cast<acp_uint8_t>(i * 7);
  cmtVariable sVar;
  cmtVariableInitialize(&sVar);
  ASSERT_EQ(ACI_SUCCESS, cmtVariableSetData(&sVar, sValue.data(), 100000));
  BlockSet sSet;
  acp_uint32_t sRemain = 0;
  acp_bool_t sDone = ACP_FALSE;
  std::vector<cmbBlock*> sBlocks;
  // The limit of 6 blocks ends the loop if the writer never reports done.
  while (sDone == ACP_FALSE && sBlocks.size() < 6) {
    cmbBlock* b = sSet.take(17);
    ASSERT_EQ(ACI_SUCCESS, cmbBlockWriteVariable(b, &sVar, &sRemain, &sDone));
    sBlocks.push_back(b);
  }
  ASSERT_EQ(4U, sBlocks.size());
  // Each piece has a 7-byte header (4-byte offset, 2-byte length, 1-byte end flag), so a block
  // started at 17 holds 32768 - 17 - 7 = 32744 bytes; 3 x 32744 = 98232 leaves 1768 for the
  // fourth.
  const acp_uint32_t sLengths[] = {32744, 32744, 32744, 1768};
  acp_uint32_t sOffset = 0;
  for (int i = 0; i < 4; i++) {
    const acp_uint8_t* p = sBlocks[i]->mData + 17;
    EXPECT_EQ(sOffset, cmbGetU32(p)) << i;
    EXPECT_EQ(sLengths[i], cmbGetU16(p + 4)) << i;
    EXPECT_EQ(i == 3 ? 1 : 0, p[6]) << i;
    EXPECT_EQ(0, memcmp(p + 7, sValue.data() + sOffset, sLengths[i])) << i;
    sOffset += sLengths[i];
  }
  EXPECT_EQ(32768, sBlocks[0]->mDataSize);
  // Read back by reference into the blocks.
  cmtVariable sIn;
  cmtVariableInitialize(&sIn);
  for (size_t i = 0; i < sBlocks.size(); i++) {
    sBlocks[i]->mCursor = 17;
    // Every block but the last leaves the variable unfinished; the end flag of the fourth piece
    // completes it.
    ASSERT_EQ(ACI_SUCCESS, cmbBlockReadVariable(sBlocks[i], &sIn, &sDone));
    EXPECT_EQ(i == 3 ? ACP_TRUE : ACP_FALSE, sDone);
  }
  std::vector<acp_uint8_t> sBack(100000);
  ASSERT_EQ(ACI_SUCCESS, cmtVariableGetData(&sIn, sBack.data(), 100000));
  EXPECT_EQ(sValue, sBack);
  // Not copied: the pieces point into the blocks.
  EXPECT_EQ(sBlocks[0]->mData + 17 + 7, sIn.mPiece.mData);
  // The second node of the piece list holds the piece read from block 1.
  EXPECT_EQ(sBlocks[1]->mData + 17 + 7, static_cast<cmtVariablePiece*>(sIn.mPieceList.mNext->mNext->mObj)->mData);
  EXPECT_EQ(4, sIn.mPieceCount);
  cmtVariableFinalize(&sIn);
  cmtVariableFinalize(&sVar);
}

TEST(CmbCodec, EmptyVariableAndPieceErrors) {
  BlockSet sSet;
  cmtVariable sVar;
  cmtVariableInitialize(&sVar);
  acp_uint32_t sRemain = 0;
  acp_bool_t sDone = ACP_FALSE;
  cmbBlock* b = sSet.take(32768 - 6);
  // An empty variable still needs a 7-byte header; at 32762 only 6 bytes remain, so nothing is
  // written.
  ASSERT_EQ(ACI_SUCCESS, cmbBlockWriteVariable(b, &sVar, &sRemain, &sDone));
  EXPECT_EQ(ACP_FALSE, sDone);
  EXPECT_EQ(32768 - 6, b->mCursor);
  b = sSet.take(32768 - 7);
  ASSERT_EQ(ACI_SUCCESS, cmbBlockWriteVariable(b, &sVar, &sRemain, &sDone));
  EXPECT_EQ(ACP_TRUE, sDone);
  // Offset 0, length 0 and end flag 1.
  EXPECT_EQ("00000000000001", sBytesAt(b, 32768 - 7));

  // A variable with bytes but no pieces.
  sVar.mTotalSize = 5;
  EXPECT_EQ(ACI_FAILURE, cmbBlockWriteVariable(sSet.take(16), &sVar, &sRemain, &sDone));
  EXPECT_EQ(0x7102A02AU, aciGetErrorCode());
  // Reinitializing puts the variable back to a consistent empty state for the reads below.
  cmtVariableInitialize(&sVar);

  // A piece whose bytes are missing: the block ends after the piece header,
  // or some but too few bytes follow.
  b = sSet.take(16);
  // Offset 0, length 10, end flag set.
  const acp_uint8_t sHeader[] = {0, 0, 0, 0, 0, 10, 1};
  memcpy(b->mData + 16, sHeader, 7);
  // 16 + 7: the block ends right after the header.
  b->mDataSize = 23;
  EXPECT_EQ(ACI_FAILURE, cmbBlockReadVariable(b, &sVar, &sDone));
  EXPECT_EQ(0x71029029U, aciGetErrorCode());
  EXPECT_EQ(16, b->mCursor);
  // 2 of the 10 bytes present.
  b->mDataSize = 25;
  EXPECT_EQ(ACI_FAILURE, cmbBlockReadVariable(b, &sVar, &sDone));
  EXPECT_EQ(0x71023023U, aciGetErrorCode());
  // A piece whose offset is not the bytes received so far.
  b->mData[19] = 3;
  // 16 + 7 + 10: all bytes are there now, so only the offset 3, against 0 bytes received, causes
  // the refusal.
  b->mDataSize = 33;
  EXPECT_EQ(ACI_FAILURE, cmbBlockReadVariable(b, &sVar, &sDone));
  EXPECT_EQ(0x71028028U, aciGetErrorCode());
  EXPECT_EQ(16, b->mCursor);
  EXPECT_EQ(0U, sVar.mCurrentSize);
}

TEST(CmbCodec, HostileInVariableSizesAreRefused) {
  BlockSet sSet;
  // An in-variable is a 4-byte size followed by size + 1 bytes; only 50 follow here, so every size
  // is too large, and 0xFFFFFFFF + 1 is 0 in 32-bit arithmetic, so the largest sizes check that
  // the bound does not wrap.
  for (acp_uint32_t sSize : {0xFFFFFFFFU, 0xFFFFFFFEU, 0x80000000U, 32747U, 100U}) {
    cmbBlock* b = sSet.take(16);
    cmbPutU32(b->mData + 16, sSize);
    memset(b->mData + 20, 0x41, 50);
    b->mDataSize = 70;
    cmtInVariable sIn = {0, nullptr};
    // Starting at true checks that a failed read sets it back to false.
    acp_bool_t sDone = ACP_TRUE;
    EXPECT_EQ(ACI_FAILURE, cmbBlockReadInVariable(b, &sIn, &sDone)) << sSize;
    EXPECT_EQ(0x71023023U, aciGetErrorCode());
    EXPECT_EQ(nullptr, sIn.mData);
    EXPECT_EQ(ACP_FALSE, sDone);
  }
  // Exactly size + 1 bytes present is accepted; a size field that ends the
  // block is "used up".
  cmbBlock* b = sSet.take(16);
  cmbPutU32(b->mData + 16, 3);
  // The copy includes the string's terminating zero, the extra byte after the size: 20 + 3 + 1 =
  // 24.
  memcpy(b->mData + 20, "abc", 4);
  b->mDataSize = 24;
  cmtInVariable sIn;
  acp_bool_t sDone = ACP_FALSE;
  ASSERT_EQ(ACI_SUCCESS, cmbBlockReadInVariable(b, &sIn, &sDone));
  EXPECT_EQ(ACP_TRUE, sDone);
  EXPECT_EQ(3U, sIn.mSize);
  EXPECT_EQ(b->mData + 20, sIn.mData);
  b->mCursor = 16;
  // The block ends right after the size field.
  b->mDataSize = 20;
  EXPECT_EQ(ACI_SUCCESS, cmbBlockReadInVariable(b, &sIn, &sDone));
  EXPECT_EQ(ACP_FALSE, sDone);
}

TEST(CmbCodec, AnyTypeBytesAndBitCounts) {
  BlockSet sSet;
  // Three bytes remain, fewer than the 1 + 4 an SInt needs.
  cmbBlock* b = sSet.take(32765);
  cmtAny sAny;
  cmtAnyWriteSInt(&sAny, -5);
  acp_uint32_t sRemain = 0;
  acp_bool_t sDone = ACP_TRUE;
  ASSERT_EQ(ACI_SUCCESS, cmbBlockWriteAny(b, &sAny, &sRemain, &sDone));
  EXPECT_EQ(ACP_FALSE, sDone);
  EXPECT_EQ("06", sBytesAt(b, 32765));  // only the type byte
  cmbBlock* c = sSet.take(17);
  ASSERT_EQ(ACI_SUCCESS, cmbBlockWriteAny(c, &sAny, &sRemain, &sDone));
  // The continuation block repeats the type byte before the value FFFFFFFB (-5).
  EXPECT_EQ("06FFFFFFFB", sBytesAt(c, 17));
  cmtAny sIn;
  cmtAnyInitialize(&sIn);
  b->mCursor = 32765;
  ASSERT_EQ(ACI_SUCCESS, cmbBlockReadAny(b, &sIn, &sDone));
  EXPECT_EQ(ACP_FALSE, sDone);
  EXPECT_EQ(CMT_ID_SINT, sIn.mType);
  c->mCursor = 17;
  ASSERT_EQ(ACI_SUCCESS, cmbBlockReadAny(c, &sIn, &sDone));
  EXPECT_EQ(ACP_TRUE, sDone);
  EXPECT_EQ(-5, sIn.mValue.mSInt);
  // A continuation with another type byte.
  c->mCursor = 17;
  // The continuation's type byte no longer matches the type read from the first block.
  c->mData[17] = CMT_ID_UINT;
  EXPECT_EQ(ACI_FAILURE, cmbBlockReadAny(c, &sIn, &sDone));
  EXPECT_EQ(0x7102B02BU, aciGetErrorCode());
  EXPECT_EQ(17, c->mCursor);
  // Unknown type bytes leave the record untyped.
  for (acp_uint8_t sType : {0, 24, 25, 200}) {
    c->mData[17] = sType;
    cmtAnyInitialize(&sIn);
    EXPECT_EQ(ACI_FAILURE, cmbBlockReadAny(c, &sIn, &sDone)) << int(sType);
    EXPECT_EQ(CMT_ID_NONE, sIn.mType);
  }
  // Types 24 and 25 are refused on writing with the cursor restored.
  sAny.mType = 24;
  cmbBlock* d = sSet.take(16);
  EXPECT_EQ(ACI_FAILURE, cmbBlockWriteAny(d, &sAny, &sRemain, &sDone));
  EXPECT_EQ(16, d->mCursor);
  EXPECT_EQ(16, d->mDataSize);

  // 9 bits: count 9 and 2 bytes; 3 nibbles: count 3 and 2 bytes.
  acp_uint8_t sBits[2] = {0xA5, 0x80};
  cmtAnyWriteBit(&sAny, sBits, 9);
  d = sSet.take(16);
  sRemain = 0;
  ASSERT_EQ(ACI_SUCCESS, cmbBlockWriteAny(d, &sAny, &sRemain, &sDone));
  // The stored byte count is (9 + 7) / 8 = 2 for bits; for 3 nibbles it is (3 + 1) / 2 = 2.
  EXPECT_EQ("13" "00000009" "00000000" "0002" "01" "A580", sBytesAt(d, 16));
  cmtAnyFinalize(&sAny);
  cmtAnyWriteInNibble(&sAny, sBits, 3);
  d = sSet.take(16);
  ASSERT_EQ(ACI_SUCCESS, cmbBlockWriteAny(d, &sAny, &sRemain, &sDone));
  EXPECT_EQ("16" "00000003" "00000002" "A580" "00", sBytesAt(d, 16));
}

// One value of every type, and a byte string long enough to span.
std::vector<std::function<void(cmtAny*)>> sAllValues(std::vector<acp_uint8_t>* aBytes) {
  aBytes->resize(300);
  // Values vary with i, so a shifted or misplaced byte shows up in the comparison.
  for (size_t i = 0; i < aBytes->size(); i++) (*aBytes)[i] = static_cast<acp_uint8_t>(i ^ 0x5A);
  // The lambdas keep this pointer, so aBytes must stay alive while they are called.
  acp_uint8_t* p = aBytes->data();
  return {
      [](cmtAny* a) { cmtAnySetNull(a); },
      [](cmtAny* a) { cmtAnyWriteSChar(a, -3); },
      [](cmtAny* a) { cmtAnyWriteUChar(a, 200); },
      [](cmtAny* a) { cmtAnyWriteSShort(a, -300); },
      [](cmtAny* a) { cmtAnyWriteUShort(a, 65000); },
      [](cmtAny* a) { cmtAnyWriteSInt(a, -70000); },
      [](cmtAny* a) { cmtAnyWriteUInt(a, 4000000000U); },
      [](cmtAny* a) { cmtAnyWriteSLong(a, -5000000000LL); },
      [](cmtAny* a) { cmtAnyWriteULong(a, 0xFEDCBA9876543210ULL); },
      [](cmtAny* a) { cmtAnyWriteSFloat(a, 1.25f); },
      [](cmtAny* a) { cmtAnyWriteSDouble(a, -2.5e300); },
      [](cmtAny* a) {
        cmtDateTime d = {1999, 12, 31, 1, 2, 3, 999999, 0};
        cmtAnyWriteDateTime(a, &d);
      },
      [](cmtAny* a) {
        cmtInterval i = {-86400, 5};
        cmtAnyWriteInterval(a, &i);
      },
      [](cmtAny* a) {
        cmtNumeric* n = nullptr;
        cmtAnyGetNumericForWrite(a, &n, 17);
        n->mPrecision = 38;
        n->mScale = 4;
        n->mSign = 0;
        for (int i = 0; i < 17; i++) n->mMantissa[i] = static_cast<acp_uint8_t>(i + 1);
      },
      [p](cmtAny* a) { cmtAnyWriteVariable(a, p, 300); },
      [p](cmtAny* a) { cmtAnyWriteInVariable(a, p, 30); },
      [p](cmtAny* a) { cmtAnyWriteBinary(a, p, 0); },
      [p](cmtAny* a) { cmtAnyWriteInBinary(a, p, 1); },
      [p](cmtAny* a) { cmtAnyWriteBit(a, p, 2000); },
      [p](cmtAny* a) { cmtAnyWriteInBit(a, p, 20); },
      [p](cmtAny* a) { cmtAnyWriteNibble(a, p, 401); },
      [p](cmtAny* a) { cmtAnyWriteInNibble(a, p, 7); },
      [](cmtAny* a) { cmtAnyWriteLobLocator(a, 0x1122334455667788ULL, 77); },
  };
}

// Serializes the value through cmtAnyWriteAnyToBuffer, so two records compare by content and not
// by where their data lies.
std::string sFlat(cmtAny* aAny) {
  std::vector<acp_uint8_t> sBuf(cmtAnyGetSize(aAny));
  EXPECT_EQ(ACI_SUCCESS, cmtAnyWriteAnyToBuffer(aAny, sBuf.data()));
  return cmTestHex(sBuf.data(), sBuf.size());
}

// Every value type written from each of a block's last 40 cursor positions
// reads back across the boundary; continuations start after a 16-byte
// header and the operation id.
TEST(CmbCodec, EveryTypeCrossesEveryBoundaryPosition) {
  std::vector<acp_uint8_t> sBytes;
  for (const auto& sMake : sAllValues(&sBytes)) {
    // Starts run from 32728 up to 32768, where the first block has no room at all.
    for (acp_uint32_t sStart = 32768 - 40; sStart <= 32768; sStart++) {
      cmtAny sOut;
      sMake(&sOut);
      BlockSet sSet;
      std::vector<cmbBlock*> sBlocks;
      acp_uint32_t sRemain = 0;
      acp_bool_t sDone = ACP_FALSE;
      // At most 4 blocks, so a writer that never finishes cannot loop forever.
      while (sDone == ACP_FALSE && sBlocks.size() < 4) {
        cmbBlock* b = sSet.take(static_cast<acp_uint16_t>(sBlocks.empty() ? sStart : 17));
        ASSERT_EQ(ACI_SUCCESS, cmbBlockWriteAny(b, &sOut, &sRemain, &sDone));
        sBlocks.push_back(b);
      }
      ASSERT_EQ(ACP_TRUE, sDone) << int(sOut.mType) << " from " << sStart;
      cmtAny sIn;
      cmtAnyInitialize(&sIn);
      for (size_t i = 0; i < sBlocks.size(); i++) {
        sBlocks[i]->mCursor = static_cast<acp_uint16_t>(i == 0 ? sStart : 17);
        ASSERT_EQ(ACI_SUCCESS, cmbBlockReadAny(sBlocks[i], &sIn, &sDone)) << int(sOut.mType) << " from " << sStart;
        EXPECT_EQ(i + 1 == sBlocks.size() ? ACP_TRUE : ACP_FALSE, sDone);
        // Each block must be consumed exactly to its data size.
        EXPECT_EQ(sBlocks[i]->mDataSize, sBlocks[i]->mCursor);
      }
      ASSERT_EQ(sOut.mType, sIn.mType);
      EXPECT_EQ(sFlat(&sOut), sFlat(&sIn)) << int(sOut.mType) << " from " << sStart;
      cmtAnyFinalize(&sIn);
      cmtAnyFinalize(&sOut);
    }
  }
}

TEST(CmbCodec, CollectionsTravelAsVariableOrInVariable) {
  std::vector<acp_uint8_t> sRow(50000, 0x33);
  BlockSet sSet;
  for (acp_uint8_t sType : {CMT_ID_VARIABLE, CMT_ID_IN_VARIABLE}) {
    cmtCollection sOut;
    cmtCollectionInitialize(&sOut);
    if (sType == CMT_ID_VARIABLE) {
      cmtCollectionWriteVariable(&sOut, sRow.data(), 50000);
    } else {
      cmtCollectionWriteInVariable(&sOut, sRow.data(), 300);
    }
    std::vector<cmbBlock*> sBlocks;
    acp_uint32_t sRemain = 0;
    acp_bool_t sDone = ACP_FALSE;
    while (sDone == ACP_FALSE && sBlocks.size() < 4) {
      // Cursor 32700 leaves 68 bytes, so both collections continue into blocks started at 17.
      cmbBlock* b = sSet.take(static_cast<acp_uint16_t>(sBlocks.empty() ? 32700 : 17));
      ASSERT_EQ(ACI_SUCCESS, cmbBlockWriteCollection(b, &sOut, &sRemain, &sDone));
      sBlocks.push_back(b);
    }
    cmtCollection sIn;
    cmtCollectionInitialize(&sIn);
    for (size_t i = 0; i < sBlocks.size(); i++) {
      sBlocks[i]->mCursor = static_cast<acp_uint16_t>(i == 0 ? 32700 : 17);
      ASSERT_EQ(ACI_SUCCESS, cmbBlockReadCollection(sBlocks[i], &sIn, &sDone));
    }
    EXPECT_EQ(ACP_TRUE, sDone);
    EXPECT_EQ(cmtCollectionGetSize(&sOut), cmtCollectionGetSize(&sIn));
    std::vector<acp_uint8_t> sBack(cmtCollectionGetSize(&sIn));
    ASSERT_EQ(ACI_SUCCESS, cmtCollectionCopyData(&sIn, sBack.data()));
    // Both collections were built from sRow, so the data read back must equal its first bytes.
    EXPECT_EQ(std::vector<acp_uint8_t>(sRow.begin(), sRow.begin() + sBack.size()), sBack);
    cmtCollectionFinalize(&sIn);
    cmtCollectionFinalize(&sOut);
  }
  // A collection type byte other than 15 or 16 is refused.
  cmbBlock* b = sSet.take(16);
  b->mData[16] = CMT_ID_SINT;
  b->mDataSize = 30;
  cmtCollection sIn;
  cmtCollectionInitialize(&sIn);
  acp_bool_t sDone = ACP_FALSE;
  EXPECT_EQ(ACI_FAILURE, cmbBlockReadCollection(b, &sIn, &sDone));
  EXPECT_EQ(0x7102B02BU, aciGetErrorCode());
  EXPECT_EQ(CMT_ID_NONE, sIn.mType);
}

TEST(CmbError, MessageTableHoldsTheCommunicationTexts) {
  struct {
    acp_uint32_t mCode;
    const char* mText;
  } sCases[] = {
      {0x71023023, "Protocol marshal error"},
      {0x73031031, "Socket operation would be blocked"},
      {0x72038038, "String truncated"},
      {0x70079042, "Unable to execute operations on a semaphore"},
      {0x710AD06B, "Failed to load functions from the <0%s> library. Error: <1%s>"},
      {0x7101D01D, "Protocol header error.(<0%s>)"},
  };
  for (const auto& c : sCases) {
    // The table is indexed by the low 12 bits of the code: 0x71023023 & 0xFFF = 0x023, entry 35.
    EXPECT_STREQ(c.mText, gCmErrorMsgClient[c.mCode & 0xFFF]) << std::hex << c.mCode;
  }
  // The argument fills the <0%s> slot of the message.
  aciSetErrorCode(0x7101D01D, "UNIX");
  EXPECT_STREQ("Protocol header error.(UNIX)", aciGetErrorMsg(0x7101D01D));
  aciSetErrorCode(0x7108B04F, 0, 0, 32768);
  EXPECT_STREQ("No more IPC channels (MAX=0, USED=0, BUFSIZE=32768)", aciGetErrorMsg(0x7108B04F));
  int sTexts = 0;
  for (acp_uint64_t i = 0; i < CM_ERROR_MSG_COUNT; i++) sTexts += gCmErrorMsgClient[i] != nullptr;
  EXPECT_EQ(66, sTexts);  // 65 codes and the entry 0 that registration needs
}

}  // namespace
