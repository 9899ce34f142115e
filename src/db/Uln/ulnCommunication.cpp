// Protocol context, request writers and the response read: see
// ulnCommunication.h.
#include "ulnCommunication.h"

#include <cstring>

#include "acpMem.h"
#include "cmbEndian.h"
#include "ulnBindInfo.h"
#include "ulnDbc.h"
#include "ulnDesc.h"
#include "ulnError.h"
#include "ulnFailover.h"
#include "ulnFnContext.h"
#include "ulnStmt.h"

#define ULN_SOURCE "src/ul/uln/ulnCommunication"

// Reply count 1: the requests the server answers.
const acp_sint32_t gUlnCmProtocolTable[CMP_OP_DB_MAX] = {
    /*  0 */ 0, 0, 1, 0, 1, 0, 1, 0, 1, 0,
    /* 10 */ 1, 0, 1, 0, 1, 0, 1, 0, 0, 1,
    /* 20 */ 0, 1, 0, 1, 0, 1, 0, 0, 0, 0,
    /* 30 */ 1, 0, 1, 0, 1, 0, 1, 0, 0, 0,
    /* 40 */ 0, 1, 0, 1, 0, 1, 0, 1, 0, 1,
    /* 50 */ 0, 1, 0, 0, 1, 0, 0, 0, 0, 0,
    /* 60 */ 1, 1, 0, 1, 0, 0, 0, 0, 0, 0,
    /* 70 */ 0, 0, 0, 0, 1, 1, 1, 0, 1, 0,
    /* 80 */ 1, 1};

