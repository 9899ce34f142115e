// Date-format scanner: splits a date format ("YYYY-MM-DD HH24:MI:SS", the
// format of TO_CHAR and TO_DATE) into format elements.
//
// A reentrant scanner with the interface of a generated one: all state is
// in the scanner object, the transition table is constant, so separate
// scanners may run in separate threads; one scanner must not be shared.
//
// Use:
//   mtddlscan_t s;
//   if (mtddllex_init(&s) != 0) ... (the caller's own error)
//   mtddl_scan_bytes(format, length, s);
//   while ((code = mtddllex(s)) != MTDDL_END) {
//     quoted text: mtddlget_text(s) + 1, mtddlget_leng(s) - 2 bytes
//     separators:  mtddlget_leng(s) separator characters
//   }
//   mtddllex_destroy(s);
//
// Matching is longest-match, an element beating the single-character token
// on the same text. Element letters match in either case, except AM, PM,
// DAY, DY, MON, MONTH and RM, whose listed spellings alone make a token;
// any other mix of cases is skipped without a token ("dAY" gives nothing).
//
// Exhausted memory and broken internal state print one fixed line to
// standard error and end the process with status 2 (a format text cannot
// cause them).
#ifndef MTCDDL_H
#define MTCDDL_H

#include <cstddef>
#include <cstdio>

// Token codes returned by mtddllex.
enum mtddlToken {
  MTDDL_END = 0,
  MTDDL_CHAR = 1,  // any other single byte, also an unclosed double quote
  MTDDL_AM_UPPER = 2, MTDDL_AM_INITCAP = 3, MTDDL_AM_LOWER = 4,
  MTDDL_CC = 5,
  MTDDL_DAY_UPPER = 6, MTDDL_DAY_INITCAP = 7, MTDDL_DAY_LOWER = 8,
  MTDDL_DDD = 9, MTDDL_DD = 10,
  MTDDL_DY_UPPER = 11, MTDDL_DY_INITCAP = 12, MTDDL_DY_LOWER = 13,
  MTDDL_D = 14,
  MTDDL_FF = 15, MTDDL_FF1 = 16, MTDDL_FF2 = 17, MTDDL_FF3 = 18, MTDDL_FF4 = 19, MTDDL_FF5 = 20,
  MTDDL_FF6 = 21,
  MTDDL_HH = 22, MTDDL_HH12 = 23, MTDDL_HH24 = 24,
  MTDDL_MI = 25, MTDDL_MM = 26,
  MTDDL_MON_UPPER = 27, MTDDL_MON_INITCAP = 28, MTDDL_MON_LOWER = 29,
  MTDDL_MONTH_UPPER = 30, MTDDL_MONTH_INITCAP = 31, MTDDL_MONTH_LOWER = 32,
  MTDDL_PM_UPPER = 33, MTDDL_PM_INITCAP = 34, MTDDL_PM_LOWER = 35,
  MTDDL_Q = 36,
  MTDDL_RM_UPPER = 37, MTDDL_RM_LOWER = 38,
  MTDDL_RRRR = 39, MTDDL_RR = 40,
  MTDDL_SSSSSSSS = 41, MTDDL_SSSSSS = 42, MTDDL_SSSSS = 43, MTDDL_SS = 44,
  MTDDL_WW = 45, MTDDL_W = 46,
  MTDDL_Y_YYY = 47, MTDDL_YYYY = 48, MTDDL_YYY = 49, MTDDL_YY = 50, MTDDL_Y = 51,
  MTDDL_QUOTED = 52,  // '"', bytes other than '"', '"'
  MTDDL_FM = 53,
  MTDDL_SEPARATORS = 54,  // a run of separator characters
  MTDDL_IW = 55,
  MTDDL_WW2 = 56,
};

typedef void* mtddlscan_t;
typedef struct mtddl_buffer_state* MTDDL_BUFFER_STATE;

// Creates a zeroed scanner in *aOut: 0, or 1 with errno ENOMEM (no memory)
// or EINVAL (aOut null; nothing stored).
int mtddllex_init(mtddlscan_t* aOut);
// The same, recording aUserData (read back by mtddlget_extra).
int mtddllex_init_extra(void* aUserData, mtddlscan_t* aOut);
// Deletes every buffer on the stack (freeing the bytes of buffers the
// scanner allocated), the stack and the scanner. Returns 0.
int mtddllex_destroy(mtddlscan_t aScanner);

// Copies aLength bytes into a new buffer with two terminating zero bytes
// and makes it the current input. The scanner owns and frees it.
MTDDL_BUFFER_STATE mtddl_scan_bytes(const char* aBytes, int aLength, mtddlscan_t aScanner);
// mtddl_scan_bytes of a terminated text.
MTDDL_BUFFER_STATE mtddl_scan_string(const char* aText, mtddlscan_t aScanner);
// Scans aBase in place; its last two of aSize bytes must be zero (else
// null, nothing changed). The caller keeps the bytes alive and owns them.
MTDDL_BUFFER_STATE mtddl_scan_buffer(char* aBase, size_t aSize, mtddlscan_t aScanner);

// The code of the next token; MTDDL_END at the end of the input (and on
// every later call).
int mtddllex(mtddlscan_t aScanner);
// Text of the last token, terminated until the next mtddllex call (quoted
// text includes both quotes), and its length.
char* mtddlget_text(mtddlscan_t aScanner);
int mtddlget_leng(mtddlscan_t aScanner);

// Generic buffer interface. A buffer made by mtddl_create_buffer reads the
// whole stream aFile when it first becomes current.
MTDDL_BUFFER_STATE mtddl_create_buffer(FILE* aFile, int aSize, mtddlscan_t aScanner);
void mtddl_delete_buffer(MTDDL_BUFFER_STATE aBuffer, mtddlscan_t aScanner);
void mtddl_flush_buffer(MTDDL_BUFFER_STATE aBuffer, mtddlscan_t aScanner);
void mtddl_switch_to_buffer(MTDDL_BUFFER_STATE aBuffer, mtddlscan_t aScanner);
void mtddlpush_buffer_state(MTDDL_BUFFER_STATE aBuffer, mtddlscan_t aScanner);
void mtddlpop_buffer_state(mtddlscan_t aScanner);
void mtddlrestart(FILE* aFile, mtddlscan_t aScanner);

void* mtddlget_extra(mtddlscan_t aScanner);
void mtddlset_extra(void* aUserData, mtddlscan_t aScanner);
int mtddlget_lineno(mtddlscan_t aScanner);
void mtddlset_lineno(int aLine, mtddlscan_t aScanner);  // fatal without a buffer
int mtddlget_column(mtddlscan_t aScanner);
void mtddlset_column(int aColumn, mtddlscan_t aScanner);  // fatal without a buffer
FILE* mtddlget_in(mtddlscan_t aScanner);
void mtddlset_in(FILE* aIn, mtddlscan_t aScanner);
FILE* mtddlget_out(mtddlscan_t aScanner);
void mtddlset_out(FILE* aOut, mtddlscan_t aScanner);
int mtddlget_debug(mtddlscan_t aScanner);
void mtddlset_debug(int aDebug, mtddlscan_t aScanner);

// Allocation hooks: malloc, realloc and free.
void* mtddlalloc(size_t aSize, mtddlscan_t aScanner);
void* mtddlrealloc(void* aPtr, size_t aSize, mtddlscan_t aScanner);
void mtddlfree(void* aPtr, mtddlscan_t aScanner);

#endif  // MTCDDL_H
