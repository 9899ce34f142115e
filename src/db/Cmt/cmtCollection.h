// Collections: a byte buffer of packed values (rows of fetched data,
// parameter and column descriptions) carried as one variable (type 15, by
// copy in pieces) or in-variable (type 16, by reference), and the walkers
// over its flat elements.
//
// Flat element (a 32-bit offset walks the buffer; multi-byte fields
// big-endian):
//   type byte            then                              element size
//   0, 1, 15, 17, 19, 21, 24 on   nothing                  1
//   2, 3                 the byte                          2
//   4, 5                 2-byte integer                    3
//   6, 7, 10             4-byte integer or float bits      5
//   8, 9, 11             8-byte integer or double bits     9
//   12                   date-time (13 bytes)              14
//   13                   interval (16 bytes)               17
//   14                   size, precision, scale (2), sign, size mantissa bytes   size + 6
//   16, 18               size (4), the bytes, a zero byte  size + 6
//   20, 22               count (4), size (4), the bytes    size + 9
//   23                   locator (8), size (4)             13
// Collections carry strings only in their by-reference forms.
//
// Writers take no size: the caller reserves cmtCollectionAnySize (or the
// fixed sizes) first. Readers take the size of the buffer and never read
// beyond it, whatever an element's own size field (from the peer) claims:
// an element that would pass the end gives cmERR_MARSHAL_ERROR, a numeric
// mantissa above 17 bytes cmERR_NUMERIC_SIZE_OVERFLOW, and the offset is
// left where the element began. Readers point into the buffer for strings
// (nothing is copied), so the buffer outlives their results.
#ifndef CMT_COLLECTION_H
#define CMT_COLLECTION_H

#include "aciErrorMgr.h"
#include "acpTypes.h"
#include "cmtAny.h"

struct cmtCollection {
  acp_uint8_t mType;  // 0 none, CMT_ID_VARIABLE or CMT_ID_IN_VARIABLE
  union {
    cmtVariable mVariable;
    cmtInVariable mInVariable;
  } mValue;
};

// One 20-byte element of a parameter-description list, fields in wire order.
struct cmtCollectionParamInfoSet {
  acp_uint16_t mParamNumber;
  acp_uint32_t mDataType;
  acp_uint32_t mLanguage;
  acp_uint8_t mArguments;
  acp_sint32_t mPrecision;
  acp_sint32_t mScale;
  acp_uint8_t mInOutType;
};
constexpr acp_uint32_t CMT_PARAM_INFO_SET_SIZE = 20;

// One column description: 18 fixed bytes, then the display name as a flat
// element (an in-variable on the wire).
struct cmtCollectionColumnInfoGetResult {
  acp_uint32_t mDataType;
  acp_uint32_t mLanguage;
  acp_uint8_t mArguments;
  acp_sint32_t mPrecision;
  acp_sint32_t mScale;
  acp_uint8_t mFlag;
  cmtAny mDisplayName;
};
constexpr acp_uint32_t CMT_COLUMN_INFO_FIXED_SIZE = 18;

ACI_RC cmtCollectionInitialize(cmtCollection* aCollection);
// Type 15 releases the variable; mType 0. Always 0.
ACI_RC cmtCollectionFinalize(cmtCollection* aCollection);
// 15: empty variable; 16: nothing more; then mType = aType. Any other type is
// malformed input: cmERR_INVALID_DATA_TYPE, the collection left untyped.
ACI_RC cmtCollectionInitializeFromBlock(cmtCollection* aCollection, acp_uint8_t aType);
acp_uint8_t cmtCollectionGetType(const cmtCollection* aCollection);
// Total size of the variable, or the in-variable's size (0 when untyped).
acp_uint32_t cmtCollectionGetSize(const cmtCollection* aCollection);
// The in-variable's bytes; null for type 15.
acp_uint8_t* cmtCollectionGetData(cmtCollection* aCollection);
// Copies the content (cmtCollectionGetSize bytes) to aDestination: every
// piece to aDestination + its offset, or the in-variable's bytes.
ACI_RC cmtCollectionCopyData(cmtCollection* aCollection, acp_uint8_t* aDestination);
// The caller's bytes as the content: by copy in pieces (15) or by reference (16).
ACI_RC cmtCollectionWriteVariable(cmtCollection* aCollection, acp_uint8_t* aData, acp_uint32_t aSize);
ACI_RC cmtCollectionWriteInVariable(cmtCollection* aCollection, acp_uint8_t* aData, acp_uint32_t aSize);

// Packs aAny at aBuffer + *aOffset and advances the offset. By-copy strings
// (15, 17, 19, 21) become their type byte alone (no mapping).
ACI_RC cmtCollectionWriteAny(acp_uint8_t* aBuffer, acp_uint32_t* aOffset, cmtAny* aAny);
// The element size cmtCollectionWriteAny writes.
acp_uint32_t cmtCollectionAnySize(const cmtAny* aAny);
// Unpacks one element into aAny (which must hold no variable): fixed values in
// host order; 16 and 18 as size and pointer (the offset passes the zero
// byte); 20 and 22 as count, size and pointer; any other type byte only sets
// mType and advances by 1.
ACI_RC cmtCollectionReadAnyNext(const acp_uint8_t* aBuffer, acp_uint32_t aBufferSize, acp_uint32_t* aOffset,
                                cmtAny* aAny);
// Unpacks one element into caller storage: *aType gets the type byte. Fixed
// values are written in host order to the storage *aData points to (at least
// 22 bytes) and *aSize is 1, 2, 4 or 8 (integers, floats), 16 (a cmtDateTime
// or cmtInterval record) or 22 (a zero-filled cmtNumeric record); for 16 and
// 18 *aData points at the bytes in the buffer and *aSize is their number; 20
// and 22 also set *aCount; 23 gives *aLocatorID and *aSize; other types set
// *aSize and *aCount to 0 and advance by 1.
ACI_RC cmtCollectionReadDataNext(const acp_uint8_t* aBuffer, acp_uint32_t aBufferSize, acp_uint32_t* aOffset,
                                 acp_uint8_t* aType, void** aData, acp_uint32_t* aSize, acp_uint32_t* aCount,
                                 acp_uint64_t* aLocatorID);
ACI_RC cmtCollectionWriteParamInfoSet(acp_uint8_t* aBuffer, acp_uint32_t* aOffset,
                                      const cmtCollectionParamInfoSet* aRecord);
ACI_RC cmtCollectionReadParamInfoSetNext(const acp_uint8_t* aBuffer, acp_uint32_t aBufferSize, acp_uint32_t* aOffset,
                                         cmtCollectionParamInfoSet* aRecord);
ACI_RC cmtCollectionWriteColumnInfoGetResult(acp_uint8_t* aBuffer, acp_uint32_t* aOffset,
                                             cmtCollectionColumnInfoGetResult* aRecord);
ACI_RC cmtCollectionReadColumnInfoGetResultNext(const acp_uint8_t* aBuffer, acp_uint32_t aBufferSize,
                                                acp_uint32_t* aOffset, cmtCollectionColumnInfoGetResult* aRecord);

#endif  // CMT_COLLECTION_H
