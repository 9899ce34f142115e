// Block codec: moves one protocol value between a block and its record.
// Every operation's marshal function is a sequence of these calls, one per
// field (cmpModule.h).
//
// Contract with the resumable marshal state: a value that does not fit the
// rest of the write block is not written (byte strings: only the piece that
// fits; any-values and collections: their type byte and what fits), and a
// value not wholly in the read block is read only as far as the block goes;
// both return ACI_SUCCESS with *aComplete ACP_FALSE and the caller goes on
// in the next block, where an any-value or collection repeats its type byte.
//
// Writing n bytes needs mCursor + n <= mBlockSize; the bytes go to the
// cursor, which advances, and mDataSize becomes mCursor. Reading n bytes
// needs mCursor + n <= mDataSize. A read finding the block used up (cursor
// at the data size) returns 0 with *aComplete ACP_FALSE; one finding some
// but too few bytes has a malformed block: cmERR_MARSHAL_ERROR, -1. Sizes
// from the peer are checked against the bytes present without overflow.
// Integers and IEEE bit patterns are big-endian on the wire.
//
// Byte strings by copy (variables, bit and nibble strings) travel as pieces:
// offset (4), length L (2), last flag (1), L bytes; the write functions take
// the caller's mRemain word (0 = value not started, else bytes still to
// write). Received strings are not copied: pieces and in-variables point
// into the read blocks, which the protocol context keeps until the
// operation's argument is finalized.
//
// Failures leave the record partly filled; functions that say so restore
// the block's cursor. Blocks and records belong to one thread at a time.
#ifndef CMB_BLOCK_CODEC_H
#define CMB_BLOCK_CODEC_H

#include "aciErrorMgr.h"
#include "acpTypes.h"
#include "cmbBlock.h"
#include "cmtAny.h"
#include "cmtCollection.h"

// Fixed-size values.
ACI_RC cmbBlockWriteSChar(cmbBlock* aBlock, acp_sint8_t aValue, acp_bool_t* aComplete);
ACI_RC cmbBlockWriteUChar(cmbBlock* aBlock, acp_uint8_t aValue, acp_bool_t* aComplete);
ACI_RC cmbBlockWriteSShort(cmbBlock* aBlock, acp_sint16_t aValue, acp_bool_t* aComplete);
ACI_RC cmbBlockWriteUShort(cmbBlock* aBlock, acp_uint16_t aValue, acp_bool_t* aComplete);
ACI_RC cmbBlockWriteSInt(cmbBlock* aBlock, acp_sint32_t aValue, acp_bool_t* aComplete);
ACI_RC cmbBlockWriteUInt(cmbBlock* aBlock, acp_uint32_t aValue, acp_bool_t* aComplete);
ACI_RC cmbBlockWriteSLong(cmbBlock* aBlock, acp_sint64_t aValue, acp_bool_t* aComplete);
ACI_RC cmbBlockWriteULong(cmbBlock* aBlock, acp_uint64_t aValue, acp_bool_t* aComplete);
ACI_RC cmbBlockWriteSFloat(cmbBlock* aBlock, acp_float_t aValue, acp_bool_t* aComplete);
ACI_RC cmbBlockWriteSDouble(cmbBlock* aBlock, acp_double_t aValue, acp_bool_t* aComplete);
ACI_RC cmbBlockWriteDateTime(cmbBlock* aBlock, const cmtDateTime* aValue, acp_bool_t* aComplete);  // 13 bytes
ACI_RC cmbBlockWriteInterval(cmbBlock* aBlock, const cmtInterval* aValue, acp_bool_t* aComplete);  // 16
ACI_RC cmbBlockWriteLobLocator(cmbBlock* aBlock, const cmtLobLocator* aValue, acp_bool_t* aComplete);  // 12
// 5 + mSize bytes, whole or not at all; mSize above 17: cmERR_NUMERIC_SIZE_OVERFLOW.
ACI_RC cmbBlockWriteNumeric(cmbBlock* aBlock, const cmtNumeric* aValue, acp_bool_t* aComplete);

ACI_RC cmbBlockReadSChar(cmbBlock* aBlock, acp_sint8_t* aValue, acp_bool_t* aComplete);
ACI_RC cmbBlockReadUChar(cmbBlock* aBlock, acp_uint8_t* aValue, acp_bool_t* aComplete);
ACI_RC cmbBlockReadSShort(cmbBlock* aBlock, acp_sint16_t* aValue, acp_bool_t* aComplete);
ACI_RC cmbBlockReadUShort(cmbBlock* aBlock, acp_uint16_t* aValue, acp_bool_t* aComplete);
ACI_RC cmbBlockReadSInt(cmbBlock* aBlock, acp_sint32_t* aValue, acp_bool_t* aComplete);
ACI_RC cmbBlockReadUInt(cmbBlock* aBlock, acp_uint32_t* aValue, acp_bool_t* aComplete);
ACI_RC cmbBlockReadSLong(cmbBlock* aBlock, acp_sint64_t* aValue, acp_bool_t* aComplete);
ACI_RC cmbBlockReadULong(cmbBlock* aBlock, acp_uint64_t* aValue, acp_bool_t* aComplete);
ACI_RC cmbBlockReadSFloat(cmbBlock* aBlock, acp_float_t* aValue, acp_bool_t* aComplete);
ACI_RC cmbBlockReadSDouble(cmbBlock* aBlock, acp_double_t* aValue, acp_bool_t* aComplete);
ACI_RC cmbBlockReadDateTime(cmbBlock* aBlock, cmtDateTime* aValue, acp_bool_t* aComplete);
ACI_RC cmbBlockReadInterval(cmbBlock* aBlock, cmtInterval* aValue, acp_bool_t* aComplete);
ACI_RC cmbBlockReadLobLocator(cmbBlock* aBlock, cmtLobLocator* aValue, acp_bool_t* aComplete);
// The size byte first (above 17: cmERR_NUMERIC_SIZE_OVERFLOW, cursor
// restored), then the other 4 + size bytes.
ACI_RC cmbBlockReadNumeric(cmbBlock* aBlock, cmtNumeric* aValue, acp_bool_t* aComplete);

