/*
 * Reads and writes the OAM data files and supplies small text helpers for their loaders.
 * oamShmOpenData forms "$QZ_HOME/COMMON/data/<name>" and opens it. oamShmReadRecords then joins
 * fgets pieces into records ended by lineSeparator, and sRecord splits each record at
 * fieldSeparator[0], trims each field with rTrim then lTrim and passes the field pointers to the
 * caller's callback. Writing goes through OamShmFileWriter, whose mOpen, mWrite and mCommit must
 * be called in that order; the real file is replaced only at mCommit.
 */
#include "OamShmUtil.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "OaIfIni.h"

namespace {

const char kSrc[] = "OamShmUtil";

// Longest line piece read at once and longest pending record.
constexpr size_t kPieceMax = 2047;
constexpr size_t kPendingMax = 4095;

char gOsUtilStr[128];

}  // namespace

char getLineSeparator() {
  char* value = nullptr;
  // An unreadable key, a null value and an empty value all fall back to the default. Only the
  // first character of a longer value is used, so "|;" gives '|'.
  if (oaIfIniGetGeneralValue("LINE_SEPARATOR", &value) == oaRtnSuccess && value != nullptr && value[0] != '\0')
    return value[0];
  ULOG(L_MIN, APP, kSrc, "get Line Separator fail.[DEFAULT_LINE_SEPARATOR](ret=%c)", DEFAULT_LINE_SEPARATOR);
  return DEFAULT_LINE_SEPARATOR;
}

char getFieldSeparator() {
  char* value = nullptr;
  if (oaIfIniGetGeneralValue("FILED_SEPARATOR", &value) == oaRtnSuccess && value != nullptr && value[0] != '\0')
    return value[0];
  ULOG(L_INFO, APP, kSrc, "use default[DEFAULT_FILED_SEPARATOR](ret=%c)", DEFAULT_FILED_SEPARATOR);
  return DEFAULT_FILED_SEPARATOR;
}

char* rTrim(char* str) {
  if (str == nullptr) return nullptr;
  // Walks back from the end, putting NUL over each trailing blank, tab, ';' or newline: "ab ;\n"
  // becomes "ab", and a string made only of such characters becomes "".
  for (size_t i = strlen(str); i > 0; --i) {
    char c = str[i - 1];
    if (c != ' ' && c != '\t' && c != ';' && c != '\n') break;
    str[i - 1] = '\0';
  }
  return str;
}

char* lTrim(char* str) {
  if (str == nullptr) return nullptr;
  const size_t len = strlen(str);
  // The last character is never examined: a field of one blank and one digit
  // keeps its blank, as the stored files have always been read.
  for (size_t i = 0; i + 1 < len; ++i) {
    if (str[i] != ' ' && str[i] != '\t') return str + i;
  }
  return str;
}

xi32 hex2Dec(const char* val) {
  if (val == nullptr) return 0;
  xui32 result = 0;
  // Each character adds one hex digit, so a "0x" prefix only contributes zero digits: "0x1F" goes
  // 0, 0, 1, 31 and gives 31.
  for (const char* p = val; *p != '\0'; ++p) {
    xui32 digit = 0;
    if (*p >= '0' && *p <= '9')
      digit = static_cast<xui32>(*p - '0');
    else if (*p >= 'a' && *p <= 'f')
      digit = static_cast<xui32>(*p - 'a' + 10);
    else if (*p >= 'A' && *p <= 'F')
      digit = static_cast<xui32>(*p - 'A' + 10);
    result = result * 16 + digit;
  }
  return static_cast<xi32>(result);
}

xi32 chkNumVal(const char* val) {
  if (val == nullptr) return 0;
  // The prefix may sit anywhere in the text: "10x" is read as hexadecimal and goes 1, 16, 256.
  if (strstr(val, "0x") != nullptr || strstr(val, "0X") != nullptr) return hex2Dec(val);
  // The low 32 bits of the decimal value.
  long v = oamShmAtol(val);
  // Going through the unsigned types keeps only the low 32 bits, so "-1" comes back as -1.
  return static_cast<xi32>(static_cast<xui32>(static_cast<unsigned long>(v)));
}

