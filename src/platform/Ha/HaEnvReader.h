// Checked reading of the topology variables, shared by the environment
// sources of the HA and IPC topologies (HaConfigEnv.cpp, IpcConfigEnv.cpp).
//
// A list variable holds item names separated by blanks; each item's value
// is read from the item variable (prefix + name), whose fields are separated
// by blanks. Every value is checked and never read past its end:
//   - an item whose variable is absent, or whose fixed fields are missing or
//     not numbers of their width, is skipped with a MIN line;
//   - a count above its list is cut to the list, and a list with fewer
//     entries than its count (or a malformed entry) keeps those read before,
//     each with a MIN line;
//   - texts longer than their field are cut with a MIN line;
//   - a table that is full ends its list with a MIN line.
// Lines go under the caller's mask, source name and class name (HaEnvLog).
#ifndef HAENVREADER_H
#define HAENVREADER_H

#include <cstdlib>
#include <string>
#include <vector>

#include "HaPriv.h"
#include "UType.h"

// Who logs: mask, source file name and the class named in the lines.
struct HaEnvLog {
  xui32 mMask;
  const char* mSrc;
  const char* mCls;
};

// Blank-separated words (blanks and tabs, any number).
std::vector<std::string> haEnvSplitWords(const char* text);
// A decimal number of at most `max`; leading zeros allowed, signs not.
bool haEnvParseNum(const std::string& word, xui64 max, xui64* out);

// The fields of one item value, read in order.
class HaEnvItemReader {
 public:
  HaEnvItemReader(const HaEnvLog& log, const char* var, const char* value);

  // The next field as a number of at most max; false (logged) otherwise.
  bool mNum(xui64 max, const char* field, xui64* out);
  // The next field as text, cut to `width` bytes with its NUL.
  bool mText(char* dst, size_t width, const char* field);
  // The next field, whole.
  bool mWord(std::string* out, const char* field);
  // The next field without consuming it; false at the end.
  bool mPeek(std::string* out) const;
  // Skips one field.
  void mSkip() { ++mPos; }
  void mCopy(char* dst, size_t width, const std::string& word, const char* field);
  // A count field: cut to `room` with a line.
  bool mCount(xui32 room, const char* field, xui32* out);
  // Up to `count` numeric entries of at most max; the number read (fewer
  // than count when the value ends or an entry is malformed, with a line).
  template <typename T>
  xui32 mList(xui32 count, xui64 max, const char* field, T* out) {
    xui32 n = 0;
    for (; n < count; ++n) {
      xui64 v = 0;
      if (mPos >= mWords.size() || !haEnvParseNum(mWords[mPos], max, &v)) break;
      out[n] = static_cast<T>(v);
      ++mPos;
    }
    if (n < count) mShort(count, n, field);
    return n;
  }
  // Up to `count` text entries of `width` bytes each.
  template <size_t W>
  xui32 mTextList(xui32 count, char (*out)[W], const char* field) {
    xui32 n = 0;
    for (; n < count && mPos < mWords.size(); ++n) mCopy(out[n], W, mWords[mPos++], field);
    if (n < count) mShort(count, n, field);
    return n;
  }

 private:
  bool mMissing(const char* field);
  void mShort(xui32 count, xui32 n, const char* field);
  HaEnvLog mLog;
  const char* mVar;
  const char* mValue;
  std::vector<std::string> mWords;
  size_t mPos;
};

// Entries joined by ":" for a record line, cut at 1024 bytes (a static
// buffer that the next call overwrites).
template <typename T>
const char* haEnvJoined(const T* ids, xui32 n) {
  static char text[1024];
  HaTextBuf t(text, sizeof(text));
  t.mAddList(ids, n, ":");
  return t.mStr();
}

// Walks one list variable: its value is logged at INFO as "<logName> = %s";
// for each item name, the item variable's value goes to readItem(name, var,
// value), which answers false to end the whole walk (then false here). An
// absent item variable is skipped with a line; *count reaching room ends the
// list with a line.
template <typename ReadItem>
bool haEnvWalkList(const HaEnvLog& log, const char* listVar, const char* logName, const char* prefix, xui32 room,
                   xui32* count, ReadItem readItem) {
  const char* list = getenv(listVar);
  ULOG(L_INFO, log.mMask, log.mSrc, "%s = %s", logName, list != nullptr ? list : "(null)");
  for (const std::string& item : haEnvSplitWords(list)) {
    if (*count >= room) {
      ULOG(L_MIN, log.mMask, log.mSrc, "<%s> : %s more than %u items. the rest is left out", log.mCls, listVar, room);
      break;
    }
    char var[128];
    snprintf(var, sizeof(var), "%s%s", prefix, item.c_str());
    const char* value = getenv(var);
    if (value == nullptr) {
      ULOG(L_MIN, log.mMask, log.mSrc, "<%s> : %s is not set. item[%s] skipped", log.mCls, var, item.c_str());
      continue;
    }
    ULOG(L_INFO, log.mMask, log.mSrc, "%s = %s", var, value);
    if (!readItem(item, var, value)) return false;
  }
  return true;
}

#endif  // HAENVREADER_H
