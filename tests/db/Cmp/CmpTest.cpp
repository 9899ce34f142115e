// Protocol header (both layouts, hand-written bytes) and protocol modules:
// tables, the base operations, resumable marshalling across blocks and the
// finalize-once rule.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../Cmb/CmTestEnv.h"
#include "cmbBlockCodec.h"
#include "cmbEndian.h"
#include "cmnLink.h"
#include "cmpHeader.h"
#include "cmpModule.h"

namespace {

::testing::Environment* const sEnv = ::testing::AddGlobalTestEnvironment(new CmTestEnv);

// A Unix-domain peer link that is never connected: the header reader needs
// a link for its kind and its description.
struct LinkHolder {
  // Frees the link in the destructor, so every test that reads a header gets a fresh link whose
  // header kind is still unset.
  cmnLink* mLink = nullptr;
  LinkHolder() { EXPECT_EQ(ACI_SUCCESS, cmnLinkAlloc(&mLink, CMN_LINK_TYPE_PEER_CLIENT, CMN_LINK_IMPL_UNIX)); }
  ~LinkHolder() { EXPECT_EQ(ACI_SUCCESS, cmnLinkFree(mLink)); }
  // The cast relies on the link having been allocated as a peer client.
  cmnLinkPeer* peer() { return reinterpret_cast<cmnLinkPeer*>(mLink); }
};

TEST(CmpHeader, WrittenBytesOfBothLayouts) {
  BlockSet sSet;
  // 19 bytes are taken, so the header's length field carries the 3 payload bytes (19 - 16).
  // Writing moves both the cursor and the data size to 19.
  cmbBlock* b = sSet.take(19);
  cmpHeader h;
  cmpHeaderInitialize(&h);
  EXPECT_EQ(7, h.mHeaderVersion);
  h.mSequenceNo = 0x80000005;
  h.mFlag = 1;
  h.mA7.mSessionID = 0x1234;
  h.mA7.mReserved2 = 0xAABBCCDD;
  ASSERT_EQ(ACI_SUCCESS, cmpHeaderWrite(&h, b));
  // Version 7 layout: version 1 byte, reserved 1 byte, length 2 bytes, sequence 4 bytes, flag 2
  // bytes, session id 2 bytes, reserved 4 bytes.
  EXPECT_EQ("07000003800000050001" "1234AABBCCDD", cmTestHex(b->mData, 16));
  EXPECT_EQ(19, b->mCursor);
  EXPECT_EQ(19, b->mDataSize);

  cmpHeader h6 = {};
  h6.mHeaderVersion = 6;
  h6.mReserved1 = 9;
  h6.mSequenceNo = 2;
  h6.mA6.mModuleID = 1;
  h6.mA6.mModuleVersion = 3;
  h6.mA6.mSourceSessionID = 0x0102;
  h6.mA6.mTargetSessionID = 0xFFFE;
  b = sSet.take(16);
  ASSERT_EQ(ACI_SUCCESS, cmpHeaderWrite(&h6, b));
  // Version 6 layout: version, reserved 9, length 0, sequence 2 and 2 zero bytes, followed by
  // module id, module version and the two 2-byte session ids.
  EXPECT_EQ("06090000000000020000" "01030102FFFE", cmTestHex(b->mData, 16));
  EXPECT_EQ(16, b->mCursor);
}

TEST(CmpHeader, ReadRoundTripAndKindFixing) {
  BlockSet sSet;
  cmbBlock* b = sSet.take(16 + 100);
  cmpHeader h;
  cmpHeaderInitialize(&h);
  h.mSequenceNo = 0x7FFFFFFF;
  h.mFlag = 1;
  h.mReserved1 = 4;
  h.mA7.mSessionID = 77;
  h.mA7.mReserved2 = 0x01020304;
  ASSERT_EQ(ACI_SUCCESS, cmpHeaderWrite(&h, b));
  LinkHolder sLink;
  // A new link starts with header kind 255. The first read sets it to 1 for a version 7 header and
  // to 0 for version 6.
  EXPECT_EQ(255U, sLink.mLink->mHeaderKind);
  cmpHeader r;
  cmpHeaderInitialize(&r);
  r.mA7.mReserved2 = 0x55;
  // The cursor starts at 3 on purpose: the read still ends at 16, so it does not rely on the
  // caller's cursor.
  b->mCursor = 3;
  ASSERT_EQ(ACI_SUCCESS, cmpHeaderRead(sLink.peer(), &r, b));
  EXPECT_EQ(1U, sLink.mLink->mHeaderKind);
  EXPECT_EQ(16, b->mCursor);
  // 100 is the payload of the 16 + 100 block, taken from the length field.
  EXPECT_EQ(100, r.mPayloadLength);
  EXPECT_EQ(0x7FFFFFFFU, r.mSequenceNo);
  EXPECT_EQ(1, r.mFlag);
  EXPECT_EQ(4, r.mReserved1);
  EXPECT_EQ(77, r.mA7.mSessionID);
  EXPECT_EQ(0x55U, r.mA7.mReserved2);  // never read back

  // The first header fixes version 6; a later 7 is still read as version 6.
  LinkHolder sOld;
  // In the version 6 layout, module id and version sit at bytes 10 and 11 and the session ids at
  // bytes 12 to 15.
  const std::vector<acp_uint8_t> sV6 = {6, 0, 0, 0, 0, 0, 0, 1, 0, 0, 2, 3, 0, 4, 0, 5};
  b = sSet.take(0);
  memcpy(b->mData, sV6.data(), 16);
  b->mDataSize = 16;
  ASSERT_EQ(ACI_SUCCESS, cmpHeaderRead(sOld.peer(), &r, b));
  EXPECT_EQ(0U, sOld.mLink->mHeaderKind);
  EXPECT_EQ(2, r.mA6.mModuleID);
  EXPECT_EQ(3, r.mA6.mModuleVersion);
  EXPECT_EQ(4, r.mA6.mSourceSessionID);
  EXPECT_EQ(5, r.mA6.mTargetSessionID);
  // Byte 0 now says 7, but the link is already fixed to kind 0. Byte 10 is still taken as the
  // module id (9), while the version byte is copied as it is.
  b->mData[0] = 7;
  b->mData[10] = 9;
  ASSERT_EQ(ACI_SUCCESS, cmpHeaderRead(sOld.peer(), &r, b));
  EXPECT_EQ(0U, sOld.mLink->mHeaderKind);
  EXPECT_EQ(7, r.mHeaderVersion);
  EXPECT_EQ(9, r.mA6.mModuleID);
}

TEST(CmpHeader, RefusedHeaders) {
  BlockSet sSet;
  // First byte 8: refused, and the new link is fixed to version 6.
  LinkHolder sLink;
  cmbBlock* b = sSet.take(0);
  memset(b->mData, 0, 16);
  // 8 is a version neither layout accepts.
  b->mData[0] = 8;
  b->mDataSize = 16;
  cmpHeader r;
  EXPECT_EQ(ACI_FAILURE, cmpHeaderRead(sLink.peer(), &r, b));
  EXPECT_EQ(0x7101D01DU, aciGetErrorCode());
  EXPECT_STREQ("Protocol header error.(UNIX)", aciGetErrorMsg(0x7101D01D));
  EXPECT_EQ(0U, sLink.mLink->mHeaderKind);

  LinkHolder sV7;
  b->mData[0] = 7;
  // 32752 is the largest payload that fits after the 16 header bytes in a 32768-byte block. Any
  // length above it is refused.
  for (acp_uint32_t sLength : {32752U, 32753U, 65535U}) {
    b->mData[2] = static_cast<acp_uint8_t>(sLength >> 8);
    b->mData[3] = static_cast<acp_uint8_t>(sLength);
    EXPECT_EQ(sLength == 32752 ? ACI_SUCCESS : ACI_FAILURE, cmpHeaderRead(sV7.peer(), &r, b)) << sLength;
  }
  // A block one byte shorter than the header is refused with the same header error.
  b->mDataSize = 15;
  EXPECT_EQ(ACI_FAILURE, cmpHeaderRead(sV7.peer(), &r, b));
  EXPECT_EQ(0x7101D01DU, aciGetErrorCode());
}

TEST(CmpModule, TablesAndNames) {
  struct {
    cmpModule* mModule;
    const char* mName;
    int mVersion;
    int mOpMax;
  } sCases[] = {{&gCmpModuleClientBASE, "base", 2, 2}, {&gCmpModuleClientDB, "db", 3, 82}, {&gCmpModuleClientRP, "rp", 2, 44}};
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(sCases[i].mModule, gCmpModuleClient[i]);
    EXPECT_STREQ(sCases[i].mName, sCases[i].mModule->mName);
    EXPECT_EQ(i, sCases[i].mModule->mModuleID);
    EXPECT_EQ(sCases[i].mVersion, sCases[i].mModule->mModuleVersion);
    EXPECT_EQ(sCases[i].mOpMax, sCases[i].mModule->mOpMax);
  }
  EXPECT_STREQ("CMP_OP_DB_FreeResult", gCmpOpDBMapClient[CMP_OP_DB_FreeResult]);
  EXPECT_STREQ("CMP_OP_DB_PropertySetV2", gCmpOpDBMapClient[81]);
  EXPECT_STREQ("CMP_OP_DB_MAX", gCmpOpDBMapClient[82]);
  EXPECT_STREQ("CMP_OP_RP_MetaDictTableCount", gCmpOpRPMapClient[43]);
  EXPECT_STREQ("CMP_OP_RP_MAX_VER1", gCmpOpRPMapClient[44]);
  EXPECT_STREQ("CMP_OP_BASE_Handshake", gCmpOpBaseMapClient[1]);

