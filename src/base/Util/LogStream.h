// Stream-style builder of log records: name the level, file and line once
// with head(), append text and numbers with <<, end the record with LS_put.
// The collected text is written verbatim as one record through uLogGen.
//
// Like every record writer the stream tests no mask: the caller guards the
// whole record.
#ifndef LOGSTREAM_H
#define LOGSTREAM_H

#include "UType.h"

enum LogStreamAction { LS_put = 0 };

// Counted text appended by LogStream: at most mLen characters, stopping at a
// NUL. A holder made with a size owns its buffer; one made by LogStrn only
// points at the caller's text.
class LogStrnBuf {
 public:
  char* mBuf;
  int mLen;

  LogStrnBuf();
  explicit LogStrnBuf(int len);
  ~LogStrnBuf();
  LogStrnBuf(const LogStrnBuf&) = delete;
  LogStrnBuf& operator=(const LogStrnBuf&) = delete;

 private:
  bool mOwned;
};

class LogStream {
 public:
  xui32 mLevel;
  const char* mFile;
  int mLine;
  char* mBuf;
  int mOffset;
  int mMaxSize;

  LogStream();
  explicit LogStream(int size);
  ~LogStream();
  LogStream(const LogStream&) = delete;
  LogStream& operator=(const LogStream&) = delete;

  void init(int size);
  void resize(int size);
  LogStream& head(xui32 level, const char* file, int line);
  char* cstr();
  void put();
  void clearBuf();
  void clearAll();

  LogStream& operator<<(LogStreamAction act);
  LogStream& operator<<(LogStrnBuf& buf);
  LogStream& operator<<(char c);
  LogStream& operator<<(char* s);
  LogStream& operator<<(unsigned char* s);
  LogStream& operator<<(const char* s);
  LogStream& operator<<(const unsigned char* s);

 private:
  void mFlush();
  void mAppend(const char* s, int len);
};

LogStream& operator<<(LogStream& ls, int v);
LogStream& operator<<(LogStream& ls, long v);
LogStream& operator<<(LogStream& ls, unsigned int v);
LogStream& operator<<(LogStream& ls, unsigned long v);
LogStream& operator<<(LogStream& ls, void* v);
LogStream& operator<<(LogStream& ls, float v);
LogStream& operator<<(LogStream& ls, double v);
LogStream& operator<<(LogStream& ls, Boolean v);
LogStream& operator<<(LogStream& ls, bool v);

// Value holders: each returns the one global holder, which the next call
// overwrites; append it before the next call.
LogStrnBuf& LogHex(xui32 val);
LogStrnBuf& LogHex(xui32 val, int len);
LogStrnBuf& LogFloat(float val, int len);
LogStrnBuf& LogStrn(char* str, int len);
LogStrnBuf& LogStrn(unsigned char* str, int len);
LogStrnBuf& LogStrn(const char* str, int len);
LogStrnBuf& LogStrn(const unsigned char* str, int len);

extern LogStream g_LogStream;      // 10,240 characters
extern LogStrnBuf g_LogSNumBuf;    // 32-byte holder of LogHex and LogFloat
extern LogStrnBuf g_LogSStrnBuf;   // holder of LogStrn (points at the caller's text)

#endif  // LOGSTREAM_H