char* osUtilEventType2Str(FltEventType eventType) {
  switch (eventType) {
    // These are string literals, so callers must not write through the returned pointer.
    case fltEventTypeAlarm: return const_cast<char*>("fltEventTypeAlarm");
    case fltEventTypeFault: return const_cast<char*>("fltEventTypeFault");
    case fltEventTypeStatus: return const_cast<char*>("fltEventTypeStatus");
    default: break;
  }
  snprintf(gOsUtilStr, sizeof(gOsUtilStr), "Unknown(%d)", static_cast<int>(eventType));
  return gOsUtilStr;
}

// ---------------------------------------------------------------------------
// Data files

Boolean oamShmDataPath(const char* fileName, char* path) {
  const char* home = getenv("QZ_HOME");
  if (home == nullptr) {
    ULOG(L_MIN, APP, kSrc, "data file path fail: QZ_HOME is not set (%s)", fileName);
    return uFalse;
  }
  int n = snprintf(path, OAM_DATA_PATH_MAX + 1, "%s/COMMON/data/%s", home, fileName);
  // snprintf returns the length the full text would need, so a result above OAM_DATA_PATH_MAX
  // means the path was cut. Example: 1024 characters fails. The path is then emptied so a cut path
  // is never used.
  if (n < 0 || n > OAM_DATA_PATH_MAX) {
    path[0] = '\0';
    ULOG(L_MIN, APP, kSrc, "data file path fail: longer than %d characters (%s)", OAM_DATA_PATH_MAX, fileName);
    return uFalse;
  }
  return uTrue;
}

FILE* oamShmOpenData(const char* fileName, char* path, const char* src) {
  FILE* fp = nullptr;
  if (!oamShmDataPath(fileName, path)) {
    ULOG(L_MIN, APP, src, "file open error: name(%s) e(%s)", fileName, "no path");
    return nullptr;
  }
  fp = fopen(path, "r");
  if (fp == nullptr) ULOG(L_MIN, APP, src, "file open error: name(%s) e(%s)", path, strerror(errno));
  return fp;
}

long oamShmAtol(const char* text) { return text == nullptr ? 0 : strtol(text, nullptr, 10); }

namespace {

// Splits one record in place and hands its fields on.
ShmRtn sRecord(char* record, int maxFields, OamShmRecordFn onRecord, void* user) {
  // The array has room for only 64 pointers, so a larger maxFields is lowered to 64.
  char* fields[64];
  if (maxFields > 64) maxFields = 64;
  int count = 0;
  const char sep = fieldSeparator[0];
  char* p = record;
  while (*p != '\0' && count < maxFields) {
    while (*p == sep) ++p;  // empty fields are skipped
    if (*p == '\0') break;
    char* start = p;
    while (*p != '\0' && *p != sep) ++p;
    // Writing NUL over the separator ends each field in place. The fields point into record and
    // are valid only while it is.
    if (*p == sep) *p++ = '\0';
    fields[count++] = lTrim(rTrim(start));
  }
  // Called once per record, even with count 0. Its result decides whether loading goes on.
  return onRecord(fields, count, user);
}

}  // namespace

ShmRtn oamShmReadRecords(FILE* fp, int maxFields, OamShmRecordFn onRecord, void* user) {
  char piece[kPieceMax + 1];
  char pending[kPendingMax + 1];
  size_t pendingLen = 0;
  bool tooLong = false;
  pending[0] = '\0';
  while (fgets(piece, sizeof(piece), fp) != nullptr) {
    const size_t pieceLen = strlen(piece);
    char* end = strchr(piece, lineSeparator);
    // The piece holds no separator yet, so it joins the pending text, newline included. A line
    // without the separator therefore runs into the next one.
    if (end == nullptr) {
      // The limit of pendingLen + pieceLen <= 4095 leaves room for the copied NUL in the 4096-byte
      // buffer. Once a record is too long, its later pieces are skipped.
      if (!tooLong && pendingLen + pieceLen <= kPendingMax) {
        memcpy(pending + pendingLen, piece, pieceLen + 1);
        pendingLen += pieceLen;
      } else {
        tooLong = true;
      }
      continue;
    }
    // Only the text before the separator is kept. Example with ';': the piece "a#b;\n" gives
    // partLen 3 and the record "a#b", and the newline is dropped.
    const size_t partLen = static_cast<size_t>(end - piece);
    if (tooLong || pendingLen + partLen > kPendingMax) {
      // Kept whole, such a record would overrun the pending text; it is
      // dropped alone so that every other record still loads.
      ULOG(L_MIN, APP, kSrc, "record longer than %d characters dropped", static_cast<int>(kPendingMax));
    } else {
      memcpy(pending + pendingLen, piece, partLen);
      pending[pendingLen + partLen] = '\0';
      if (sRecord(pending, maxFields, onRecord, user) != shmRtn_Success) return shmRtn_Fail;
    }
    // Resets the state for the next record, whether this one was delivered or dropped.
    pendingLen = 0;
    pending[0] = '\0';
    tooLong = false;
  }
  return shmRtn_Success;
}