namespace {

// The block size a request must fit in; sBegin sends the current block when a request would pass
// it.
constexpr acp_uint32_t kBlockSize = CMB_BLOCK_DEFAULT_SIZE;
// Bytes sPutParamInfo writes: type 4, language 4, arguments 1, precision 4, scale 4, in/out type
// 1, in all 18.
constexpr acp_uint32_t kParamInfoEntry = 18;
// The connection type for which ulnWriteProtocol counts one extra reply for three operations.
constexpr acp_sint32_t kConnTypeIpc = 3;

ulnDbc* sDbcOf(ulnFnContext* aFnContext) {
  // A NULL handle yields NULL, as does any handle that is neither a connection nor a statement; a
  // statement yields its parent connection.
  ulnObject* sObject = aFnContext->mHandle.mObj;
  if (sObject == nullptr) {
    return nullptr;
  }
  switch (ulnObjectGetType(sObject)) {
    case ULN_OBJ_TYPE_DBC:
      return reinterpret_cast<ulnDbc*>(sObject);
    case ULN_OBJ_TYPE_STMT:
      return reinterpret_cast<ulnStmt*>(sObject)->mParentDbc;
    default:
      return nullptr;
  }
}

ulnStmt* sStmtOf(ulnFnContext* aFnContext) {
  ulnObject* sObject = aFnContext->mHandle.mObj;
  return (sObject != nullptr && ulnObjectGetType(sObject) == ULN_OBJ_TYPE_STMT) ? reinterpret_cast<ulnStmt*>(sObject)
                                                                               : nullptr;
}

// After a broken or closed link: a transparent session fail-over reports
// itself with "Failover success (...)"; otherwise the prepared error stands.
acp_sint32_t sFailOverOrPost(ulnFnContext* aFnContext, aci_client_error_mgr_t* aErrorMgr) {
  ulnDbc* sDbc = sDbcOf(aFnContext);
  // A fail-over that returns 1 posts its own diagnostic carrying the prepared error's code shifted
  // right by 12 bits, its state and message; both paths return -1 so the call that hit the broken
  // link still fails.
  if (sDbc != nullptr && ulnFODoSTF(sDbc, aFnContext) == 1) {
    (void)ulnError(aFnContext, ulnErrorCode_FailoverSuccess, aErrorMgr->mErrorCode >> 12, aErrorMgr->mErrorState,
                   aErrorMgr->mErrorMessage);
    return -1;
  }
  (void)ulnErrorAddDiagRec(aFnContext, aErrorMgr, SQL_NO_ROW_NUMBER, SQL_NO_ROW_NUMBER);
  return -1;
}

acp_sint32_t sClosedConnection(ulnFnContext* aFnContext) {
  aci_client_error_mgr_t sErrorMgr;
  // The error is built locally so it can be handed to the fail-over path before or instead of
  // being posted.
  ulnErrorMgrSetUlError(&sErrorMgr, ulnErrorCode_CommunicationLinkFailure, "Server closed the connection.");
  return sFailOverOrPost(aFnContext, &sErrorMgr);
}

acp_sint32_t sLinkFailure(ulnFnContext* aFnContext, cmiProtocolContext* aCmiContext) {
  aci_client_error_mgr_t sErrorMgr;
  // If the communication error cannot be prepared, no fail-over is attempted and -1 is returned as
  // is.
  if (ulnErrorMgrPrepareCmError(aFnContext, aCmiContext, &sErrorMgr) != 0) {
    return -1;
  }
  return sFailOverOrPost(aFnContext, &sErrorMgr);
}

// The connection of a writer's context, connected; NULL with the error
// posted otherwise.
ulnDbc* sWritableDbc(ulnFnContext* aFnContext, ulnPtContext* aPtContext, const acp_char_t* aWhat) {
  ulnDbc* sDbc = sDbcOf(aFnContext);
  if (sDbc == nullptr) {
    (void)ulnError(aFnContext, ulnErrorCode_MemoryManagementError, aWhat);
    // Clearing both flags stops ulnFinalizeProtocolContext from trying to flush or read on a
    // handle that cannot be written.
    aPtContext->mNeedReadProtocol = 0;
    aPtContext->mNeedFlush = 0;
    return nullptr;
  }
  if (sDbc->mIsConnected == 0 || aPtContext->mCmiPtContext.mWriteBlock == nullptr) {
    (void)sClosedConnection(aFnContext);
    aPtContext->mNeedReadProtocol = 0;
    aPtContext->mNeedFlush = 0;
    return nullptr;
  }
  return sDbc;
}

// Room for a request of aSize fixed bytes: the full block goes first when
// the request would pass its end. The request's start goes to *aStart.
acp_uint8_t* sBegin(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_uint32_t aSize, acp_uint16_t* aStart) {
  if (sWritableDbc(aFnContext, aPtContext, "ulnWriteProtocol : object type is neither DBC nor STMT.") == nullptr) {
    return nullptr;
  }
  cmiProtocolContext* sCmi = &aPtContext->mCmiPtContext;
  // When the request would run past the block end, the filled block is sent first (not as the
  // final piece), e.g. a 13-byte request at a cursor 10 bytes short of the end goes into the next
  // block.
  if (sCmi->mWriteBlock->mCursor > kBlockSize - aSize) {
    if (cmiSend(sCmi, ACP_FALSE) != ACI_SUCCESS) {
      (void)sLinkFailure(aFnContext, sCmi);
      return nullptr;
    }
  }
  *aStart = sCmi->mWriteBlock->mCursor;
  return sCmi->mWriteBlock->mData + sCmi->mWriteBlock->mCursor;
}

void sAdvance(ulnPtContext* aPtContext, acp_uint32_t aLength) {
  cmbBlock* sBlock = aPtContext->mCmiPtContext.mWriteBlock;
  // The cursor is 16-bit; the data size follows it so the block's content always ends at the write
  // point.
  sBlock->mCursor = static_cast<acp_uint16_t>(sBlock->mCursor + aLength);
  sBlock->mDataSize = sBlock->mCursor;
}

// Records the request; a fixed-size request that cannot be recorded leaves
// nothing of itself in the block.
acp_sint32_t sEnd(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_uint8_t aOpID, acp_uint16_t aStart,
                  bool aRestore = true) {
  // Only the operation ID is needed to count the reply the request will draw.
  ulnPacket sPacket = {aOpID};
  if (ulnWriteProtocol(aFnContext, aPtContext, &sPacket) != 0) {
    cmbBlock* sBlock = aPtContext->mCmiPtContext.mWriteBlock;
    // Split requests pass false: their data may already have been sent in earlier blocks, so
    // rolling back to the start is not possible.
    if (aRestore && sBlock != nullptr) {
      sBlock->mCursor = aStart;
      sBlock->mDataSize = aStart;
    }
    return -1;
  }
  return 0;
}

// A request with a long value: the fixed part, then the bytes split over
// blocks. The cursor is left where it stands on failure.
acp_sint32_t sSplitRequest(ulnFnContext* aFnContext, ulnPtContext* aPtContext, const acp_uint8_t* aFixed,
                           acp_uint32_t aFixedSize, const acp_uint8_t* aData, acp_uint64_t aLength) {
  acp_uint16_t sStart = 0;
  acp_uint8_t* sAt = sBegin(aFnContext, aPtContext, aFixedSize, &sStart);
  if (sAt == nullptr) {
    return -1;
  }
  std::memcpy(sAt, aFixed, aFixedSize);
  sAdvance(aPtContext, aFixedSize);
  // A zero length sends nothing beyond the fixed part, as the cancel requests rely on.
  if (aLength > 0 && cmiSplitWrite(&aPtContext->mCmiPtContext, aLength, aData) != ACI_SUCCESS) {
    return sLinkFailure(aFnContext, &aPtContext->mCmiPtContext);
  }
  // The operation ID is the first byte of the fixed part each caller builds.
  return sEnd(aFnContext, aPtContext, aFixed[0], sStart, false);
}

acp_sint32_t sNeedStatement(ulnFnContext* aFnContext, ulnStmt** aStmt) {
  *aStmt = sStmtOf(aFnContext);
  if (*aStmt == nullptr) {
    // Returns ulnError's value, the same value the other writers return on failure.
    return ulnError(aFnContext, ulnErrorCode_MemoryManagementError, "ulnWriteProtocol : object is not a STMT.");
  }
  return 0;
}

// Writes a fixed-size request built by aFill into aSize bytes.
template <typename F>
acp_sint32_t sFixed(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_uint8_t aOpID, acp_uint32_t aSize,
                    F aFill) {
  acp_uint16_t sStart = 0;
  acp_uint8_t* sAt = sBegin(aFnContext, aPtContext, aSize, &sStart);
  if (sAt == nullptr) {
    return -1;
  }
  // The op ID is byte 0 and aFill writes from byte 1, so aSize counts the op byte: e.g.
  // ColumnInfoGet is 1 + 4 + 2 + 2 = 9.
  sAt[0] = aOpID;
  aFill(sAt + 1);
  sAdvance(aPtContext, aSize);
  // Rolls the cursor back to sStart if the request cannot be recorded, so a fixed request is
  // either wholly in the block or absent.
  return sEnd(aFnContext, aPtContext, aOpID, sStart);
}

void sPutParamInfo(acp_uint8_t* aAt, const ulnBindInfo* aBindInfo) {
  cmbPutU32(aAt, ulnTypeMap_MTYPE_MTD(aBindInfo->mType));
  cmbPutU32(aAt + 4, aBindInfo->mLanguage);
  aAt[8] = aBindInfo->mArguments;
  cmbPutU32(aAt + 9, static_cast<acp_uint32_t>(aBindInfo->mPrecision));
  cmbPutU32(aAt + 13, static_cast<acp_uint32_t>(aBindInfo->mScale));
  aAt[17] = ulnStmtGetCmParamInOutType(aBindInfo->mInOutType);
}

// Property kinds of CMP_OP_DB_PropertySetV2.
enum sKind { sKindString, sKindU8, sKindU32, sKindU64, sKindIsolation, sKindNone };

sKind sPropertyKind(acp_uint16_t aPropertyID) {
  // IDs not listed map to sKindNone and are rejected by ulnWritePropertySetV2REQ.
  switch (aPropertyID) {
    case 0: case 3: case 4: case 5: case 16: case 20: case 21: case 24: case 26:
      return sKindString;
    case 1: case 2:
      return sKindU64;
    case 6: case 7: case 30:
      return sKindU8;
    case 8:
      return sKindIsolation;
    case 9: case 10: case 11: case 12: case 13: case 14: case 15: case 19: case 23: case 25: case 29:
      return sKindU32;
    default:
      return sKindNone;
  }
}

// Integer property values arrive in the pointer itself and are cut to 32 bits.
acp_uint32_t sInt(void* aValue) { return static_cast<acp_uint32_t>(reinterpret_cast<intptr_t>(aValue)); }

}  // namespace

