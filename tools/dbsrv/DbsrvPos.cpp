// The positioned stage: see DbsrvPos.h.
#include "DbsrvPos.h"

#include "DbsrvSql.h"

#include <cctype>

namespace dbsrv {

// Copies the text in one pass. Quoted spans and comments are taken whole, so a user name inside a
// string literal or a comment is left as written. The user is upper-cased once, before the loop.
std::string posAdaptNames(const std::string& aText, const std::string& aUser) {
  std::string sUser;
  for (const char c : aUser) sUser += static_cast<char>(toupper(static_cast<unsigned char>(c)));
  std::string out;
  out.reserve(aText.size());
  size_t i = 0;
  const size_t n = aText.size();
  while (i < n) {
    const char c = aText[i];
    if (c == '\'' || c == '"') {
      const size_t e = sqlQuotedEnd(aText, i);
      const bool sClosed = e <= n && aText[e - 1] == c && e - i >= 2;
      // Only a closed double-quoted name becomes main, and only when it has exactly the user's
      // length and bytes and a dot follows at once. With user sys, "SYS". becomes main. but "sys".
      // stays, because the quoted side is not upper-cased.
      if (c == '"' && sClosed && !sUser.empty() && e < n && aText[e] == '.' &&
          aText.compare(i + 1, e - i - 2, sUser) == 0 && e - i - 2 == sUser.size()) {
        out += "main";
      } else {
        out.append(aText, i, e - i);
      }
      i = e;
    } else if (const size_t sEnd = sqlCommentEnd(aText, i); sEnd != i) {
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
