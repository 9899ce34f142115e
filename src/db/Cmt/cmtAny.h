// Any-values: a protocol value tagged with its wire type id (cmtValue.h).
// mType 0 means "no value yet", 1 NULL. By-copy strings (15, 17, 19, 21)
// hold a cmtVariable whose pieces point into caller memory or received
// blocks; by-reference strings (16, 18, 20, 22) a pointer the caller keeps
// alive. An any-value that holds a variable must be finalized
// (cmtAnyFinalize) before it is reused or dropped.
//
// Results: ACI_SUCCESS, or ACI_FAILURE with the error recorded
// (cmERR_INVALID_DATA_TYPE when a reader does not accept the value's type,
// cmERR_NUMERIC_SIZE_OVERFLOW for a mantissa above 17 bytes). Readers
// convert integers to their own width: a signed source is sign-extended, an
// unsigned one zero-extended, without range check.
#ifndef CMT_ANY_H
#define CMT_ANY_H

#include "aciErrorMgr.h"
#include "acpTypes.h"
#include "cmtValue.h"

struct cmtAny {
  acp_uint8_t mType;
  union {
    acp_sint8_t mSChar;
    acp_uint8_t mUChar;
    acp_sint16_t mSShort;
    acp_uint16_t mUShort;
    acp_sint32_t mSInt;
    acp_uint32_t mUInt;
    acp_sint64_t mSLong;
    acp_uint64_t mULong;
    acp_float_t mSFloat;
    acp_double_t mSDouble;
    cmtDateTime mDateTime;
    cmtInterval mInterval;
    cmtNumeric mNumeric;
    cmtVariable mVariable;      // 15, 17
    cmtInVariable mInVariable;  // 16, 18
    cmtBit mBit;                // 19, 21
    cmtInBit mInBit;            // 20, 22
    cmtLobLocator mLobLocator;
  } mValue;
};

ACI_RC cmtAnyInitialize(cmtAny* aAny);
// Prepares an untyped any-value for a value arriving in blocks: 15 and 17
// get an empty variable, 19 and 21 an empty variable and the count
// CMT_COUNT_UNKNOWN, 20 and 22 the count CMT_COUNT_UNKNOWN; mType = aType.
ACI_RC cmtAnyInitializeFromBlock(cmtAny* aAny, acp_uint8_t aType);
// Releases the variable of 15, 17, 19, 21; mType = 0. Always 0.
ACI_RC cmtAnyFinalize(cmtAny* aAny);
ACI_RC cmtAnySetNull(cmtAny* aAny);
acp_bool_t cmtAnyIsNull(const cmtAny* aAny);
acp_uint8_t cmtAnyGetType(const cmtAny* aAny);

// Writers: store the value and set mType.
ACI_RC cmtAnyWriteSChar(cmtAny* aAny, acp_sint8_t aValue);
ACI_RC cmtAnyWriteUChar(cmtAny* aAny, acp_uint8_t aValue);
ACI_RC cmtAnyWriteSShort(cmtAny* aAny, acp_sint16_t aValue);
ACI_RC cmtAnyWriteUShort(cmtAny* aAny, acp_uint16_t aValue);
ACI_RC cmtAnyWriteSInt(cmtAny* aAny, acp_sint32_t aValue);
ACI_RC cmtAnyWriteUInt(cmtAny* aAny, acp_uint32_t aValue);
ACI_RC cmtAnyWriteSLong(cmtAny* aAny, acp_sint64_t aValue);
ACI_RC cmtAnyWriteULong(cmtAny* aAny, acp_uint64_t aValue);
ACI_RC cmtAnyWriteSFloat(cmtAny* aAny, acp_float_t aValue);
ACI_RC cmtAnyWriteSDouble(cmtAny* aAny, acp_double_t aValue);
ACI_RC cmtAnyWriteDateTime(cmtAny* aAny, const cmtDateTime* aValue);
ACI_RC cmtAnyWriteInterval(cmtAny* aAny, const cmtInterval* aValue);
ACI_RC cmtAnyWriteNumeric(cmtAny* aAny, const cmtNumeric* aValue);
// The caller's aSize bytes become the variable's only piece.
ACI_RC cmtAnyWriteVariable(cmtAny* aAny, acp_uint8_t* aData, acp_uint32_t aSize);
ACI_RC cmtAnyWriteBinary(cmtAny* aAny, acp_uint8_t* aData, acp_uint32_t aSize);
ACI_RC cmtAnyWriteInVariable(cmtAny* aAny, acp_uint8_t* aData, acp_uint32_t aSize);
ACI_RC cmtAnyWriteInBinary(cmtAny* aAny, acp_uint8_t* aData, acp_uint32_t aSize);
// aCount bits: (aCount + 7) / 8 bytes of aData; nibbles: (aCount + 1) / 2.
ACI_RC cmtAnyWriteBit(cmtAny* aAny, acp_uint8_t* aData, acp_uint32_t aCount);
ACI_RC cmtAnyWriteInBit(cmtAny* aAny, acp_uint8_t* aData, acp_uint32_t aCount);
ACI_RC cmtAnyWriteNibble(cmtAny* aAny, acp_uint8_t* aData, acp_uint32_t aCount);
ACI_RC cmtAnyWriteInNibble(cmtAny* aAny, acp_uint8_t* aData, acp_uint32_t aCount);
ACI_RC cmtAnyWriteLobLocator(cmtAny* aAny, acp_uint64_t aLocatorID, acp_uint32_t aSize);
// In-place writers: set the type and hand out the record to fill.
ACI_RC cmtAnyGetDateTimeForWrite(cmtAny* aAny, cmtDateTime** aValue);
ACI_RC cmtAnyGetIntervalForWrite(cmtAny* aAny, cmtInterval** aValue);
ACI_RC cmtAnyGetNumericForWrite(cmtAny* aAny, cmtNumeric** aValue, acp_uint8_t aSize);