const acp_char_t* ulnCmProtocolName(acp_uint32_t aOpID) {
  // An out-of-range ID names the entry at index CMP_OP_DB_MAX instead of indexing past the table.
  return aOpID < CMP_OP_DB_MAX ? gCmpOpDBMapClient[aOpID] : gCmpOpDBMapClient[CMP_OP_DB_MAX];
}

acp_bool_t ulnReadBlockHas(cmiProtocolContext* aPtContext, acp_uint32_t aLength) {
  cmbBlock* sBlock = aPtContext->mReadBlock;
  // The sum is taken in 32 bits so a 16-bit cursor plus the length cannot wrap before the
  // comparison.
  return (sBlock != nullptr && static_cast<acp_uint32_t>(sBlock->mCursor) + aLength <= sBlock->mDataSize)
             ? ACP_TRUE
             : ACP_FALSE;
}

acp_sint32_t ulnInitializeProtocolContext(ulnFnContext* aFnContext, ulnPtContext* aPtContext) {
  (void)aFnContext;
  aPtContext->mNeedReadProtocol = 0;
  aPtContext->mNeedFlush = 0;
  return 0;
}

acp_sint32_t ulnWriteProtocol(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnPacket* aPacket) {
  ulnDbc* sDbc = sWritableDbc(aFnContext, aPtContext, "ulnWriteProtocol : object type is neither DBC nor STMT.");
  if (sDbc == nullptr) {
    return -1;
  }
  aPtContext->mNeedFlush = 1;
  ULN_ASSERT(aPacket->mOpID < CMP_OP_DB_MAX);
  // Each written request adds the count its op ID has in the table, so several requests can be
  // batched before one read.
  aPtContext->mNeedReadProtocol += gUlnCmProtocolTable[aPacket->mOpID];
  if (sDbc->mConnType == kConnTypeIpc) {
    if (aPacket->mOpID == CMP_OP_DB_ParamDataIn || aPacket->mOpID == CMP_OP_DB_LobFree ||
        aPacket->mOpID == CMP_OP_DB_LobFreeAll) {
      // On this connection type these three operations expect one more reply than the table gives.
      aPtContext->mNeedReadProtocol++;
    }
  }
  return 0;
}

acp_sint32_t ulnFlushProtocol(ulnFnContext* aFnContext, ulnPtContext* aPtContext) {
  if (sWritableDbc(aFnContext, aPtContext, "ulnFlushProtol : object type is neither DBC nor STMT.") == nullptr) {
    return -1;
  }
  cmiProtocolContext* sCmi = &aPtContext->mCmiPtContext;
  if (cmiSend(sCmi, ACP_TRUE) != ACI_SUCCESS) {
    // The flag is cleared on both paths so finalization does not try the failed flush again.
    aPtContext->mNeedFlush = 0;
    return sLinkFailure(aFnContext, sCmi);
  }
  aPtContext->mNeedFlush = 0;
  return 0;
}

acp_sint32_t ulnReadProtocol(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_time_t aTimeout) {
  ulnDbc* sDbc = sDbcOf(aFnContext);
  if (sDbc == nullptr) {
    return ulnError(aFnContext, ulnErrorCode_MemoryManagementError,
                    "ulnReadProtocol : object type is neither DBC nor STMT.");
  }
  if (sDbc->mIsConnected == 0 || aPtContext->mCmiPtContext.mReadBlock == nullptr) {
    return sClosedConnection(aFnContext);
  }
  // Nothing pending means no reply is awaited, so success returns without touching the link.
  if (aPtContext->mNeedReadProtocol == 0) {
    return 0;
  }
  // A callback that fails records its own diagnostic and no communication
  // error: tell the two apart by the error manager.
  aciClearError();
  if (cmiRecv(&aPtContext->mCmiPtContext, aFnContext, aTimeout) != ACI_SUCCESS) {
    aPtContext->mNeedReadProtocol = 0;
    if (aciGetErrorCode() == ACI_E_NO_ERROR) {
      ulnErrorCheckBodyFailure(aFnContext, -1, "ulnReadProtocol");
      return -1;
    }
    // A NULL protocol context lets the error be prepared from the error manager set by the failed
    // receive.
    return sLinkFailure(aFnContext, nullptr);
  }
  aPtContext->mNeedReadProtocol = 0;
  // Callbacks run by cmiRecv set mSqlReturn; a failure reported by the server turns into -1 here
  // even though the receive succeeded.
  return SQL_SUCCEEDED(aFnContext->mSqlReturn) == ACP_TRUE ? 0 : -1;
}