// Variable by copy: fills the rest of the block (at least 8 bytes free, 7
// for an empty value) with one piece and continues in later blocks;
// *aComplete once the last piece is written. A variable with bytes but no
// pieces: cmERR_INVALID_VARIABLE_TYPE.
ACI_RC cmbBlockWriteVariable(cmbBlock* aBlock, cmtVariable* aVariable, acp_uint32_t* aRemain, acp_bool_t* aComplete);
// One piece: appended by reference (cmtVariableAddPiece; its error restores
// the cursor); *aComplete with the last flag. Piece bytes missing:
// cmERR_VARIABLE_SEQUENCE_SIZE_MISMATCH when the block ends right after the
// piece header, else cmERR_MARSHAL_ERROR.
ACI_RC cmbBlockReadVariable(cmbBlock* aBlock, cmtVariable* aVariable, acp_bool_t* aComplete);
// In-variable by reference, never split: size (4), bytes, a zero byte.
ACI_RC cmbBlockWriteInVariable(cmbBlock* aBlock, const cmtInVariable* aValue, acp_bool_t* aComplete);
ACI_RC cmbBlockReadInVariable(cmbBlock* aBlock, cmtInVariable* aValue, acp_bool_t* aComplete);

// Bit and nibble strings by copy: the count (4) with the first piece (at
// least 11 bytes free), later blocks only pieces. Reading takes the count
// while the record's count is CMT_COUNT_UNKNOWN.
ACI_RC cmbBlockWriteBit(cmbBlock* aBlock, cmtBit* aValue, acp_uint32_t* aRemain, acp_bool_t* aComplete);
ACI_RC cmbBlockWriteNibble(cmbBlock* aBlock, cmtNibble* aValue, acp_uint32_t* aRemain, acp_bool_t* aComplete);
ACI_RC cmbBlockReadBit(cmbBlock* aBlock, cmtBit* aValue, acp_bool_t* aComplete);
ACI_RC cmbBlockReadNibble(cmbBlock* aBlock, cmtNibble* aValue, acp_bool_t* aComplete);
// By reference: count (4) and the in-variable, whole or not at all.
ACI_RC cmbBlockWriteInBit(cmbBlock* aBlock, const cmtInBit* aValue, acp_bool_t* aComplete);
ACI_RC cmbBlockWriteInNibble(cmbBlock* aBlock, const cmtInNibble* aValue, acp_bool_t* aComplete);
ACI_RC cmbBlockReadInBit(cmbBlock* aBlock, cmtInBit* aValue, acp_bool_t* aComplete);
ACI_RC cmbBlockReadInNibble(cmbBlock* aBlock, cmtInNibble* aValue, acp_bool_t* aComplete);

// Any-value: the type byte (1 <= mType <= 25, asserted), then the value by
// its type; types 24 and 25 give cmERR_INVALID_DATA_TYPE. A value that does
// not fit leaves the type byte and what fits. Failures restore the cursor.
ACI_RC cmbBlockWriteAny(cmbBlock* aBlock, cmtAny* aAny, acp_uint32_t* aRemain, acp_bool_t* aComplete);
// An untyped record takes its type from the first type byte (0 or above 23:
// cmERR_INVALID_DATA_TYPE, record untyped); a continuation's type byte must
// equal the record's type (else cmERR_INVALID_DATA_TYPE). Failures restore
// the cursor.
ACI_RC cmbBlockReadAny(cmbBlock* aBlock, cmtAny* aAny, acp_bool_t* aComplete);
// Collection: type 15 (pieces) or 16 (in-variable) (asserted on writing);
// otherwise like an any-value. A received type byte other than 15 or 16 is
// refused with cmERR_INVALID_DATA_TYPE.
ACI_RC cmbBlockWriteCollection(cmbBlock* aBlock, cmtCollection* aCollection, acp_uint32_t* aRemain,
                               acp_bool_t* aComplete);
ACI_RC cmbBlockReadCollection(cmbBlock* aBlock, cmtCollection* aCollection, acp_bool_t* aComplete);

#endif  // CMB_BLOCK_CODEC_H
