// Language modules and the character-set registry of the data-type layer.
//
// A language module describes one character set that database text can be
// written in: its names, its id, how to step over one character, how many
// bytes n characters may take, the date-part and week-day keywords, and the
// special characters of pattern matching. The registry holds the eleven
// modules, finds them by name (binary search, case-sensitive) or by id,
// keeps the default module, and maps a module to its converter index
// (aciConv.h).
//
// Life cycle: uninitialised -> mtlInitialize -> mtlFinalize. The registry is
// written only by those two, which the caller serialises (the client's
// start-up lock); afterwards everything is read-only and may be used from
// any thread. Lookups before mtlInitialize find nothing.
#ifndef MTCL_H
#define MTCL_H

#include "acpTypes.h"

// Error code of a name or id that no module has.
constexpr acp_uint32_t mtErrLanguageNotFound = 0x21007007;

// Next-character results.
enum mtlNCRet {
  NC_VALID = 0,           // one character, cursor after it
  NC_INVALID = 1,         // bad lead byte, cursor advanced by one byte
  NC_MB_INVALID = 2,      // bad trailing byte, cursor after the presumed character
  NC_MB_INCOMPLETED = 3,  // the character reaches past the fence, cursor at the fence
};

// One name of a module (not terminated within mLength).
struct mtlName {
  const mtlName* next;
  acp_uint64_t length;
  const void* string;
};

// Steps *aSource over one character of the text ending at aFence; called
// only with *aSource before aFence.
typedef mtlNCRet (*mtlNextCharFunc)(acp_uint8_t** aSource, acp_uint8_t* aFence);
// The most bytes that aLength characters can take (32-bit unsigned product).
typedef acp_uint32_t (*mtlMaxPrecisionFunc)(acp_uint32_t aLength);
// 0 when the aLength bytes at aSource name the keyword, non-zero otherwise.
typedef acp_sint32_t (*mtlMatchFunc)(const acp_uint8_t* aSource, acp_uint32_t aLength);

constexpr acp_uint32_t MTL_EXTRACT_KEYWORD_COUNT = 13;  // century .. microsecond
constexpr acp_uint32_t MTL_NEXT_DAY_KEYWORD_COUNT = 7;  // Sunday first
constexpr acp_uint32_t MTL_SPECIAL_CHAR_COUNT = 7;

// Positions in the special-character set.
enum mtlSpecialChar {
  MTL_PC_IDX = 0,  // percent
  MTL_UB_IDX = 1,  // underscore
  MTL_SP_IDX = 2,  // space
  MTL_TB_IDX = 3,  // tab
  MTL_NL_IDX = 4,  // newline
  MTL_QT_IDX = 5,  // quote
  MTL_BS_IDX = 6,  // backslash
};

struct mtlModule {
  const mtlName* names;
  acp_uint32_t id;
  mtlNextCharFunc nextCharPtr;
  mtlMaxPrecisionFunc maxPrecision;
  const mtlMatchFunc* extractSet;          // MTL_EXTRACT_KEYWORD_COUNT matchers
  const mtlMatchFunc* nextDaySet;          // MTL_NEXT_DAY_KEYWORD_COUNT matchers
  const acp_uint8_t* const* specialCharSet;  // MTL_SPECIAL_CHAR_COUNT characters
  acp_uint32_t specialCharSize;            // bytes of each: 2 for UTF16, else 1
};
typedef mtlModule mtlLanguageModule;

// Language ids.
constexpr acp_uint32_t MTL_UTF8_ID = 10000;
constexpr acp_uint32_t MTL_UTF16_ID = 11000;
constexpr acp_uint32_t MTL_ASCII_ID = 20000;
constexpr acp_uint32_t MTL_KSC5601_ID = 30000;
constexpr acp_uint32_t MTL_MS949_ID = 31000;
constexpr acp_uint32_t MTL_SHIFTJIS_ID = 40000;
constexpr acp_uint32_t MTL_EUCJP_ID = 41000;
constexpr acp_uint32_t MTL_MS932_ID = 42000;
constexpr acp_uint32_t MTL_GB231280_ID = 50000;
constexpr acp_uint32_t MTL_BIG5_ID = 51000;
constexpr acp_uint32_t MTL_MS936_ID = 52000;

