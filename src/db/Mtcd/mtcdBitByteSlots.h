// Own slots of the bit and byte-string modules BIT, VARBIT, BYTE, NIBBLE,
// BINARY and BLOB (placed in their records). One template per slot, the
// differences held in a traits record per type (mtcdBitByteSlots.cpp).
//
// NULL is a reserved length (0; 255 for NIBBLE) and sorts after every value
// in both orders. BIT and BYTE compare zero-padded ('1' = '10'); VARBIT and
// NIBBLE order a shorter equal prefix first. Stored BYTE pieces are the
// bytes alone; stored BIT, VARBIT and NIBBLE pieces carry the whole image
// and are read only within the piece. All stored-piece bounds are computed
// in 64 bits.
#ifndef MTCD_BIT_BYTE_SLOTS_H
#define MTCD_BIT_BYTE_SLOTS_H

#include "mtdBitByteTypes.h"
#include "mtdTypes.h"

// BLOB: 32-bit byte count, then the bytes.
struct mtdBlobType {
  acp_uint32_t length;
  acp_uint8_t value[1];
};

#define MTCD_DECLARE_BIT_BYTE_SLOTS(aType)                                                                          \
  ACI_RC mtd##aType##Estimate(acp_uint32_t* aColumnSize, acp_uint32_t* aArguments, acp_sint32_t* aPrecision,       \
                              acp_sint32_t* aScale);                                                              \
  ACI_RC mtd##aType##Value(mtcTemplate* aTemplate, mtcColumn* aColumn, void* aValue, acp_uint32_t* aValueOffset,   \
                           acp_uint32_t aValueSize, const void* aToken, acp_uint32_t aTokenLength,                \
                           ACI_RC* aResult);                                                                      \
  acp_uint32_t mtd##aType##ActualSize(const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag);             \
  ACI_RC mtd##aType##GetPrecision(const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag,                  \
                                  acp_sint32_t* aPrecision, acp_sint32_t* aScale);                                \
  void mtd##aType##Null(const mtcColumn* aColumn, void* aRow, acp_uint32_t aFlag);                                 \
  acp_uint32_t mtd##aType##Hash(acp_uint32_t aHash, const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag); \
  acp_bool_t mtd##aType##IsNull(const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag);                   \
  void mtd##aType##Endian(void* aValue);                                                                           \
  ACI_RC mtd##aType##Validate(mtcColumn* aColumn, void* aValue, acp_uint32_t aValueSize);                          \
  ACI_RC mtd##aType##StoredValue2MtdValue(acp_uint32_t aColumnSize, void* aDestValue, acp_uint32_t aDestValueOffset, \
                                          acp_uint32_t aLength, const void* aValue);                              \
  acp_uint32_t mtd##aType##HeaderSize();

#define MTCD_DECLARE_BIT_BYTE_ORDER(aType)                                                                          \
  acp_sint32_t mtd##aType##LogicalComp(mtdValueInfo* aValueInfo1, mtdValueInfo* aValueInfo2);                      \
  acp_sint32_t mtd##aType##MtdMtdKeyAscComp(mtdValueInfo* aValueInfo1, mtdValueInfo* aValueInfo2);                 \
  acp_sint32_t mtd##aType##MtdMtdKeyDescComp(mtdValueInfo* aValueInfo1, mtdValueInfo* aValueInfo2);                \
  acp_sint32_t mtd##aType##StoredMtdKeyAscComp(mtdValueInfo* aValueInfo1, mtdValueInfo* aValueInfo2);              \
  acp_sint32_t mtd##aType##StoredMtdKeyDescComp(mtdValueInfo* aValueInfo1, mtdValueInfo* aValueInfo2);             \
  acp_sint32_t mtd##aType##StoredStoredKeyAscComp(mtdValueInfo* aValueInfo1, mtdValueInfo* aValueInfo2);           \
  acp_sint32_t mtd##aType##StoredStoredKeyDescComp(mtdValueInfo* aValueInfo1, mtdValueInfo* aValueInfo2);          \
  ACI_RC mtd##aType##Canonize(const mtcColumn* aCanon, void** aCanonized, mtcEncryptInfo* aCanonInfo,              \
                              const mtcColumn* aColumn, void* aValue, mtcEncryptInfo* aColumnInfo,                 \
                              mtcTemplate* aTemplate);                                                             \
  acp_uint32_t mtd##aType##NullValueSize();

MTCD_DECLARE_BIT_BYTE_SLOTS(Bit)
MTCD_DECLARE_BIT_BYTE_SLOTS(Varbit)
MTCD_DECLARE_BIT_BYTE_SLOTS(Byte)
MTCD_DECLARE_BIT_BYTE_SLOTS(Nibble)
MTCD_DECLARE_BIT_BYTE_SLOTS(Binary)
MTCD_DECLARE_BIT_BYTE_SLOTS(Blob)
MTCD_DECLARE_BIT_BYTE_ORDER(Bit)
MTCD_DECLARE_BIT_BYTE_ORDER(Varbit)
MTCD_DECLARE_BIT_BYTE_ORDER(Byte)
MTCD_DECLARE_BIT_BYTE_ORDER(Nibble)
#undef MTCD_DECLARE_BIT_BYTE_SLOTS
#undef MTCD_DECLARE_BIT_BYTE_ORDER

acp_uint32_t mtdBlobNullValueSize();

#endif  // MTCD_BIT_BYTE_SLOTS_H
