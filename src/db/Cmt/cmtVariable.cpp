// Variable-length values built of pieces by reference.
#include "cmtVariable.h"

#include <cerrno>
#include <cstring>

#include "cmbError.h"

namespace {

// Source tag handed to CM_SET_ERROR by this file's errors.
constexpr const acp_char_t* sSource = "src/cm/cmt/cmtVariable";
// The pool hands out pieces eight per chunk.
constexpr acp_uint32_t sPiecesPerChunk = 8;
// Largest single piece that cmtVariableSetVarString accepts; cmtVariableAddPiece applies no such
// limit.
constexpr acp_uint32_t sMaxPieceSize = 65535;

// Storage for every piece after a variable's first one; reached only through
// gCmtVariablePiecePoolClient.
acl_mem_pool_t sPiecePool;

// acpListInitObj stores each piece in its node's mObj, which maps a node back to its piece.
inline cmtVariablePiece* sPieceOf(acp_list_node_t* aNode) { return static_cast<cmtVariablePiece*>(aNode->mObj); }

// Visits pieces in list order, which is ascending offset order because cmtVariableAddPiece appends
// only contiguous pieces. The visitor returns false to stop early.
template <typename Visit>
void sForEachPiece(cmtVariable* aVariable, Visit aVisit) {
  for (acp_list_node_t* sNode = aVariable->mPieceList.mNext; sNode != &aVariable->mPieceList; sNode = sNode->mNext) {
    if (!aVisit(sPieceOf(sNode))) {
      return;
    }
  }
}

}  // namespace

// Null until cmtVariableInitializeStatic succeeds and again after cmtVariableFinalizeStatic. While
// it is null, a variable can hold only its embedded first piece.
acl_mem_pool_t* gCmtVariablePiecePoolClient = nullptr;

ACI_RC cmtVariableInitializeStatic() {
  // On failure the acp code is left in errno for the caller.
  const acp_rc_t sRC = aclMemPoolCreate(&sPiecePool, sizeof(cmtVariablePiece), sPiecesPerChunk, -1);
  if (sRC != ACP_RC_SUCCESS) {
    errno = sRC;
    return ACI_FAILURE;
  }
  gCmtVariablePiecePoolClient = &sPiecePool;
  return ACI_SUCCESS;
}

ACI_RC cmtVariableFinalizeStatic() {
  if (gCmtVariablePiecePoolClient != nullptr) {
    aclMemPoolDestroy(gCmtVariablePiecePoolClient);
    gCmtVariablePiecePoolClient = nullptr;
  }
  return ACI_SUCCESS;
}

// Empties the variable without releasing anything. The embedded piece's node refers to the
// embedded piece so it can be linked as the first piece.
ACI_RC cmtVariableInitialize(cmtVariable* aVariable) {
  aVariable->mTotalSize = 0;
  aVariable->mCurrentSize = 0;
  aVariable->mPieceCount = 0;
  acpListInit(&aVariable->mPieceList);
  acpListInitObj(&aVariable->mPiece.mPieceListNode, &aVariable->mPiece);
  return ACI_SUCCESS;
}

ACI_RC cmtVariableFinalize(cmtVariable* aVariable) {
  // The next node is saved first, because the current node is unlinked and, for pool pieces,
  // freed.
  acp_list_node_t* sNode = aVariable->mPieceList.mNext;
  while (sNode != &aVariable->mPieceList) {
    acp_list_node_t* sNext = sNode->mNext;
    cmtVariablePiece* sPiece = sPieceOf(sNode);
    acpListDeleteNode(sNode);
    // The embedded first piece is part of the variable itself and never goes back to the pool.
    if (sPiece != &aVariable->mPiece && gCmtVariablePiecePoolClient != nullptr) {
      aclMemPoolFree(gCmtVariablePiecePoolClient, sPiece);
    }
    sNode = sNext;
  }
  return cmtVariableInitialize(aVariable);
}

acp_uint32_t cmtVariableGetSize(const cmtVariable* aVariable) { return aVariable->mTotalSize; }

