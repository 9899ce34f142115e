// Piece-built text over a memory pool.
#include "aciVarString.h"

#include <cstring>

#include "acpPrintf.h"

namespace {

// Characters one piece can hold: the piece size less the piece header and the NUL. It is 0 when
// the piece cannot hold a single character or is larger than a pool element; every append then
// fails.
acp_uint32_t sCapacity(const aciVarString* aString) {
  if (aString->mPieceSize <= ACI_VAR_STRING_PIECE_HEADER + 1 ||
      aString->mPieceSize > aString->mPiecePool->mElementSize) {
    return 0;
  }
  return aString->mPieceSize - ACI_VAR_STRING_PIECE_HEADER - 1;
}

// Takes a pool element, empties it and links it at the tail of the piece list; null when the pool
// gives nothing.
aciVarStringPiece* sNewPiece(aciVarString* aString) {
  void* sElement = nullptr;
  if (aclMemPoolAlloc(aString->mPiecePool, &sElement) != ACP_RC_SUCCESS) {
    return nullptr;
  }
  aciVarStringPiece* sPiece = static_cast<aciVarStringPiece*>(sElement);
  acpListInitObj(&sPiece->mPieceListNode, sPiece);
  sPiece->mLength = 0;
  sPiece->mData[0] = '\0';
  acpListAppendNode(&aString->mPieceList, &sPiece->mPieceListNode);
  return sPiece;
}

// Empties the string. With aKeepFirst the head piece stays linked but emptied, so a following
// Print can reuse it; the format buffer is not touched.
void sReleasePieces(aciVarString* aString, bool aKeepFirst) {
  acp_list_node_t* sNode = aString->mPieceList.mNext;
  bool sFirst = true;
  while (sNode != &aString->mPieceList) {
    // The next node is saved first because deleting and freeing this node makes its links
    // unusable.
    acp_list_node_t* sNext = sNode->mNext;
    aciVarStringPiece* sPiece = static_cast<aciVarStringPiece*>(sNode->mObj);
    if (sFirst && aKeepFirst) {
      sPiece->mLength = 0;
      sPiece->mData[0] = '\0';
    } else {
      acpListDeleteNode(sNode);
      aclMemPoolFree(aString->mPiecePool, sPiece);
    }
    sFirst = false;
    sNode = sNext;
  }
  aString->mLength = 0;
}

}  // namespace

// Allocates nothing: pieces come from the pool on the first append, and the format buffer on the
// first formatted append.
ace_rc_t aciVarStringInitialize(aciVarString* aString, acl_mem_pool_t* aPool, acp_uint32_t aPieceSize) {
  aString->mPiecePool = aPool;
  aString->mBuffer = nullptr;
  acpListInit(&aString->mPieceList);
  aString->mPieceSize = aPieceSize;
  aString->mLength = 0;
  return ACE_RC_SUCCESS;
}

// Returns every piece and the format buffer to the pool; the string must not be used again without
// a new initialize.
ace_rc_t aciVarStringFinalize(aciVarString* aString) {
  sReleasePieces(aString, false);
  if (aString->mBuffer != nullptr) {
    aclMemPoolFree(aString->mPiecePool, aString->mBuffer);
    aString->mBuffer = nullptr;
  }
  return ACE_RC_SUCCESS;
}

acp_uint32_t aciVarStringGetLength(const aciVarString* aString) { return aString->mLength; }

ace_rc_t aciVarStringTruncate(aciVarString* aString, acp_bool_t aReserve) {
  sReleasePieces(aString, aReserve == ACP_TRUE);
  return ACE_RC_SUCCESS;
}

