// Records of the client's data-type library: the module record of one SQL
// type (`mtdModule`, one constant record per type named mtcd + type), the
// column descriptor (`mtcColumn`), the value handed to comparisons
// (`mtdValueInfo`), the 28 slot signatures and the library's error codes.
//
// Every slot function reads its value through mtdValueForModule (flag bit 0
// set: the pointer is the value image itself; the only access form of the
// client). Results of the slots are ACI_SUCCESS (0) or ACI_FAILURE (-1) after
// one code has been recorded in the calling thread's error manager
// (aciSetErrorCode); the data-type section has no message table, so the
// recorded message reads "No Error Message Loaded".
//
// Threads: module records are constant apart from `no` and their static
// column, which only the registry start-up and mtdModifyNls4MtdModule write.
#ifndef MTD_TYPES_H
#define MTD_TYPES_H

#include "aciErrorMgr.h"
#include "acpTypes.h"

struct mtdModule;
struct mtlModule;       // language (character-set) module of the language registry
struct mtcTemplate;     // statement template; the data-type slots never read it
struct mtcEncryptInfo;  // encryption information of canonize; never read here

// ---------------------------------------------------------------------------
// Error codes of the data-type library (section 2)

constexpr acp_uint32_t mtErrIsTrueNotApplicable = 0x20001001;
constexpr acp_uint32_t mtErrMutexCreate = 0x20044044;
constexpr acp_uint32_t mtErrMutexLock = 0x20045045;
constexpr acp_uint32_t mtErrMutexUnlock = 0x20046046;
constexpr acp_uint32_t mtErrNotApplicable = 0x21002002;
constexpr acp_uint32_t mtErrModuleNotFound = 0x21008008;
constexpr acp_uint32_t mtErrInvalidLength = 0x2100D00D;
constexpr acp_uint32_t mtErrInvalidPrecision = 0x2100E00E;
constexpr acp_uint32_t mtErrInvalidScale = 0x2100F00F;
constexpr acp_uint32_t mtErrValueOverflow = 0x21010010;
constexpr acp_uint32_t mtErrInvalidLiteral = 0x21011011;
constexpr acp_uint32_t mtErrDivideByZero = 0x21016014;
constexpr acp_uint32_t mtErrInvalidValue = 0x2101C01A;
constexpr acp_uint32_t mtErrInvalidValueSize = 0x2101D01B;
constexpr acp_uint32_t mtErrInvalidStoredValue = 0x2104B02A;

// Size of the buffer into which an error's argument text is formatted.
constexpr acp_uint32_t MTD_ERROR_ARGUMENT_SIZE = 1024;

// ---------------------------------------------------------------------------
// Module record

constexpr acp_uint32_t MTD_MAX_DATATYPE_CNT = 128;

// `flag`: bits 0-3 the group, bits 12-13 the comparison number type.
constexpr acp_uint32_t MTD_GROUP_MASK = 0x0000000F;
constexpr acp_uint32_t MTD_GROUP_MISC = 0;
constexpr acp_uint32_t MTD_GROUP_TEXT = 1;
constexpr acp_uint32_t MTD_GROUP_NUMBER = 2;
constexpr acp_uint32_t MTD_GROUP_DATE = 3;
constexpr acp_uint32_t MTD_GROUP_INTERVAL = 4;
constexpr acp_uint32_t MTD_NUMBER_GROUP_TYPE_MASK = 0x00003000;
constexpr acp_uint32_t MTD_NUMBER_GROUP_TYPE_SHIFT = 12;
constexpr acp_uint32_t MTD_NUMBER_GROUP_TYPE_NONE = 0x00000000;
constexpr acp_uint32_t MTD_NUMBER_GROUP_TYPE_BIGINT = 0x00001000;
constexpr acp_uint32_t MTD_NUMBER_GROUP_TYPE_DOUBLE = 0x00002000;
constexpr acp_uint32_t MTD_NUMBER_GROUP_TYPE_NUMERIC = 0x00003000;

// `mtcColumn::flag`: bits 0-1 the number of type arguments.
constexpr acp_uint32_t MTC_COLUMN_ARGUMENT_COUNT_MASK = 0x00000003;

// Access flag of mtdValueForModule: the pointer addresses the value image.
constexpr acp_uint32_t MTD_OFFSET_USELESS = 0x00000001;