acp_sint32_t ulnFlushAndReadProtocol(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_time_t aTimeout) {
  if (ulnFlushProtocol(aFnContext, aPtContext) != 0) {
    return -1;
  }
  if (aPtContext->mNeedReadProtocol == 0) {
    return 0;
  }
  return ulnReadProtocol(aFnContext, aPtContext, aTimeout);
}

acp_sint32_t ulnFinalizeProtocolContext(ulnFnContext* aFnContext, ulnPtContext* aPtContext) {
  // A context with no handle fails with no diagnostic, since there is nowhere to post one.
  if (aFnContext->mHandle.mObj == nullptr) {
    return -1;
  }
  ulnDbc* sDbc = sDbcOf(aFnContext);
  if (sDbc == nullptr) {
    return ulnError(aFnContext, ulnErrorCode_MemoryManagementError,
                    "ulnFinalizeProtocolContext : object type is neither DBC nor STMT.");
  }
  acp_sint32_t sResult = 0;
  // The flush and the read are both attempted; a failed flush still lets pending replies be read.
  if (aPtContext->mNeedFlush == 1 && ulnFlushProtocol(aFnContext, aPtContext) != 0) {
    sResult = -1;
  }
  // The read is skipped on a connection already marked disconnected, e.g. after a link failure
  // during the flush.
  if (aPtContext->mNeedReadProtocol != 0 && sDbc->mIsConnected != 0 &&
      ulnReadProtocol(aFnContext, aPtContext, sDbc->mConnectionTimeoutUs) != 0) {
    sResult = -1;
  }
  return sResult;
}

acp_sint32_t ulnWritePrepareREQ(ulnFnContext* aFnContext, ulnPtContext* aPtContext, const acp_char_t* aText,
                                acp_uint32_t aLength, acp_uint8_t aMode) {
  ulnStmt* sStmt = nullptr;
  if (sNeedStatement(aFnContext, &sStmt) != 0) {
    return -1;
  }
  // The fixed part is op 1, statement ID 4, prepare mode 1 and text length 4, in all 10 bytes.
  acp_uint8_t sFixed[10];
  sFixed[0] = CMP_OP_DB_Prepare;
  cmbPutU32(sFixed + 1, sStmt->mStatementID);
  sFixed[5] = ulnStmtGetPrepareMode(sStmt, aMode);
  cmbPutU32(sFixed + 6, aLength);
  return sSplitRequest(aFnContext, aPtContext, sFixed, sizeof(sFixed), reinterpret_cast<const acp_uint8_t*>(aText),
                       aLength);
}

acp_sint32_t ulnWritePrepareByCIDREQ(ulnFnContext* aFnContext, ulnPtContext* aPtContext, const acp_char_t* aText,
                                     acp_uint32_t aLength) {
  ulnStmt* sStmt = nullptr;
  if (sNeedStatement(aFnContext, &sStmt) != 0) {
    return -1;
  }
  acp_uint8_t sFixed[10];
  sFixed[0] = CMP_OP_DB_PrepareByCID;
  cmbPutU32(sFixed + 1, sStmt->mStmtCID);
  // Mode argument 1 is passed instead of a caller's mode.
  sFixed[5] = ulnStmtGetPrepareMode(sStmt, 1);
  cmbPutU32(sFixed + 6, aLength);
  return sSplitRequest(aFnContext, aPtContext, sFixed, sizeof(sFixed), reinterpret_cast<const acp_uint8_t*>(aText),
                       aLength);
}

acp_sint32_t ulnWriteColumnInfoGetREQ(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_uint16_t aColumn) {
  ulnStmt* sStmt = nullptr;
  if (sNeedStatement(aFnContext, &sStmt) != 0) {
    return -1;
  }
  return sFixed(aFnContext, aPtContext, CMP_OP_DB_ColumnInfoGet, 9, [&](acp_uint8_t* aAt) {
    cmbPutU32(aAt, sStmt->mStatementID);
    cmbPutU16(aAt + 4, sStmt->mCurrentResultSetID);
    cmbPutU16(aAt + 6, aColumn);
  });
}

acp_sint32_t ulnWriteParamInfoGetREQ(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_uint16_t aParam) {
  ulnStmt* sStmt = nullptr;
  if (sNeedStatement(aFnContext, &sStmt) != 0) {
    return -1;
  }
  // 7 bytes: op 1, statement ID 4, parameter number 2.
  return sFixed(aFnContext, aPtContext, CMP_OP_DB_ParamInfoGet, 7, [&](acp_uint8_t* aAt) {
    cmbPutU32(aAt, sStmt->mStatementID);
    cmbPutU16(aAt + 4, aParam);
  });
}

acp_sint32_t ulnWriteParamInfoSetREQ(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_uint16_t aParam,
                                     ulnBindInfo* aBindInfo) {
  ulnStmt* sStmt = nullptr;
  if (sNeedStatement(aFnContext, &sStmt) != 0) {
    return -1;
  }
  // 25 bytes: the 7-byte header followed by one 18-byte parameter entry.
  return sFixed(aFnContext, aPtContext, CMP_OP_DB_ParamInfoSet, 7 + kParamInfoEntry, [&](acp_uint8_t* aAt) {
    cmbPutU32(aAt, sStmt->mStatementID);
    cmbPutU16(aAt + 4, aParam);
    sPutParamInfo(aAt + 6, aBindInfo);
  });
}

