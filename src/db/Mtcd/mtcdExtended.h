// Own slot functions of the ECHAR, EVARCHAR, CLOB and VARBYTE modules (the
// records mtcdEchar, mtcdEvarchar, mtcdClob and mtcdVarbyte place them).
//
// Value images (in-memory form, lengths in host order):
//   ECHAR, EVARCHAR  u16 mCipherLength, u16 mEccLength, the first part
//                    (cipher text for an encrypted column, plain text
//                    otherwise), then the comparison code. ECHAR is null
//                    when the code is empty, EVARCHAR when the first part is.
//   CLOB             u32 length, the bytes; null when the length is 0.
//   VARBYTE          u16 length, the bytes; null when the length is 0.
// Stored images: ECHAR and EVARCHAR keep the whole image (possibly
// unaligned, lengths read byte by byte, low byte first); VARBYTE keeps the
// data bytes only; CLOB the image.
//
// Comparison and hashing use the comparison code (ECHAR, EVARCHAR) or the
// bytes; nulls sort last in ascending and descending order alike. Every
// read of a stored piece stays inside the piece's length; a piece shorter
// than its header counts as null.
//
// The client computes no cipher: the comparison code of a literal is its
// plain text (ECHAR without trailing blanks), and canonizing to or from an
// encrypted column, which needs a key, fails with mtErrNotApplicable.
#ifndef MTCD_EXTENDED_H
#define MTCD_EXTENDED_H

#include "mtdTypes.h"

struct mtdEcharType {
  acp_uint16_t mCipherLength;
  acp_uint16_t mEccLength;
  acp_uint8_t mValue[1];
};
struct mtdClobType {
  acp_uint32_t length;
  acp_uint8_t value[1];
};
struct mtdVarbyteType {
  acp_uint16_t length;
  acp_uint8_t value[1];
};

constexpr acp_uint32_t MTD_ECHAR_STORE_PRECISION_MAXIMUM = 65532;
constexpr acp_uint32_t MTD_CLOB_PRECISION_MAXIMUM = 65532;
constexpr acp_uint32_t MTD_VARBYTE_PRECISION_MAXIMUM = 65534;

#define MTCD_DECLARE_TEXT_SLOTS(aType)                                                                              \
  ACI_RC mtd##aType##Estimate(acp_uint32_t* aColumnSize, acp_uint32_t* aArguments, acp_sint32_t* aPrecision,       \
                              acp_sint32_t* aScale);                                                              \
  acp_uint32_t mtd##aType##ActualSize(const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag);            \
  void mtd##aType##Null(const mtcColumn* aColumn, void* aRow, acp_uint32_t aFlag);                                \
  acp_uint32_t mtd##aType##Hash(acp_uint32_t aHash, const mtcColumn* aColumn, const void* aRow,                   \
                                acp_uint32_t aFlag);                                                              \
  acp_bool_t mtd##aType##IsNull(const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag);                  \
  acp_sint32_t mtd##aType##LogicalComp(mtdValueInfo* aValueInfo1, mtdValueInfo* aValueInfo2);                     \
  acp_sint32_t mtd##aType##MtdMtdKeyAscComp(mtdValueInfo* aValueInfo1, mtdValueInfo* aValueInfo2);                \
  acp_sint32_t mtd##aType##MtdMtdKeyDescComp(mtdValueInfo* aValueInfo1, mtdValueInfo* aValueInfo2);               \
  acp_sint32_t mtd##aType##StoredMtdKeyAscComp(mtdValueInfo* aValueInfo1, mtdValueInfo* aValueInfo2);             \
  acp_sint32_t mtd##aType##StoredMtdKeyDescComp(mtdValueInfo* aValueInfo1, mtdValueInfo* aValueInfo2);            \
  acp_sint32_t mtd##aType##StoredStoredKeyAscComp(mtdValueInfo* aValueInfo1, mtdValueInfo* aValueInfo2);          \
  acp_sint32_t mtd##aType##StoredStoredKeyDescComp(mtdValueInfo* aValueInfo1, mtdValueInfo* aValueInfo2);         \
  ACI_RC mtd##aType##Canonize(const mtcColumn* aCanon, void** aCanonized, mtcEncryptInfo* aCanonInfo,             \
                              const mtcColumn* aColumn, void* aValue, mtcEncryptInfo* aColumnInfo,                \
                              mtcTemplate* aTemplate);                                                            \
  void mtd##aType##Endian(void* aValue);                                                                          \
  ACI_RC mtd##aType##Validate(mtcColumn* aColumn, void* aValue, acp_uint32_t aValueSize);                        \
  ACI_RC mtd##aType##StoredValue2MtdValue(acp_uint32_t aColumnSize, void* aDestValue,                             \
                                          acp_uint32_t aDestValueOffset, acp_uint32_t aLength,                    \
                                          const void* aValue);                                                    \
  acp_uint32_t mtd##aType##NullValueSize();                                                                       \
  acp_uint32_t mtd##aType##HeaderSize();