  // Every db and rp callback starts as the "no callback" function.
  gCmpCallbackFunctionDBClient[5] = nullptr;
  ASSERT_EQ(ACI_SUCCESS, cmpModuleInitializeStatic());
  for (int i = 0; i < 82; i++) EXPECT_EQ(cmpCallbackNULL, gCmpCallbackFunctionDBClient[i]);
  for (int i = 0; i < 44; i++) EXPECT_EQ(cmpCallbackNULL, gCmpCallbackFunctionRPClient[i]);
  cmiProtocol sProtocol;
  EXPECT_EQ(ACI_FAILURE, cmpCallbackNULL(nullptr, &sProtocol, nullptr, nullptr));
  EXPECT_EQ(0x71024024U, aciGetErrorCode());
  EXPECT_STREQ("Callback does not exist", aciGetErrorMsg(0x71024024));
  EXPECT_EQ(ACI_SUCCESS, cmpArgNULL(&sProtocol));

  // A field-less result is its operation id byte alone.
  BlockSet sSet;
  cmbBlock* b = sSet.take(16);
  cmpMarshalState sState = {0, 0};
  acp_bool_t sDone;
  // The op id is written by the caller. The field-less write adds nothing, so the data size stays
  // 16 + 1 = 17, and the read leaves the cursor there too.
  cmbBlockWriteUChar(b, CMP_OP_DB_FreeResult, &sDone);
  ASSERT_EQ(ACI_SUCCESS, gCmpWriteFunctionDBClient[CMP_OP_DB_FreeResult](b, &sProtocol, &sState));
  EXPECT_EQ(0U, sState.mStep);
  EXPECT_EQ(17, b->mDataSize);
  b->mCursor = 17;
  ASSERT_EQ(ACI_SUCCESS, gCmpReadFunctionDBClient[CMP_OP_DB_FreeResult](b, &sProtocol, &sState));
  EXPECT_EQ(17, b->mCursor);
}

