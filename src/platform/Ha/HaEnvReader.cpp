// Checked reading of the topology variables (HaEnvReader.h).
#include "HaEnvReader.h"

// Skips blanks and tabs, then takes the run up to the next one; "  a\tbc " gives "a" and "bc", and
// trailing blanks add nothing because the empty run is not stored. Null or empty text gives no
// words.
std::vector<std::string> haEnvSplitWords(const char* text) {
  std::vector<std::string> out;
  if (text == nullptr) return out;
  const char* p = text;
  while (*p != '\0') {
    while (*p == ' ' || *p == '\t') ++p;
    const char* start = p;
    while (*p != '\0' && *p != ' ' && *p != '\t') ++p;
    if (p > start) out.emplace_back(start, static_cast<size_t>(p - start));
  }
  return out;
}

bool haEnvParseNum(const std::string& word, xui64 max, xui64* out) {
  // Twenty digits is the length of the largest 64-bit value, so longer words are refused before
  // the loop.
  if (word.empty() || word.size() > 20) return false;
  xui64 v = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return false;
    const xui64 d = static_cast<xui64>(c - '0');
    // Accepts a digit only if v*10+d stays within max; with max 255, "255" passes (25 <= 250/10),
    // while "256" fails (25 > 249/10).
    if (v > (max - d) / 10) return false;
    v = v * 10 + d;
  }
  *out = v;
  return true;
}

HaEnvItemReader::HaEnvItemReader(const HaEnvLog& log, const char* var, const char* value)
    : mLog(log), mVar(var), mValue(value), mWords(haEnvSplitWords(value)), mPos(0) {}

bool HaEnvItemReader::mMissing(const char* field) {
  if (mPos < mWords.size()) return false;
  ULOG(L_MIN, mLog.mMask, mLog.mSrc, "<%s> : %s = %s : %s missing. item skipped", mLog.mCls, mVar, mValue, field);
  return true;
}

bool HaEnvItemReader::mNum(xui64 max, const char* field, xui64* out) {
  if (mMissing(field)) return false;
  // The position moves on only when the number is accepted.
  if (!haEnvParseNum(mWords[mPos], max, out)) {
    ULOG(L_MIN, mLog.mMask, mLog.mSrc, "<%s> : %s = %s : bad %s[%s]. item skipped", mLog.mCls, mVar, mValue, field,
         mWords[mPos].c_str());
    return false;
  }
  ++mPos;
  return true;
}

bool HaEnvItemReader::mText(char* dst, size_t width, const char* field) {
  if (mMissing(field)) return false;
  // A text that is too long is cut and still consumed.
  mCopy(dst, width, mWords[mPos++], field);
  return true;
}

bool HaEnvItemReader::mWord(std::string* out, const char* field) {
  if (mMissing(field)) return false;
  *out = mWords[mPos++];
  return true;
}

bool HaEnvItemReader::mPeek(std::string* out) const {
  if (mPos >= mWords.size()) return false;
  *out = mWords[mPos];
  return true;
}

void HaEnvItemReader::mCopy(char* dst, size_t width, const std::string& word, const char* field) {
  // haCopyText answers uTrue when it cut the text; the line names width - 1 because one byte holds
  // the NUL.
  if (haCopyText(dst, width, word.c_str(), word.size()) == uTrue)
    ULOG(L_MIN, mLog.mMask, mLog.mSrc, "<%s> : %s %s longer than %u characters. cut", mLog.mCls, mVar, field,
         static_cast<unsigned>(width - 1));
}

bool HaEnvItemReader::mCount(xui32 room, const char* field, xui32* out) {
  xui64 n = 0;
  if (!mNum(0xFFFFFFFFull, field, &n)) return false;
  // A count of 12 with room 8 becomes 8, with a line.
  if (n > room) {
    ULOG(L_MIN, mLog.mMask, mLog.mSrc, "<%s> : %s %s[%u] over %u. cut", mLog.mCls, mVar, field,
         static_cast<unsigned>(n), room);
    n = room;
  }
  *out = static_cast<xui32>(n);
  return true;
}

void HaEnvItemReader::mShort(xui32 count, xui32 n, const char* field) {
  ULOG(L_MIN, mLog.mMask, mLog.mSrc, "<%s> : %s = %s : %s number[%u] but %u given. %u kept", mLog.mCls, mVar, mValue,
       field, count, n, n);
}