extern const mtlModule mtclUTF8;
extern const mtlModule mtclUTF16;
extern const mtlModule mtclAscii;
extern const mtlModule mtclKSC5601;
extern const mtlModule mtclShiftJIS;
extern const mtlModule mtclEUCJP;
extern const mtlModule mtclGB231280;
extern const mtlModule mtclBig5;
extern const mtlModule mtclMS949;
extern const mtlModule mtclMS936;
extern const mtlModule mtclMS932;

// The full and the client module lists, in registration order, each ended
// by a null entry (the same eleven modules).
extern const mtlModule* const mtlModules[];
extern const mtlModule* const mtlModulesForClient[];

extern const acp_uint8_t* const mtcl1BYTESpecialCharSet[MTL_SPECIAL_CHAR_COUNT];
extern const acp_uint8_t* const mtcl2BYTESpecialCharSet[MTL_SPECIAL_CHAR_COUNT];

// Default module, and the modules of the database and national character
// sets (set by the data-type layer through mtlModuleByName).
extern const mtlModule* mtlDefModule;
extern const mtlModule* mtlDBCharSet;
extern const mtlModule* mtlNationalCharSet;

// ---------------------------------------------------------------------------
// Registry (0 on success, -1 after recording an error)

// Builds the by-id and by-name tables from mtlModulesForClient (aIsClient
// 1) or mtlModules, then selects the default module by the terminated name
// aDefaultName. Out of memory or an unknown name (mtErrLanguageNotFound):
// -1 and no tables kept. An earlier registry is released first.
acp_sint32_t mtlInitialize(const acp_char_t* aDefaultName, acp_bool_t aIsClient);
// Releases the tables (those present). Returns 0.
acp_sint32_t mtlFinalize();
const mtlModule* mtlDefaultModule();
// The module one of whose names equals the aLength bytes at aName (case
// matters). A miss leaves *aModule unchanged and records
// mtErrLanguageNotFound with "(Language="<the name, at most 255 bytes>")".
acp_sint32_t mtlModuleByName(const mtlModule** aModule, const void* aName, acp_uint32_t aLength);
// The module of aId; a miss stores null and records mtErrLanguageNotFound
// with "(language=<id>)".
acp_sint32_t mtlModuleById(const mtlModule** aModule, acp_uint32_t aId);
// The order of the by-name table: mtcStrMatch of the two names.
acp_sint32_t mtlCompareByName(const mtlName* aName1, const mtlName* aName2);

// Bytes of the character at aOneCharPtr as aLanguage's next-character
// function steps over it; 0 at or past aFence. Null arguments stop the
// process (assertion).
acp_uint8_t mtlGetOneCharSize(const acp_uint8_t* aOneCharPtr, const acp_uint8_t* aFence, const mtlModule* aLanguage);
// The converter index (aciConvCharSetList) of the module's id; an unknown
// id stops the process (assertion).
acp_sint32_t mtlGetIdnCharSet(const mtlModule* aLanguage);

// One big-endian UTF-16 unit at aSource, upper- (lower-) cased into aDest
// (2 bytes) when below U+2D26, else copied.
void mtlGetUTF16UpperStr(acp_uint8_t* aDest, const acp_uint8_t* aSource);
void mtlGetUTF16LowerStr(acp_uint8_t* aDest, const acp_uint8_t* aSource);