ACI_RC cmtVariableSetData(cmtVariable* aVariable, acp_uint8_t* aData, acp_uint32_t aSize) {
  // Only an empty variable takes data. The bytes become a single piece at offset 0, kept by
  // pointer.
  if (!acpListIsEmpty(&aVariable->mPieceList)) {
    CM_SET_ERROR(sSource, cmERR_VARIABLE_NOT_EMPTY);
    return ACI_FAILURE;
  }
  return cmtVariableAddPiece(aVariable, 0, aSize, aData);
}

ACI_RC cmtVariableAddPiece(cmtVariable* aVariable, acp_uint32_t aOffset, acp_uint32_t aSize, acp_uint8_t* aData) {
  // Pieces must arrive in order with no gap or overlap: after pieces of 4 and 6 bytes mCurrentSize
  // is 10, so the next one must start at 10. The second test rejects a size that would wrap the
  // 32-bit total.
  if (aOffset != aVariable->mCurrentSize || aSize > ACP_UINT32_MAX - aVariable->mCurrentSize) {
    CM_SET_ERROR(sSource, cmERR_VARIABLE_PIECE_RANGE_MISMATCH);
    return ACI_FAILURE;
  }
  cmtVariablePiece* sPiece = nullptr;
  // The first piece uses the storage inside the variable, so a one-piece variable never touches
  // the pool.
  if (acpListIsEmpty(&aVariable->mPieceList)) {
    sPiece = &aVariable->mPiece;
  } else {
    void* sElement = nullptr;
    const acp_rc_t sRC = gCmtVariablePiecePoolClient == nullptr
                             ? ACP_RC_ENOMEM
                             : aclMemPoolAlloc(gCmtVariablePiecePoolClient, &sElement);
    if (sRC != ACP_RC_SUCCESS) {
      errno = sRC;
      return ACI_FAILURE;
    }
    memset(sElement, 0, sizeof(cmtVariablePiece));
    sPiece = static_cast<cmtVariablePiece*>(sElement);
  }
  acpListInitObj(&sPiece->mPieceListNode, sPiece);
  sPiece->mOffset = aOffset;
  sPiece->mSize = aSize;
  sPiece->mData = aData;
  acpListAppendNode(&aVariable->mPieceList, &sPiece->mPieceListNode);
  aVariable->mCurrentSize += aSize;
  // The total tracks what has been added so far, so both sizes stay equal after each add.
  aVariable->mTotalSize = aVariable->mCurrentSize;
  if (aVariable->mPieceCount < 0xFFFF) {
    aVariable->mPieceCount++;  // saturates: a count of 1 always means one piece
  }
  return ACI_SUCCESS;
}

ACI_RC cmtVariableSetVarString(cmtVariable* aVariable, aciVarString* aString) {
  if (!acpListIsEmpty(&aVariable->mPieceList)) {
    CM_SET_ERROR(sSource, cmERR_VARIABLE_NOT_EMPTY);
    return ACI_FAILURE;
  }
  for (acp_list_node_t* sNode = aString->mPieceList.mNext; sNode != &aString->mPieceList; sNode = sNode->mNext) {
    aciVarStringPiece* sPiece = static_cast<aciVarStringPiece*>(sNode->mObj);
    // Each piece is checked as it is added, so an oversized piece fails after the earlier ones are
    // already in the variable.
    if (sPiece->mLength > sMaxPieceSize) {
      CM_SET_ERROR(sSource, cmERR_VARIABLE_PIECE_TOO_LARGE);
      return ACI_FAILURE;
    }
    if (cmtVariableAddPiece(aVariable, aVariable->mCurrentSize, sPiece->mLength,
                            reinterpret_cast<acp_uint8_t*>(sPiece->mData)) != ACI_SUCCESS) {
      return ACI_FAILURE;
    }
  }
  // Even when every piece is accepted, the pieces must add up to the string's own length.
  if (aVariable->mTotalSize != aString->mLength) {
    CM_SET_ERROR(sSource, cmERR_VARIABLE_SIZE_MISMATCH);
    return ACI_FAILURE;
  }
  return ACI_SUCCESS;
}