acp_sint32_t ulnWriteParamInfoSetListREQ(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_uint16_t aCount) {
  ulnStmt* sStmt = nullptr;
  if (sNeedStatement(aFnContext, &sStmt) != 0) {
    return -1;
  }
  if (aCount > ULN_MAX_PARAM_INFO_LIST) {
    return ulnError(aFnContext, ulnErrorCode_InvalidProtocol, "ulnWriteParamInfoSetListREQ");
  }
  ulnDesc* sApd = ulnStmtGetApd(sStmt);
  // All records are checked before anything is written, so a missing one fails without leaving
  // part of a request in the block.
  for (acp_uint32_t i = 1; i <= aCount; i++) {
    if (ulnDescGetDescRec(sApd, i) == nullptr) {
      return ulnError(aFnContext, ulnErrorCode_MemoryManagementError, "ulnWriteParamInfoSetListREQ");
    }
  }
  // Each entry is 20 bytes, a 2-byte parameter number then the 18-byte info, e.g. 3 parameters
  // give 7 + 60 = 67 bytes.
  return sFixed(aFnContext, aPtContext, CMP_OP_DB_ParamInfoSetList, 7 + 20u * aCount, [&](acp_uint8_t* aAt) {
    cmbPutU32(aAt, sStmt->mStatementID);
    cmbPutU16(aAt + 4, aCount);
    for (acp_uint32_t i = 1; i <= aCount; i++) {
      acp_uint8_t* sEntry = aAt + 6 + 20u * (i - 1);
      cmbPutU16(sEntry, i);
      sPutParamInfo(sEntry + 2, &ulnDescGetDescRec(sApd, i)->mBindInfo);
    }
  });
}

acp_sint32_t ulnWriteParamDataInREQ(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_uint16_t aParam) {
  ulnStmt* sStmt = nullptr;
  if (sNeedStatement(aFnContext, &sStmt) != 0) {
    return -1;
  }
  // Op 1, statement ID 4, parameter number 2, data length 4, in all 11 bytes, then the parameter
  // buffer.
  acp_uint8_t sFixed[11];
  sFixed[0] = CMP_OP_DB_ParamDataIn;
  cmbPutU32(sFixed + 1, sStmt->mStatementID);
  cmbPutU16(sFixed + 5, aParam);
  cmbPutU32(sFixed + 7, sStmt->mParamBufferUsed);
  return sSplitRequest(aFnContext, aPtContext, sFixed, sizeof(sFixed), sStmt->mParamBuffer, sStmt->mParamBufferUsed);
}

acp_sint32_t ulnWriteParamDataInListREQ(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_uint32_t aFromRow,
                                        acp_uint32_t aToRow, acp_uint8_t aExecuteOption) {
  ulnStmt* sStmt = nullptr;
  if (sNeedStatement(aFnContext, &sStmt) != 0) {
    return -1;
  }
  // Op 1, statement ID 4, from row 4, to row 4, option 1, data length 8, in all 22 bytes.
  acp_uint8_t sFixed[22];
  sFixed[0] = CMP_OP_DB_ParamDataInList;
  cmbPutU32(sFixed + 1, sStmt->mStatementID);
  cmbPutU32(sFixed + 5, aFromRow);
  cmbPutU32(sFixed + 9, aToRow);
  sFixed[13] = aExecuteOption;
  cmbPutU64(sFixed + 14, sStmt->mParamBufferUsed);
  return sSplitRequest(aFnContext, aPtContext, sFixed, sizeof(sFixed), sStmt->mParamBuffer, sStmt->mParamBufferUsed);
}

acp_sint32_t ulnWriteExecuteREQ(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_uint32_t aStatementID,
                                acp_uint32_t aRowIndex, acp_uint8_t aExecuteOption) {
  // Saved so that an execute expecting no reply can undo the count its op ID added.
  acp_sint32_t sPendingBefore = aPtContext->mNeedReadProtocol;
  acp_sint32_t sResult = sFixed(aFnContext, aPtContext, CMP_OP_DB_Execute, 10, [&](acp_uint8_t* aAt) {
    cmbPutU32(aAt, aStatementID);
    // The row index goes on the wire plus one, e.g. index 0 is sent as 1.
    cmbPutU32(aAt + 4, aRowIndex + 1);
    aAt[8] = aExecuteOption;
  });
  if (aExecuteOption >= ULN_EXECUTE_OPTION_NO_REPLY_FIRST && aExecuteOption <= ULN_EXECUTE_OPTION_NO_REPLY_LAST) {
    aPtContext->mNeedReadProtocol = sPendingBefore;
  }
  return sResult;
}

acp_sint32_t ulnWriteFetchREQ(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_uint16_t aRecordCount,
                              acp_uint16_t aColumnFrom, acp_uint16_t aColumnTo) {
  ulnStmt* sStmt = nullptr;
  if (sNeedStatement(aFnContext, &sStmt) != 0) {
    return -1;
  }
  return sFixed(aFnContext, aPtContext, CMP_OP_DB_Fetch, 13, [&](acp_uint8_t* aAt) {
    cmbPutU32(aAt, sStmt->mStatementID);
    cmbPutU16(aAt + 4, sStmt->mCurrentResultSetID);
    cmbPutU16(aAt + 6, aRecordCount);
    cmbPutU16(aAt + 8, aColumnFrom);
    cmbPutU16(aAt + 10, aColumnTo);
  });
}