int gFinalizeCount = 0;
// Counts the calls and then runs the real BASE error finalizer, so tests can check both the count
// and the released message.
ACI_RC sCountingFinalize(cmiProtocol* aProtocol) {
  gFinalizeCount++;
  return cmpArgFinalizeBASEError(aProtocol);
}

// The send loop of the protocol layer, reduced to a list of blocks: the
// operation id opens every block the operation reaches. The argument is
// finalized once, at the end or on failure.
ACI_RC sWriteOperation(cmpModule* aModule, cmiProtocol* aProtocol, BlockSet* aSet, std::vector<cmbBlock*>* aBlocks) {
  cmbBlock* b = aSet->take(16);
  aBlocks->push_back(b);
  cmpMarshalState sState = {0, 0};
  ACI_RC sRC = ACI_SUCCESS;
  for (int sGuard = 0; sGuard < 10; sGuard++) {
    acp_bool_t sDone = ACP_FALSE;
    // Every block starts with the op id. If even that byte does not fit, the loop moves on to a
    // fresh block without calling the write function.
    cmbBlockWriteUChar(b, aProtocol->mOpID, &sDone);
    if (sDone == ACP_TRUE) {
      sRC = aModule->mWriteFunction[aProtocol->mOpID](b, aProtocol, &sState);
      if (sRC != ACI_SUCCESS || sState.mStep == 0) break;
    }
    b = aSet->take(16);
    aBlocks->push_back(b);
  }
  // Finalizes once on both success and failure. Setting the pointer to cmpArgNULL afterwards keeps
  // a later caller from finalizing the record again.
  if (aProtocol->mFinalizeFunction != cmpArgNULL) {
    EXPECT_EQ(ACI_SUCCESS, aProtocol->mFinalizeFunction(aProtocol));
    aProtocol->mFinalizeFunction = cmpArgNULL;
  }
  return sRC;
}

