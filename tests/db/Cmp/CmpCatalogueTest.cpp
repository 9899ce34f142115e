// The db and replication operation catalogue: every operation written from
// every split point of its first block and read back, hand-written wire
// bytes for a dozen operations (member order against wire order among
// them), the operations that cannot be marshalled, and the argument
// functions that arm and release exactly the resource members.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../Cmb/CmTestEnv.h"
#include "cmbBlockCodec.h"
#include "cmpMarshal.h"
#include "cmpModule.h"

namespace {

// The block pools and the variable-piece pool come from CmpTest.cpp's
// environment (one per executable).

template <typename T>
T* sAt(cmiProtocol* aProtocol, const cmpField& aField) {
  // Adds the field's byte offset to the address of the argument union, so one field list can reach
  // any operation's members; the caller must pick T to match the field's kind, or the read or
  // write has the wrong width.
  return reinterpret_cast<T*>(reinterpret_cast<acp_uint8_t*>(&aProtocol->mArg) + aField.mOffset);
}

// Seeded values: field i of an operation gets values that differ per field
// and per kind, so a field moved into another's member shows.
struct Seed {
  // The inner buffers keep their storage when the outer vector grows, so each pointer handed to a
  // setter stays valid until the Seed is destroyed.
  std::vector<std::vector<acp_uint8_t>> mBytes;  // the bytes of string fields, kept alive
  // Length is 3 + field + op % 5 and content runs upward from 'a' + field; for example field 2 of
  // op 7 gives 7 bytes, "cdefghi". The returned reference is only good until the next call.
  std::vector<acp_uint8_t>& bytes(acp_uint32_t aField, acp_uint32_t aOp) {
    mBytes.emplace_back(3 + aField + aOp % 5);
    for (size_t k = 0; k < mBytes.back().size(); k++) mBytes.back()[k] = static_cast<acp_uint8_t>('a' + aField + k);
    return mBytes.back();
  }
};

// Derives every value from the field index and the operation, so two fields swapped on the wire,
// or one field written over another's member, compare unequal.
void sFill(cmiProtocol* aProtocol, const cmpFieldList& aList, acp_uint32_t aOp, Seed* aSeed) {
  for (acp_uint32_t i = 0; i < aList.mCount; i++) {
    const cmpField& f = aList.mFields[i];
    // For example, UINT field 1 of op 3 gets 0x10000000 + 0x01010101 + 3 = 0x11010104. ULONG puts
    // the op in the upper 32 bits, so field 1 of op 2 is 0x1122334655667701. SLONG starts below
    // -2^32, so a value cut to 32 bits shows.
    switch (f.mKind) {
      case CMP_FIELD_KIND_UCHAR: *sAt<acp_uint8_t>(aProtocol, f) = static_cast<acp_uint8_t>(0x10 + i + aOp); break;
      case CMP_FIELD_KIND_USHORT: *sAt<acp_uint16_t>(aProtocol, f) = static_cast<acp_uint16_t>(0x1000 + i * 0x101 + aOp); break;
      case CMP_FIELD_KIND_UINT: *sAt<acp_uint32_t>(aProtocol, f) = 0x10000000U + i * 0x01010101U + aOp; break;
      case CMP_FIELD_KIND_SINT: *sAt<acp_sint32_t>(aProtocol, f) = -1000 - static_cast<acp_sint32_t>(i + aOp); break;
      case CMP_FIELD_KIND_ULONG: *sAt<acp_uint64_t>(aProtocol, f) = 0x1122334455667700ULL + i + (acp_uint64_t(aOp) << 32); break;
      case CMP_FIELD_KIND_SLONG: *sAt<acp_sint64_t>(aProtocol, f) = -0x100000000LL - i - aOp; break;
      case CMP_FIELD_KIND_VARIABLE: {
        std::vector<acp_uint8_t>& b = aSeed->bytes(i, aOp);
        // An ASSERT here only returns from sFill. The caller keeps going, and its HasFailure check
        // catches the failure later.
        ASSERT_EQ(ACI_SUCCESS, cmtVariableSetData(sAt<cmtVariable>(aProtocol, f), b.data(), b.size()));
        break;
      }
      case CMP_FIELD_KIND_COLLECTION: {
        std::vector<acp_uint8_t>& b = aSeed->bytes(i, aOp);
        ASSERT_EQ(ACI_SUCCESS, cmtCollectionWriteVariable(sAt<cmtCollection>(aProtocol, f), b.data(), b.size()));
        break;
      }
      case CMP_FIELD_KIND_ANY: {
        std::vector<acp_uint8_t>& b = aSeed->bytes(i, aOp);
        ASSERT_EQ(ACI_SUCCESS, cmtAnyWriteVariable(sAt<cmtAny>(aProtocol, f), b.data(), b.size()));
        break;
      }
    }
  }
}

// Sizes the buffer from the Variable's own size before copying, so an empty Variable yields an
// empty vector.
std::vector<acp_uint8_t> sVariableBytes(cmtVariable* aVariable) {
  std::vector<acp_uint8_t> b(cmtVariableGetSize(aVariable));
  EXPECT_EQ(ACI_SUCCESS, cmtVariableGetData(aVariable, b.data(), b.size()));
  return b;
}

// Compares every field of two records through the field list.
void sExpectSame(cmiProtocol* aOut, cmiProtocol* aIn, const cmpFieldList& aList, const std::string& aWhat) {
  for (acp_uint32_t i = 0; i < aList.mCount; i++) {
    const cmpField& f = aList.mFields[i];
    // The trace numbers fields from 1, the same way the field lists are read in the hand-written
    // cases.
    SCOPED_TRACE(aWhat + " field " + std::to_string(i + 1));
    switch (f.mKind) {
      case CMP_FIELD_KIND_UCHAR: EXPECT_EQ(*sAt<acp_uint8_t>(aOut, f), *sAt<acp_uint8_t>(aIn, f)); break;
      case CMP_FIELD_KIND_USHORT: EXPECT_EQ(*sAt<acp_uint16_t>(aOut, f), *sAt<acp_uint16_t>(aIn, f)); break;
      case CMP_FIELD_KIND_UINT: EXPECT_EQ(*sAt<acp_uint32_t>(aOut, f), *sAt<acp_uint32_t>(aIn, f)); break;
      case CMP_FIELD_KIND_SINT: EXPECT_EQ(*sAt<acp_sint32_t>(aOut, f), *sAt<acp_sint32_t>(aIn, f)); break;
      case CMP_FIELD_KIND_ULONG: EXPECT_EQ(*sAt<acp_uint64_t>(aOut, f), *sAt<acp_uint64_t>(aIn, f)); break;
      case CMP_FIELD_KIND_SLONG: EXPECT_EQ(*sAt<acp_sint64_t>(aOut, f), *sAt<acp_sint64_t>(aIn, f)); break;
      case CMP_FIELD_KIND_VARIABLE:
        EXPECT_EQ(sVariableBytes(sAt<cmtVariable>(aOut, f)), sVariableBytes(sAt<cmtVariable>(aIn, f)));
        break;
      case CMP_FIELD_KIND_COLLECTION: {
        cmtCollection* o = sAt<cmtCollection>(aOut, f);
        cmtCollection* n = sAt<cmtCollection>(aIn, f);
        // Type and size are asserted before anything is copied. Both buffers are sized from the
        // written side, so a larger read-back collection would overrun b.
        ASSERT_EQ(cmtCollectionGetType(o), cmtCollectionGetType(n));
        ASSERT_EQ(cmtCollectionGetSize(o), cmtCollectionGetSize(n));
        std::vector<acp_uint8_t> a(cmtCollectionGetSize(o)), b(a.size());
        EXPECT_EQ(ACI_SUCCESS, cmtCollectionCopyData(o, a.data()));
        EXPECT_EQ(ACI_SUCCESS, cmtCollectionCopyData(n, b.data()));
        EXPECT_EQ(a, b);
        break;
      }
      case CMP_FIELD_KIND_ANY:
        // The bytes are compared through mValue.mVariable because sFill writes every Any field
        // with cmtAnyWriteVariable.
        ASSERT_EQ(cmtAnyGetType(sAt<cmtAny>(aOut, f)), cmtAnyGetType(sAt<cmtAny>(aIn, f)));
        EXPECT_EQ(sVariableBytes(&sAt<cmtAny>(aOut, f)->mValue.mVariable),
                  sVariableBytes(&sAt<cmtAny>(aIn, f)->mValue.mVariable));
        break;
    }
  }
}

// Writes the operation's fields (no operation id: that is the protocol
// layer's) starting in a block with aRoom free bytes, continuing in fresh
// blocks; returns the blocks used.
std::vector<cmbBlock*> sWriteFrom(cmpModule* aModule, cmiProtocol* aProtocol, acp_uint32_t aRoom, BlockSet* aSet) {
  // The first block is taken with CMB_BLOCK_DEFAULT_SIZE - aRoom bytes already used, which leaves
  // exactly aRoom bytes free. Later blocks start after the 16 reserved header bytes.
  std::vector<cmbBlock*> sBlocks{aSet->take(static_cast<acp_uint16_t>(CMB_BLOCK_DEFAULT_SIZE - aRoom))};
  // A write that runs out of room returns success with a nonzero mStep. The next call resumes from
  // that state in the next block.
  cmpMarshalState sState = {0, 0};
  // The guard stops after 8 blocks, so an operation whose step never returns to 0 fails the test
  // instead of looping.
  for (int sGuard = 0; sGuard < 8; sGuard++) {
    EXPECT_EQ(ACI_SUCCESS, aModule->mWriteFunction[aProtocol->mOpID](sBlocks.back(), aProtocol, &sState));
    if (sState.mStep == 0) return sBlocks;
    sBlocks.push_back(aSet->take(16));
  }
  ADD_FAILURE() << "operation " << int(aProtocol->mOpID) << " never completes";
  return sBlocks;
}

// Reads the blocks back into aProtocol (armed by the module's initialize
// function); every block is used and the last one is read to its end.
void sReadBack(cmpModule* aModule, cmiProtocol* aProtocol, const std::vector<cmbBlock*>& aBlocks,
               acp_uint32_t aRoom) {
  cmpMarshalState sState = {0, 0};
  for (size_t i = 0; i < aBlocks.size(); i++) {
    cmbBlock* b = aBlocks[i];
    // Each block's cursor is put back where its payload began: at the first block's starting size,
    // then at 16 for the continuation blocks.
    b->mCursor = i == 0 ? static_cast<acp_uint16_t>(CMB_BLOCK_DEFAULT_SIZE - aRoom) : 16;
    ASSERT_EQ(ACI_SUCCESS, aModule->mReadFunction[aProtocol->mOpID](b, aProtocol, &sState));
    // Step 0 must come back on the last block and on no other. Finishing early or late means the
    // reader split the fields differently from the writer.
    ASSERT_EQ(i + 1 == aBlocks.size(), sState.mStep == 0) << "block " << i;
  }
  EXPECT_EQ(aBlocks.back()->mDataSize, aBlocks.back()->mCursor);
}

void sRoundTripEverySplit(cmpModule* aModule, const cmpFieldList* aFields) {
  for (acp_uint32_t sOp = 0; sOp < aModule->mOpMax; sOp++) {
    const cmpFieldList& sList = aFields[sOp];
    // Operations whose read slot holds the null or dummy function cannot be marshalled. They are
    // covered by OperationsWithoutMarshalFunctionsFailSilently.
    if (aModule->mReadFunction[sOp] == cmpMarshalDBNull || aModule->mReadFunction[sOp] == cmpReadRPDummy) continue;
    const std::string sWhat = std::string(aModule->mName) + " op " + std::to_string(sOp);
    Seed sSeed;
    cmiProtocol sOut;
    sOut.mOpID = static_cast<acp_uint8_t>(sOp);
    ASSERT_EQ(ACI_SUCCESS, aModule->mArgInitializeFunction[sOp](&sOut)) << sWhat;
    sFill(&sOut, sList, sOp, &sSeed);
    // The whole operation in one block gives its size; every room below it
    // (and one above) splits it somewhere.
    BlockSet sSizer;
    // With the maximum payload as room the whole operation fits in one block. Its payload past the
    // 16-byte start is the operation's size.
    const std::vector<cmbBlock*> sOne = sWriteFrom(aModule, &sOut, CMB_BLOCK_MAX_PAYLOAD, &sSizer);
    ASSERT_EQ(1U, sOne.size()) << sWhat;
    const acp_uint32_t sSize = sOne[0]->mDataSize - 16U;
    if (sList.mCount == 0) {
      EXPECT_EQ(0U, sSize) << sWhat;
    }
    // Rooms run from 0, where every field moves to the second block, up to size + 1, where a byte
    // is left over. A size of 9 therefore gives 11 splits.
    for (acp_uint32_t sRoom = 0; sRoom <= sSize + 1; sRoom++) {
      BlockSet sSet;
      const std::vector<cmbBlock*> sBlocks = sWriteFrom(aModule, &sOut, sRoom, &sSet);
      cmiProtocol sIn;
      sIn.mOpID = static_cast<acp_uint8_t>(sOp);
      ASSERT_EQ(ACI_SUCCESS, aModule->mArgInitializeFunction[sOp](&sIn));
      sReadBack(aModule, &sIn, sBlocks, sRoom);
      sExpectSame(&sOut, &sIn, sList, sWhat + " room " + std::to_string(sRoom));
      ASSERT_EQ(ACI_SUCCESS, aModule->mArgFinalizeFunction[sOp](&sIn));
      // Stops at the first failing split so that one broken operation does not flood the output.
      if (::testing::Test::HasFailure()) return;
    }
    // sOut is finalized only after every split has read from it, because each sWriteFrom call
    // marshals the same record again.
    ASSERT_EQ(ACI_SUCCESS, aModule->mArgFinalizeFunction[sOp](&sOut)) << sWhat;
  }
}

TEST(CmpCatalogue, EveryDbOperationRoundTripsFromEverySplit) {
  sRoundTripEverySplit(&gCmpModuleClientDB, gCmpFieldsDBClient);
}

TEST(CmpCatalogue, EveryRpOperationRoundTripsFromEverySplit) {
  sRoundTripEverySplit(&gCmpModuleClientRP, gCmpFieldsRPClient);
}

// BASE has its own field list and module, so the same helper runs over it without changes.
TEST(CmpCatalogue, BaseOperationsUseTheSameLoop) {
  sRoundTripEverySplit(&gCmpModuleClientBASE, gCmpFieldsBASEClient);
}

// A one-piece Variable on the wire: offset 0, size, last flag 1, bytes.
std::string sHexVar(const std::string& aText) {
  char sHead[16];
  snprintf(sHead, sizeof(sHead), "00000000%04X01", static_cast<unsigned>(aText.size()));
  return sHead + cmTestHex(reinterpret_cast<const acp_uint8_t*>(aText.data()), aText.size());
}

// Keeps every text alive for the whole test. reserve(64) stops push_back from reallocating, which
// would move short strings stored inline and leave earlier Variables pointing at freed bytes; the
// test sets 13 texts.
struct Texts {
  std::vector<std::string> mKeep;
  void set(cmtVariable* aVariable, const std::string& aText) {
    mKeep.push_back(aText);
    ASSERT_EQ(ACI_SUCCESS, cmtVariableSetData(aVariable, reinterpret_cast<acp_uint8_t*>(&mKeep.back()[0]),
                                              mKeep.back().size()));
  }
  Texts() { mKeep.reserve(64); }
};

// Writes the operation into one block and returns the payload as hex.
std::string sWireHex(cmpModule* aModule, cmiProtocol* aProtocol) {
  BlockSet sSet;
  // The block starts after the 16 header bytes. The operation must finish in this one block, and
  // only the payload after the header is returned as hex.
  cmbBlock* b = sSet.take(16);
  cmpMarshalState sState = {0, 0};
  EXPECT_EQ(ACI_SUCCESS, aModule->mWriteFunction[aProtocol->mOpID](b, aProtocol, &sState));
  EXPECT_EQ(0U, sState.mStep);
  return cmTestHex(b->mData + 16, b->mDataSize - 16U);
}

TEST(CmpCatalogue, HandWrittenWireBytes) {
  Texts t;
  struct Case {
    cmpModule* mModule;
    acp_uint8_t mOp;
    std::string mHex;
  };
  // Case i is written from p[i]. The loop below checks that the two indexes stay aligned by
  // comparing op ids.
  std::vector<cmiProtocol> p(13);
  std::vector<Case> sCases;
  cmpModule* DB = &gCmpModuleClientDB;
  cmpModule* RP = &gCmpModuleClientRP;
  // The records are finalized directly through the module's finalize functions at the end of the
  // loop. Their own finalize pointer is just set to cmpArgNULL.
  for (auto& x : p) x.mFinalizeFunction = cmpArgNULL;

  p[0].mOpID = CMP_OP_DB_Prepare;
  cmpArgInitializeDBPrepare(&p[0]);
  p[0].mArg.mDBPrepare.mStatementID = 0x01020304;
  t.set(&p[0].mArg.mDBPrepare.mStatementString, "SELECT 1");
  p[0].mArg.mDBPrepare.mPrepareMode = 2;
  // Statement id takes 4 bytes, the statement text is a Variable, and the prepare mode is a single
  // trailing byte.
  sCases.push_back({DB, CMP_OP_DB_Prepare, "01020304" + sHexVar("SELECT 1") + "02"});

  p[1].mOpID = CMP_OP_DB_ErrorResult;
  cmpArgInitializeDBErrorResult(&p[1]);
  p[1].mArg.mDBErrorResult = {};
  cmpArgInitializeDBErrorResult(&p[1]);
  p[1].mArg.mDBErrorResult.mOperationID = 32;
  p[1].mArg.mDBErrorResult.mErrorIndex = 3;
  p[1].mArg.mDBErrorResult.mErrorCode = 0x11223344;
  t.set(&p[1].mArg.mDBErrorResult.mErrorMessage, "bad");
  // Operation id 32 is one byte (20), the error index is 2 bytes and the code is 4 bytes. The
  // Variable message comes last.
  sCases.push_back({DB, CMP_OP_DB_ErrorResult, "20" "0003" "11223344" + sHexVar("bad")});

  p[2].mOpID = CMP_OP_DB_FetchMove;
  // The aggregate follows member order, which here matches wire order. The -2 goes out as an
  // 8-byte two's complement value.
  p[2].mArg.mDBFetchMove = {7, 1, 2, -2};
  sCases.push_back({DB, CMP_OP_DB_FetchMove, "00000007" "0001" "02" "FFFFFFFFFFFFFFFE"});

  p[3].mOpID = CMP_OP_DB_ExecuteResult;
  // Field widths are 4, 2, 2 and 8 bytes. 0xFFFF fills its 2-byte field exactly.
  p[3].mArg.mDBExecuteResult = {9, 0xFFFF, 1, 0x0102030405060708ULL};
  sCases.push_back({DB, CMP_OP_DB_ExecuteResult, "00000009" "FFFF" "0001" "0102030405060708"});

  p[4].mOpID = CMP_OP_DB_LobPut;
  cmpArgInitializeDBLobPut(&p[4]);
  p[4].mArg.mDBLobPut.mLocatorID = 0xA1A2A3A4A5A6A7A8ULL;
  p[4].mArg.mDBLobPut.mOffset = 100;
  t.set(&p[4].mArg.mDBLobPut.mData, "lob");
  // The locator comes first as 8 bytes, then offset 100 as 4 bytes (00000064).
  sCases.push_back({DB, CMP_OP_DB_LobPut, "A1A2A3A4A5A6A7A8" "00000064" + sHexVar("lob")});

  p[5].mOpID = CMP_OP_DB_XaTransaction;
  cmpArgInitializeDBXaTransaction(&p[5]);
  {
    cmpArgDBXaTransaction& x = p[5].mArg.mDBXaTransaction;
    x.mOperation = 6;
    x.mRmID = -1;
    x.mFlag = 0x20000000;
    x.mArgument = 0;
    x.mFormatID = 0x1B;
    x.mGTRIDLength = 2;
    x.mBQUALLength = 1;
    t.set(&x.mData, "gtb");
  }
  // Operation is 1 byte and the RM id -1 is 4 bytes of FF. The flag, argument, format id and both
  // lengths take 8 bytes each, and the 3 data bytes equal the two lengths, 2 + 1.
  sCases.push_back({DB, CMP_OP_DB_XaTransaction,
                    "06" "FFFFFFFF" "0000000020000000" "0000000000000000" "000000000000001B" "0000000000000002"
                    "0000000000000001" + sHexVar("gtb")});

  p[6].mOpID = CMP_OP_DB_ColumnInfoGetResult;
  cmpArgInitializeDBColumnInfoGetResult(&p[6]);
  {
    cmpArgDBColumnInfoGetResult& c = p[6].mArg.mDBColumnInfoGetResult;
    c.mStatementID = 1;
    c.mResultSetID = 2;
    c.mColumnNumber = 3;
    c.mDataType = 4;
    c.mLanguage = 5;
    c.mArguments = 6;
    c.mPrecision = -7;
    c.mScale = 8;
    c.mFlag = 9;
    t.set(&c.mDisplayName, "C1");
  }
  // Precision -7 goes out as FFFFFFF9. Arguments and flag are single bytes, and the column number
  // is 2 bytes.
  sCases.push_back({DB, CMP_OP_DB_ColumnInfoGetResult,
                    "00000001" "0002" "0003" "00000004" "00000005" "06" "FFFFFFF9" "00000008" "09" + sHexVar("C1")});

  p[7].mOpID = CMP_OP_DB_PropertySet;
  cmpArgInitializeDBPropertySet(&p[7]);
  p[7].mArg.mDBPropertySet.mPropertyID = 0x0102;
  ASSERT_EQ(ACI_SUCCESS, cmtAnyWriteUInt(&p[7].mArg.mDBPropertySet.mValue, 0xCAFE));
  // The Any holding a UInt is written as one type byte followed by the 4-byte value.
  sCases.push_back({DB, CMP_OP_DB_PropertySet, "0102" "07" "0000CAFE"});

  p[8].mOpID = CMP_OP_RP_HandshakeAck;
  cmpArgInitializeRPHandshakeAck(&p[8]);
  {
    // Record order UInt, SInt, ULong, Variable; wire order UInt, ULong, SInt, Variable.
    cmpArgRPHandshakeAck& h = p[8].mArg.mRPHandshakeAck;
    h.mW01 = 1;
    h.mW03 = 2;
    h.mW02 = 3;
    t.set(&h.mW04, "abcd");
    EXPECT_LT(offsetof(cmpArgRPHandshakeAck, mW03), offsetof(cmpArgRPHandshakeAck, mW02));
  }
  // The expected bytes put mW02's 3 as an 8-byte value before mW03's 2, which follows the wire
  // order rather than member order.
  sCases.push_back({RP, CMP_OP_RP_HandshakeAck, "00000001" "0000000000000003" "00000002" + sHexVar("abcd")});

  p[9].mOpID = CMP_OP_RP_MetaRepl;
  cmpArgInitializeRPMetaRepl(&p[9]);
  {
    cmpArgRPMetaRepl& m = p[9].mArg.mRPMetaRepl;
    t.set(&m.mW01, "r");
    m.mW02 = -2; m.mW03 = 3; m.mW04 = 4; m.mW05 = 5; m.mW06 = 6; m.mW07 = 7; m.mW08 = 8;
    t.set(&m.mW09, "h");
    m.mW10 = 10; m.mW11 = 11; m.mW12 = 12; m.mW13 = 13; m.mW14 = 14;
    t.set(&m.mW15, "x");
    t.set(&m.mW16, "y");
    t.set(&m.mW17, "z");
    m.mW18 = 18; m.mW19 = 19; m.mW20 = -20;
    t.set(&m.mW21, "end");
    // The 18th to 20th wire fields lie after the first ULong in the record.
    EXPECT_LT(offsetof(cmpArgRPMetaRepl, mW18), offsetof(cmpArgRPMetaRepl, mW09));
    EXPECT_GT(offsetof(cmpArgRPMetaRepl, mW18), offsetof(cmpArgRPMetaRepl, mW08));
  }
  // -2 and -20 are 4-byte FFFFFFFE and FFFFFFEC. The five Variables interleave with the numbers
  // exactly as the field list orders them.
  sCases.push_back({RP, CMP_OP_RP_MetaRepl,
                    sHexVar("r") + "FFFFFFFE" "00000003" "00000004" "00000005" "00000006" "00000007" "0000000000000008" +
                        sHexVar("h") + "0000000A" "0000000B" "0000000C" "000000000000000D" "000000000000000E" +
                        sHexVar("x") + sHexVar("y") + sHexVar("z") + "00000012" "00000013" "FFFFFFEC" + sHexVar("end")});

  p[10].mOpID = CMP_OP_RP_Update;
  // Widths in wire order are 4, 4, 8, 8, 4, 8, 4, 4.
  p[10].mArg.mRPUpdate = {1, 2, 3, 4, 5, 6, 7, 8};
  sCases.push_back({RP, CMP_OP_RP_Update,
                    "00000001" "00000002" "0000000000000003" "0000000000000004" "00000005" "0000000000000006"
                    "00000007" "00000008"});

  p[11].mOpID = CMP_OP_RP_Ack;
  // Widths in wire order are 4, 4, 4, 8, 8, 8, 8, 8, so the two update-like records are told apart
  // by the position of their first 8-byte field.
  p[11].mArg.mRPAck = {1, 2, 3, 4, 5, 6, 7, 8};
  sCases.push_back({RP, CMP_OP_RP_Ack,
                    "00000001" "00000002" "00000003" "0000000000000004" "0000000000000005" "0000000000000006"
                    "0000000000000007" "0000000000000008"});

  p[12].mOpID = CMP_OP_DB_LobFreeAll;
  cmpArgInitializeDBLobFreeAll(&p[12]);
  {
    // A count of 0 beside two locators: nothing compares them.
    p[12].mArg.mDBLobFreeAll.mLocatorCount = 0;
    static acp_uint8_t sLocators[16] = {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2};
    ASSERT_EQ(ACI_SUCCESS, cmtCollectionWriteVariable(&p[12].mArg.mDBLobFreeAll.mListData, sLocators, 16));
  }
  // The count is 8 zero bytes. The collection follows with its header, whose 0010 is the 16-byte
  // length, and then the 16 locator bytes unchanged.
  sCases.push_back({DB, CMP_OP_DB_LobFreeAll,
                    "0000000000000000" "0F" "00000000" "0010" "01" "00000000000000010000000000000002"});

  for (size_t i = 0; i < sCases.size(); i++) {
    SCOPED_TRACE(std::string(sCases[i].mModule->mName) + " op " + std::to_string(sCases[i].mOp));
    ASSERT_EQ(sCases[i].mOp, p[i].mOpID);
    const std::string sHex = sWireHex(sCases[i].mModule, &p[i]);
    EXPECT_EQ(sCases[i].mHex, sHex);
    // Read back from the same bytes, then write again: the same wire bytes.
    BlockSet sSet;
    cmbBlock* b = sSet.take(16);
    cmpMarshalState sState = {0, 0};
    // The block from sWireHex belongs to that helper's BlockSet, so the bytes are written again
    // here. sState can be reused for the read because the write ended at step 0.
    ASSERT_EQ(ACI_SUCCESS, sCases[i].mModule->mWriteFunction[p[i].mOpID](b, &p[i], &sState));
    b->mCursor = 16;
    cmiProtocol sIn;
    sIn.mOpID = p[i].mOpID;
    ASSERT_EQ(ACI_SUCCESS, sCases[i].mModule->mArgInitializeFunction[sIn.mOpID](&sIn));
    ASSERT_EQ(ACI_SUCCESS, sCases[i].mModule->mReadFunction[sIn.mOpID](b, &sIn, &sState));
    EXPECT_EQ(0U, sState.mStep);
    // Writing the read-back record again must give the same bytes, which checks reading against
    // the same hand-written hex.
    EXPECT_EQ(sHex, sWireHex(sCases[i].mModule, &sIn));
    EXPECT_EQ(ACI_SUCCESS, sCases[i].mModule->mArgFinalizeFunction[sIn.mOpID](&sIn));
    EXPECT_EQ(ACI_SUCCESS, sCases[i].mModule->mArgFinalizeFunction[p[i].mOpID](&p[i]));
  }
}

TEST(CmpCatalogue, OperationsWithoutMarshalFunctionsFailSilently) {
  BlockSet sSet;
  cmbBlock* b = sSet.take(16);
  cmiProtocol sProtocol;
  struct {
    cmpModule* mModule;
    acp_uint8_t mFrom, mTo;
  } sRanges[] = {{&gCmpModuleClientDB, 72, 81}, {&gCmpModuleClientRP, 42, 43}};
  for (auto& r : sRanges) {
    for (int sOp = r.mFrom; sOp <= r.mTo; sOp++) {
      // A known error code is set before the calls. Any code set by the functions would replace
      // it, so the final check shows they set none.
      aciSetErrorCode(0x71001001);
      cmpMarshalState sState = {0, 0};
      sProtocol.mOpID = static_cast<acp_uint8_t>(sOp);
      EXPECT_EQ(cmpArgNULL, r.mModule->mArgInitializeFunction[sOp]);
      EXPECT_EQ(cmpArgNULL, r.mModule->mArgFinalizeFunction[sOp]);
      // Both directions must fail, leave the step at 0 and leave the block at its 16 header bytes,
      // with nothing written or consumed.
      EXPECT_EQ(ACI_FAILURE, r.mModule->mWriteFunction[sOp](b, &sProtocol, &sState)) << sOp;
      EXPECT_EQ(ACI_FAILURE, r.mModule->mReadFunction[sOp](b, &sProtocol, &sState)) << sOp;
      EXPECT_EQ(0U, sState.mStep);
      EXPECT_EQ(16, b->mDataSize);
      EXPECT_EQ(16, b->mCursor);
      EXPECT_EQ(0x71001001U, aciGetErrorCode());
    }
  }
  // Spot checks on single table slots show the unmarshallable operations use the null or dummy
  // functions rather than any other entry.
  EXPECT_EQ(cmpMarshalDBNull, gCmpWriteFunctionDBClient[CMP_OP_DB_LobTrim]);
  EXPECT_EQ(cmpReadRPDummy, gCmpReadFunctionRPClient[CMP_OP_RP_MetaReplCheck]);
  EXPECT_EQ(cmpWriteRPDummy, gCmpWriteFunctionRPClient[CMP_OP_RP_MetaDictTableCount]);
}

// The argument functions exist exactly for the records with resources,
// and every table slot is filled.
TEST(CmpCatalogue, ArgumentFunctionsFollowTheResourceMembers) {
  struct {
    cmpModule* mModule;
    const cmpFieldList* mFields;
  } sModules[] = {{&gCmpModuleClientDB, gCmpFieldsDBClient}, {&gCmpModuleClientRP, gCmpFieldsRPClient}};
  for (auto& m : sModules) {
    // BASE is left out here; its argument functions are used directly by the base tests in
    // CmpTest.cpp.
    for (int sOp = 0; sOp < m.mModule->mOpMax; sOp++) {
      bool sResources = false;
      for (acp_uint32_t i = 0; i < m.mFields[sOp].mCount; i++) {
        // A record needs initialize and finalize functions exactly when at least one field kind is
        // at or past VARIABLE, which covers Variable, Collection and Any.
        sResources |= m.mFields[sOp].mFields[i].mKind >= CMP_FIELD_KIND_VARIABLE;
      }
      EXPECT_EQ(sResources, m.mModule->mArgInitializeFunction[sOp] != cmpArgNULL) << m.mModule->mName << sOp;
      EXPECT_EQ(sResources, m.mModule->mArgFinalizeFunction[sOp] != cmpArgNULL) << m.mModule->mName << sOp;
      EXPECT_NE(nullptr, m.mModule->mReadFunction[sOp]);
      EXPECT_NE(nullptr, m.mModule->mWriteFunction[sOp]);
    }
  }
  EXPECT_EQ(cmpArgInitializeRPPartialWrite, gCmpArgInitializeFunctionRPClient[CMP_OP_RP_LobPartialWrite]);
  EXPECT_EQ(cmpArgFinalizeDBConnect, gCmpArgFinalizeFunctionDBClient[CMP_OP_DB_Connect]);
  // Connect arms its three variables; finalizing releases what was set.
  cmiProtocol p;
  ASSERT_EQ(ACI_SUCCESS, cmpArgInitializeDBConnect(&p));
  static acp_uint8_t sName[] = "db";
  // Only the password is set, which shows that finalizing releases the set member and leaves unset
  // members at size 0.
  ASSERT_EQ(ACI_SUCCESS, cmtVariableSetData(&p.mArg.mDBConnect.mPassword, sName, 2));
  EXPECT_EQ(0U, p.mArg.mDBConnect.mDBName.mTotalSize);
  ASSERT_EQ(ACI_SUCCESS, cmpArgFinalizeDBConnect(&p));
  EXPECT_EQ(0U, p.mArg.mDBConnect.mPassword.mTotalSize);
}

// Runs a marshal function with a step larger than its field count on a record that was never
// initialized. The function is expected to assert before touching any field.
void sStepBeyond(cmpMarshalFunction aFunction, acp_uint32_t aStep) {
  BlockSet sSet;
  cmiProtocol p;
  cmpMarshalState s = {aStep, 0};
  aFunction(sSet.take(16), &p, &s);
}

// A field that cannot be read fails with the codec's error and keeps the
// step of that field; a step beyond the field count is a program error.
TEST(CmpCatalogue, CodecFailureKeepsTheStepAndBadStepAsserts) {
  BlockSet sSet;
  cmbBlock* b = sSet.take(16);
  // The block holds the 4-byte statement id and then only 2 of the Variable header's 7 bytes, so
  // the read stops in the second field.
  b->mDataSize = 16 + 4 + 2;  // Prepare: statement id, then two bytes of a Variable header
  b->mData[20] = 0;
  b->mData[21] = 0;
  cmiProtocol p;
  cmpArgInitializeDBPrepare(&p);
  p.mOpID = CMP_OP_DB_Prepare;
  cmpMarshalState sState = {0, 0};
  EXPECT_EQ(ACI_FAILURE, cmpReadDBPrepare(b, &p, &sState));
  // The failure keeps the step the read stopped at (2 here) instead of resetting it to 0, and the
  // codec's error code is left as the current error.
  EXPECT_EQ(2U, sState.mStep);
  EXPECT_EQ(0x71023023U, aciGetErrorCode());
  cmpArgFinalizeDBPrepare(&p);
  // The threadsafe style starts the death-test child by re-running the executable rather than
  // forking this process, so the child begins with fresh state.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The regex matches the assertion's source path and any line number, so the expectation does not
  // depend on where the assertion sits in the file.
  EXPECT_DEATH(sStepBeyond(cmpWriteDBPrepare, 4), "src/cm/cmp/cmpMarshalDB:[0-9]+: Assertion failed: 0");
  EXPECT_DEATH(sStepBeyond(cmpReadRPTxAck, 3), "src/cm/cmp/cmpMarshalRP:[0-9]+: Assertion failed: 0");
}

}  // namespace