acp_sint32_t ulnWriteFetchV2REQ(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_uint32_t aRecordCount,
                                acp_uint16_t aColumnFrom, acp_uint16_t aColumnTo) {
  ulnStmt* sStmt = nullptr;
  if (sNeedStatement(aFnContext, &sStmt) != 0) {
    return -1;
  }
  // 23 bytes: op 1, statement ID 4, result set 2, record count 4, column range 2 + 2, and an
  // 8-byte zero field.
  return sFixed(aFnContext, aPtContext, CMP_OP_DB_FetchV2, 23, [&](acp_uint8_t* aAt) {
    cmbPutU32(aAt, sStmt->mStatementID);
    cmbPutU16(aAt + 4, sStmt->mCurrentResultSetID);
    cmbPutU32(aAt + 6, aRecordCount);
    cmbPutU16(aAt + 10, aColumnFrom);
    cmbPutU16(aAt + 12, aColumnTo);
    cmbPutU64(aAt + 14, 0);
  });
}

acp_sint32_t ulnWriteFetchMoveREQ(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_uint8_t aWhence,
                                  acp_sint64_t aOffset) {
  ulnStmt* sStmt = nullptr;
  if (sNeedStatement(aFnContext, &sStmt) != 0) {
    return -1;
  }
  // 16 bytes; the signed offset is written as its unsigned bit pattern.
  return sFixed(aFnContext, aPtContext, CMP_OP_DB_FetchMove, 16, [&](acp_uint8_t* aAt) {
    cmbPutU32(aAt, sStmt->mStatementID);
    cmbPutU16(aAt + 4, sStmt->mCurrentResultSetID);
    aAt[6] = aWhence;
    cmbPutU64(aAt + 7, static_cast<acp_uint64_t>(aOffset));
  });
}

acp_sint32_t ulnWritePlanGetREQ(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_uint32_t aStatementID) {
  return sFixed(aFnContext, aPtContext, CMP_OP_DB_PlanGet, 5, [&](acp_uint8_t* aAt) { cmbPutU32(aAt, aStatementID); });
}

acp_sint32_t ulnWriteFixedREQ(ulnFnContext* aFnContext, ulnPtContext* aPtContext, const acp_uint8_t* aRequest,
                              acp_uint32_t aSize) {
  // aRequest holds the op byte followed by the body, so aSize must be at least 1 and the body is
  // aSize - 1 bytes.
  return sFixed(aFnContext, aPtContext, aRequest[0], aSize,
                [&](acp_uint8_t* aAt) { std::memcpy(aAt, aRequest + 1, aSize - 1); });
}

acp_sint32_t ulnWriteTransactionREQ(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_uint16_t aCompletionType) {
  // Only completion types 0 and 1 are accepted; they go on the wire as 1 and 2.
  if (aCompletionType > 1) {
    return ulnError(aFnContext, ulnErrorCode_InvalidTransactionOpcode);
  }
  return sFixed(aFnContext, aPtContext, CMP_OP_DB_Transaction, 2,
                [&](acp_uint8_t* aAt) { aAt[0] = static_cast<acp_uint8_t>(aCompletionType + 1); });
}

acp_sint32_t ulnWriteCancelREQ(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_uint32_t aStatementID) {
  // Cancel goes through sSplitRequest with no data, so a failure to record it leaves the cursor
  // where it stands.
  acp_uint8_t sFixed[5] = {CMP_OP_DB_Cancel};
  cmbPutU32(sFixed + 1, aStatementID);
  return sSplitRequest(aFnContext, aPtContext, sFixed, sizeof(sFixed), nullptr, 0);
}

acp_sint32_t ulnWriteCancelByCIDREQ(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_uint32_t aCID) {
  acp_uint8_t sFixed[5] = {CMP_OP_DB_CancelByCID};
  cmbPutU32(sFixed + 1, aCID);
  return sSplitRequest(aFnContext, aPtContext, sFixed, sizeof(sFixed), nullptr, 0);
}

acp_sint32_t ulnWriteLobGetSizeREQ(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_uint64_t aLocator) {
  return sFixed(aFnContext, aPtContext, CMP_OP_DB_LobGetSize, 9, [&](acp_uint8_t* aAt) { cmbPutU64(aAt, aLocator); });
}

acp_sint32_t ulnWriteLobGetREQ(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_uint64_t aLocator,
                               acp_uint32_t aOffset, acp_uint32_t aSize) {
  return sFixed(aFnContext, aPtContext, CMP_OP_DB_LobGet, 17, [&](acp_uint8_t* aAt) {
    cmbPutU64(aAt, aLocator);
    cmbPutU32(aAt + 8, aOffset);
    cmbPutU32(aAt + 12, aSize);
  });
}

acp_sint32_t ulnWriteLobPutBeginREQ(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_uint64_t aLocator,
                                    acp_uint32_t aOffset, acp_uint32_t aSize) {
  return sFixed(aFnContext, aPtContext, CMP_OP_DB_LobPutBegin, 17, [&](acp_uint8_t* aAt) {
    cmbPutU64(aAt, aLocator);
    cmbPutU32(aAt + 8, aOffset);
    cmbPutU32(aAt + 12, aSize);
  });
}

acp_sint32_t ulnWriteLobPutEndREQ(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_uint64_t aLocator) {
  return sFixed(aFnContext, aPtContext, CMP_OP_DB_LobPutEnd, 9, [&](acp_uint8_t* aAt) { cmbPutU64(aAt, aLocator); });
}

acp_sint32_t ulnWriteLobFreeREQ(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_uint64_t aLocator) {
  return sFixed(aFnContext, aPtContext, CMP_OP_DB_LobFree, 9, [&](acp_uint8_t* aAt) { cmbPutU64(aAt, aLocator); });
}