// The receive side: the first block starts the operation, every later
// block must repeat its id.
ACI_RC sReadOperation(cmpModule* aModule, cmiProtocol* aProtocol, const std::vector<cmbBlock*>& aBlocks) {
  cmpMarshalState sState = {0, 0};
  for (cmbBlock* b : aBlocks) {
    b->mCursor = 16;
    acp_uint8_t sOp = 0;
    acp_bool_t sDone = ACP_FALSE;
    cmbBlockReadUChar(b, &sOp, &sDone);
    // Step 0 means a new operation begins. The id is checked against mOpMax before any table is
    // indexed with it, and the finalizer is recorded before initialization.
    if (sState.mStep == 0) {
      if (sOp >= aModule->mOpMax) {
        CM_SET_ERROR("test", cmERR_UNKNOWN_OPERATION);
        return ACI_FAILURE;
      }
      aProtocol->mOpID = sOp;
      aProtocol->mFinalizeFunction = aModule->mArgFinalizeFunction[sOp];
      if (aModule->mArgInitializeFunction[sOp](aProtocol) != ACI_SUCCESS) return ACI_FAILURE;
    } else if (sOp != aProtocol->mOpID) {
      CM_SET_ERROR("test", cmERR_INVALID_PROTOCOL_SEQUENCE);
      return ACI_FAILURE;
    }
    if (aModule->mReadFunction[sOp](b, aProtocol, &sState) != ACI_SUCCESS) return ACI_FAILURE;
    if (sState.mStep == 0) return ACI_SUCCESS;
  }
  // Running out of blocks before the step returns to 0 counts as a failure.
  return ACI_FAILURE;
}

TEST(CmpBase, ErrorOperationOf40000BytesSpansTwoBlocks) {
  std::vector<acp_uint8_t> sMessage(40000);
  for (size_t i = 0; i < sMessage.size(); i++) sMessage[i] = static_cast<acp_uint8_t>('a' + i % 26);
  cmiProtocol sOut;
  sOut.mOpID = CMP_OP_BASE_Error;
  ASSERT_EQ(ACI_SUCCESS, gCmpArgInitializeFunctionBASEClient[CMP_OP_BASE_Error](&sOut));
  sOut.mFinalizeFunction = sCountingFinalize;
  sOut.mArg.mBASEError.mErrorCode = 0x71001001;
  ASSERT_EQ(ACI_SUCCESS, cmtVariableSetData(&sOut.mArg.mBASEError.mErrorMessage, sMessage.data(), 40000));
  BlockSet sSet;
  std::vector<cmbBlock*> sBlocks;
  gFinalizeCount = 0;
  ASSERT_EQ(ACI_SUCCESS, sWriteOperation(&gCmpModuleClientBASE, &sOut, &sSet, &sBlocks));
  EXPECT_EQ(1, gFinalizeCount);
  EXPECT_EQ(cmpArgNULL, sOut.mFinalizeFunction);
  ASSERT_EQ(2U, sBlocks.size());
  // Block 1: op id, code, the first piece filling the block.
  const acp_uint32_t sFirst = 32768 - 16 - 1 - 4 - 7;
  // Op id 00, the error code, and the piece offset 0. The piece's size is at byte 25 and its last
  // flag, 0, at byte 27.
  EXPECT_EQ("00" "71001001" "00000000", cmTestHex(sBlocks[0]->mData + 16, 9));
  EXPECT_EQ(sFirst, cmbGetU16(sBlocks[0]->mData + 25));
  EXPECT_EQ(0, sBlocks[0]->mData[27]);
  EXPECT_EQ(32768, sBlocks[0]->mDataSize);
  // Block 2 restarts with the op id and continues at the bytes already sent.
  EXPECT_EQ(0, sBlocks[1]->mData[16]);
  // The second piece starts at offset 32740 and carries 7260 bytes with last flag 1. The block
  // size is 16 + 1 + 7 + 7260 = 7284.
  EXPECT_EQ(sFirst, cmbGetU32(sBlocks[1]->mData + 17));
  EXPECT_EQ(40000 - sFirst, cmbGetU16(sBlocks[1]->mData + 21));
  EXPECT_EQ(1, sBlocks[1]->mData[23]);
  EXPECT_EQ(16 + 1 + 7 + 40000 - sFirst, sBlocks[1]->mDataSize);

  cmiProtocol sIn;
  ASSERT_EQ(ACI_SUCCESS, sReadOperation(&gCmpModuleClientBASE, &sIn, sBlocks));
  EXPECT_EQ(0x71001001U, sIn.mArg.mBASEError.mErrorCode);
  std::vector<acp_uint8_t> sBack(40000);
  ASSERT_EQ(ACI_SUCCESS, cmtVariableGetData(&sIn.mArg.mBASEError.mErrorMessage, sBack.data(), 40000));
  EXPECT_EQ(sMessage, sBack);
  gFinalizeCount = 0;
  sIn.mFinalizeFunction = sCountingFinalize;
  EXPECT_EQ(ACI_SUCCESS, sIn.mFinalizeFunction(&sIn));
  sIn.mFinalizeFunction = cmpArgNULL;
  EXPECT_EQ(1, gFinalizeCount);
  // Finalizing releases the message, so its total size drops to 0.
  EXPECT_EQ(0U, sIn.mArg.mBASEError.mErrorMessage.mTotalSize);

  // A continuation that starts with another operation id.
  sBlocks[1]->mData[16] = CMP_OP_BASE_Handshake;
  cmiProtocol sBad;
  EXPECT_EQ(ACI_FAILURE, sReadOperation(&gCmpModuleClientBASE, &sBad, sBlocks));
  EXPECT_EQ(0x71021021U, aciGetErrorCode());
  // The first block already initialized sBad before the id mismatch, so its message is released
  // here.
  cmpArgFinalizeBASEError(&sBad);
}

