/*
 * Keeps one append-only record file under a byte cap. mOpen counts what the file already holds.
 * mWrite cuts an over-long record, and when the next line would pass the cap it first moves the
 * file to PATH.1 through mRotate. It counts only the bytes actually written.
 */
#include "StandinRecord.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

StandinRecord::~StandinRecord() { mClose(); }

bool StandinRecord::mOpen(const std::string& path, unsigned long long cap) {
  mClose();
  mFile = fopen(path.c_str(), "a");
  if (mFile == nullptr) return false;
  mPath = path;
  mCap = cap;
  struct stat st;
  mBytes = fstat(fileno(mFile), &st) == 0 ? static_cast<unsigned long long>(st.st_size) : 0;
  return true;
}

void StandinRecord::mClose() {
  if (mFile != nullptr) fclose(mFile);
  mFile = nullptr;
  mBytes = 0;
}

void StandinRecord::mRotate() {
  fclose(mFile);
  const bool moved = rename(mPath.c_str(), (mPath + ".1").c_str()) == 0;
  mFile = fopen(mPath.c_str(), moved ? "a" : "w");
  mBytes = 0;
}

void StandinRecord::mWrite(const std::string& text) {
  if (mFile == nullptr) return;
  size_t len = text.size();
  if (mCap != 0) {
    if (len + 1 > mCap) len = static_cast<size_t>(mCap - 1);
    // A file is only moved when it already holds something. With cap 65536, 65000 bytes held and a
    // 600-byte text, 65000 + 601 passes the cap, so the file moves before the write.
    if (mBytes + len + 1 > mCap && mBytes > 0) {
      mRotate();
      if (mFile == nullptr) return;
    }
  }
  const size_t put = fwrite(text.data(), 1, len, mFile);
  const bool ended = fputc('\n', mFile) != EOF;
  fflush(mFile);
  mBytes += put + (ended ? 1 : 0);
}

bool standinParseCap(const char* text, unsigned long long* cap) {
  if (text == nullptr || *text < '0' || *text > '9') return false;
  errno = 0;
  char* end = nullptr;
  unsigned long long v = strtoull(text, &end, 10);
  if (errno != 0) return false;
  unsigned shift = 0;
  if (*end == 'k' || *end == 'K') shift = 10;
  else if (*end == 'M') shift = 20;
  else if (*end == 'G') shift = 30;
  if (shift != 0) ++end;
  // A suffix that would push bits past 64 is refused. k is taken in either case, but M and G only
  // in upper case.
  if (*end != '\0' || (shift != 0 && (v >> (64 - shift)) != 0)) return false;
  v <<= shift;
  if (v != 0 && v < StandinRecord::kMinCap) return false;
  *cap = v;
  return true;
}
