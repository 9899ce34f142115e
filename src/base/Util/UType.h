// Base types of the whole system: every module includes this header.
//
// It holds the two-valued Boolean, the fixed-width base integer types, the
// process-wide error record of the generic containers, the value classes of
// the reference container members, the container callback types, the log
// level/format/destination and library masks, and the one guarded logging
// form (ULOG) in front of uLogGen.
#ifndef UTYPE_H
#define UTYPE_H

#include <cstdint>
#include <cstddef>

// ---------------------------------------------------------------------------
// Boolean: a 4-byte enum distinct from int and bool, so that overloads on all
// three can coexist and memory images count exactly 4 bytes for it.
enum Boolean : int { uFalse = 0, uTrue = 1 };
static_assert(sizeof(Boolean) == 4, "Boolean is 4 bytes");

typedef int32_t xi32;
typedef uint32_t xui32;
typedef char xc8;
typedef int16_t xi16;
typedef uint16_t xui16;
typedef int64_t xi64;
typedef uint64_t xui64;

// ---------------------------------------------------------------------------
// Process-wide error record. A container, the arena, the pool or the trie
// formats a one-line reason into `string` when an operation fails; the caller
// reads it right after the failing call. `code` and `index` stay 0.
struct GenErrorData {
  xui32 code;
  xi32 index;
  char string[1024];
};
extern GenErrorData errorData;

// Value class of the unsigned-integer reference members of the container
// families. Destroying one sets mVal to 0.
class GenUInt {
 public:
  xui32 mVal;
  GenUInt() : mVal(0) {}
  GenUInt(xui32 v) : mVal(v) {}  // NOLINT: implicit by design
  GenUInt(const GenUInt&) = default;
  GenUInt& operator=(const GenUInt&) = default;
  ~GenUInt() { mVal = 0; }
};

// Fixed 256-character text value; a copy is all 256 characters. Destroying
// one sets the first character to NUL.
class GenStr {
 public:
  char mVal[256];
  GenStr() { for (char& c : mVal) c = 0; }
  GenStr(const GenStr&) = default;
  GenStr& operator=(const GenStr&) = default;
  ~GenStr() { mVal[0] = '\0'; }
};

// ---------------------------------------------------------------------------
// Container callbacks shared by every container family.
// Called for every slot or entry a container creates (construction, growth).
typedef void (*GenUserPtrNewFn)(void* slotOrEntry, void* userArg);
// Called after a container grew, with its size before the growth.
typedef void (*GenUserGrowNotifyFn)(void* container, int oldSize);
// Key function: bucket index below maxENum.
typedef xui32 (*GenKeyMethodFn)(const void* key, xui32 keyLen, xui32 maxENum);
// Called by a paged id table for every entry a rebuild moved.
typedef void (*GenPIdGrowEachNotifyFn)(void* table, void* value, void* entry);

// ---------------------------------------------------------------------------
// Log masks.
// Level bits of g_logLev.
constexpr xui32 L_INFO = 0x100;
constexpr xui32 L_WARN = 0x200;
constexpr xui32 L_MIN = 0x400;
constexpr xui32 L_MAJ = 0x800;
constexpr xui32 L_CRIT = 0x1000;
constexpr xui32 L_DEB0 = 0x10000;
constexpr xui32 L_DEB1 = 0x20000;
constexpr xui32 L_DEB2 = 0x40000;
constexpr xui32 L_DEB3 = 0x80000;
constexpr xui32 L_MSGHD = 0x100000;
constexpr xui32 L_MSGBD = 0x200000;
// Format bits of g_logLev.
constexpr xui32 L_SEQNO = 0x10;
constexpr xui32 L_YEAR = 0x20;
constexpr xui32 L_DATE = 0x40;
constexpr xui32 L_ONCEOPEN = 0x80;
// Destination bits of g_logLev.
constexpr xui32 L_FILE = 0x1;
constexpr xui32 L_NET = 0x2;
constexpr xui32 L_TTY = 0x4;

// Library bits of g_procMask.
constexpr xui32 APP = 0x1;
constexpr xui32 LIBPS = 0x2;
constexpr xui32 LIBAP = 0x4;
constexpr xui32 LIBIPCA = 0x8;
constexpr xui32 LIBBK = 0x10;
constexpr xui32 LIBHA = 0x20;
constexpr xui32 LIBXML = 0x40;
constexpr xui32 LIBNCFG = 0x80;
constexpr xui32 LIBPD = 0x100;
constexpr xui32 LIBOAMA = 0x200;
constexpr xui32 LIBOAMM = 0x400;
constexpr xui32 LIBCSM = 0x800;
constexpr xui32 LIBCFG = 0x1000;
constexpr xui32 LIBPSM = 0x2000;
constexpr xui32 LIBGS = 0x4000;
constexpr xui32 LIBCTF = 0x8000;
constexpr xui32 LIBDBIF = 0x10000;
constexpr xui32 LIBPDNS = 0x20000;
constexpr xui32 LIBXDI = 0x40000;
constexpr xui32 LIBMMS = 0x80000;
constexpr xui32 LIBCE = 0x100000;
constexpr xui32 STK = 0x102;
constexpr xui32 LIBPE = 0x400000;
constexpr xui32 LIBEH248 = 0x800000;

// Logger masks (start values 0 and 0xFFFFFFFF).
extern xui32 g_logLev;
extern xui32 g_procMask;

// Writes one record; tests no mask. Result 1, or 0 when a rotation rename
// failed and the record was dropped.
xi32 uLogGen(xui32 lev, const char* pFile, int line, const char* fmt, ...)
    __attribute__((format(printf, 4, 5)));

// The one guarded logging form: the level bit in g_logLev and the library bit
// in g_procMask must both be set. `src` is the caller's source name (no
// directories), e.g. "BkWorld".
#define ULOG(lev, mask, src, ...)                                   \
  do {                                                              \
    if (ULOG_ON((lev), (mask)))                                     \
      uLogGen((lev), (src), __LINE__, __VA_ARGS__);                 \
  } while (0)

// The guard alone, for work done only to feed a log line.
#define ULOG_ON(lev, mask) ((g_logLev & (lev)) && (g_procMask & (mask)))

#endif  // UTYPE_H