// Readers (accepted types): SChar/UChar 2-3; SShort/UShort 2-5; SInt/UInt
// 2-7; SLong/ULong 2-9; SFloat 10; SDouble 10-11 (a float widens); the
// records 12, 13, 14; Variable 15, InVariable 16, Binary 17, InBinary 18,
// Bit 19, InBit 20, Nibble 21, InNibble 22; LobLocator 23. Records come
// back as addresses inside the any-value.
ACI_RC cmtAnyReadSChar(cmtAny* aAny, acp_sint8_t* aValue);
ACI_RC cmtAnyReadUChar(cmtAny* aAny, acp_uint8_t* aValue);
ACI_RC cmtAnyReadSShort(cmtAny* aAny, acp_sint16_t* aValue);
ACI_RC cmtAnyReadUShort(cmtAny* aAny, acp_uint16_t* aValue);
ACI_RC cmtAnyReadSInt(cmtAny* aAny, acp_sint32_t* aValue);
ACI_RC cmtAnyReadUInt(cmtAny* aAny, acp_uint32_t* aValue);
ACI_RC cmtAnyReadSLong(cmtAny* aAny, acp_sint64_t* aValue);
ACI_RC cmtAnyReadULong(cmtAny* aAny, acp_uint64_t* aValue);
ACI_RC cmtAnyReadSFloat(cmtAny* aAny, acp_float_t* aValue);
ACI_RC cmtAnyReadSDouble(cmtAny* aAny, acp_double_t* aValue);
ACI_RC cmtAnyReadDateTime(cmtAny* aAny, cmtDateTime** aValue);
ACI_RC cmtAnyReadInterval(cmtAny* aAny, cmtInterval** aValue);
ACI_RC cmtAnyReadNumeric(cmtAny* aAny, cmtNumeric** aValue);
ACI_RC cmtAnyReadVariable(cmtAny* aAny, cmtVariable** aValue);
ACI_RC cmtAnyReadInVariable(cmtAny* aAny, cmtInVariable** aValue);
ACI_RC cmtAnyReadBinary(cmtAny* aAny, cmtVariable** aValue);
ACI_RC cmtAnyReadInBinary(cmtAny* aAny, cmtInVariable** aValue);
ACI_RC cmtAnyReadBit(cmtAny* aAny, cmtBit** aValue);
ACI_RC cmtAnyReadInBit(cmtAny* aAny, cmtInBit** aValue);
ACI_RC cmtAnyReadNibble(cmtAny* aAny, cmtNibble** aValue);
ACI_RC cmtAnyReadInNibble(cmtAny* aAny, cmtInNibble** aValue);
ACI_RC cmtAnyReadLobLocator(cmtAny* aAny, acp_uint64_t* aLocatorID, acp_uint32_t* aSize);

// Size of the flat element that cmtAnyWriteAnyToBuffer writes: 1 for types
// 0, 1 and 24 on; 2, 3, 5, 9, 14, 17, 13 for the fixed ones; numeric mSize +
// 6; total size + 6 for 15-18; size + 9 for 19-22.
acp_uint32_t cmtAnyGetSize(const cmtAny* aAny);
// Packs the any-value as a flat element at aBuffer (cmtAnyGetSize bytes),
// with the by-copy strings turned into their by-reference ids (15 -> 16, 17
// -> 18, 19 -> 20, 21 -> 22) so that the element carries its bytes inline.
// A variable whose bytes cannot be copied fails (cmtVariableCopy's error).
ACI_RC cmtAnyWriteAnyToBuffer(cmtAny* aAny, acp_uint8_t* aBuffer);

#endif  // CMT_ANY_H