// Identifier normalisation into aDest (aLength + 1 bytes; aLength + 3 for
// mtlMakeQuotedName), stopping early at a zero byte of aSource. A quoted
// source (aLength >= 2, first and last byte both '"' or both '\''):
// - mtlMakeNameInSQL: copied without its quotes, case kept; other sources
//   are upper-cased (ASCII letters, with the default module's character
//   steps), terminated at aLength.
// - mtlMakeNameInFunc: quoted sources kept whole with their case, others
//   upper-cased; terminated at aLength.
// - mtlMakeQuotedName: quoted sources copied unchanged; others enclosed in
//   double quotes, case kept.
// A null aSource gives the empty text; a null aDest stops the process.
void mtlMakeNameInSQL(acp_char_t* aDest, const acp_char_t* aSource, acp_sint32_t aLength);
void mtlMakeNameInFunc(acp_char_t* aDest, const acp_char_t* aSource, acp_sint32_t aLength);
void mtlMakeQuotedName(acp_char_t* aDest, const acp_char_t* aSource, acp_sint32_t aLength);

// ---------------------------------------------------------------------------
// Module operations

mtlNCRet mtlUTF8NextChar(acp_uint8_t** aSource, acp_uint8_t* aFence);
mtlNCRet mtlUTF16NextCharPtr(acp_uint8_t** aSource, acp_uint8_t* aFence);
mtlNCRet mtlAsciiNextChar(acp_uint8_t** aSource, acp_uint8_t* aFence);
mtlNCRet mtlKSC5601NextChar(acp_uint8_t** aSource, acp_uint8_t* aFence);
mtlNCRet mtlShiftJISNextChar(acp_uint8_t** aSource, acp_uint8_t* aFence);
mtlNCRet mtlEUCJPNextChar(acp_uint8_t** aSource, acp_uint8_t* aFence);
mtlNCRet mtlGB231280NextChar(acp_uint8_t** aSource, acp_uint8_t* aFence);
mtlNCRet mtlBig5NextChar(acp_uint8_t** aSource, acp_uint8_t* aFence);
mtlNCRet mtlMS949NextChar(acp_uint8_t** aSource, acp_uint8_t* aFence);
mtlNCRet mtlMS936NextChar(acp_uint8_t** aSource, acp_uint8_t* aFence);
mtlNCRet mtlMS932NextChar(acp_uint8_t** aSource, acp_uint8_t* aFence);

acp_uint32_t mtlUTF8MaxPrecision(acp_uint32_t aLength);
acp_uint32_t mtlUTF16MaxPrecision(acp_uint32_t aLength);
acp_uint32_t mtlAsciiMaxPrecision(acp_uint32_t aLength);
acp_uint32_t mtlKSC5601MaxPrecision(acp_uint32_t aLength);
acp_uint32_t mtlShiftJISMaxPrecision(acp_uint32_t aLength);
acp_uint32_t mtlEUCJPMaxPrecision(acp_uint32_t aLength);
acp_uint32_t mtlGB231280MaxPrecision(acp_uint32_t aLength);
acp_uint32_t mtlBig5MaxPrecision(acp_uint32_t aLength);
acp_uint32_t mtlMS949MaxPrecision(acp_uint32_t aLength);
acp_uint32_t mtlMS936MaxPrecision(acp_uint32_t aLength);
acp_uint32_t mtlMS932MaxPrecision(acp_uint32_t aLength);

// Keyword sets: English keywords without regard to ASCII case; the KSC5601
// sets also the Korean words in EUC-KR, byte for byte.
extern const mtlMatchFunc mtclAsciiExtractSet[MTL_EXTRACT_KEYWORD_COUNT];
extern const mtlMatchFunc mtclAsciiNextDaySet[MTL_NEXT_DAY_KEYWORD_COUNT];
extern const mtlMatchFunc mtclKSC5601ExtractSet[MTL_EXTRACT_KEYWORD_COUNT];
extern const mtlMatchFunc mtclKSC5601NextDaySet[MTL_NEXT_DAY_KEYWORD_COUNT];

#endif  // MTCL_H