acp_sint32_t ulnWriteLobFreeAllREQ(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_uint64_t aCount,
                                   const acp_uint64_t* aLocators) {
  // The limit is checked first; the request is then 9 bytes plus 8 per locator, e.g. 3 locators
  // give 33.
  if (aCount > ULN_MAX_LOB_FREE_LIST) {
    return ulnError(aFnContext, ulnErrorCode_InvalidProtocol, "ulnWriteLobFreeAllREQ");
  }
  return sFixed(aFnContext, aPtContext, CMP_OP_DB_LobFreeAll, static_cast<acp_uint32_t>(9 + 8 * aCount),
                [&](acp_uint8_t* aAt) {
                  cmbPutU64(aAt, aCount);
                  for (acp_uint64_t i = 0; i < aCount; i++) {
                    cmbPutU64(aAt + 8 + 8 * i, aLocators[i]);
                  }
                });
}

acp_sint32_t ulnWriteLobTrimREQ(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_uint64_t aLocator,
                                acp_uint32_t aOffset) {
  return sFixed(aFnContext, aPtContext, CMP_OP_DB_LobTrim, 13, [&](acp_uint8_t* aAt) {
    cmbPutU64(aAt, aLocator);
    cmbPutU32(aAt + 8, aOffset);
  });
}

acp_sint32_t ulnWritePropertySetV2REQ(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_uint16_t aPropertyID,
                                      void* aValue) {
  // IDs above 30 are rejected before the lookup, as ulnWritePropertyGetREQ also does.
  sKind sPropertyKindOf = aPropertyID <= 30 ? sPropertyKind(aPropertyID) : sKindNone;
  if (sPropertyKindOf == sKindNone) {
    return ulnError(aFnContext, ulnErrorCode_InvalidAttrOption, static_cast<acp_sint32_t>(aPropertyID));
  }
  switch (sPropertyKindOf) {
    case sKindString: {
      const acp_char_t* sText = static_cast<const acp_char_t*>(aValue);
      // A NULL string is sent as an empty value.
      acp_size_t sLength = sText != nullptr ? std::strlen(sText) : 0;
      if (sLength > ULN_MAX_PROPERTY_STRING) {
        return ulnError(aFnContext, ulnErrorCode_StringTooLongForAttribute);
      }
      acp_uint32_t sLength32 = static_cast<acp_uint32_t>(sLength);
      // 11 + length bytes: op 1, ID 2, value size 4, string length 4, text; e.g. "abc" gives 14
      // bytes with value size 7 and length 3.
      return sFixed(aFnContext, aPtContext, CMP_OP_DB_PropertySetV2, 11 + sLength32, [&](acp_uint8_t* aAt) {
        cmbPutU16(aAt, aPropertyID);
        cmbPutU32(aAt + 2, sLength32 + 4);
        cmbPutU32(aAt + 6, sLength32);
        if (sLength32 > 0) {
          std::memcpy(aAt + 10, sText, sLength32);
        }
      });
    }
    case sKindU8:
      return sFixed(aFnContext, aPtContext, CMP_OP_DB_PropertySetV2, 8, [&](acp_uint8_t* aAt) {
        cmbPutU16(aAt, aPropertyID);
        cmbPutU32(aAt + 2, 1);
        aAt[6] = static_cast<acp_uint8_t>(sInt(aValue));
      });
    case sKindU64:
      return sFixed(aFnContext, aPtContext, CMP_OP_DB_PropertySetV2, 15, [&](acp_uint8_t* aAt) {
        cmbPutU16(aAt, aPropertyID);
        cmbPutU32(aAt + 2, 8);
        // Unlike the other kinds, a 64-bit value is read through the pointer rather than carried
        // in it.
        cmbPutU64(aAt + 6, *static_cast<const acp_uint64_t*>(aValue));
      });
    case sKindIsolation: {
      acp_uint32_t sLevel = sInt(aValue);
      // Only levels 2, 4 and 8 are accepted, sent as 0, 1 and 2; any other value is rejected
      // before anything is written.
      acp_uint32_t sWire = sLevel == 2 ? 0 : sLevel == 4 ? 1 : sLevel == 8 ? 2 : 0xFFFFFFFF;
      if (sWire == 0xFFFFFFFF) {
        return ulnError(aFnContext, ulnErrorCode_InvalidAttributeValue);
      }
      return sFixed(aFnContext, aPtContext, CMP_OP_DB_PropertySetV2, 11, [&](acp_uint8_t* aAt) {
        cmbPutU16(aAt, aPropertyID);
        cmbPutU32(aAt + 2, 4);
        cmbPutU32(aAt + 6, sWire);
      });
    }
    default:  // u32
      return sFixed(aFnContext, aPtContext, CMP_OP_DB_PropertySetV2, 11, [&](acp_uint8_t* aAt) {
        cmbPutU16(aAt, aPropertyID);
        cmbPutU32(aAt + 2, 4);
        cmbPutU32(aAt + 6, sInt(aValue));
      });
  }
}

acp_sint32_t ulnWritePropertyGetREQ(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_uint16_t aPropertyID) {
  if (aPropertyID > 30) {
    return ulnError(aFnContext, ulnErrorCode_InvalidAttrOption, static_cast<acp_sint32_t>(aPropertyID));
  }
  return sFixed(aFnContext, aPtContext, CMP_OP_DB_PropertyGet, 3,
                [&](acp_uint8_t* aAt) { cmbPutU16(aAt, aPropertyID); });
}

