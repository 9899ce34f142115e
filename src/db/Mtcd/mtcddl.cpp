// Date-format scanner: transition table, matching and buffer stack.
//
// The table is a deterministic automaton over the element spellings (letters
// folded to upper case), the separator run and quoted text, built once on
// first use (a thread-safe static) and read-only afterwards. Each token is
// one walk: follow transitions byte by byte, remember the last accepting
// state, back up to it. No accepting state: one byte, MTDDL_CHAR.
#include "mtcddl.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// Each buffer keeps its own read position, so a buffer that is pushed over and later popped back
// resumes where it stopped; mBase always has two zero bytes after the mChars data bytes.
struct mtddl_buffer_state {
  FILE* mInputFile;   // stream to read on first use, or null
  char* mBase;        // bytes, then two zero bytes
  size_t mSize;       // bytes allocated at mBase (data + 2)
  size_t mChars;      // data bytes (the input ends there)
  size_t mPos;        // next byte to scan
  int mIsOurBuffer;   // the scanner frees mBase
  int mFilled;        // stream input has been read
  int mLineNo;
  int mColumn;
};

namespace {

// All scanning state lives here, so separate scanners never share anything but the constant table;
// mStack holds buffer pointers, with mStack[mTop] the current one.
struct Scanner {
  // Null until ensureStack first runs; slots above mTop are kept null.
  MTDDL_BUFFER_STATE* mStack;
  size_t mTop;       // index of the current buffer
  size_t mCapacity;  // entries allocated in mStack
  char mHoldChar;    // byte saved under the terminator of the last token
  char* mHoldAt;     // where that terminator was written, or null
  int mStart;        // start condition; always the initial one
  // mText and mLeng describe the last token returned; mText points into the current buffer's
  // bytes.
  char* mText;
  int mLeng;
  int mLineNo;
  int mColumn;
  FILE* mIn;
  FILE* mOut;
  int mDebug;
  void* mExtra;
};

// The opaque handle is the Scanner itself, allocated by mtddllex_init_extra.
Scanner* scannerOf(mtddlscan_t aScanner) { return static_cast<Scanner*>(aScanner); }

// Used only for exhausted memory and broken internal state; the process ends with status 2 and the
// caller never regains control.
[[noreturn]] void fatal(const char* aMessage) {
  fprintf(stderr, "%s\n", aMessage);
  exit(2);
}

// Null both before any stack exists and when the top slot is empty; many functions use this to
// mean there is no input yet.
MTDDL_BUFFER_STATE current(Scanner* aS) {
  return aS->mStack != nullptr && aS->mCapacity > 0 ? aS->mStack[aS->mTop] : nullptr;
}

// ---------------------------------------------------------------------------
// Transition table

struct Element {
  const char* mSpelling;  // upper case
  // A nonzero mtddlToken code; buildTable relies on zero meaning that a state accepts nothing.
  int mCode;
};

// Listing order does not affect matching, because spellings are merged into one trie and the
// longest accepted match wins: "YYYY-" passes accepting states for Y, YY and YYY, stops at '-',
// and returns YYYY with length 4.
const Element kElements[] = {
    {"AM", MTDDL_AM_UPPER},       {"CC", MTDDL_CC},         {"DAY", MTDDL_DAY_UPPER},
    {"DDD", MTDDL_DDD},           {"DD", MTDDL_DD},         {"DY", MTDDL_DY_UPPER},
    {"D", MTDDL_D},               {"FF", MTDDL_FF},         {"FF1", MTDDL_FF1},
    {"FF2", MTDDL_FF2},           {"FF3", MTDDL_FF3},       {"FF4", MTDDL_FF4},
    {"FF5", MTDDL_FF5},           {"FF6", MTDDL_FF6},       {"HH", MTDDL_HH},
    {"HH12", MTDDL_HH12},         {"HH24", MTDDL_HH24},     {"MI", MTDDL_MI},
    {"MM", MTDDL_MM},             {"MON", MTDDL_MON_UPPER}, {"MONTH", MTDDL_MONTH_UPPER},
    {"PM", MTDDL_PM_UPPER},       {"Q", MTDDL_Q},           {"RM", MTDDL_RM_UPPER},
    {"RRRR", MTDDL_RRRR},         {"RR", MTDDL_RR},         {"SSSSSSSS", MTDDL_SSSSSSSS},
    {"SSSSSS", MTDDL_SSSSSS},     {"SSSSS", MTDDL_SSSSS},   {"SS", MTDDL_SS},
    {"WW", MTDDL_WW},             {"W", MTDDL_W},           {"Y,YYY", MTDDL_Y_YYY},
    {"YYYY", MTDDL_YYYY},         {"YYY", MTDDL_YYY},       {"YY", MTDDL_YY},
    {"Y", MTDDL_Y},               {"FM", MTDDL_FM},         {"IW", MTDDL_IW},
    {"WW2", MTDDL_WW2},
};

// Tab, newline, carriage return, space and the punctuation ranges; double quote, ampersand,
// digits, letters, other control bytes and bytes from 0x7F up are excluded, so they start an
// element or quoted text, or come out as MTDDL_CHAR.
bool isSeparator(unsigned char c) {
  return c == 0x09 || c == 0x0A || c == 0x0D || c == 0x20 || c == 0x21 || (c >= 0x23 && c <= 0x25) ||
         (c >= 0x27 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
         (c >= 0x7B && c <= 0x7E);
}

// States are stored in uint8_t transitions, so the count must fit a byte; newState enforces this
// limit.
constexpr int kMaxStates = 128;
// newState hands out numbers starting at 1, so a zero entry can only mean "no move".
constexpr uint8_t kNone = 0;  // no transition (state 0 is the start, never re-entered)

struct Table {
  // Indexed by state, then by input byte.
  uint8_t mNext[kMaxStates][256];
  int mAccept[kMaxStates];  // token code, 0 when the state accepts nothing
  int mStates;
};

// Builds the element trie first, then the separator state, then the three quote states, all
// reached from start state 0.
Table buildTable() {
  Table t;
  // Zeroing makes every transition kNone and every state non-accepting.
  memset(&t, 0, sizeof(t));
  t.mStates = 1;
  auto newState = [&t]() {
    if (t.mStates >= kMaxStates) {
      fatal("fatal flex scanner internal error--no action found");
    }
    return t.mStates++;
  };
  // Spellings that share a prefix share states, so DD and DDD end on the same path and both
  // accept.
  for (const Element& e : kElements) {
    int s = 0;
    for (const char* p = e.mSpelling; *p != '\0'; p++) {
      unsigned char c = static_cast<unsigned char>(*p);
      if (t.mNext[s][c] == kNone) {
        int n = newState();
        t.mNext[s][c] = static_cast<uint8_t>(n);
        // The lower-case letter leads to the same state, so letters match in either case and
        // caseVariant decides afterwards; digits and ',' get only their own byte.
        if (c >= 'A' && c <= 'Z') {
          t.mNext[s][c + 32] = static_cast<uint8_t>(n);
        }
      }
      s = t.mNext[s][c];
    }
    t.mAccept[s] = e.mCode;
  }
  // Separator run.
  int sep = newState();
  t.mAccept[sep] = MTDDL_SEPARATORS;
  for (int c = 0; c < 256; c++) {
    if (isSeparator(static_cast<unsigned char>(c))) {
      // Only state 0 moves into the run, so a separator inside an element spelling, such as the
      // ',' of "Y,YYY", keeps its trie path.
      t.mNext[0][c] = static_cast<uint8_t>(sep);
      t.mNext[sep][c] = static_cast<uint8_t>(sep);
    }
  }
  // Quoted text: the opening quote alone is a single character.
  int open = newState();
  int body = newState();
  int close = newState();
  t.mAccept[open] = MTDDL_CHAR;
  // close has no outgoing moves, so quoted text ends at the first following quote: `""` gives
  // QUOTED of length 2, `"a"` of length 3.
  t.mAccept[close] = MTDDL_QUOTED;
  t.mNext[0]['"'] = static_cast<uint8_t>(open);
  for (int c = 0; c < 256; c++) {
    uint8_t to = static_cast<uint8_t>(c == '"' ? close : body);
    t.mNext[open][c] = to;
    t.mNext[body][c] = to;
  }
  return t;
}

// Built by the first caller; the language guarantees a single thread-safe initialisation, and the
// table is only read afterwards.
const Table& table() {
  static const Table sTable = buildTable();
  return sTable;
}

bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isLower(char c) { return c >= 'a' && c <= 'z'; }

// A zero length counts as a match.
bool allOf(const char* aText, int aLength, bool (*aTest)(char)) {
  for (int i = 0; i < aLength; i++) {
    if (!aTest(aText[i])) {
      return false;
    }
  }
  return true;
}

// The token of a case-sensitive element by its spelling, or -1 when the
// spelling is not one of the listed ones; other tokens pass unchanged.
int caseVariant(int aCode, const char* aText, int aLength) {
  // Relies on adjacent codes (UPPER, then INITCAP, then LOWER) so variants are reached by adding 1
  // or 2.
  switch (aCode) {
    case MTDDL_AM_UPPER:
    case MTDDL_PM_UPPER:
      // For AM and PM only the first letter decides on the lower form: "am" and "aM" both give the
      // LOWER code, and "Am" gives INITCAP.
      if (isUpper(aText[0])) {
        return isUpper(aText[1]) ? aCode : aCode + 1;
      }
      return aCode + 2;
    case MTDDL_RM_UPPER:
      // RM has no initcap code, so +1 is RM_LOWER; "Rm" counts as upper case.
      return isUpper(aText[0]) ? aCode : aCode + 1;
    case MTDDL_DAY_UPPER:
    case MTDDL_DY_UPPER:
    case MTDDL_MON_UPPER:
    case MTDDL_MONTH_UPPER:
      // "DAY" gives 6, "Day" 7 and "day" 8; any other mix, such as "dAY", returns -1.
      if (allOf(aText, aLength, isUpper)) {
        return aCode;
      }
      if (isUpper(aText[0]) && allOf(aText + 1, aLength - 1, isLower)) {
        return aCode + 1;
      }
      if (allOf(aText, aLength, isLower)) {
        return aCode + 2;
      }
      return -1;
    default:
      return aCode;
  }
}

// ---------------------------------------------------------------------------
// Buffers

void restoreHold(Scanner* aS) {
  if (aS->mHoldAt != nullptr) {
    *aS->mHoldAt = aS->mHoldChar;
    aS->mHoldAt = nullptr;
  }
}

// A new stack gets one slot; after that, whenever the top is the last slot it grows by 8 (1
// becomes 9), so a push following this call always has a free slot.
void ensureStack(Scanner* aS) {
  if (aS->mStack == nullptr) {
    aS->mStack = static_cast<MTDDL_BUFFER_STATE*>(mtddlalloc(sizeof(MTDDL_BUFFER_STATE), aS));
    if (aS->mStack == nullptr) {
      fatal("out of dynamic memory in mtddlensure_buffer_stack()");
    }
    aS->mStack[0] = nullptr;
    aS->mCapacity = 1;
    aS->mTop = 0;
    return;
  }
  if (aS->mTop + 1 >= aS->mCapacity) {
    size_t sGrow = aS->mCapacity + 8;
    void* sNew = mtddlrealloc(aS->mStack, sGrow * sizeof(MTDDL_BUFFER_STATE), aS);
    if (sNew == nullptr) {
      fatal("out of dynamic memory in mtddlensure_buffer_stack()");
    }
    aS->mStack = static_cast<MTDDL_BUFFER_STATE*>(sNew);
    // Newly added slots are nulled so current() and mtddllex_destroy can tell them empty.
    for (size_t i = aS->mCapacity; i < sGrow; i++) {
      aS->mStack[i] = nullptr;
    }
    aS->mCapacity = sGrow;
  }
}

// Reads the whole stream of a stream buffer into it, once.
void fillFromStream(MTDDL_BUFFER_STATE aBuffer, Scanner* aS) {
  // Byte buffers have no stream and count as filled; a stream buffer is read only once, until
  // mtddl_flush_buffer clears mFilled.
  if (aBuffer->mFilled || aBuffer->mInputFile == nullptr) {
    aBuffer->mFilled = 1;
    return;
  }
  aBuffer->mFilled = 1;
  for (;;) {
    // Two bytes are always reserved for the terminators; with the default 16386 bytes, a full read
    // of 16384 triggers growth to 32774.
    if (aBuffer->mChars + 2 >= aBuffer->mSize) {
      size_t sGrow = aBuffer->mSize * 2 + 2;
      char* sNew = static_cast<char*>(mtddlrealloc(aBuffer->mBase, sGrow, aS));
      if (sNew == nullptr) {
        fatal("fatal error - scanner input buffer overflow");
      }
      aBuffer->mBase = sNew;
      aBuffer->mSize = sGrow;
    }
    size_t sRoom = aBuffer->mSize - 2 - aBuffer->mChars;
    size_t sRead = fread(aBuffer->mBase + aBuffer->mChars, 1, sRoom, aBuffer->mInputFile);
    aBuffer->mChars += sRead;
    // A short read means end of stream or error; ferror tells the two apart.
    if (sRead < sRoom) {
      if (ferror(aBuffer->mInputFile)) {
        fatal("input in flex scanner failed");
      }
      break;
    }
  }
  aBuffer->mBase[aBuffer->mChars] = '\0';
  aBuffer->mBase[aBuffer->mChars + 1] = '\0';
}

}  // namespace

// ---------------------------------------------------------------------------
// Life cycle

int mtddllex_init(mtddlscan_t* aOut) { return mtddllex_init_extra(nullptr, aOut); }

// The stack is created lazily, so a new scanner has no buffer and mtddllex would fall back to
// reading a stream.
int mtddllex_init_extra(void* aUserData, mtddlscan_t* aOut) {
  if (aOut == nullptr) {
    errno = EINVAL;
    return 1;
  }
  // No scanner exists yet, so the hooks get null; they ignore it.
  Scanner* s = static_cast<Scanner*>(mtddlalloc(sizeof(Scanner), nullptr));
  if (s == nullptr) {
    errno = ENOMEM;
    return 1;
  }
  memset(s, 0, sizeof(*s));
  s->mExtra = aUserData;
  s->mLineNo = 1;
  *aOut = s;
  return 0;
}

int mtddllex_destroy(mtddlscan_t aScanner) {
  Scanner* s = scannerOf(aScanner);
  // Restoring first returns the borrowed byte to caller-owned memory from mtddl_scan_buffer before
  // the buffers are deleted.
  restoreHold(s);
  for (size_t i = 0; i < s->mCapacity; i++) {
    MTDDL_BUFFER_STATE b = s->mStack[i];
    // The slot is cleared before the delete, so mtddl_delete_buffer does not treat it as current.
    s->mStack[i] = nullptr;
    if (b != nullptr) {
      mtddl_delete_buffer(b, s);
    }
  }
  mtddlfree(s->mStack, s);
  // Freed with null, matching how it was allocated.
  mtddlfree(s, nullptr);
  return 0;
}

// ---------------------------------------------------------------------------
// Buffers

MTDDL_BUFFER_STATE mtddl_create_buffer(FILE* aFile, int aSize, mtddlscan_t aScanner) {
  MTDDL_BUFFER_STATE b = static_cast<MTDDL_BUFFER_STATE>(mtddlalloc(sizeof(*b), aScanner));
  if (b == nullptr) {
    fatal("out of dynamic memory in mtddl_create_buffer()");
  }
  memset(b, 0, sizeof(*b));
  // A size of zero or less means 16384; two bytes are added for the terminators.
  b->mSize = (aSize > 0 ? static_cast<size_t>(aSize) : 16384) + 2;
  b->mBase = static_cast<char*>(mtddlalloc(b->mSize, aScanner));
  if (b->mBase == nullptr) {
    fatal("out of dynamic memory in mtddl_create_buffer()");
  }
  b->mIsOurBuffer = 1;
  b->mInputFile = aFile;
  // Leaves the buffer empty and unfilled, so the stream is read on the first mtddllex with this
  // buffer current.
  mtddl_flush_buffer(b, aScanner);
  return b;
}

// Deleting the current buffer leaves its slot null, so the next mtddllex makes a new stream
// buffer; bytes are freed only when the scanner allocated them, never for mtddl_scan_buffer.
void mtddl_delete_buffer(MTDDL_BUFFER_STATE aBuffer, mtddlscan_t aScanner) {
  if (aBuffer == nullptr) {
    return;
  }
  Scanner* s = scannerOf(aScanner);
  if (aBuffer == current(s)) {
    restoreHold(s);
    s->mStack[s->mTop] = nullptr;
  }
  if (aBuffer->mIsOurBuffer) {
    mtddlfree(aBuffer->mBase, aScanner);
  }
  mtddlfree(aBuffer, aScanner);
}

// For a stream buffer this drops the data, and the next scan rereads the stream; an in-memory
// buffer is only rewound to its start.
void mtddl_flush_buffer(MTDDL_BUFFER_STATE aBuffer, mtddlscan_t aScanner) {
  if (aBuffer == nullptr) {
    return;
  }
  Scanner* s = scannerOf(aScanner);
  if (aBuffer == current(s)) {
    restoreHold(s);
  }
  if (aBuffer->mInputFile != nullptr) {
    aBuffer->mChars = 0;
    aBuffer->mFilled = 0;
    aBuffer->mBase[0] = '\0';
    aBuffer->mBase[1] = '\0';
  }
  aBuffer->mPos = 0;
}

// Only the top slot is replaced, and the previous buffer is not freed; whoever made it still has
// to delete it.
void mtddl_switch_to_buffer(MTDDL_BUFFER_STATE aBuffer, mtddlscan_t aScanner) {
  Scanner* s = scannerOf(aScanner);
  ensureStack(s);
  if (current(s) == aBuffer) {
    return;
  }
  restoreHold(s);
  s->mStack[s->mTop] = aBuffer;
}

void mtddlpush_buffer_state(MTDDL_BUFFER_STATE aBuffer, mtddlscan_t aScanner) {
  if (aBuffer == nullptr) {
    return;
  }
  Scanner* s = scannerOf(aScanner);
  ensureStack(s);
  restoreHold(s);
  // An empty top slot is reused rather than stacked over; ensureStack has already made room for
  // the increment.
  if (current(s) != nullptr) {
    s->mTop++;
  }
  s->mStack[s->mTop] = aBuffer;
}

// Deletes the current buffer, then makes the one below current again, resuming at its saved
// position; with nothing below, no buffer is current.
void mtddlpop_buffer_state(mtddlscan_t aScanner) {
  Scanner* s = scannerOf(aScanner);
  MTDDL_BUFFER_STATE b = current(s);
  if (b == nullptr) {
    return;
  }
  mtddl_delete_buffer(b, aScanner);
  s->mStack[s->mTop] = nullptr;
  if (s->mTop > 0) {
    s->mTop--;
  }
}

// Also deletes a caller-made buffer that is current, though caller-owned bytes stay untouched.
void mtddlrestart(FILE* aFile, mtddlscan_t aScanner) {
  // The current buffer is replaced by one that reads aFile.
  Scanner* s = scannerOf(aScanner);
  ensureStack(s);
  MTDDL_BUFFER_STATE b = current(s);
  if (b != nullptr) {
    mtddl_delete_buffer(b, aScanner);
  }
  s->mStack[s->mTop] = mtddl_create_buffer(aFile != nullptr ? aFile : stdin, 16384, aScanner);
}

MTDDL_BUFFER_STATE mtddl_scan_buffer(char* aBase, size_t aSize, mtddlscan_t aScanner) {
  // Both terminators must already be present: "DD" with two zero bytes (aSize 4) yields mChars 2.
  if (aSize < 2 || aBase[aSize - 2] != '\0' || aBase[aSize - 1] != '\0') {
    return nullptr;
  }
  MTDDL_BUFFER_STATE b = static_cast<MTDDL_BUFFER_STATE>(mtddlalloc(sizeof(*b), aScanner));
  if (b == nullptr) {
    fatal("out of dynamic memory in mtddl_scan_buffer()");
  }
  memset(b, 0, sizeof(*b));
  b->mBase = aBase;
  b->mSize = aSize;
  b->mChars = aSize - 2;
  // Marked filled with no stream and not owned, so its bytes are neither reread nor freed.
  b->mFilled = 1;
  mtddl_switch_to_buffer(b, aScanner);
  return b;
}

MTDDL_BUFFER_STATE mtddl_scan_bytes(const char* aBytes, int aLength, mtddlscan_t aScanner) {
  if (aLength < 0) {
    fatal("bad buffer in mtddl_scan_bytes()");
  }
  size_t sSize = static_cast<size_t>(aLength) + 2;
  char* sBase = static_cast<char*>(mtddlalloc(sSize, aScanner));
  if (sBase == nullptr) {
    fatal("out of dynamic memory in mtddl_scan_bytes()");
  }
  // A zero length yields a two-byte buffer on which mtddllex returns MTDDL_END at once.
  if (aLength > 0) {
    memcpy(sBase, aBytes, static_cast<size_t>(aLength));
  }
  sBase[aLength] = '\0';
  sBase[aLength + 1] = '\0';
  MTDDL_BUFFER_STATE b = mtddl_scan_buffer(sBase, sSize, aScanner);
  if (b == nullptr) {
    fatal("bad buffer in mtddl_scan_bytes()");
  }
  // Set after mtddl_scan_buffer, which creates buffers as caller-owned, so deleting this buffer
  // frees the copy.
  b->mIsOurBuffer = 1;
  return b;
}

MTDDL_BUFFER_STATE mtddl_scan_string(const char* aText, mtddlscan_t aScanner) {
  // The length goes through int, which is what mtddl_scan_bytes takes.
  return mtddl_scan_bytes(aText, static_cast<int>(strlen(aText)), aScanner);
}

// ---------------------------------------------------------------------------
// Matching

int mtddllex(mtddlscan_t aScanner) {
  Scanner* s = scannerOf(aScanner);
  // Puts back the byte under the previous token's terminator before matching over it.
  restoreHold(s);
  // With no current buffer, input comes from the stream set by mtddlset_in, or else from standard
  // input.
  if (current(s) == nullptr) {
    ensureStack(s);
    s->mStack[s->mTop] = mtddl_create_buffer(s->mIn != nullptr ? s->mIn : stdin, 16384, aScanner);
  }
  MTDDL_BUFFER_STATE b = current(s);
  fillFromStream(b, s);
  const Table& t = table();
  for (;;) {
    // The position stays at the end, so every later call returns MTDDL_END too, with mText at the
    // terminator and length 0.
    if (b->mPos >= b->mChars) {
      s->mText = b->mBase + b->mChars;
      s->mLeng = 0;
      return MTDDL_END;
    }
    char* sStart = b->mBase + b->mPos;
    size_t sAvail = b->mChars - b->mPos;
    int sState = 0;
    int sLastCode = 0;
    size_t sLastLen = 0;
    // Bounded by the data length, so the terminating zero bytes are never matched.
    for (size_t i = 0; i < sAvail; i++) {
      sState = t.mNext[sState][static_cast<unsigned char>(sStart[i])];
      if (sState == kNone) {
        break;
      }
      if (t.mAccept[sState] != 0) {
        sLastCode = t.mAccept[sState];
        sLastLen = i + 1;
      }
    }
    // When nothing accepts, one byte is consumed as MTDDL_CHAR, so the position always advances.
    if (sLastCode == 0) {
      sLastCode = MTDDL_CHAR;
      sLastLen = 1;
    }
    // Advancing before the case check means a rejected spelling such as "dAY" is consumed and
    // scanning goes on after it.
    b->mPos += sLastLen;
    int sCode = caseVariant(sLastCode, sStart, static_cast<int>(sLastLen));
    if (sCode < 0) {
      continue;  // an unlisted spelling: no token
    }
    s->mText = sStart;
    s->mLeng = static_cast<int>(sLastLen);
    // The byte after the token, at most the first terminator, is saved and replaced with zero so
    // mText reads as a string until the next call.
    s->mHoldAt = sStart + sLastLen;
    s->mHoldChar = *s->mHoldAt;
    *s->mHoldAt = '\0';
    return sCode;
  }
}

// Valid until the next mtddllex call or any change to the current buffer.
char* mtddlget_text(mtddlscan_t aScanner) { return scannerOf(aScanner)->mText; }
int mtddlget_leng(mtddlscan_t aScanner) { return scannerOf(aScanner)->mLeng; }

// ---------------------------------------------------------------------------
// Accessors

void* mtddlget_extra(mtddlscan_t aScanner) { return scannerOf(aScanner)->mExtra; }
// Stored for the caller only; the scanner never reads it.
void mtddlset_extra(void* aUserData, mtddlscan_t aScanner) { scannerOf(aScanner)->mExtra = aUserData; }

// Gives 0 with no current buffer; otherwise the stored value, 1 from init or whatever
// mtddlset_lineno set, since matching does not change it.
int mtddlget_lineno(mtddlscan_t aScanner) {
  Scanner* s = scannerOf(aScanner);
  return current(s) != nullptr ? s->mLineNo : 0;
}
// Requires a current buffer; without one the process ends.
void mtddlset_lineno(int aLine, mtddlscan_t aScanner) {
  Scanner* s = scannerOf(aScanner);
  if (current(s) == nullptr) {
    fatal("mtddlset_lineno called with no buffer");
  }
  s->mLineNo = aLine;
}
// Gives 0 with no current buffer; otherwise the value set by mtddlset_column (zero from init).
int mtddlget_column(mtddlscan_t aScanner) {
  Scanner* s = scannerOf(aScanner);
  return current(s) != nullptr ? s->mColumn : 0;
}
void mtddlset_column(int aColumn, mtddlscan_t aScanner) {
  Scanner* s = scannerOf(aScanner);
  if (current(s) == nullptr) {
    fatal("mtddlset_column called with no buffer");
  }
  s->mColumn = aColumn;
}
// mIn is read only when mtddllex has to create its first stream buffer.
FILE* mtddlget_in(mtddlscan_t aScanner) { return scannerOf(aScanner)->mIn; }
void mtddlset_in(FILE* aIn, mtddlscan_t aScanner) { scannerOf(aScanner)->mIn = aIn; }
// mOut and mDebug are stored and returned but never used by the matching.
FILE* mtddlget_out(mtddlscan_t aScanner) { return scannerOf(aScanner)->mOut; }
void mtddlset_out(FILE* aOut, mtddlscan_t aScanner) { scannerOf(aScanner)->mOut = aOut; }
int mtddlget_debug(mtddlscan_t aScanner) { return scannerOf(aScanner)->mDebug; }
void mtddlset_debug(int aDebug, mtddlscan_t aScanner) { scannerOf(aScanner)->mDebug = aDebug; }

// The scanner argument is ignored, which is why init and destroy can pass null.
void* mtddlalloc(size_t aSize, mtddlscan_t /*aScanner*/) { return malloc(aSize); }
void* mtddlrealloc(void* aPtr, size_t aSize, mtddlscan_t /*aScanner*/) { return realloc(aPtr, aSize); }
void mtddlfree(void* aPtr, mtddlscan_t /*aScanner*/) { free(aPtr); }