MTCD_DECLARE_TEXT_SLOTS(Echar)
MTCD_DECLARE_TEXT_SLOTS(Evarchar)
MTCD_DECLARE_TEXT_SLOTS(Varbyte)
#undef MTCD_DECLARE_TEXT_SLOTS

// Literals (the `value` slot). ECHAR, EVARCHAR: the token with '' read as
// one quote, then the comparison code; *aResult -1 (return 0) when the
// buffer is too small, the caller enlarges it and calls again.
ACI_RC mtdEcharValue(mtcTemplate* aTemplate, mtcColumn* aColumn, void* aValue, acp_uint32_t* aValueOffset,
                     acp_uint32_t aValueSize, const void* aToken, acp_uint32_t aTokenLength, ACI_RC* aResult);
ACI_RC mtdEvarcharValue(mtcTemplate* aTemplate, mtcColumn* aColumn, void* aValue, acp_uint32_t* aValueOffset,
                        acp_uint32_t aValueSize, const void* aToken, acp_uint32_t aTokenLength, ACI_RC* aResult);

// VARBYTE: hexadecimal digits (mtcMakeByte) at an offset aligned to 2;
// *aResult -1 (return 0) when 2 + ceil(token length / 2) bytes do not fit;
// a byte count beyond 65534 is mtErrInvalidLength.
ACI_RC mtdVarbyteValue(mtcTemplate* aTemplate, mtcColumn* aColumn, void* aValue, acp_uint32_t* aValueOffset,
                       acp_uint32_t aValueSize, const void* aToken, acp_uint32_t aTokenLength, ACI_RC* aResult);

// VARBYTE precision: length, scale 0.
ACI_RC mtdVarbyteGetPrecision(const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag, acp_sint32_t* aPrecision,
                              acp_sint32_t* aScale);

// CLOB has no comparisons and no canonize of its own.
ACI_RC mtdClobEstimate(acp_uint32_t* aColumnSize, acp_uint32_t* aArguments, acp_sint32_t* aPrecision,
                       acp_sint32_t* aScale);
ACI_RC mtdClobValue(mtcTemplate* aTemplate, mtcColumn* aColumn, void* aValue, acp_uint32_t* aValueOffset,
                    acp_uint32_t aValueSize, const void* aToken, acp_uint32_t aTokenLength, ACI_RC* aResult);
acp_uint32_t mtdClobActualSize(const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag);
void mtdClobNull(const mtcColumn* aColumn, void* aRow, acp_uint32_t aFlag);
acp_uint32_t mtdClobHash(acp_uint32_t aHash, const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag);
acp_bool_t mtdClobIsNull(const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag);
void mtdClobEndian(void* aValue);
ACI_RC mtdClobValidate(mtcColumn* aColumn, void* aValue, acp_uint32_t aValueSize);
ACI_RC mtdClobValueFromOracle(mtcColumn* aColumn, void* aValue, acp_uint32_t* aValueOffset, acp_uint32_t aValueSize,
                              const void* aOracleValue, acp_sint32_t aOracleLength, ACI_RC* aResult);
ACI_RC mtdClobStoredValue2MtdValue(acp_uint32_t aColumnSize, void* aDestValue, acp_uint32_t aDestValueOffset,
                                   acp_uint32_t aLength, const void* aValue);
acp_uint32_t mtdClobNullValueSize();
acp_uint32_t mtdClobHeaderSize();

#endif  // MTCD_EXTENDED_H