ace_rc_t aciVarStringAppendLength(aciVarString* aString, const acp_char_t* aText, acp_uint32_t aLength) {
  // An empty append succeeds before any check, even with a refused piece size or a null text.
  if (aLength == 0) {
    return ACE_RC_SUCCESS;
  }
  const acp_uint32_t sCap = sCapacity(aString);
  // The length check keeps mLength from wrapping past 32 bits.
  if (sCap == 0 || aText == nullptr || aLength > ACP_UINT32_MAX - aString->mLength) {
    return ACE_RC_FAILURE;
  }
  acp_list_node_t* sLast = acpListGetLastNode(&aString->mPieceList);
  aciVarStringPiece* sPiece =
      sLast != nullptr ? static_cast<aciVarStringPiece*>(sLast->mObj) : sNewPiece(aString);
  // Fills the last piece's free room, then new pieces. With capacity 10, a last piece holding 7
  // and 15 characters to add: 3, then 10, then 2. When a new piece cannot be had, the part already
  // copied stays counted in mLength and failure is returned.
  while (sPiece != nullptr) {
    const acp_uint32_t sRoom = sCap - sPiece->mLength;
    const acp_uint32_t sTake = aLength < sRoom ? aLength : sRoom;
    memcpy(sPiece->mData + sPiece->mLength, aText, sTake);
    sPiece->mLength += sTake;
    sPiece->mData[sPiece->mLength] = '\0';
    aString->mLength += sTake;
    aText += sTake;
    aLength -= sTake;
    if (aLength == 0) {
      return ACE_RC_SUCCESS;
    }
    sPiece = sNewPiece(aString);
  }
  return ACE_RC_FAILURE;
}

ace_rc_t aciVarStringAppend(aciVarString* aString, const acp_char_t* aText) {
  if (aText == nullptr) {
    return ACE_RC_FAILURE;
  }
  const size_t sLength = strlen(aText);
  if (sLength > ACP_UINT32_MAX) {
    return ACE_RC_FAILURE;
  }
  return aciVarStringAppendLength(aString, aText, static_cast<acp_uint32_t>(sLength));
}

// Replaces the content: with a failing append the string is left empty or holding the part copied.
ace_rc_t aciVarStringPrintLength(aciVarString* aString, const acp_char_t* aText, acp_uint32_t aLength) {
  sReleasePieces(aString, true);
  return aciVarStringAppendLength(aString, aText, aLength);
}

ace_rc_t aciVarStringPrint(aciVarString* aString, const acp_char_t* aText) {
  sReleasePieces(aString, true);
  return aciVarStringAppend(aString, aText);
}

ace_rc_t aciVarStringAppendFormatV(aciVarString* aString, const acp_char_t* aFormat, va_list aArgs) {
  if (sCapacity(aString) == 0) {
    return ACE_RC_FAILURE;
  }
  // The buffer is one pool element, made once and reused; sCapacity has checked that the piece
  // size fits in it.
  if (aString->mBuffer == nullptr) {
    void* sElement = nullptr;
    if (aclMemPoolAlloc(aString->mPiecePool, &sElement) != ACP_RC_SUCCESS) {
      return ACE_RC_FAILURE;
    }
    aString->mBuffer = static_cast<acp_char_t*>(sElement);
  }
  // Output is cut to the piece size, so one formatted append adds at most that many characters
  // less the NUL; nothing is appended when formatting fails.
  if (acpVsnprintf(aString->mBuffer, aString->mPieceSize, aFormat, aArgs) != ACP_RC_SUCCESS) {
    return ACE_RC_FAILURE;
  }
  const size_t sLength = strnlen(aString->mBuffer, aString->mPieceSize);
  return aciVarStringAppendLength(aString, aString->mBuffer, static_cast<acp_uint32_t>(sLength));
}

ace_rc_t aciVarStringAppendFormat(aciVarString* aString, const acp_char_t* aFormat, ...) {
  va_list sArgs;
  va_start(sArgs, aFormat);
  const ace_rc_t sRC = aciVarStringAppendFormatV(aString, aFormat, sArgs);
  va_end(sArgs);
  return sRC;
}

ace_rc_t aciVarStringPrintFormatV(aciVarString* aString, const acp_char_t* aFormat, va_list aArgs) {
  sReleasePieces(aString, true);
  return aciVarStringAppendFormatV(aString, aFormat, aArgs);
}

ace_rc_t aciVarStringPrintFormat(aciVarString* aString, const acp_char_t* aFormat, ...) {
  va_list sArgs;
  va_start(sArgs, aFormat);
  const ace_rc_t sRC = aciVarStringPrintFormatV(aString, aFormat, sArgs);
  va_end(sArgs);
  return sRC;
}