// Type ids of the client's modules.
constexpr acp_sint32_t MTD_BIGINT_ID = -5;
constexpr acp_sint32_t MTD_BIT_ID = -7;
constexpr acp_sint32_t MTD_VARBIT_ID = -100;
constexpr acp_sint32_t MTD_BLOB_ID = 30;
constexpr acp_sint32_t MTD_BOOLEAN_ID = 16;
constexpr acp_sint32_t MTD_CHAR_ID = 1;
constexpr acp_sint32_t MTD_DATE_ID = 9;
constexpr acp_sint32_t MTD_DOUBLE_ID = 8;
constexpr acp_sint32_t MTD_FLOAT_ID = 6;
constexpr acp_sint32_t MTD_INTEGER_ID = 4;
constexpr acp_sint32_t MTD_INTERVAL_ID = 10;
constexpr acp_sint32_t MTD_LIST_ID = 10001;
constexpr acp_sint32_t MTD_NULL_ID = 0;
constexpr acp_sint32_t MTD_NUMBER_ID = 10002;
constexpr acp_sint32_t MTD_NUMERIC_ID = 2;
constexpr acp_sint32_t MTD_REAL_ID = 7;
constexpr acp_sint32_t MTD_SMALLINT_ID = 5;
constexpr acp_sint32_t MTD_VARCHAR_ID = 12;
constexpr acp_sint32_t MTD_BYTE_ID = 20001;
constexpr acp_sint32_t MTD_NIBBLE_ID = 20002;
constexpr acp_sint32_t MTD_CLOB_ID = 40;
constexpr acp_sint32_t MTD_BINARY_ID = -2;
constexpr acp_sint32_t MTD_NCHAR_ID = -8;
constexpr acp_sint32_t MTD_NVARCHAR_ID = -9;
constexpr acp_sint32_t MTD_ECHAR_ID = 60;
constexpr acp_sint32_t MTD_EVARCHAR_ID = 61;
constexpr acp_sint32_t MTD_VARBYTE_ID = 20003;

// One name of a type: `length` bytes at `string`, no terminator used.
struct mtdNameNode {
  const mtdNameNode* next;
  acp_uint32_t length;
  const void* string;
};

struct mtcColumnType {
  acp_uint32_t dataTypeId;  // the module's `id`
  acp_uint32_t languageId;  // the language module's id
};

// Column descriptor. The library reads and writes only the named fields.
struct mtcColumn {
  acp_uint32_t reserved1[2];
  acp_uint32_t offset;  // offset of the value inside the buffer of the `value` slot
  acp_uint32_t size;    // image size (largest size for the precision)
  acp_uint64_t reserved2;
  mtcColumnType type;
  acp_uint32_t flag;  // bits 0-1 argument count, bits 12-13 NCHAR literal kind
  acp_sint32_t precision;
  acp_sint32_t scale;
  acp_sint32_t encPrecision;
  acp_char_t policy[16];  // NUL-terminated policy name; "" = none
  const mtdModule* module;
  const mtlModule* language;
};

// A value handed to a comparison (usually built on the caller's stack).
struct mtdValueInfo {
  const mtcColumn* column;  // or null
  const void* value;
  acp_uint32_t length;  // stored side: bytes of the piece (0 = NULL where the type says so)
  acp_uint32_t flag;    // MTD_OFFSET_USELESS: `value` is the image itself
};

// Slot signatures, in slot order.
typedef ACI_RC (*mtdInitializeFunc)(acp_uint32_t aNo);
typedef ACI_RC (*mtdEstimateFunc)(acp_uint32_t* aColumnSize, acp_uint32_t* aArguments, acp_sint32_t* aPrecision,
                                  acp_sint32_t* aScale);
typedef ACI_RC (*mtdValueFunc)(mtcTemplate* aTemplate, mtcColumn* aColumn, void* aValue, acp_uint32_t* aValueOffset,
                               acp_uint32_t aValueSize, const void* aToken, acp_uint32_t aTokenLength,
                               ACI_RC* aResult);
typedef acp_uint32_t (*mtdActualSizeFunc)(const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag);
typedef ACI_RC (*mtdGetPrecisionFunc)(const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag,
                                      acp_sint32_t* aPrecision, acp_sint32_t* aScale);
typedef void (*mtdNullFunc)(const mtcColumn* aColumn, void* aRow, acp_uint32_t aFlag);
typedef acp_uint32_t (*mtdHashFunc)(acp_uint32_t aHash, const mtcColumn* aColumn, const void* aRow,
                                    acp_uint32_t aFlag);
typedef acp_bool_t (*mtdIsNullFunc)(const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag);
typedef ACI_RC (*mtdIsTrueFunc)(acp_bool_t* aResult, const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag);
typedef acp_sint32_t (*mtdCompareFunc)(mtdValueInfo* aValueInfo1, mtdValueInfo* aValueInfo2);
typedef ACI_RC (*mtdCanonizeFunc)(const mtcColumn* aCanon, void** aCanonized, mtcEncryptInfo* aCanonInfo,
                                  const mtcColumn* aColumn, void* aValue, mtcEncryptInfo* aColumnInfo,
                                  mtcTemplate* aTemplate);