OamShmFileWriter::~OamShmFileWriter() {
  // An open mFp means mCommit never ran, so the unfinished temporary file is removed and the real
  // file stays as it was.
  if (mFp != nullptr) {
    fclose(mFp);
    unlink(mTmp);
  }
}

Boolean OamShmFileWriter::mOpen(const char* fileName) {
  if (!oamShmDataPath(fileName, mPath)) return uFalse;
  snprintf(mTmp, sizeof(mTmp), "%s.%d.tmp", mPath, static_cast<int>(getpid()));
  // Mode 0666 under the umask, as a file opened for writing by name would get.
  int fd = open(mTmp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    ULOG(L_MIN, APP, kSrc, "file open error: name(%s) e(%s)", mTmp, strerror(errno));
    return uFalse;
  }
  mFp = fdopen(fd, "w");
  if (mFp == nullptr) {
    ULOG(L_MIN, APP, kSrc, "file open error: name(%s) e(%s)", mTmp, strerror(errno));
    close(fd);
    unlink(mTmp);
    return uFalse;
  }
  mFailed = false;
  return uTrue;
}

Boolean OamShmFileWriter::mWrite(const char* text) {
  if (mFp == nullptr || mFailed) return uFalse;
  // The first failed fputs sets mFailed, and every later write is refused, so no text is written
  // after a gap.
  if (fputs(text, mFp) == EOF) mFailed = true;
  return mFailed ? uFalse : uTrue;
}

Boolean OamShmFileWriter::mCommit() {
  if (mFp == nullptr) return uFalse;
  // After a failed write the flush is skipped. The errno is kept so that a later close cannot
  // replace the first cause.
  bool ok = !mFailed && fflush(mFp) == 0;
  int e = errno;
  if (fclose(mFp) != 0 && ok) {
    ok = false;
    e = errno;
  }
  // Cleared before the rename, so the destructor will neither close the stream again nor remove
  // the file.
  mFp = nullptr;
  // rename replaces mPath in one step, so readers see either the old file or the complete new one.
  if (ok && rename(mTmp, mPath) != 0) {
    ok = false;
    e = errno;
  }
  if (!ok) {
    ULOG(L_MIN, APP, kSrc, "file write error: name(%s) e(%s)", mPath, strerror(e));
    unlink(mTmp);
    return uFalse;
  }
  return uTrue;
}

const char* oamShmFileText(const char* text) {
  if (text != nullptr && text[0] != '\0') return text;
  // Uses whichever of blank and tab is not the separator, so the placeholder never splits the
  // field.
  return fieldSeparator[0] == ' ' ? "\t" : " ";
}

Boolean oamShmTextBreaksRecord(const char* text, size_t size) {
  for (size_t i = 0; i < size && text[i] != '\0'; ++i) {
    if (text[i] == fieldSeparator[0] || text[i] == lineSeparator || text[i] == '\n') return uTrue;
  }
  return uFalse;
}

void oamShmCopyText(char* dst, const char* src, size_t size) {
  if (size == 0) return;
  size_t n = 0;
  // Example: size 4 and "abcdef" copy "abc" and then the NUL.
  while (n + 1 < size && src[n] != '\0') {
    dst[n] = src[n];
    ++n;
  }
  dst[n] = '\0';
}