ACI_RC cmtVariableGetData(cmtVariable* aVariable, acp_uint8_t* aBuffer, acp_uint32_t aBufferSize) {
  if (aVariable->mCurrentSize != aVariable->mTotalSize) {
    CM_SET_ERROR(sSource, cmERR_INCOMPLETE_VARIABLE);
    return ACI_FAILURE;
  }
  // Copies at most aBufferSize bytes. With a total of 10, a buffer of 6 and pieces at [0,4) and
  // [4,10), the first piece copies 4 bytes and the second copies 2.
  const acp_uint32_t sLimit = aVariable->mTotalSize < aBufferSize ? aVariable->mTotalSize : aBufferSize;
  sForEachPiece(aVariable, [&](cmtVariablePiece* aPiece) {
    // Pieces come in ascending offset order, so the first one that starts at or past the limit
    // ends the copy.
    if (aPiece->mOffset >= sLimit) {
      return false;
    }
    const acp_uint32_t sRoom = sLimit - aPiece->mOffset;
    memcpy(aBuffer + aPiece->mOffset, aPiece->mData, aPiece->mSize < sRoom ? aPiece->mSize : sRoom);
    return true;
  });
  return ACI_SUCCESS;
}

// Hands each piece's offset, size and data to aCallback in order. The first callback failure stops
// the walk and becomes the result.
ACI_RC cmtVariableGetDataWithCallback(cmtVariable* aVariable, cmtVariableGetDataCallback aCallback, void* aUserData) {
  if (aVariable->mCurrentSize != aVariable->mTotalSize) {
    CM_SET_ERROR(sSource, cmERR_INCOMPLETE_VARIABLE);
    return ACI_FAILURE;
  }
  ACI_RC sRC = ACI_SUCCESS;
  sForEachPiece(aVariable, [&](cmtVariablePiece* aPiece) {
    if (aCallback(aVariable, aPiece->mOffset, aPiece->mSize, aPiece->mData, aUserData) != ACI_SUCCESS) {
      sRC = ACI_FAILURE;
      return false;
    }
    return true;
  });
  return sRC;
}

// Example: offset 3, size 5, pieces [0,4) and [4,10). sEnd is 8; the first piece gives 1 byte from
// its position 3 to aDestination, and the second gives 4 bytes from its start to aDestination + 1.
ACI_RC cmtVariableCopy(cmtVariable* aVariable, acp_uint8_t* aDestination, acp_uint32_t aOffset, acp_uint32_t aSize) {
  const acp_uint64_t sEnd = static_cast<acp_uint64_t>(aOffset) + aSize;
  // The 64-bit end keeps aOffset + aSize from wrapping past the check.
  if (sEnd > aVariable->mTotalSize || sEnd > aVariable->mCurrentSize) {
    CM_SET_ERROR(sSource, cmERR_VARIABLE_RANGE_MISMATCH);
    return ACI_FAILURE;
  }
  acp_uint64_t sPos = aOffset;
  sForEachPiece(aVariable, [&](cmtVariablePiece* aPiece) {
    if (sPos >= sEnd) {
      return false;
    }
    const acp_uint64_t sPieceEnd = static_cast<acp_uint64_t>(aPiece->mOffset) + aPiece->mSize;
    // Pieces wholly before the start are skipped. Because pieces are contiguous from 0, sPos is
    // never below the current piece's offset when sFrom is computed.
    if (sPieceEnd <= sPos) {
      return true;
    }
    const acp_uint64_t sFrom = sPos - aPiece->mOffset;
    const acp_uint64_t sTake = (sPieceEnd < sEnd ? sPieceEnd : sEnd) - sPos;
    memcpy(aDestination + (sPos - aOffset), aPiece->mData + sFrom, sTake);
    sPos += sTake;
    return true;
  });
  return ACI_SUCCESS;
}

acp_uint8_t* cmtVariableGetPieceData(cmtVariable* aVariable) {
  // A direct pointer exists only for a one-piece variable. Zero or several pieces give null.
  return aVariable->mPieceCount == 1 ? aVariable->mPiece.mData : nullptr;
}
