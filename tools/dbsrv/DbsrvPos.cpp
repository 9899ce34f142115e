// The positioned stage: see DbsrvPos.h.
#include "DbsrvPos.h"

#include <cctype>

namespace dbsrv {

namespace {

// The end (index after the closing quote) of the quoted part that starts at
// aStart, doubled quotes included; aText.size() when it is not closed.
size_t sQuotedEnd(const std::string& aText, size_t aStart) {
  const char q = aText[aStart];
  size_t j = aStart + 1;
  while (j < aText.size()) {
    if (aText[j] == q) {
      if (j + 1 < aText.size() && aText[j + 1] == q) {
        j += 2;
        continue;
      }
      return j + 1;
    }
    j++;
  }
  return aText.size();
}

}  // namespace

std::string posAdaptNames(const std::string& aText, const std::string& aUser) {
  std::string sUser;
  for (const char c : aUser) sUser += static_cast<char>(toupper(static_cast<unsigned char>(c)));
  std::string out;
  out.reserve(aText.size());
  size_t i = 0;
  const size_t n = aText.size();
  while (i < n) {
    const char c = aText[i];
    const char sNext = i + 1 < n ? aText[i + 1] : '\0';
    if (c == '\'' || c == '"') {
      const size_t e = sQuotedEnd(aText, i);
      const bool sClosed = e <= n && aText[e - 1] == c && e - i >= 2;
      if (c == '"' && sClosed && !sUser.empty() && e < n && aText[e] == '.' &&
          aText.compare(i + 1, e - i - 2, sUser) == 0 && e - i - 2 == sUser.size()) {
        out += "main";
      } else {
        out.append(aText, i, e - i);
      }
      i = e;
    } else if (c == '-' && sNext == '-') {
      const size_t e = aText.find('\n', i);
      const size_t sEnd = e == std::string::npos ? n : e;
      out.append(aText, i, sEnd - i);
      i = sEnd;
    } else if (c == '/' && sNext == '*') {
      const size_t e = aText.find("*/", i + 2);
      const size_t sEnd = e == std::string::npos ? n : e + 2;
      out.append(aText, i, sEnd - i);
      i = sEnd;
    } else {
      out += c;
      i++;
    }
  }
  return out;
}

}  // namespace dbsrv
