// Stream-style log record builder.
#include "LogStream.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
const int kNumBufSize = 32;
const int kDefaultStreamSize = 10240;
}  // namespace

LogStream g_LogStream;
LogStrnBuf g_LogSNumBuf(kNumBufSize);
LogStrnBuf g_LogSStrnBuf;

// ---------------------------------------------------------------------------
LogStrnBuf::LogStrnBuf() : mBuf(nullptr), mLen(0), mOwned(false) {}

LogStrnBuf::LogStrnBuf(int len) : mBuf(nullptr), mLen(0), mOwned(true) {
  mBuf = static_cast<char*>(calloc(static_cast<size_t>(len > 0 ? len : 1), 1));
}

LogStrnBuf::~LogStrnBuf() {
  if (mOwned) free(mBuf);
  mBuf = nullptr;
  mLen = 0;
}

// ---------------------------------------------------------------------------
LogStream::LogStream() : mBuf(nullptr) { init(kDefaultStreamSize); }

LogStream::LogStream(int size) : mBuf(nullptr) { init(size); }

LogStream::~LogStream() {
  free(mBuf);
  mBuf = nullptr;
}

void LogStream::init(int size) {
  if (size < 1) size = 1;
  // Ten bytes beyond mMaxSize leave room for the NUL written at mBuf[mMaxSize] when the record is
  // exactly full.
  mBuf = static_cast<char*>(malloc(static_cast<size_t>(size) + 10));
  mBuf[0] = '\0';
  mMaxSize = size;
  mLevel = 0;
  mFile = nullptr;
  mLine = 0;
  mOffset = 0;
  ULOG(L_CRIT, APP, "LogStream", "LogStream::init: maxSize(%d)", size);
}

// Discards any pending text and resets level, file and line through init.
void LogStream::resize(int size) {
  free(mBuf);
  mBuf = nullptr;
  init(size);
}

// Writes the collected text as one record; the text is the message itself,
// never a format.
void LogStream::mFlush() {
  mBuf[mOffset] = '\0';
  uLogGen(mLevel, mFile != nullptr ? mFile : "NOT INIT", mLine, "%s", mBuf);
}

void LogStream::mAppend(const char* s, int len) {
  // Text longer than the buffer is split into several records: with mMaxSize 10, appending 25
  // characters writes two records of 10 and leaves 5 pending.
  while (len > 0) {
    // The buffer is flushed only when a further character arrives, so text that fills it exactly
    // stays pending until the next append or flush.
    if (mOffset >= mMaxSize) {
      mFlush();
      mOffset = 0;
    }
    int n = mMaxSize - mOffset;
    if (n > len) n = len;
    memcpy(mBuf + mOffset, s, static_cast<size_t>(n));
    mOffset += n;
    s += n;
    len -= n;
  }
  mBuf[mOffset] = '\0';
}

LogStream& LogStream::head(xui32 level, const char* file, int line) {
  // Pending text from a record that had a file or line is written before the new header is taken.
  if (mOffset > 0 && (mFile != nullptr || mLine != 0)) {
    mFlush();
    mOffset = 0;
    mBuf[0] = '\0';
  }
  // With neither file nor line the pending text starts the new record.
  mLevel = level;
  mFile = file;
  mLine = line;
  return *this;
}

char* LogStream::cstr() {
  mBuf[mOffset] = '\0';
  return mBuf;
}

// Writes the text but keeps it, so a later append extends it and the next put writes it again; <<
// LS_put clears the buffer after writing.
void LogStream::put() { mFlush(); }

void LogStream::clearBuf() {
  mOffset = 0;
  mBuf[0] = '\0';
}

void LogStream::clearAll() {
  clearBuf();
  mLevel = 0;
  mFile = nullptr;
  mLine = 0;
}

LogStream& LogStream::operator<<(LogStreamAction act) {
  if (act == LS_put) {
    mFlush();
    clearBuf();
  } else {
    ULOG(L_CRIT, APP, "LogStream", "LogStream::Invalid Action");
  }
  return *this;
}

LogStream& LogStream::operator<<(LogStrnBuf& buf) {
  // Appends at most mLen characters and stops earlier at the first NUL; a null buffer or an mLen
  // of zero or less appends nothing.
  if (buf.mBuf != nullptr && buf.mLen > 0) {
    const void* nul = memchr(buf.mBuf, '\0', static_cast<size_t>(buf.mLen));
    int len = nul ? static_cast<int>(static_cast<const char*>(nul) - buf.mBuf) : buf.mLen;
    mAppend(buf.mBuf, len);
  }
  return *this;
}

