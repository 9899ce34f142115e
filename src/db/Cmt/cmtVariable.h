// Variable-length protocol values (cmtVariable): a byte string made of
// pieces that point into caller memory or into received blocks. A piece
// never owns its bytes; whoever owns those bytes keeps them alive while the
// variable is in use. Pieces arrive in ascending offset order without gaps:
// piece k starts where the bytes received so far end.
//
// The first piece is stored inside the variable, so a one-piece value costs
// no allocation; further pieces come from the process-wide piece pool
// gCmtVariablePiecePoolClient (40-byte elements, 8 per chunk, one store per
// processor), which exists between cmtVariableInitializeStatic and
// cmtVariableFinalizeStatic (the communication module's start and end) and
// is safe for concurrent use. cmtVariableFinalize is the only way pooled
// pieces go back.
//
// Results: ACI_SUCCESS (0), or ACI_FAILURE (-1) with the error recorded in
// the calling thread's error manager (cmbError.h codes). A variable is used
// by one thread at a time.
#ifndef CMT_VARIABLE_H
#define CMT_VARIABLE_H

#include "aciErrorMgr.h"
#include "aciVarString.h"
#include "aclMemPool.h"
#include "acpList.h"
#include "acpTypes.h"

struct cmtVariablePiece {
  acp_list_node_t mPieceListNode;  // mObj points at the piece
  acp_uint32_t mOffset;            // of its first byte within the value
  acp_uint32_t mSize;
  acp_uint8_t* mData;              // not owned
};
static_assert(sizeof(cmtVariablePiece) == 40, "a piece is one 40-byte pool element");

struct cmtVariable {
  acp_uint32_t mTotalSize;    // size of the whole value as far as known
  acp_uint32_t mCurrentSize;  // bytes covered by the pieces so far
  acp_uint16_t mPieceCount;   // pieces in the list (counts up to 65535)
  acp_list_t mPieceList;      // pieces in offset order
  cmtVariablePiece mPiece;    // storage of the first piece
};

extern acl_mem_pool_t* gCmtVariablePiecePoolClient;

// Creates / destroys the piece pool. Initialize fails (-1 with the memory
// layer's error) when the pool cannot be had; Finalize always succeeds.
ACI_RC cmtVariableInitializeStatic();
ACI_RC cmtVariableFinalizeStatic();

// Sizes 0, no pieces. Always 0.
ACI_RC cmtVariableInitialize(cmtVariable* aVariable);
// Returns the pooled pieces and empties the variable as cmtVariableInitialize
// does. Always 0.
ACI_RC cmtVariableFinalize(cmtVariable* aVariable);
acp_uint32_t cmtVariableGetSize(const cmtVariable* aVariable);
// Makes aData (aSize bytes, by reference) the only piece: total and current
// size aSize. A variable with pieces: cmERR_VARIABLE_NOT_EMPTY.
ACI_RC cmtVariableSetData(cmtVariable* aVariable, acp_uint8_t* aData, acp_uint32_t aSize);
// Appends a piece by reference. aOffset must equal the current size
// (cmERR_VARIABLE_PIECE_RANGE_MISMATCH, also when the value would pass 4 GiB);
// a pool failure gives -1 with the pieces added before kept.
ACI_RC cmtVariableAddPiece(cmtVariable* aVariable, acp_uint32_t aOffset, acp_uint32_t aSize, acp_uint8_t* aData);
// Takes the pieces of a piece-built text by reference. cmERR_VARIABLE_NOT_EMPTY
// for a variable with pieces; cmERR_VARIABLE_PIECE_TOO_LARGE for a text piece
// above 65535 bytes (pieces added before stay); cmERR_VARIABLE_SIZE_MISMATCH
// when the pieces do not add up to the text's length.
ACI_RC cmtVariableSetVarString(cmtVariable* aVariable, aciVarString* aString);
// Copies the value into aBuffer: min(total size, aBufferSize) bytes, the rest
// of the buffer untouched. cmERR_INCOMPLETE_VARIABLE unless current size =
// total size.
ACI_RC cmtVariableGetData(cmtVariable* aVariable, acp_uint8_t* aBuffer, acp_uint32_t aBufferSize);
// Calls aCallback(variable, offset, size, data, user data) for each piece in
// order after the completeness check; a non-zero callback result stops with
// -1 (the callback records its own error).
typedef ACI_RC (*cmtVariableGetDataCallback)(cmtVariable* aVariable, acp_uint32_t aOffset, acp_uint32_t aSize,
                                             acp_uint8_t* aData, void* aUserData);
ACI_RC cmtVariableGetDataWithCallback(cmtVariable* aVariable, cmtVariableGetDataCallback aCallback, void* aUserData);
// Copies aSize bytes from aOffset of the value to aDestination.
// cmERR_VARIABLE_RANGE_MISMATCH when aOffset + aSize passes the total size or
// the pieces received so far.
ACI_RC cmtVariableCopy(cmtVariable* aVariable, acp_uint8_t* aDestination, acp_uint32_t aOffset, acp_uint32_t aSize);
// The data of the only piece, or null unless the variable has exactly one.
acp_uint8_t* cmtVariableGetPieceData(cmtVariable* aVariable);

#endif  // CMT_VARIABLE_H