TEST(CmpBase, FailureInTheSecondBlockStillFinalizesOnce) {
  cmiProtocol sOut;
  sOut.mOpID = CMP_OP_BASE_Error;
  cmpArgInitializeBASEError(&sOut);
  sOut.mFinalizeFunction = sCountingFinalize;
  std::vector<acp_uint8_t> sMessage(40000, 'q');
  ASSERT_EQ(ACI_SUCCESS, cmtVariableSetData(&sOut.mArg.mBASEError.mErrorMessage, sMessage.data(), 40000));
  // The value claims more bytes than its piece holds: the copy for the
  // second block fails.
  sOut.mArg.mBASEError.mErrorMessage.mTotalSize = 50000;
  BlockSet sSet;
  std::vector<cmbBlock*> sBlocks;
  gFinalizeCount = 0;
  EXPECT_EQ(ACI_FAILURE, sWriteOperation(&gCmpModuleClientBASE, &sOut, &sSet, &sBlocks));
  EXPECT_EQ(2U, sBlocks.size());
  EXPECT_EQ(1, gFinalizeCount);
  EXPECT_EQ(0x7103C03CU, aciGetErrorCode());
}

TEST(CmpBase, HandshakeBytesAndUnknownOperations) {
  cmiProtocol sOut;
  sOut.mOpID = CMP_OP_BASE_Handshake;
  sOut.mFinalizeFunction = cmpArgNULL;
  sOut.mArg.mBASEHandshake = {1, 1, 2};
  BlockSet sSet;
  std::vector<cmbBlock*> sBlocks;
  ASSERT_EQ(ACI_SUCCESS, sWriteOperation(&gCmpModuleClientBASE, &sOut, &sSet, &sBlocks));
  // Op id 1 for the handshake, then the three one-byte fields 1, 1 and 2.
  EXPECT_EQ("01010102", cmTestHex(sBlocks[0]->mData + 16, 4));
  cmiProtocol sIn;
  ASSERT_EQ(ACI_SUCCESS, sReadOperation(&gCmpModuleClientBASE, &sIn, sBlocks));
  EXPECT_EQ(2, sIn.mArg.mBASEHandshake.mModuleVersion);
  // A handshake split after its second byte resumes at the third field.
  cmbBlock* b = sSet.take(32766);
  cmpMarshalState sState = {0, 0};
  ASSERT_EQ(ACI_SUCCESS, cmpWriteBASEHandshake(b, &sOut, &sState));
  EXPECT_EQ(1U, sState.mStep);
  cmbBlock* c = sSet.take(17);
  ASSERT_EQ(ACI_SUCCESS, cmpWriteBASEHandshake(c, &sOut, &sState));
  EXPECT_EQ(0U, sState.mStep);
  // The continuation block starts at 17, and the third field 02 is written there.
  EXPECT_EQ("02", cmTestHex(c->mData + 17, 1));
  // Operation id 82 of the db module is unknown.
  sBlocks[0]->mData[16] = 82;
  EXPECT_EQ(ACI_FAILURE, sReadOperation(&gCmpModuleClientDB, &sIn, sBlocks));
  EXPECT_EQ(0x71020020U, aciGetErrorCode());
}

}  // namespace