acp_sint32_t ulnWriteConnectExREQ(ulnFnContext* aFnContext, ulnPtContext* aPtContext, const acp_char_t* aDatabase,
                                  const acp_char_t* aUser, const acp_char_t* aPassword, acp_uint16_t aMode) {
  const acp_char_t* sTexts[3] = {aDatabase, aUser, aPassword};
  acp_uint32_t sLengths[3];
  // 9 fixed bytes: op 1, three 2-byte lengths and a 2-byte mode; e.g. texts of 2, 1 and 2 bytes
  // make 14.
  acp_uint32_t sTotal = 9;
  for (int i = 0; i < 3; i++) {
    acp_size_t sLength = sTexts[i] != nullptr ? std::strlen(sTexts[i]) : 0;
    // Each length is clipped to 65535 so it fits its 16-bit field; a longer text is sent cut to
    // that length.
    sLengths[i] = sLength > 65535 ? 65535 : static_cast<acp_uint32_t>(sLength);
    sTotal += sLengths[i];
  }
  if (sTotal > ULN_BLOCK_PAYLOAD_MAX) {
    return ulnError(aFnContext, ulnErrorCode_InvalidBufferLength, static_cast<acp_sint32_t>(sTotal));
  }
  return sFixed(aFnContext, aPtContext, CMP_OP_DB_ConnectEx, sTotal, [&](acp_uint8_t* aAt) {
    for (int i = 0; i < 3; i++) {
      cmbPutU16(aAt, static_cast<acp_uint16_t>(sLengths[i]));
      if (sLengths[i] > 0) {
        std::memcpy(aAt + 2, sTexts[i], sLengths[i]);
      }
      aAt += 2 + sLengths[i];
    }
    cmbPutU16(aAt, aMode);
  });
}

acp_sint32_t ulnWriteDisconnectREQ(ulnFnContext* aFnContext, ulnPtContext* aPtContext) {
  // 2 bytes: the op and a zero byte.
  return sFixed(aFnContext, aPtContext, CMP_OP_DB_Disconnect, 2, [](acp_uint8_t* aAt) { aAt[0] = 0; });
}

acp_sint32_t ulnWriteFreeREQ(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_uint32_t aStatementID,
                             acp_uint8_t aMode) {
  return sFixed(aFnContext, aPtContext, CMP_OP_DB_Free, 8, [&](acp_uint8_t* aAt) {
    cmbPutU32(aAt, aStatementID);
    cmbPutU16(aAt + 4, 0xFFFF);
    aAt[6] = aMode;
  });
}

acp_sint32_t ulnSendConnectAttr(ulnFnContext* aFnContext, acp_uint16_t aPropertyID, void* aValue) {
  ulnDbc* sDbc = sDbcOf(aFnContext);
  // Without a live connection nothing is sent and success is returned.
  if (sDbc == nullptr || sDbc->mIsConnected == 0) {
    return 0;
  }
  ulnPtContext* sPt = &sDbc->mPtContext;
  (void)ulnInitializeProtocolContext(aFnContext, sPt);
  acp_sint32_t sResult = ulnWritePropertySetV2REQ(aFnContext, sPt, aPropertyID, aValue);
  if (sResult == 0) {
    // mLoginTimeout is multiplied by 1,000,000 for the read timeout, e.g. 5 becomes 5,000,000.
    sResult = ulnFlushAndReadProtocol(aFnContext, sPt, static_cast<acp_time_t>(sDbc->mLoginTimeout) * 1000000);
  }
  // Finalization runs after success and failure alike, flushing or reading whatever the failed
  // step left pending.
  if (ulnFinalizeProtocolContext(aFnContext, sPt) != 0) {
    sResult = -1;
  }
  return sResult;
}

acp_sint32_t ulnRegisterServerMessageCallback(ulnDbc* aDbc, ulnServerMessageCallbackStruct* aRecord) {
  // The record is kept by pointer, so it is what ulnCallbackMessage reads on each message.
  aDbc->mMessageCallback = aRecord;
  return 0;
}

ACI_RC ulnCallbackMessage(cmiProtocolContext* aPtContext, cmiProtocol* aProtocol, void* aServiceSession,
                          void* aUserContext) {
  (void)aProtocol;
  (void)aServiceSession;
  ulnFnContext* sFnContext = static_cast<ulnFnContext*>(aUserContext);
  ulnDbc* sDbc = sDbcOf(sFnContext);
  // At least the 4-byte message length must be in the read block.
  if (ulnReadBlockHas(aPtContext, 4) == ACP_FALSE || sDbc == nullptr) {
    (void)ulnError(sFnContext, ulnErrorCode_InvalidProtocol, "ulnCallbackMessage");
    return ACI_FAILURE;
  }
  cmbBlock* sBlock = aPtContext->mReadBlock;
  acp_uint32_t sLength = cmbGetU32(sBlock->mData + sBlock->mCursor);
  sBlock->mCursor = static_cast<acp_uint16_t>(sBlock->mCursor + 4);
  // An empty message ends here without calling the registered function.
  if (sLength == 0) {
    return ACI_SUCCESS;
  }
  void* sBuffer = nullptr;
  if (acpMemAlloc(&sBuffer, sLength) != ACP_RC_SUCCESS) {
    (void)ulnError(sFnContext, ulnErrorCode_MemoryAllocError, "ulnCallbackMessage");
    (void)cmiSplitSkipRead(aPtContext, sLength, sDbc->mConnectionTimeoutUs);
    return ACI_FAILURE;
  }
  ACI_RC sResult = cmiSplitRead(aPtContext, sLength, static_cast<acp_uint8_t*>(sBuffer), sDbc->mConnectionTimeoutUs);
  ulnServerMessageCallbackStruct* sRecord = sDbc->mMessageCallback;
  // A registered function that returns nonzero turns the message into a failure of the read.
  if (sResult == ACI_SUCCESS && sRecord != nullptr && sRecord->mFunction != nullptr &&
      sRecord->mFunction(static_cast<acp_uint8_t*>(sBuffer), sLength, sRecord->mUserData) != 0) {
    sResult = ACI_FAILURE;
  }
  // The buffer is freed on every path after a successful allocation; the function must not keep
  // the pointer it was given.
  acpMemFree(sBuffer);
  return sResult;
}