LogStream& LogStream::operator<<(char c) {
  mAppend(&c, 1);
  return *this;
}

LogStream& LogStream::operator<<(const char* s) {
  if (s != nullptr) mAppend(s, static_cast<int>(strlen(s)));
  return *this;
}

LogStream& LogStream::operator<<(char* s) { return *this << static_cast<const char*>(s); }

LogStream& LogStream::operator<<(unsigned char* s) { return *this << reinterpret_cast<const char*>(s); }

LogStream& LogStream::operator<<(const unsigned char* s) { return *this << reinterpret_cast<const char*>(s); }

// ---------------------------------------------------------------------------
namespace {
template <typename T>
LogStream& sNum(LogStream& ls, const char* fmt, T v) {
  char tmp[kNumBufSize];
  // snprintf cuts output longer than 31 characters to fit the 32-byte buffer, as with a large
  // double printed with %f.
  snprintf(tmp, sizeof(tmp), fmt, v);
  return ls << static_cast<const char*>(tmp);
}
}  // namespace

LogStream& operator<<(LogStream& ls, int v) { return sNum(ls, "%d", v); }
LogStream& operator<<(LogStream& ls, long v) { return sNum(ls, "%ld", v); }
LogStream& operator<<(LogStream& ls, unsigned int v) { return sNum(ls, "%u", v); }
LogStream& operator<<(LogStream& ls, unsigned long v) { return sNum(ls, "%lu", v); }
LogStream& operator<<(LogStream& ls, void* v) { return sNum(ls, "%p", v); }
LogStream& operator<<(LogStream& ls, float v) { return sNum(ls, "%f", static_cast<double>(v)); }
LogStream& operator<<(LogStream& ls, double v) { return sNum(ls, "%f", v); }

// Prints 1 as True and 0 as False; any other value shows its raw number, so 2 prints as True(2).
LogStream& operator<<(LogStream& ls, Boolean v) {
  int raw = static_cast<int>(v);
  if (raw == 1) return ls << "True";
  if (raw == 0) return ls << "False";
  return sNum(ls, "True(%d)", raw);
}

LogStream& operator<<(LogStream& ls, bool v) {
  // A bool is one byte; a byte other than 0 or 1 is printed as it is.
  unsigned char raw;
  memcpy(&raw, &v, 1);
  if (raw == 1) return ls << "true";
  if (raw == 0) return ls << "false";
  return sNum(ls, "true(%d)", static_cast<int>(raw));
}

// ---------------------------------------------------------------------------
namespace {
LogStrnBuf& sSetNum(int n) {
  // snprintf returns the untruncated length or a negative error, so mLen is clamped to 0..31 to
  // match what the buffer holds.
  if (n < 0) n = 0;
  if (n > kNumBufSize - 1) n = kNumBufSize - 1;
  g_LogSNumBuf.mLen = n;
  return g_LogSNumBuf;
}
}  // namespace

LogStrnBuf& LogHex(xui32 val) { return sSetNum(snprintf(g_LogSNumBuf.mBuf, kNumBufSize, "0x%x", val)); }

LogStrnBuf& LogHex(xui32 val, int len) {
  // "0x" and at most 29 digits fill the 32-byte holder.
  if (len > kNumBufSize - 3) len = kNumBufSize - 3;
  // %.*x zero-pads to at least len digits: LogHex(0xAB, 4) gives "0x00ab" and mLen 6.
  return sSetNum(snprintf(g_LogSNumBuf.mBuf, kNumBufSize, "0x%.*x", len, val));
}

LogStrnBuf& LogFloat(float val, int len) {
  // len is not clamped here; sSetNum cuts mLen to 31 when the formatted value is longer, and a
  // negative len makes printf use its default precision of 6.
  return sSetNum(snprintf(g_LogSNumBuf.mBuf, kNumBufSize, "%.*f", len, static_cast<double>(val)));
}

LogStrnBuf& LogStrn(char* str, int len) {
  // Only the pointer is stored; the caller's text must stay valid until the holder is appended,
  // and the non-owning holder never frees it.
  g_LogSStrnBuf.mBuf = str;
  g_LogSStrnBuf.mLen = len;
  return g_LogSStrnBuf;
}

LogStrnBuf& LogStrn(unsigned char* str, int len) { return LogStrn(reinterpret_cast<char*>(str), len); }

LogStrnBuf& LogStrn(const char* str, int len) { return LogStrn(const_cast<char*>(str), len); }

LogStrnBuf& LogStrn(const unsigned char* str, int len) {
  return LogStrn(const_cast<char*>(reinterpret_cast<const char*>(str)), len);
}