typedef void (*mtdEndianFunc)(void* aValue);
typedef ACI_RC (*mtdValidateFunc)(mtcColumn* aColumn, void* aValue, acp_uint32_t aValueSize);
typedef acp_double_t (*mtdSelectivityFunc)(void* aColumnMax, void* aColumnMin, void* aValueMax, void* aValueMin);
typedef ACI_RC (*mtdEncodeFunc)(mtcColumn* aColumn, void* aValue, acp_uint32_t aValueSize, acp_uint8_t* aCompileFmt,
                                acp_uint32_t aCompileFmtLen, acp_uint8_t* aText, acp_uint32_t* aTextLen,
                                ACI_RC* aRet);
typedef ACI_RC (*mtdDecodeFunc)(mtcTemplate* aTemplate, mtcColumn* aColumn, void* aValue, acp_uint32_t* aValueSize,
                                acp_uint8_t* aCompileFmt, acp_uint32_t aCompileFmtLen, acp_uint8_t* aText,
                                acp_uint32_t aTextLen, ACI_RC* aRet);
typedef ACI_RC (*mtdCompileFmtFunc)(mtcColumn* aColumn, acp_uint8_t* aCompiledFmt, acp_uint32_t* aCompiledFmtLen,
                                    acp_uint8_t* aFormat, acp_uint32_t aFormatLen, ACI_RC* aRet);
// aOracleLength: a negative length counts as 0 where the type says so.
typedef ACI_RC (*mtdValueFromOracleFunc)(mtcColumn* aColumn, void* aValue, acp_uint32_t* aValueOffset,
                                         acp_uint32_t aValueSize, const void* aOracleValue,
                                         acp_sint32_t aOracleLength, ACI_RC* aResult);
typedef ACI_RC (*mtdMakeColumnInfoFunc)(void* aStmt, void* aTemplate, acp_uint32_t aIdx);
typedef ACI_RC (*mtdStoredValue2MtdValueFunc)(acp_uint32_t aColumnSize, void* aDestValue,
                                              acp_uint32_t aDestValueOffset, acp_uint32_t aLength,
                                              const void* aValue);
typedef acp_uint32_t (*mtdNullValueSizeFunc)();
typedef acp_uint32_t (*mtdHeaderSizeFunc)();

// Index of the six key comparisons.
enum mtdKeyCompareKind {
  MTD_COMPARE_MTDVAL_MTDVAL = 0,
  MTD_COMPARE_STOREDVAL_MTDVAL = 1,
  MTD_COMPARE_STOREDVAL_STOREDVAL = 2
};
enum mtdKeyCompareOrder { MTD_COMPARE_ASCENDING = 0, MTD_COMPARE_DESCENDING = 1 };

// One data type. Header fields, then the 28 slots in slot order; an empty
// slot is a null pointer and is never called for the type.
struct mtdModule {
  const mtdNameNode* names;
  mtcColumn* column;  // the module's own static column (zero at load)
  acp_sint32_t id;
  acp_uint32_t no;  // written by `initialize`
  acp_uint8_t indexTypes[8];
  acp_uint32_t align;
  acp_uint32_t flag;
  acp_sint32_t maxPrecision;
  acp_sint32_t minScale;
  acp_sint32_t maxScale;
  const void* staticNull;

  mtdInitializeFunc initialize;
  mtdEstimateFunc estimate;
  mtdValueFunc value;
  mtdActualSizeFunc actualSize;
  mtdGetPrecisionFunc getPrecision;
  mtdNullFunc null;
  mtdHashFunc hash;
  mtdIsNullFunc isNull;
  mtdIsTrueFunc isTrue;
  mtdCompareFunc logicalComp;
  // [kind * 2 + order]: MtdMtd asc, desc, StoredMtd asc, desc, StoredStored asc, desc.
  mtdCompareFunc keyCompare[6];
  mtdCanonizeFunc canonize;
  mtdEndianFunc endian;
  mtdValidateFunc validate;
  mtdSelectivityFunc selectivity;
  mtdEncodeFunc encode;
  mtdDecodeFunc decode;
  mtdCompileFmtFunc compileFmt;
  mtdValueFromOracleFunc valueFromOracle;
  mtdMakeColumnInfoFunc makeColumnInfo;
  mtdStoredValue2MtdValueFunc storedValue2MtdValue;
  mtdNullValueSizeFunc nullValueSize;
  mtdHeaderSizeFunc headerSize;
};

#endif  // MTD_TYPES_H
