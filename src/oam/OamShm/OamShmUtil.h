// Helpers of the OAM shared-memory tables: the data-file separators, the
// field cleaners and number readers of the data-file loaders, the event-type
// text, the select buffers of the alarm and registration row classes, and the
// data-file plumbing shared by the four tables (path, record reader, whole-file
// writer).
//
// Data files are text files in "$QZ_HOME/COMMON/data", one record per line:
// each field ends with the field separator, the last with the line separator,
// then a newline. Defaults '#' and ';', from [GENERAL] of "OAM_CFG.ini".
//
// Everything here runs on the process's one thread; functions that return a
// static buffer say so.
#ifndef OAMSHMUTIL_H
#define OAMSHMUTIL_H

#include <cstdio>

#include "GenArray.h"
#include "OamShm.h"
#include "UType.h"

// Kind of an event profile (EventPfTYPE::eventType).
enum FltEventType : xi32 {
  fltEventTypeAlarm = 0,
  fltEventTypeFault = 1,
  fltEventTypeStatus = 2,
  fltEventTypeMax = 3,
};

constexpr char DEFAULT_LINE_SEPARATOR = ';';
constexpr char DEFAULT_FILED_SEPARATOR = '#';

// First character of [GENERAL] LINE_SEPARATOR; ';' (with a MIN line) when
// the key cannot be read.
char getLineSeparator();
// First character of [GENERAL] FILED_SEPARATOR (the key's spelling is the
// file's); '#' (with an INFO line) when it cannot be read. A value written as
// '#' reads as no value, so '#' is only ever the default.
char getFieldSeparator();

// Replaces every trailing ' ', '\t', ';' and '\n' with NUL, walking back to
// the first other character (the first character of the string is the last
// one examined). '\r' stays. Returns str; null stays null.
char* rTrim(char* str);
// Pointer to the first of the first strlen(str) - 1 characters that is
// neither ' ' nor '\t'; str itself when all of them are (the last character
// is never examined: " 5" comes back unchanged). Does not modify str.
char* lTrim(char* str);
// Every character a hexadecimal digit ('0'-'9', 'a'-'f', 'A'-'F'; anything
// else counts 0), accumulated in 32 bits (higher digits drop off). No prefix
// handling; "" gives 0.
xi32 hex2Dec(const char* val);
// hex2Dec of the whole text when it contains "0x" or "0X" anywhere, else the
// decimal value (leading blanks and a sign accepted, stops at the first
// non-digit) cut to 32 bits. Null gives 0. Never fails.
xi32 chkNumVal(const char* val);
// "fltEventTypeAlarm", "fltEventTypeFault", "fltEventTypeStatus", or
// "Unknown(%d)" in a static 128-byte buffer overwritten by the next call.
char* osUtilEventType2Str(FltEventType eventType);

// One select buffer of a row object of the alarm or registration classes:
// the owning object, a heap array of one row object per table row holding
// the copies of the selected rows, how many were selected and the next to
// hand out.
struct SelectBuff {
  void* mObjPtr;
  void* mSelectBuff;
  xui32 mSelectCnt;
  xui32 mNextSelectIdx;
};
static_assert(sizeof(SelectBuff) == 24, "SelectBuff is 24 bytes");
using SelectBuffArray = GenArray<SelectBuff>;
using SelectBuffArrayEle = GenArrayEle<SelectBuff>;

// ---------------------------------------------------------------------------
// Data-file plumbing (internal to the OAM table libraries).

// Longest data-file path.
constexpr int OAM_DATA_PATH_MAX = 1023;

// "$QZ_HOME/COMMON/data/<fileName>" into path (OAM_DATA_PATH_MAX + 1 bytes).
// uFalse (with a MIN line) when QZ_HOME is not set or the path is longer than
// 1023 characters.
Boolean oamShmDataPath(const char* fileName, char* path);

// Opens the data file fileName for reading (its path into `path`, which holds
// OAM_DATA_PATH_MAX + 1 bytes); null after "file open error: name(%s) e(%s)"
// (MIN, APP, under src) when the path cannot be formed or the file opened.
FILE* oamShmOpenData(const char* fileName, char* path, const char* src);

// Decimal value of a data-file field read like atol (leading blanks, a sign,
// digits up to the first other character; no digits give 0), without atol's
// undefined overflow: values beyond a long are clamped.
long oamShmAtol(const char* text);

// Called once per record of a data file with its fields (split at the field
// separator, empty fields skipped, each trimmed with rTrim then lTrim, at most
// maxFields). Returns shmRtn_Success to go on, shmRtn_Fail to stop the load.
typedef ShmRtn (*OamShmRecordFn)(char** fields, int count, void* user);

// Reads a data file by the loaders' rules: lines in pieces of at most 2,047
// characters; pieces without the line separator (newline included) gather in
// a pending text; a piece with it completes the record, which is the pending
// text up to the first line separator (the rest of the piece is dropped). A
// record above 4,095 characters is dropped with a MIN line and loading goes
// on; text after the last line separator gives no record. shmRtn_Success at
// the end of the file, shmRtn_Fail when onRecord stopped the load.
ShmRtn oamShmReadRecords(FILE* fp, int maxFields, OamShmRecordFn onRecord, void* user);

// A data file rewritten whole without ever showing a partial file: lines go
// to "<path>.<pid>.tmp" in the same directory, which mCommit renames over the
// file. An object that is destroyed without a commit removes its temporary
// file. The callers hold the segment semaphore, so writers of one file never
// overlap.
class OamShmFileWriter {
 public:
  OamShmFileWriter() = default;
  ~OamShmFileWriter();
  OamShmFileWriter(const OamShmFileWriter&) = delete;
  OamShmFileWriter& operator=(const OamShmFileWriter&) = delete;

  // Forms the path of fileName and opens the temporary file; uFalse (MIN line
  // with the reason) when either fails.
  Boolean mOpen(const char* fileName);
  // Appends one text; uFalse once any write failed.
  Boolean mWrite(const char* text);
  // Closes and renames over the file; uFalse (MIN line, temporary removed)
  // when a write, the close or the rename failed.
  Boolean mCommit();

 private:
  FILE* mFp = nullptr;
  bool mFailed = false;
  char mPath[OAM_DATA_PATH_MAX + 1] = {};
  char mTmp[OAM_DATA_PATH_MAX + 32] = {};
};

// Text of an empty field as written to a data file: one blank (a tab when the
// blank is the field separator), which the loader trims back to empty, so an
// empty text never turns into two adjacent separators that the loader would
// merge.
const char* oamShmFileText(const char* text);

// uTrue when text (bounded by size) holds the field separator, the line
// separator or a newline: such a text would split or end its record.
Boolean oamShmTextBreaksRecord(const char* text, size_t size);

// Copies a text field of at most size - 1 characters, stopping at the source's
// NUL or at its field end, and always ends the copy with NUL: a text read from
// shared memory is never trusted to be terminated.
void oamShmCopyText(char* dst, const char* src, size_t size);

#endif  // OAMSHMUTIL_H
