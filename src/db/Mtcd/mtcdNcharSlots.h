// NCHAR and NVARCHAR: own slots (placed in their records) and the
// conversions of national text between character sets.
//
// Image: 16-bit byte count (0 is NULL), then the characters in the national
// set (mtlNationalCharSet). Precision counts characters. The NCHAR blank
// is 0x20, or the unit 0x00 0x20 when the national set is UTF16. Only UTF8
// and UTF16 national sets have an estimate; others are refused.
//
// Every conversion refuses with mtErrInvalidValueSize instead of writing
// past the destination's capacity, also when the languages are equal.
#ifndef MTCD_NCHAR_SLOTS_H
#define MTCD_NCHAR_SLOTS_H

#include "mtdTypes.h"

struct mtdNcharType {
  acp_uint16_t length;
  acp_uint8_t value[1];
};

// The CHAR/VARCHAR image shares the layout.
typedef mtdNcharType mtdNcharCharType;

constexpr acp_uint32_t mtErrInvalidCharacter = 0x21030026;
constexpr acp_uint32_t mtErrInvalidUnicodeEscape = 0x21042029;

// Literal kinds in bits 12-13 of the column flag.
constexpr acp_uint32_t MTD_NCHAR_LITERAL_MASK = 0x3000;
constexpr acp_uint32_t MTD_NCHAR_LITERAL_CLIENT = 0x1000;
constexpr acp_uint32_t MTD_NCHAR_LITERAL_UNICODE = 0x2000;

// The destination of the four conversions: its first member addresses the
// destination column.
struct mtdNcharDestination {
  const mtcColumn* column;
};

ACI_RC mtdNcharInterfaceToNchar(const mtdNcharDestination* aDestination, const mtlModule* aSourceLanguage,
                                const mtlModule* aDestLanguage, const mtdNcharType* aSource, mtdNcharType* aResult);
ACI_RC mtdNcharInterfaceToNchar2(const mtdNcharDestination* aDestination, const mtlModule* aSourceLanguage,
                                 const mtlModule* aDestLanguage, const acp_uint8_t* aSource, acp_uint16_t aSourceLength,
                                 mtdNcharType* aResult);
ACI_RC mtdNcharInterfaceToChar(const mtdNcharDestination* aDestination, const mtlModule* aSourceLanguage,
                               const mtlModule* aDestLanguage, const mtdNcharType* aSource, mtdNcharCharType* aResult);
ACI_RC mtdNcharInterfaceToChar2(const mtdNcharDestination* aDestination, const mtlModule* aSourceLanguage,
                                const mtlModule* aDestLanguage, const mtdNcharType* aSource, acp_uint8_t* aResult,
                                acp_uint16_t* aResultLength);
// Unicode-literal text [aText, aTextEnd) written from *aWrite up to
// aWriteEnd; *aCount grows by one per character produced. A doubled quote
// is one quote; a backslash and four hexadecimal digits is one UTF-16 unit.
ACI_RC mtdNcharInterfaceToNchar4UnicodeLiteral(const mtlModule* aSourceLanguage, const mtlModule* aDestLanguage,
                                               const acp_uint8_t* aText, const acp_uint8_t* aTextEnd,
                                               acp_uint8_t** aWrite, const acp_uint8_t* aWriteEnd,
                                               acp_uint32_t* aCount);

#define MTCD_DECLARE_NCHAR_SLOTS(aType)                                                                             \
  ACI_RC mtdInitialize##aType(acp_uint32_t aNo);                                                                   \
  ACI_RC mtd##aType##Estimate(acp_uint32_t* aColumnSize, acp_uint32_t* aArguments, acp_sint32_t* aPrecision,       \
                              acp_sint32_t* aScale);                                                              \
  ACI_RC mtd##aType##Value(mtcTemplate* aTemplate, mtcColumn* aColumn, void* aValue, acp_uint32_t* aValueOffset,   \
                           acp_uint32_t aValueSize, const void* aToken, acp_uint32_t aTokenLength,                \
                           ACI_RC* aResult);                                                                      \
  acp_sint32_t mtd##aType##LogicalComp(mtdValueInfo* a1, mtdValueInfo* a2);                                       \
  acp_sint32_t mtd##aType##MtdMtdKeyAscComp(mtdValueInfo* a1, mtdValueInfo* a2);                                  \
  acp_sint32_t mtd##aType##MtdMtdKeyDescComp(mtdValueInfo* a1, mtdValueInfo* a2);                                 \
  acp_sint32_t mtd##aType##StoredMtdKeyAscComp(mtdValueInfo* a1, mtdValueInfo* a2);                               \
  acp_sint32_t mtd##aType##StoredMtdKeyDescComp(mtdValueInfo* a1, mtdValueInfo* a2);                              \
  acp_sint32_t mtd##aType##StoredStoredKeyAscComp(mtdValueInfo* a1, mtdValueInfo* a2);                            \
  acp_sint32_t mtd##aType##StoredStoredKeyDescComp(mtdValueInfo* a1, mtdValueInfo* a2);                           \
  ACI_RC mtd##aType##Canonize(const mtcColumn* aCanon, void** aCanonized, mtcEncryptInfo* aCanonInfo,              \
                              const mtcColumn* aColumn, void* aValue, mtcEncryptInfo* aColumnInfo,                 \
                              mtcTemplate* aTemplate);

MTCD_DECLARE_NCHAR_SLOTS(Nchar)
MTCD_DECLARE_NCHAR_SLOTS(Nvarchar)
#undef MTCD_DECLARE_NCHAR_SLOTS

// Shared by both modules.
acp_uint32_t mtdNcharActualSize(const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag);
ACI_RC mtdNcharGetPrecision(const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag, acp_sint32_t* aPrecision,
                            acp_sint32_t* aScale);
void mtdNcharNull(const mtcColumn* aColumn, void* aRow, acp_uint32_t aFlag);
acp_uint32_t mtdNcharHash(acp_uint32_t aHash, const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag);
acp_bool_t mtdNcharIsNull(const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag);
void mtdNcharEndian(void* aValue);
ACI_RC mtdNcharValidate(mtcColumn* aColumn, void* aValue, acp_uint32_t aValueSize);
ACI_RC mtdNvarcharValidate(mtcColumn* aColumn, void* aValue, acp_uint32_t aValueSize);
ACI_RC mtdNcharValueFromOracle(mtcColumn* aColumn, void* aValue, acp_uint32_t* aValueOffset, acp_uint32_t aValueSize,
                               const void* aOracleValue, acp_sint32_t aOracleLength, ACI_RC* aResult);
ACI_RC mtdNvarcharValueFromOracle(mtcColumn* aColumn, void* aValue, acp_uint32_t* aValueOffset,
                                  acp_uint32_t aValueSize, const void* aOracleValue, acp_sint32_t aOracleLength,
                                  ACI_RC* aResult);
ACI_RC mtdNcharStoredValue2MtdValue(acp_uint32_t aColumnSize, void* aDestValue, acp_uint32_t aDestValueOffset,
                                    acp_uint32_t aLength, const void* aValue);
acp_uint32_t mtdNcharNullValueSize();
acp_uint32_t mtdNcharHeaderSize();

#endif  // MTCD_NCHAR_SLOTS_H
