// The SQL stage of the stand-in (see DbsrvSql.h).
#include "DbsrvSql.h"

#include <sqlite3.h>

#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>
#include <chrono>
#include <unistd.h>

#include "DbsrvCatalog.h"
#include "DbsrvPos.h"
#include "DbsrvValue.h"

namespace dbsrv {

namespace {

// Guards gStatements. Every read or change of the map takes it, while each SQLite connection is
// itself opened serialized (kOpenFlags).
std::mutex gSqlMutex;
// The connection opened by sqlStart. It serves any thread that has no session connection of its
// own, and sqlEnabled reports whether it is open.
sqlite3* gDb = nullptr;
// Configured user names. The user at position i gets USER_ID i + 2 in SYS_USERS_, because id 1 is
// SYSTEM_.
std::vector<std::string> gUsers;
// Set from the charset by sqlStart (UTF8 gives 10000, KSC5601 gives 30000, anything else 20000)
// and reported by languageOf for character types.
uint32_t gLanguage = 20000;

// Prepared statements of all sessions, keyed by statement id. Each entry's mDb names the
// connection that owns it, and a lookup from a different connection is refused.
std::map<uint32_t, SqlStatement> gStatements;
std::string gMainUri;    // what sessions open
std::string gSystemUri;  // the shared SYSTEM_ catalog
int gBusyMs = 100;
// The cancel flag given to SLEEP_MS on the shared connection. Nothing sets it, so waits there
// always run to their end.
const std::atomic<bool> gNeverCancelled{false};
// Set per thread by sqlUseDb, so that calls made on a session's thread run on that session's own
// connection.
thread_local sqlite3* tDb = nullptr;

// Every statement in this file picks its connection through this choice.
sqlite3* db() { return tDb != nullptr ? tDb : gDb; }

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return s;
}

// $ and # may continue a name, as in V$DATABASE, but cannot start one.
bool isIdentStart(char c) { return isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isIdentChar(char c) { return isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#'; }

// Clearing the list after finalizing makes a second call on the same statement do nothing.
void finalize(SqlStatement* aStmt) {
  for (sqlite3_stmt* p : aStmt->mParts) sqlite3_finalize(p);
  aStmt->mParts.clear();
}

SqlError errorOf(int aRc, const std::string& aText) {
  SqlError e;
  e.mText = aText;
  // Masking with 0xFF folds extended codes, such as a unique-constraint code, into their primary
  // code.
  const int sPrimary = aRc & 0xFF;
  if (sPrimary == SQLITE_CONSTRAINT) {
    e.mCode = kErrConstraint;
  } else if (sPrimary == SQLITE_INTERRUPT) {
    e.mCode = kErrInterrupt;
  } else if (sPrimary == SQLITE_BUSY || sPrimary == SQLITE_LOCKED) {
    e.mCode = kErrBusy;
  } else if (aText.find("no such table") != std::string::npos) {
    // Errors without a primary code of their own are told apart by SQLite's message text. Anything
    // unmatched counts as a syntax error.
    e.mCode = kErrNoTable;
  } else if (aText.find("no such column") != std::string::npos) {
    e.mCode = kErrNoColumn;
  } else if (aText.find("already exists") != std::string::npos) {
    e.mCode = kErrTableExists;
  } else {
    e.mCode = kErrSyntax;
  }
  return e;
}

// TO_DATE(text, format): the value in the stored form of dates.
void toDate(sqlite3_context* aContext, int, sqlite3_value** aArgs) {
  // A NULL text gives NULL, and the format is not looked at.
  if (sqlite3_value_type(aArgs[0]) == SQLITE_NULL) {
    sqlite3_result_null(aContext);
    return;
  }
  const std::string sText = reinterpret_cast<const char*>(sqlite3_value_text(aArgs[0]));
  const std::string sFormat = reinterpret_cast<const char*>(sqlite3_value_text(aArgs[1]));
  DateFields d;
  // dateParse does the parsing. A mismatch fails the whole statement with this message rather than
  // giving NULL.
  if (!dateParse(sText, sFormat, &d)) {
    sqlite3_result_error(aContext, "Invalid date text for the format", -1);
    return;
  }
  // SQLITE_TRANSIENT makes SQLite copy the temporary string before it is destroyed.
  sqlite3_result_text(aContext, dateText(d).c_str(), -1, SQLITE_TRANSIENT);
}

// SLEEP_MS(n): waits n milliseconds and answers n; a cancel of the session
// ends the wait at once with an interrupt.
void sleepMs(sqlite3_context* aContext, int, sqlite3_value** aArgs) {
  // The user data is the cancel flag that setUpConnection registered for this connection.
  const auto* sCancel = static_cast<const std::atomic<bool>*>(sqlite3_user_data(aContext));
  const sqlite3_int64 sWanted = sqlite3_value_int64(aArgs[0]);
  // A zero or negative n puts the end in the past, so the loop is skipped and n is answered at
  // once.
  const auto sEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(sWanted);
  // Polling every 5 ms bounds how late a cancel is noticed.
  while (std::chrono::steady_clock::now() < sEnd) {
    if (sCancel != nullptr && sCancel->load()) {
      // An interrupt code makes errorOf report kErrInterrupt.
      sqlite3_result_error_code(aContext, SQLITE_INTERRUPT);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  sqlite3_result_int64(aContext, sWanted);
}

// ECHO(x): x as it is (the test function of output parameters).
void echo(sqlite3_context* aContext, int, sqlite3_value** aArgs) { sqlite3_result_value(aContext, aArgs[0]); }


// Errors are reduced to false. Callers that need the text read sqlite3_errmsg on the same
// connection.
bool run(const char* aSql) { return sqlite3_exec(db(), aSql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// SYS_TABLES_ follows the tables of main; new ones belong to aUser.
void refreshCatalog(const std::string& aUser) {
  // When aUser is not among gUsers, the owner id defaults to 2, the first configured user. Names
  // compare case-insensitively, and with duplicate names the last match wins.
  int sUserId = 2;
  for (size_t i = 0; i < gUsers.size(); i++) {
    if (upper(gUsers[i]) == upper(aUser)) sUserId = static_cast<int>(i) + 2;
  }
  // Rows for tables no longer in main are dropped first, so a dropped table leaves the catalog.
  run("DELETE FROM SYSTEM_.SYS_TABLES_ WHERE TABLE_NAME NOT IN (SELECT upper(name) FROM main.sqlite_master "
      "WHERE type = 'table')");
  char sSql[512];
  // Each new main table is added with TABLE_ID rowid + 1000 and owner aUser. DUAL, V$DATABASE and
  // SQLite's internal tables stay out, and tables already listed keep their owner. The %% becomes
  // the single % of the LIKE pattern.
  snprintf(sSql, sizeof(sSql),
           "INSERT INTO SYSTEM_.SYS_TABLES_ (TABLE_ID, USER_ID, TABLE_NAME, TABLE_TYPE, HIDDEN, TEMPORARY, TBS_ID, "
           "MAXROW, PCTFREE, PCTUSED) SELECT rowid + 1000, %d, upper(name), 'T', 'N', 'N', 0, 0, 10, 40 FROM "
           "main.sqlite_master WHERE type = 'table' AND name NOT IN ('DUAL', 'V$DATABASE') AND name NOT LIKE "
           "'sqlite_%%' AND upper(name) NOT IN (SELECT TABLE_NAME FROM SYSTEM_.SYS_TABLES_)",
           sUserId);
  run(sSql);
  catalogRefresh(db());
}

// The first keyword of a text (upper case).
std::string firstWord(const std::string& aText) {
  // Anything that cannot start a name is skipped, so "(select" gives "SELECT". A text with no name
  // gives an empty string.
  size_t i = 0;
  while (i < aText.size() && !isIdentStart(aText[i])) i++;
  size_t j = i;
  while (j < aText.size() && isIdentChar(aText[j])) j++;
  return upper(aText.substr(i, j - i));
}

// A type id with precision and scale. The defaults are what declType gives VARCHAR without a
// length, and they also stand for unknown or missing declared types.
struct DeclType {
  int32_t mTypeId = 12;
  uint32_t mPrecision = 32000;
  int32_t mScale = 0;
};

// A null or empty declaration, as for expressions or untyped columns, gives the defaults.
DeclType declType(const char* aDecl) {
  DeclType t;
  if (aDecl == nullptr || *aDecl == '\0') return t;
  const std::string s = upper(aDecl);
  unsigned p = 0;
  int sc = 0;
  const size_t sParen = s.find('(');
  // sscanf returns how many of precision and scale it read. "NUMERIC(10, 2)" gives 2 with p 10 and
  // sc 2, "VARCHAR(20)" gives 1, and no parenthesis gives 0.
  const int sArgs = sParen == std::string::npos ? 0 : sscanf(s.c_str() + sParen, "(%u , %d", &p, &sc);
  auto starts = [&](const char* w) { return s.compare(0, strlen(w), w) == 0; };
  // The tests are prefix matches on the upper-cased text, so their order matters: SMALLINT and
  // BIGINT come before INT (which also catches INTEGER), and VARCHAR comes before CHAR. The
  // "NUMERIC BLOB(10,2)" that sqlAdapt writes in DDL still starts with NUMERIC, so it reads as id
  // 2, precision 10, scale 2.
  if (starts("NUMERIC") || starts("DECIMAL") || starts("NUMBER")) {
    t = {2, sArgs >= 1 ? p : 38, sArgs >= 2 ? sc : 0};
  } else if (starts("SMALLINT")) {
    t = {5, 5, 0};
  } else if (starts("BIGINT")) {
    t = {-5, 19, 0};
  } else if (starts("INT")) {
    t = {4, 10, 0};
  } else if (starts("VARCHAR")) {
    t = {12, sArgs >= 1 ? p : 32000, 0};
  } else if (starts("CHAR")) {
    t = {1, sArgs >= 1 ? p : 1, 0};
  } else if (starts("DOUBLE")) {
    t = {8, 15, 0};
  } else if (starts("REAL") || starts("FLOAT")) {
    t = {7, 7, 0};
  } else if (starts("DATE")) {
    t = {9, 0, 0};
  } else if (starts("BLOB")) {
    t = {30, 0, 0};
  } else if (starts("CLOB")) {
    t = {40, 0, 0};
  }
  return t;
}

// Only the ids declType gives CHAR, VARCHAR and CLOB carry the charset's language value. Every
// other id gets 0.
uint32_t languageOf(int32_t aTypeId) { return aTypeId == 1 || aTypeId == 12 || aTypeId == 40 ? gLanguage : 0; }

// The count stored in ParamInfo::mArguments: 2 for id 2, 1 for the listed ids, 0 for the rest.
uint8_t argumentsOf(int32_t aTypeId) {
  switch (aTypeId) {
    case 2: return 2;
    case 1: case 12: case -7: case -2: case -100: case 20001: case 20002: case 20003: case -8: case -9: return 1;
    default: return 0;
  }
}

// A token of SQL text as the scans in this file need it; this is not a full SQL lexer.
struct Token {
  std::string mText;  // upper case for words
  char mKind;         // 'w' word, 'q' quoted identifier, 's' string, 'n' number, '?' marker, 'p' punctuation
};

std::vector<Token> tokenize(const std::string& s) {
  std::vector<Token> out;
  size_t i = 0;
  // Spaces and comments produce no tokens. Quoted text becomes one token without its outer quotes,
  // and doubled quotes inside it stay as written.
  while (i < s.size()) {
    const char c = s[i];
    if (isspace(static_cast<unsigned char>(c))) {
      i++;
    } else if (c == '\'' || c == '"') {
      size_t j = i + 1;
      while (j < s.size()) {
        // A doubled quote is an escaped quote and does not end the text. In 'it''s' the scan steps
        // over the pair and stops at the final quote.
        if (s[j] == c && (j + 1 >= s.size() || s[j + 1] != c)) break;
        j += s[j] == c ? 2 : 1;
      }
      // Quoted identifiers are upper-cased like words, so the two compare equal. String literals
      // keep their case.
      out.push_back({c == '"' ? upper(s.substr(i + 1, j - i - 1)) : s.substr(i + 1, j - i - 1), c == '"' ? 'q' : 's'});
      // An unterminated quote leaves j at the end of the text, so i moves past the end and the
      // loop stops.
      i = j + 1;
    } else if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
      while (i < s.size() && s[i] != '\n') i++;
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      const size_t e = s.find("*/", i + 2);
      i = e == std::string::npos ? s.size() : e + 2;
    } else if (isIdentStart(c)) {
      size_t j = i;
      while (j < s.size() && isIdentChar(s[j])) j++;
      out.push_back({upper(s.substr(i, j - i)), 'w'});
      i = j;
    } else if (isdigit(static_cast<unsigned char>(c))) {
      // A number also runs over letters and points, so "1e5" and "1.5" are one token each, but
      // "1e-5" splits at the minus.
      size_t j = i;
      while (j < s.size() && (isalnum(static_cast<unsigned char>(s[j])) || s[j] == '.')) j++;
      out.push_back({s.substr(i, j - i), 'n'});
      i = j;
    } else if (c == '?') {
      out.push_back({"?", '?'});
      i++;
    } else {
      std::string p(1, c);
      // Two-character operators such as "<=", ">=", "<>" and "!=" become one token. ":=" stays as
      // two tokens, ":" and "=", which callExpression relies on.
      if (i + 1 < s.size() && strchr("<>!=", c) != nullptr && strchr("<>=", s[i + 1]) != nullptr) p += s[++i];
      out.push_back({p, 'p'});
      i++;
    }
  }
  return out;
}

// Finds the declared type of aColumn in the first of aTables that has it. A null database name
// makes SQLite search every attached database.
bool columnType(const std::vector<std::string>& aTables, const std::string& aColumn, DeclType* aType) {
  for (const std::string& t : aTables) {
    const char* sDecl = nullptr;
    int sNotNull = 0, sPk = 0, sAuto = 0;
    if (sqlite3_table_column_metadata(db(), nullptr, t.c_str(), aColumn.c_str(), &sDecl, nullptr, &sNotNull, &sPk,
                                      &sAuto) == SQLITE_OK) {
      *aType = declType(sDecl);
      return true;
    }
  }
  return false;
}

// Parameter types by position: INSERT ... (cols) VALUES (?...) and
// "column op ?"; VARCHAR(32000) for the rest.
std::vector<ParamInfo> inferParams(const std::string& aAdapted, uint16_t aCount) {
  // Table names are taken from the token after INTO, UPDATE, FROM and JOIN. Only those tables are
  // searched for column types.
  const std::vector<Token> t = tokenize(aAdapted);
  std::vector<std::string> sTables;
  for (size_t i = 0; i + 1 < t.size(); i++) {
    if (t[i].mKind == 'w' && (t[i].mText == "INTO" || t[i].mText == "UPDATE" || t[i].mText == "FROM" ||
                              t[i].mText == "JOIN")) {
      size_t j = i + 1;
      // For "schema.table" the name after the dot is used.
      if (j + 2 < t.size() && t[j + 1].mText == ".") j += 2;  // schema.table
      if (t[j].mKind == 'w' || t[j].mKind == 'q') sTables.push_back(t[j].mText);
    }
  }
  std::vector<ParamInfo> sOut;
  // Every marker starts as VARCHAR(32000) and keeps that type unless a column type is found.
  for (uint16_t n = 1; n <= aCount; n++) {
    ParamInfo p;
    p.mNumber = n;
    p.mTypeId = 12;
    p.mPrecision = 32000;
    sOut.push_back(p);
  }
  // A marker number outside 1..aCount, or a column found in none of the tables, leaves the
  // default.
  auto apply = [&](uint16_t aNumber, const std::string& aColumn) {
    DeclType d;
    if (aNumber < 1 || aNumber > aCount || !columnType(sTables, aColumn, &d)) return;
    ParamInfo& p = sOut[aNumber - 1];
    p.mTypeId = d.mTypeId;
    p.mPrecision = static_cast<int32_t>(d.mPrecision);
    p.mScale = d.mScale;
  };
  // INSERT INTO t (c1, ...) VALUES (v1, ...)
  std::vector<std::string> sInsertColumns;
  size_t sValues = std::string::npos;
  // For an INSERT, the column list is the names between the first "(" and the next ")" before
  // VALUES. Without VALUES the list stays empty.
  if (!t.empty() && t[0].mText == "INSERT") {
    for (size_t i = 0; i < t.size(); i++) {
      if (t[i].mText == "VALUES") {
        sValues = i;
        break;
      }
    }
    if (sValues != std::string::npos) {
      size_t i = 0;
      while (i < sValues && t[i].mText != "(") i++;
      for (i++; i < sValues && t[i].mText != ")"; i++) {
        if (t[i].mKind == 'w' || t[i].mKind == 'q') sInsertColumns.push_back(t[i].mText);
      }
    }
  }
  // Markers are numbered in text order, the order in which SQLite numbers plain "?" markers.
  // sDepth and sValueIndex track which value of the VALUES list the scan is in.
  uint16_t sNumber = 0;
  int sDepth = 0;
  size_t sValueIndex = 0;
  for (size_t i = 0; i < t.size(); i++) {
    if (sValues != std::string::npos && i > sValues) {
      if (t[i].mText == "(") sDepth++;
      if (t[i].mText == ")") sDepth--;
      // Only commas at the top level of the VALUES parentheses move on to the next column, so
      // commas inside function calls do not count.
      if (t[i].mText == "," && sDepth == 1) sValueIndex++;
    }
    if (t[i].mKind != '?') continue;
    sNumber++;
    if (sValues != std::string::npos && i > sValues && sDepth == 1 && sValueIndex < sInsertColumns.size() &&
        t[i - 1].mText != "(" + std::string()) {
      // a value that is the marker alone
    }
    // A marker that opens a value (right after "(" or "," at depth 1) takes that value's column.
    // In "INSERT INTO t (a, b) VALUES (?, ?)" the markers get the types of a and b.
    if (sValues != std::string::npos && i > sValues && sDepth == 1 && sValueIndex < sInsertColumns.size() &&
        (t[i - 1].mText == "(" || t[i - 1].mText == ",")) {
      apply(sNumber, sInsertColumns[sValueIndex]);
      continue;
    }
    static const std::set<std::string> sOps = {"=", "<", ">", "<=", ">=", "<>", "!=", "LIKE"};
    // Otherwise "column op ?" gives the column's type, as in "WHERE a = ?" or "b LIKE ?". A marker
    // on the left, as in "? = a", keeps the default.
    if (i >= 2 && sOps.count(t[i - 1].mText) != 0 && (t[i - 2].mKind == 'w' || t[i - 2].mKind == 'q')) {
      apply(sNumber, t[i - 2].mText);
    }
  }
  // Language and argument count follow from the final type id.
  for (ParamInfo& p : sOut) {
    p.mLanguage = languageOf(p.mTypeId);
    p.mArguments = argumentsOf(p.mTypeId);
  }
  return sOut;
}

}  // namespace

// ---------------------------------------------------------------------------
// Decimal texts and the NUMERIC image

bool canonicalDecimal(const std::string& aText, std::string* aOut) {
  // Rewrites a decimal text in canonical form: no leading or trailing zeros, no exponent, and no
  // sign on zero. " -0012.3400e1 " has digits 00123400 with the point after four; the exponent
  // moves it to five, and trimming gives "-123.4". "1e-3" gives "0.001" and ".5" gives "0.5".
  size_t i = 0;
  while (i < aText.size() && isspace(static_cast<unsigned char>(aText[i]))) i++;
  bool sNegative = false;
  if (i < aText.size() && (aText[i] == '+' || aText[i] == '-')) sNegative = aText[i++] == '-';
  std::string sDigits;
  long sPoint = -1;  // digits before the point
  // sPoint counts the digits before the point. A second point fails.
  for (; i < aText.size() && (isdigit(static_cast<unsigned char>(aText[i])) || aText[i] == '.'); i++) {
    if (aText[i] == '.') {
      if (sPoint >= 0) return false;
      sPoint = static_cast<long>(sDigits.size());
    } else {
      sDigits += aText[i];
    }
  }
  // At least one digit is needed, so "", "+" and "." fail.
  if (sDigits.empty()) return false;
  if (sPoint < 0) sPoint = static_cast<long>(sDigits.size());
  if (i < aText.size() && (aText[i] == 'e' || aText[i] == 'E')) {
    i++;
    bool sExpNegative = false;
    if (i < aText.size() && (aText[i] == '+' || aText[i] == '-')) sExpNegative = aText[i++] == '-';
    long e = 0;
    size_t sExpDigits = 0;
    for (; i < aText.size() && isdigit(static_cast<unsigned char>(aText[i])); i++, sExpDigits++) {
      // The exponent stops growing once it reaches 100000, so the long cannot overflow.
      if (e < 100000) e = e * 10 + (aText[i] - '0');
    }
    // An "e" without digits fails.
    if (sExpDigits == 0) return false;
    sPoint += sExpNegative ? -e : e;
  }
  while (i < aText.size() && isspace(static_cast<unsigned char>(aText[i]))) i++;
  // Anything other than spaces after the number fails, so "12abc" is refused.
  if (i != aText.size()) return false;
  // Place the point, then trim zeros on both sides.
  while (sPoint < 0) {
    sDigits.insert(sDigits.begin(), '0');
    sPoint++;
  }
  while (static_cast<long>(sDigits.size()) < sPoint) sDigits += '0';
  // The padding above puts the point at the start, inside or at the end of the digits, so both
  // substrings are in range.
  std::string sInt = sDigits.substr(0, static_cast<size_t>(sPoint));
  std::string sFrac = sDigits.substr(static_cast<size_t>(sPoint));
  while (sInt.size() > 1 && sInt[0] == '0') sInt.erase(0, 1);
  if (sInt.empty()) sInt = "0";
  while (!sFrac.empty() && sFrac.back() == '0') sFrac.pop_back();
  std::string s = sInt + (sFrac.empty() ? "" : "." + sFrac);
  if (s != "0" && sNegative) s = "-" + s;
  *aOut = s;
  return true;
}

// Encodes a decimal as a length byte, an exponent byte and base-100 digits. For "123.45" the
// integer part pads to "0123" and the fraction is "45", so the exponent is 2 pairs and the image
// is {4, 0xC2, 1, 23, 45}. For "-123.45" the exponent byte is 64 - 2 = 62 and each digit d becomes
// 99 - d, giving {4, 62, 98, 76, 54}.
bool numericEncode(const std::string& aDecimal, std::vector<uint8_t>* aImage) {
  std::string c;
  if (!canonicalDecimal(aDecimal, &c)) return false;
  aImage->clear();
  // Zero has no digits: its image is length 1 and exponent byte 0x80.
  if (c == "0") {
    *aImage = {1, 0x80};
    return true;
  }
  const bool sNegative = c[0] == '-';
  if (sNegative) c.erase(0, 1);
  const size_t sDot = c.find('.');
  std::string sInt = sDot == std::string::npos ? c : c.substr(0, sDot);
  std::string sFrac = sDot == std::string::npos ? "" : c.substr(sDot + 1);
  // A zero integer part contributes no digits, so 0.05 becomes the single pair 05 with exponent 0.
  if (sInt == "0") sInt.clear();
  // Pad to whole base-100 digits around the point.
  if (sInt.size() % 2 == 1) sInt.insert(sInt.begin(), '0');
  if (sFrac.size() % 2 == 1) sFrac += '0';
  std::string sAll = sInt + sFrac;
  // e starts as the number of integer pairs, and each leading 00 pair lowers it by one. For 0.0005
  // the pairs 00 05 become 05 with exponent -1, giving exponent byte 0xBF.
  long e = static_cast<long>(sInt.size() / 2);
  // Leading zero pairs move the exponent down.
  while (sAll.size() >= 2 && sAll[0] == '0' && sAll[1] == '0') {
    sAll.erase(0, 2);
    e--;
  }
  while (sAll.size() >= 2 && sAll[sAll.size() - 1] == '0' && sAll[sAll.size() - 2] == '0') sAll.resize(sAll.size() - 2);
  // The exponent byte holds 64 plus or minus e, so e must stay within ±63, and at most 20 pairs
  // are kept. Trailing 00 pairs were dropped just before. Values that are too large or too long
  // fail instead of being rounded.
  if (e > 63 || e < -63 || sAll.size() / 2 > 20) return false;
  aImage->push_back(static_cast<uint8_t>(1 + sAll.size() / 2));
  aImage->push_back(static_cast<uint8_t>(sNegative ? 64 - e : 0x80 | (e + 64)));
  for (size_t k = 0; k < sAll.size(); k += 2) {
    const int d = (sAll[k] - '0') * 10 + (sAll[k + 1] - '0');
    aImage->push_back(static_cast<uint8_t>(sNegative ? 99 - d : d));
  }
  return true;
}

// Reverses numericEncode. The digits are read as 0.d1d2... times 100 to the power e, written as
// "0.<digits>e<2e>" and passed to canonicalDecimal. {4, 0xC2, 1, 23, 45} gives "0.012345e4", which
// is 123.45.
bool numericDecode(const uint8_t* aImage, size_t aLength, std::string* aDecimal) {
  // The length byte counts the exponent and digit bytes and must fit within aLength. A zero length
  // byte fails.
  if (aLength < 2 || aImage[0] == 0 || static_cast<size_t>(aImage[0]) + 1 > aLength) return false;
  if (aImage[0] == 1) {
    // A lone exponent byte is valid only as zero's 0x80.
    if (aImage[1] != 0x80) return false;
    *aDecimal = "0";
    return true;
  }
  // A clear top bit in the exponent byte marks a negative value, whose exponent and digits are
  // stored complemented.
  const bool sNegative = (aImage[1] & 0x80) == 0;
  const long e = sNegative ? 64 - aImage[1] : (aImage[1] & 0x7F) - 64;
  std::string sDigits;
  for (size_t k = 2; k < static_cast<size_t>(aImage[0]) + 1; k++) {
    const int d = sNegative ? 99 - aImage[k] : aImage[k];
    // A digit outside 0..99 after undoing the complement fails the decode.
    if (d < 0 || d > 99) return false;
    sDigits += static_cast<char>('0' + d / 10);
    sDigits += static_cast<char>('0' + d % 10);
  }
  std::string sText = (sNegative ? "-" : "") + std::string("0.") + sDigits + "e" + std::to_string(2 * e);
  return canonicalDecimal(sText, aDecimal);
}

// Packs a timestamp into 8 big-endian bytes: a 16-bit signed year; month, day and hour at bits 10,
// 5 and 0 of a 16-bit word; and minute, second and microsecond at bits 26, 20 and 0 of a 32-bit
// word. Minute 5, second 9 and microsecond 7 give 0x14900007. Fields are not range-checked here.
std::vector<uint8_t> dateEncode(int aYear, int aMonth, int aDay, int aHour, int aMinute, int aSecond, int aMicro) {
  const uint16_t sYear = static_cast<uint16_t>(static_cast<int16_t>(aYear));
  const uint16_t sMdh = static_cast<uint16_t>(aMonth << 10 | aDay << 5 | aHour);
  const uint32_t sMsm = static_cast<uint32_t>(aMinute) << 26 | static_cast<uint32_t>(aSecond) << 20 |
                        static_cast<uint32_t>(aMicro);
  return {static_cast<uint8_t>(sYear >> 8), static_cast<uint8_t>(sYear), static_cast<uint8_t>(sMdh >> 8),
          static_cast<uint8_t>(sMdh),       static_cast<uint8_t>(sMsm >> 24), static_cast<uint8_t>(sMsm >> 16),
          static_cast<uint8_t>(sMsm >> 8),  static_cast<uint8_t>(sMsm)};
}

bool dateDecode(const uint8_t* aWire, std::string* aText) {
  // aWire must point at eight bytes.
  const int16_t sYear = static_cast<int16_t>(aWire[0] << 8 | aWire[1]);
  const uint16_t sMdh = static_cast<uint16_t>(aWire[2] << 8 | aWire[3]);
  const uint32_t sMsm = static_cast<uint32_t>(aWire[4]) << 24 | static_cast<uint32_t>(aWire[5]) << 16 |
                        static_cast<uint32_t>(aWire[6]) << 8 | aWire[7];
  // A year of -32768 is refused.
  if (sYear == -32768) return false;
  const int sMonth = sMdh >> 10 & 0xF, sDay = sMdh >> 5 & 0x1F, sHour = sMdh & 0x1F;
  const int sMinute = static_cast<int>(sMsm >> 26), sSecond = static_cast<int>(sMsm >> 20 & 0x3F);
  const int sMicro = static_cast<int>(sMsm & 0xFFFFF);
  // Fields outside their clock or calendar range fail. The day is not checked against its month.
  if (sMonth < 1 || sMonth > 12 || sDay < 1 || sDay > 31 || sHour > 23 || sMinute > 59 || sSecond > 59 ||
      sMicro > 999999) {
    return false;
  }
  char s[96];
  snprintf(s, sizeof(s), "%04d-%02d-%02d %02d:%02d:%02d.%06d", sYear, sMonth, sDay, sHour, sMinute, sSecond, sMicro);
  *aText = s;
  return true;
}

// ---------------------------------------------------------------------------
// Text adaptation

size_t sqlQuotedEnd(const std::string& aText, size_t aStart) {
  // Returns the index just past the closing quote of the quoted text that starts at aStart; a
  // doubled quote counts as part of the text. For 'it''s' x starting at 0 the result is 7. Without
  // a closing quote the result is the text's size.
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

size_t sqlCommentEnd(const std::string& aText, size_t aStart) {
  if (aText.compare(aStart, 2, "--") == 0) {
    const size_t e = aText.find('\n', aStart);
    return e == std::string::npos ? aText.size() : e;
  }
  if (aText.compare(aStart, 2, "/*") == 0) {
    const size_t e = aText.find("*/", aStart + 2);
    return e == std::string::npos ? aText.size() : e + 2;
  }
  return aStart;
}

namespace {

// Rewrites the client's SQL into text SQLite accepts. Quoted text and comments are copied as they
// are.
std::string sqlAdaptText(const std::string& aText, const std::string& aUser) {
  const std::string sUser = upper(aUser);
  const std::string sFirst = firstWord(aText);
  // Inside CREATE and ALTER, numeric type names are rewritten and numbers stay as written.
  const bool sDdl = sFirst == "CREATE" || sFirst == "ALTER";
  std::string out;
  size_t i = 0;
  const size_t n = aText.size();
  while (i < n) {
    const char c = aText[i];
    const char sNext = i + 1 < n ? aText[i + 1] : '\0';
    if (c == '\'' || c == '"') {
      const size_t e = sqlQuotedEnd(aText, i);
      out.append(aText, i, e - i);
      i = e;
    } else if (const size_t sEnd = sqlCommentEnd(aText, i); sEnd != i) {
      out.append(aText, i, sEnd - i);
      i = sEnd;
    } else if (c == ':' && (isIdentStart(sNext))) {
      // A ":name" host variable becomes a plain "?" marker, so named markers are numbered by
      // position like the others.
      size_t j = i + 1;
      while (j < n && (isalnum(static_cast<unsigned char>(aText[j])) || aText[j] == '_')) j++;
      out += '?';
      i = j;
    } else if (isIdentStart(c) && (out.empty() || !isIdentChar(out.back()))) {
      // Names are only examined where one starts. The check on the last output character keeps the
      // letters in a text like "12abc" from being read as a name.
      size_t j = i;
      while (j < n && isIdentChar(aText[j])) j++;
      const std::string w = aText.substr(i, j - i);
      const std::string W = upper(w);
      size_t k = j;
      while (k < n && isspace(static_cast<unsigned char>(aText[k]))) k++;
      // _PROWID, in any case, becomes SQLite's rowid.
      if (W == "_PROWID") {
        out += "rowid";
      } else if (j < n && aText[j] == '\'' &&
                 (W == "VARCHAR" || W == "CHAR" || W == "INTEGER" || W == "BIGINT" || W == "SMALLINT" ||
                  W == "NUMERIC" || W == "DOUBLE")) {
        // A typed literal is the literal itself; an empty one is NULL (an
        // empty value is NULL on the wire anyway, and a typed NULL must not
        // read as text).
        if (j + 1 < n && aText[j + 1] == '\'' && (j + 2 >= n || aText[j + 2] != '\'')) {
          // Three quotes in a row are a literal holding one quote, so VARCHAR'''' stays text. The
          // type word is recognised only when the quote follows it with no space.
          out += "NULL";
          j += 2;
        }
      } else if (!sUser.empty() && W == sUser && j < n && aText[j] == '.') {
        // "user.table" with the session's own user name becomes "main.table".
        out += "main";
      } else if (sDdl && (W == "NUMERIC" || W == "DECIMAL" || W == "NUMBER")) {
        // "NUMERIC(10,2)" becomes "NUMERIC BLOB(10,2)". The declared type still starts with
        // NUMERIC for declType, while SQLite gives the column BLOB affinity, so stored values are
        // not converted.
        out += "NUMERIC BLOB";
      } else if (W == "INDEXTYPE") {
        // INDEXTYPE IS BTREE or RTREE: the index is SQLite's own kind. Any
        // other type, or none, is left for SQLite to refuse.
        size_t e = k;
        while (e < n && isIdentChar(aText[e])) e++;
        const std::string sIs = upper(aText.substr(k, e - k));
        while (e < n && isspace(static_cast<unsigned char>(aText[e]))) e++;
        const size_t sType = e;
        while (e < n && isIdentChar(aText[e])) e++;
        const std::string sKind = upper(aText.substr(sType, e - sType));
        // "INDEXTYPE IS BTREE" or "RTREE" is removed from the output entirely. Anything else keeps
        // the word INDEXTYPE, and the rest of the text goes through the loop as usual.
        if (sIs != "IS" || (sKind != "BTREE" && sKind != "RTREE")) {
          out += w;
          i = j;
          continue;
        }
        i = e;
        continue;
      } else {
        out += w;
      }
      i = j;
    } else if ((isdigit(static_cast<unsigned char>(c)) || (c == '.' && isdigit(static_cast<unsigned char>(sNext)))) &&
               (out.empty() || !isIdentChar(out.back()))) {
      // A number starts only where no name is running, so the digits of "t1" stay with the name.
      size_t j = i;
      while (j < n && (isdigit(static_cast<unsigned char>(aText[j])) || aText[j] == '.')) j++;
      // An exponent belongs to the number only when digits follow it, optionally after a sign.
      if (j < n && (aText[j] == 'e' || aText[j] == 'E')) {
        size_t e = j + 1;
        if (e < n && (aText[e] == '+' || aText[e] == '-')) e++;
        if (e < n && isdigit(static_cast<unsigned char>(aText[e]))) {
          while (e < n && isdigit(static_cast<unsigned char>(aText[e]))) e++;
          j = e;
        }
      }
      std::string sLiteral = aText.substr(i, j - i);
      // A minus right after an operator, "(" or "," belongs to the literal.
      bool sSigned = false;
      // sBefore is the last non-space character before the minus, or '\0' when only spaces come
      // before it.
      if (!out.empty() && out.back() == '-') {
        const char sBefore = [&]() {
          for (size_t k2 = out.size() - 1; k2 > 0; k2--) {
            if (!isspace(static_cast<unsigned char>(out[k2 - 1]))) return out[k2 - 1];
          }
          return '\0';
        }();
        // In "x = -1.50" the minus follows '=', so it is signed and the result is "x = '-1.5'". In
        // "a-1.5" it follows 'a', so it is not signed and the result is "a-'1.5'".
        sSigned = sBefore == '\0' || strchr("(,=<>+-*/", sBefore) != nullptr;
      }
      const std::string sValue = sSigned ? "-" + sLiteral : sLiteral;
      // Integer literals that fit in 64 bits stay bare. An out-of-range one makes strtoll set
      // errno to ERANGE, so 9223372036854775808 becomes quoted text while -9223372036854775808
      // fits.
      bool sFitsInt64 = sLiteral.find_first_of(".eE") == std::string::npos;
      if (sFitsInt64) {
        errno = 0;
        (void)strtoll(sValue.c_str(), nullptr, 10);
        sFitsInt64 = errno == 0;
      }
      std::string sCanonical;
      // Outside DDL, fractions, exponents and too-large integers become quoted canonical decimal
      // text, so no binary floating point rounds them. A value canonicalDecimal refuses is copied
      // as written.
      if (sFitsInt64 || sDdl || !canonicalDecimal(sValue, &sCanonical)) {
        out += sLiteral;
      } else {
        // The minus already written is removed because the quoted text carries the sign.
        if (sSigned) out.pop_back();
        out += "'" + sCanonical + "'";
      }
      i = j;
    } else {
      out += c;
      i++;
    }
  }
  return out;
}

}  // namespace

// posAdaptNames runs first, on the raw text, and the text adaptation above runs on its result.
std::string sqlAdapt(const std::string& aText, const std::string& aUser) {
  return sqlAdaptText(posAdaptNames(aText, aUser), aUser);
}

// ---------------------------------------------------------------------------
// Database

bool sqlEnabled() { return gDb != nullptr; }

namespace {

// Together with the process id, this makes the in-memory database names of each sqlStart distinct.
int gUriCounter = 0;

// What every connection to the database has: the functions, the SYSTEM_
// catalog and the busy time-out.
bool setUpConnection(sqlite3* aDb, const std::atomic<bool>* aCancel) {
  // Functions and attachments belong to a single connection, so each new connection must set them
  // up again.
  sqlite3_create_function(aDb, "TO_DATE", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, toDate, nullptr, nullptr);
  // The cancel flag travels as SLEEP_MS's user data, and sleepMs only reads it.
  sqlite3_create_function(aDb, "SLEEP_MS", 1, SQLITE_UTF8, const_cast<std::atomic<bool>*>(aCancel), sleepMs, nullptr,
                          nullptr);
  sqlite3_create_function(aDb, "ECHO", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, echo, nullptr, nullptr);
  catalogFunctions(aDb);
  // A connection that meets a lock retries for gBusyMs milliseconds, then fails with SQLITE_BUSY,
  // which errorOf maps to kErrBusy.
  sqlite3_busy_timeout(aDb, gBusyMs);
  // The shared-cache memory URI makes every connection of this process see the same SYSTEM_
  // database. That database lasts only while some connection has it open.
  const std::string sAttach = "ATTACH DATABASE '" + gSystemUri + "' AS SYSTEM_";
  return sqlite3_exec(aDb, sAttach.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

// URI names are needed for the "file:" memory databases. FULLMUTEX lets one connection be used
// from more than one thread.
constexpr int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_FULLMUTEX;

}  // namespace

bool sqlStart(const std::string& aPath, const std::string& aInitFile, const std::vector<std::string>& aUsers,
              const std::string& aCharset, std::string* aMessage, const std::vector<std::string>& aReplications) {
  // Without configured users the login SYS is the one user, and owns the
  // tables (the catalog lists owners from SYS_USERS_).
  gUsers = aUsers.empty() ? std::vector<std::string>{"SYS"} : aUsers;
  gLanguage = aCharset == "UTF8" ? 10000 : aCharset == "KSC5601" ? 30000 : 20000;
  // The tag combines the process id and a count of starts.
  const std::string sTag = std::to_string(getpid()) + "-" + std::to_string(++gUriCounter);
  // ":memory:" would give every session a database of its own.
  gMainUri = aPath == ":memory:" ? "file:dbsrv-main-" + sTag + "?mode=memory&cache=shared" : aPath;
  gSystemUri = "file:dbsrv-system-" + sTag + "?mode=memory&cache=shared";
  // On failure SQLite may still return a connection that holds the error text, so the message is
  // read from it before it is closed.
  if (sqlite3_open_v2(gMainUri.c_str(), &gDb, kOpenFlags, nullptr) != SQLITE_OK) {
    *aMessage = gDb != nullptr ? sqlite3_errmsg(gDb) : "cannot open";
    sqlite3_close(gDb);
    gDb = nullptr;
    return false;
  }
  // Only file databases are switched to WAL, which lets sessions read while another session
  // writes.
  if (aPath != ":memory:") run("PRAGMA journal_mode=WAL");
  // The && chain stops at the first failing step. DUAL and V$DATABASE are created and filled only
  // when missing, so a file database keeps them from run to run. The SYSTEM_ tables are created
  // fresh in the new memory database.
  bool ok = setUpConnection(gDb, &gNeverCancelled) &&
            run("CREATE TABLE IF NOT EXISTS DUAL (DUMMY VARCHAR(1))") &&
            run("INSERT INTO DUAL SELECT 'X' WHERE NOT EXISTS (SELECT 1 FROM DUAL)") &&
            run("CREATE TABLE IF NOT EXISTS V$DATABASE (DB_NAME VARCHAR(40), DB_SIGNATURE VARCHAR(64))") &&
            run("INSERT INTO V$DATABASE SELECT 'mydb', 'dbsrv-sqlite' WHERE NOT EXISTS (SELECT 1 FROM V$DATABASE)") &&
            run("CREATE TABLE SYSTEM_.SYS_USERS_ (USER_ID INTEGER, USER_NAME VARCHAR(40))") &&
            run("CREATE TABLE SYSTEM_.SYS_TABLES_ (TABLE_ID INTEGER, USER_ID INTEGER, TABLE_NAME VARCHAR(40), "
                "TABLE_TYPE CHAR(1), HIDDEN CHAR(1), TEMPORARY CHAR(1), TBS_ID INTEGER, MAXROW BIGINT, "
                "PCTFREE INTEGER, PCTUSED INTEGER)") &&
            run("CREATE TABLE SYSTEM_.SYS_REPLICATIONS_ (REPLICATION_NAME VARCHAR(40), IS_STARTED INTEGER)") &&
            run("CREATE TABLE SYSTEM_.SYS_REPL_ITEMS_ (REPLICATION_NAME VARCHAR(40), LOCAL_USER_NAME VARCHAR(40), "
                "LOCAL_TABLE_NAME VARCHAR(40), REMOTE_USER_NAME VARCHAR(40), REMOTE_TABLE_NAME VARCHAR(40))") &&
            run("INSERT INTO SYSTEM_.SYS_USERS_ VALUES (1, 'SYSTEM_')") && catalogCreate(gDb);
  // Configured replications start out started (IS_STARTED 1), unlike those made by CREATE
  // REPLICATION.
  for (size_t i = 0; ok && i < aReplications.size(); i++) {
    ok = run(("INSERT INTO SYSTEM_.SYS_REPLICATIONS_ VALUES ('" + upper(aReplications[i]) + "', 1)").c_str());
  }
  // User ids start at 2, after SYSTEM_'s 1, which is the numbering refreshCatalog looks up.
  for (size_t i = 0; ok && i < gUsers.size(); i++) {
    char sSql[200];
    snprintf(sSql, sizeof(sSql), "INSERT INTO SYSTEM_.SYS_USERS_ VALUES (%zu, '%s')", i + 2, upper(gUsers[i]).c_str());
    ok = run(sSql);
  }
  if (!ok) {
    *aMessage = sqlite3_errmsg(gDb);
    return false;
  }
  // The first user owns the tables found at start and the tables the init file creates.
  const std::string sOwner = gUsers.empty() ? "SYS" : gUsers.front();
  refreshCatalog(sOwner);
  // Without an init file the start ends here.
  if (aInitFile.empty()) return true;
  std::ifstream sIn(aInitFile);
  if (!sIn) {
    *aMessage = "cannot read " + aInitFile;
    return false;
  }
  std::stringstream sAll;
  sAll << sIn.rdbuf();
  // Statements end with ";" at a line end.
  std::string sStatement;
  std::string sLine;
  std::istringstream sLines(sAll.str());
  // A statement is complete when a line's last non-blank character is ';'; lines up to that point
  // are joined. Text after the last such line is never run.
  while (std::getline(sLines, sLine)) {
    sStatement += sLine + "\n";
    size_t e = sLine.find_last_not_of(" \t\r");
    if (e != std::string::npos && sLine[e] == ';') {
      SqlError sError;
      // The text up to the last ';' runs through sqlExecute, so it is adapted and refreshes the
      // catalog like a client's statement. The first failure stops the start, and the message
      // names the statement.
      if (!sqlExecute(sOwner, sStatement.substr(0, sStatement.rfind(';')), &sError)) {
        *aMessage = sError.mText + " in: " + sStatement;
        return false;
      }
      sStatement.clear();
    }
  }
  return true;
}

// All statements are finalized under the lock before the shared connection closes, so none of them
// outlives the close.
void sqlStop() {
  {
    std::lock_guard<std::mutex> sLock(gSqlMutex);
    for (auto& s : gStatements) finalize(&s.second);
    gStatements.clear();
  }
  if (gDb != nullptr) sqlite3_close_v2(gDb);
  gDb = nullptr;
}

// Opens a session's own connection to the main database, set up like the shared one; returns null
// and fills aMessage on failure. aCancel must outlive the connection, because SLEEP_MS reads it.
sqlite3* sqlOpenSession(const std::atomic<bool>* aCancel, std::string* aMessage) {
  sqlite3* sDb = nullptr;
  if (sqlite3_open_v2(gMainUri.c_str(), &sDb, kOpenFlags, nullptr) != SQLITE_OK ||
      !setUpConnection(sDb, aCancel)) {
    *aMessage = sDb != nullptr ? sqlite3_errmsg(sDb) : "cannot open";
    sqlite3_close_v2(sDb);
    return nullptr;
  }
  return sDb;
}

// Finalizes and drops the statements of this connection before closing it.
void sqlCloseSession(sqlite3* aDb) {
  if (aDb == nullptr) return;
  {
    std::lock_guard<std::mutex> sLock(gSqlMutex);
    for (auto i = gStatements.begin(); i != gStatements.end();) {
      if (i->second.mDb == aDb) {
        finalize(&i->second);
        i = gStatements.erase(i);
      } else {
        ++i;
      }
    }
  }
  // A thread still pointing at this connection falls back to the shared one.
  if (tDb == aDb) tDb = nullptr;
  // An open transaction is rolled back by the close.
  sqlite3_close_v2(aDb);
}

// Call this on the session's thread before its statements run. Passing null returns the thread to
// the shared connection.
void sqlUseDb(sqlite3* aDb) { tDb = aDb; }
sqlite3* sqlCurrentDb() { return db(); }

// The returned pointer is used after the lock is released. It stays valid until its entry is
// erased by sqlFree, sqlCloseSession or sqlStop.
SqlStatement* sqlStatement(uint32_t aId) {
  std::lock_guard<std::mutex> sLock(gSqlMutex);
  auto f = gStatements.find(aId);
  // Another session's statement is not this one's to use: its thread may be
  // running it on its own connection.
  return f == gStatements.end() || f->second.mDb != db() ? nullptr : &f->second;
}

void sqlRefreshCatalog(const std::string& aUser) { refreshCatalog(aUser); }

// Gives other modules declType's mapping.
void sqlDeclaredType(const char* aDecl, int32_t* aTypeId, uint32_t* aPrecision, int32_t* aScale) {
  const DeclType d = declType(aDecl);
  *aTypeId = d.mTypeId;
  *aPrecision = d.mPrecision;
  *aScale = d.mScale;
}

SqlError sqlErrorOf(sqlite3* aDb, int aRc) { return errorOf(aRc, sqlite3_errmsg(aDb)); }

namespace {

// ALTER REPLICATION, ALTER SESSION and CREATE REPLICATION: the stand-in's own.
bool isSpecial(const std::string& aText) {
  // Tokens are upper-cased, so the keywords match in any case.
  const std::vector<Token> t = tokenize(aText);
  return t.size() > 1 && ((t[0].mText == "ALTER" && (t[1].mText == "REPLICATION" || t[1].mText == "SESSION")) ||
                          (t[0].mText == "CREATE" && t[1].mText == "REPLICATION"));
}

}  // namespace

// Runs client or init text without keeping a prepared statement. sqlite3_exec runs each statement
// of a multi-statement text in turn and stops at the first error. Special statements skip both the
// adaptation and the catalog refresh.
bool sqlExecute(const std::string& aUser, const std::string& aText, SqlError* aError) {
  if (isSpecial(aText)) {
    SqlStatement s;
    s.mSpecial = aText;
    return sqlRunSpecial(s, aError);
  }
  const std::string sAdapted = sqlAdapt(aText, aUser);
  char* sMessage = nullptr;
  // sqlite3_exec's own message is preferred; the connection's error text is the fallback.
  const int sRc = sqlite3_exec(db(), sAdapted.c_str(), nullptr, nullptr, &sMessage);
  if (sRc != SQLITE_OK) {
    *aError = errorOf(sRc, sMessage != nullptr ? sMessage : sqlite3_errmsg(db()));
    sqlite3_free(sMessage);
    return false;
  }
  // After success the catalog picks up tables that were created or dropped, with new ones owned by
  // aUser.
  refreshCatalog(aUser);
  return true;
}

namespace {

// "EXECUTE ? := F(...)": the text after ":=", or empty for other texts.
std::string callExpression(const std::string& aText) {
  // Only texts that begin exactly with "EXECUTE ? :=" qualify. The expression is cut from the raw
  // text after the first ":=", so it keeps its original spelling.
  const std::vector<Token> t = tokenize(aText);
  if (t.size() < 4 || t[0].mText != "EXECUTE" || t[1].mKind != '?' || t[2].mText != ":" || t[3].mText != "=") {
    return std::string();
  }
  const size_t sAssign = aText.find(":=");
  return sAssign == std::string::npos ? std::string() : aText.substr(sAssign + 2);
}

}  // namespace

// Prepares text under statement id aId for the calling thread's connection, replacing that
// connection's earlier statement with the same id.
bool sqlPrepare(uint32_t aId, const std::string& aUser, const std::string& aText, PrepareInfo* aInfo,
                SqlError* aError) {
  {
    std::lock_guard<std::mutex> sLock(gSqlMutex);
    auto f = gStatements.find(aId);
    // An id held by another session's connection is refused rather than replaced.
    if (f != gStatements.end() && f->second.mDb != db()) {
      *aError = {kErrProtocol, "The statement id belongs to another session."};
      return false;
    }
  }
  // Reusing an id finalizes the old statement first.
  sqlFree(aId);
  SqlStatement s;
  s.mDb = db();
  s.mUser = aUser;
  {
    if (isSpecial(aText)) {
      // Statements SQLite does not know: run by the stand-in itself.
      s.mSpecial = aText;
      // Special statements have no SQLite parts, parameters or result sets. sqlRunSpecial later
      // runs them from mSpecial.
      aInfo->mStatementType = s.mType = kStmtOther;
      aInfo->mParamCount = 0;
      aInfo->mResultSetCount = 0;
      std::lock_guard<std::mutex> sLock(gSqlMutex);
      gStatements[aId] = s;
      return true;
    }
  }
  const std::string sCall = callExpression(aText);
  s.mCall = !sCall.empty();
  // A call such as "EXECUTE ? := ECHO(?)" is prepared as "SELECT ECHO(?)".
  s.mAdapted = sqlAdapt(s.mCall ? "SELECT " + sCall : aText, aUser);
  const char* sAt = s.mAdapted.c_str();
  const char* sEnd = sAt + s.mAdapted.size();
  uint16_t sResultSets = 0;
  // sqlite3_prepare_v2 compiles one statement at a time and points sTail at the rest, so a text of
  // several statements becomes several parts.
  while (sAt < sEnd) {
    sqlite3_stmt* sStmt = nullptr;
    const char* sTail = nullptr;
    const int sRc = sqlite3_prepare_v2(s.mDb, sAt, static_cast<int>(sEnd - sAt), &sStmt, &sTail);
    if (sRc != SQLITE_OK) {
      *aError = errorOf(sRc, sqlite3_errmsg(s.mDb));
      finalize(&s);
      return false;
    }
    sAt = sTail;
    if (sStmt == nullptr) continue;  // white space or a comment
    // Each part records where its markers start among the statement's parameters, so with two
    // parts of one marker each, the second part starts one after the first. In a call, the leading
    // result marker comes before all of them.
    s.mFirstParam.push_back(static_cast<uint16_t>(s.mParams + (s.mCall ? 1 : 0)));
    s.mParams = static_cast<uint16_t>(s.mParams + sqlite3_bind_parameter_count(sStmt));
    if (sqlite3_column_count(sStmt) > 0) {
      // mResult remembers the first part that returns columns, and each part that returns columns
      // counts as a result set.
      if (s.mResult < 0) s.mResult = static_cast<int>(s.mParts.size());
      sResultSets++;
    }
    s.mParts.push_back(sStmt);
  }
  if (s.mCall) {
    // A call such as "EXECUTE ? := ECHO(?)" ends with one more parameter than its parts hold and
    // no result set; its value comes back through the first marker.
    s.mParams++;  // the result's marker
    sResultSets = 0;
    s.mType = kStmtExecute;
  } else {
    // The statement type comes from the first word of the client's text, not of the adapted text.
    const std::string w = firstWord(aText);
    s.mType = w == "SELECT" ? kStmtSelect : w == "INSERT" ? kStmtInsert : w == "UPDATE" ? kStmtUpdate
              : w == "DELETE" ? kStmtDelete : kStmtOther;
  }
  // Call statements get every marker typed VARCHAR(32000), because the empty text gives
  // inferParams nothing to match.
  s.mInferred = inferParams(s.mCall ? std::string() : s.mAdapted, s.mParams);
  aInfo->mStatementType = s.mType;
  aInfo->mParamCount = s.mParams;
  aInfo->mResultSetCount = sResultSets;
  std::lock_guard<std::mutex> sLock(gSqlMutex);
  gStatements[aId] = s;
  return true;
}

// Describes result set aResultSet, counted from 0 over the parts that return columns. aColumn 0
// asks for every column; otherwise it selects one column, counted from 1.
bool sqlColumnInfoOf(uint32_t aId, uint16_t aResultSet, uint16_t aColumn, std::vector<ColumnInfo>* aColumns,
                     SqlError* aError) {
  SqlStatement* f = sqlStatement(aId);
  if (f == nullptr) {
    *aError = {kErrSyntax, "The statement is not prepared."};
    return false;
  }
  sqlite3_stmt* sStmt = nullptr;
  uint16_t sSet = 0;
  for (sqlite3_stmt* p : f->mParts) {
    // Parts of a call never count as result sets. For a call, or for a result set number past the
    // last, only aColumn 0 succeeds, and it gives no columns.
    if (sqlite3_column_count(p) == 0 || f->mCall) continue;
    if (sSet++ == aResultSet) {
      sStmt = p;
      break;
    }
  }
  const int sCount = sStmt != nullptr ? sqlite3_column_count(sStmt) : 0;
  if (aColumn > sCount) {
    *aError = {kErrNoColumn, "Column number out of range."};
    return false;
  }
  for (int i = aColumn == 0 ? 0 : aColumn - 1; i < (aColumn == 0 ? sCount : aColumn); i++) {
    ColumnInfo c;
    const char* sTable = sqlite3_column_table_name(sStmt, i);
    const char* sOrigin = sqlite3_column_origin_name(sStmt, i);
    const char* sName = sqlite3_column_name(sStmt, i);
    const char* sDecl = sqlite3_column_decltype(sStmt, i);
    DeclType d = declType(sDecl);
    const std::string sUpperName = sName != nullptr ? upper(sName) : std::string();
    // Expressions have no declared type. COUNT(...) is taken as the id declType gives BIGINT, and
    // then catalogResultType is given the chance to set the type and precision.
    if (sDecl == nullptr && sUpperName.compare(0, 6, "COUNT(") == 0) d = {-5, 19, 0};
    if (sDecl == nullptr) (void)catalogResultType(f->mAdapted, sUpperName, &d.mTypeId, &d.mPrecision);
    // The row key of keyset cursors: _PROWID, an 8-byte BIGINT.
    bool sRowKey = sDecl == nullptr && (sUpperName == "ROWID" || sUpperName == "_PROWID");
    if (i == 0) {
      // _PROWID (adapted to rowid) leading the select list; SQLite names and
      // types it after an INTEGER PRIMARY KEY column when the table has one.
      const std::vector<Token> t = tokenize(sqlite3_sql(sStmt));
      sRowKey = sRowKey || (t.size() > 2 && t[0].mText == "SELECT" && t[1].mText == "ROWID" &&
                            (t[2].mText == "," || t[2].mText == "FROM"));
    }
    if (sRowKey) d = {-5, 19, 0};
    c.mTypeId = d.mTypeId;
    c.mPrecision = d.mPrecision;
    c.mScale = d.mScale;
    c.mLanguage = languageOf(d.mTypeId);
    // Without table metadata the column only has bit 0 set.
    c.mFlags = 1;
    if (sTable != nullptr && sOrigin != nullptr) {
      int sNotNull = 0, sPk = 0, sAuto = 0;
      if (sqlite3_table_column_metadata(f->mDb, sqlite3_column_database_name(sStmt, i), sTable, sOrigin, nullptr,
                                        nullptr, &sNotNull, &sPk, &sAuto) == SQLITE_OK) {
        // Bit 1 marks a column of a table. Bit 0 stays set unless the column is NOT NULL or part
        // of the primary key.
        c.mFlags = static_cast<uint8_t>((sNotNull != 0 || sPk != 0 ? 0 : 1) | 2);
      }
    }
    // The row key carries no flags.
    if (sRowKey) c.mFlags = 0;
    // The name compares case-sensitively against the DUAL table that sqlStart creates.
    const bool sOfTable = sTable != nullptr && strcmp(sTable, "DUAL") != 0;
    // The names, in order: the result name, the base column, the origin column, the table twice,
    // the owner and an empty entry. The owner is the preparing user for a table column other than
    // DUAL's.
    c.mNames[0] = sRowKey ? "_PROWID" : sName != nullptr ? sName : "";
    c.mNames[1] = sRowKey ? "_PROWID" : sOrigin != nullptr ? sOrigin : c.mNames[0];
    c.mNames[2] = sOrigin != nullptr ? sOrigin : "";
    c.mNames[3] = sTable != nullptr ? sTable : "";
    c.mNames[4] = sTable != nullptr ? sTable : "";
    c.mNames[5] = sOfTable ? upper(f->mUser) : "";
    c.mNames[6] = "";
    for (std::string& sText : c.mNames) {
      // Each name is cut to 255 bytes.
      if (sText.size() > 255) sText.resize(255);
    }
    aColumns->push_back(c);
  }
  return true;
}

// Column info of the first result set.
bool sqlColumnInfo(uint32_t aId, uint16_t aColumn, std::vector<ColumnInfo>* aColumns, SqlError* aError) {
  return sqlColumnInfoOf(aId, 0, aColumn, aColumns, aError);
}

// Returns the types inferred at prepare time. aParam 0 replaces *aParams with all of them; any
// other number appends one.
bool sqlParamInfo(uint32_t aId, uint16_t aParam, std::vector<ParamInfo>* aParams, SqlError* aError) {
  SqlStatement* f = sqlStatement(aId);
  if (f == nullptr) {
    *aError = {kErrSyntax, "The statement is not prepared."};
    return false;
  }
  const std::vector<ParamInfo>& sAll = f->mInferred;
  if (aParam > sAll.size()) {
    *aError = {kErrNoColumn, "Parameter number out of range."};
    return false;
  }
  if (aParam == 0) {
    *aParams = sAll;
  } else {
    aParams->push_back(sAll[aParam - 1]);
  }
  return true;
}

// Parameter info set by the client is stored beside the inferred info and does not replace it. An
// unknown id, or another session's id, is ignored.
void sqlParamInfoSet(uint32_t aId, const std::vector<ParamInfo>& aParams) {
  SqlStatement* f = sqlStatement(aId);
  if (f != nullptr) f->mSetInfo = aParams;
}

// Empty for an unknown id, or when nothing was set.
std::vector<ParamInfo> sqlParamInfoOf(uint32_t aId) {
  SqlStatement* f = sqlStatement(aId);
  return f != nullptr ? f->mSetInfo : std::vector<ParamInfo>();
}

// Freeing an unknown id, or another session's id, does nothing.
void sqlFree(uint32_t aId) {
  std::lock_guard<std::mutex> sLock(gSqlMutex);
  auto f = gStatements.find(aId);
  if (f != gStatements.end() && f->second.mDb == db()) {
    finalize(&f->second);
    gStatements.erase(f);
  }
}

namespace {

// Callers pass upper-case names. Table names are compared upper-cased, and only main is searched.
bool tableExists(const std::string& aTable) {
  sqlite3_stmt* q = nullptr;
  bool sFound = false;
  if (sqlite3_prepare_v2(db(), "SELECT 1 FROM main.sqlite_master WHERE type = 'table' AND upper(name) = ?", -1, &q,
                         nullptr) == SQLITE_OK) {
    sqlite3_bind_text(q, 1, aTable.c_str(), -1, SQLITE_TRANSIENT);
    sFound = sqlite3_step(q) == SQLITE_ROW;
  }
  sqlite3_finalize(q);
  return sFound;
}

// One value of a SYSTEM_ query with text parameters; -1 when there is no row.
long long systemValue(const char* aSql, const std::vector<std::string>& aArgs) {
  // A failed prepare also gives -1. The values read here are counts and IS_STARTED flags of 0 or
  // 1, so -1 means the row is missing.
  sqlite3_stmt* q = nullptr;
  long long v = -1;
  if (sqlite3_prepare_v2(db(), aSql, -1, &q, nullptr) == SQLITE_OK) {
    for (size_t i = 0; i < aArgs.size(); i++) sqlite3_bind_text(q, static_cast<int>(i) + 1, aArgs[i].c_str(), -1,
                                                               SQLITE_TRANSIENT);
    if (sqlite3_step(q) == SQLITE_ROW) v = sqlite3_column_int64(q, 0);
  }
  sqlite3_finalize(q);
  return v;
}

// Runs one changing statement with text parameters; its first step decides success.
bool systemChange(const char* aSql, const std::vector<std::string>& aArgs, SqlError* aError) {
  sqlite3_stmt* q = nullptr;
  int sRc = sqlite3_prepare_v2(db(), aSql, -1, &q, nullptr);
  if (sRc == SQLITE_OK) {
    for (size_t i = 0; i < aArgs.size(); i++) sqlite3_bind_text(q, static_cast<int>(i) + 1, aArgs[i].c_str(), -1,
                                                               SQLITE_TRANSIENT);
    sRc = sqlite3_step(q);
  }
  sqlite3_finalize(q);
  // SQLITE_DONE is the normal end of an INSERT, UPDATE or DELETE. A failed prepare keeps its code
  // for errorOf.
  if (sRc == SQLITE_DONE || sRc == SQLITE_OK) return true;
  *aError = errorOf(sRc, sqlite3_errmsg(db()));
  return false;
}

}  // namespace

// Runs a statement isSpecial recognised, so the text has at least two tokens and begins with ALTER
// or CREATE.
bool sqlRunSpecial(const SqlStatement& aStmt, SqlError* aError) {
  const std::vector<Token> t = tokenize(aStmt.mSpecial);
  auto bad = [&](uint32_t aCode, const std::string& aText) {
    *aError = {aCode, aText};
    return false;
  };
  if (t.size() > 1 && t[1].mText == "SESSION") {
    // ALTER SESSION SET <name> = <value>: taken as it is.
    if (t.size() < 6 || t[2].mText != "SET" || t[4].mText != "=") return bad(kErrSyntax, "Syntax error.");
    // The setting and its value are accepted but not kept, so nothing later depends on them.
    return true;
  }
  if (t[0].mText == "CREATE") {
    // CREATE REPLICATION <name> ...: known from now on, stopped.
    if (t.size() < 3 || (t[2].mKind != 'w' && t[2].mKind != 'q')) return bad(kErrSyntax, "Syntax error.");
    // Names are upper-case words or quoted identifiers that tokenize upper-cased, so "r1" and "R1"
    // name the same replication.
    if (systemValue("SELECT COUNT(*) FROM SYSTEM_.SYS_REPLICATIONS_ WHERE REPLICATION_NAME = ?", {t[2].mText}) > 0) {
      return bad(kErrTableExists, "Replication " + t[2].mText + " exists.");
    }
    // New replications start stopped (IS_STARTED 0).
    return systemChange("INSERT INTO SYSTEM_.SYS_REPLICATIONS_ VALUES (?, 0)", {t[2].mText}, aError);
  }
  // ALTER REPLICATION <name> STOP | START | ADD|DROP TABLE FROM u.t TO u.t
  if (t.size() < 4) return bad(kErrSyntax, "Syntax error.");
  const std::string sName = t[2].mText;
  const long long sStarted =
      systemValue("SELECT IS_STARTED FROM SYSTEM_.SYS_REPLICATIONS_ WHERE REPLICATION_NAME = ?", {sName});
  if (sStarted < 0) return bad(kErrReplication, "Replication " + sName + " does not exist.");
  const std::string sVerb = t[3].mText;
  // START and STOP must have nothing after the verb.
  if ((sVerb == "STOP" || sVerb == "START") && t.size() == 4) {
    return systemChange("UPDATE SYSTEM_.SYS_REPLICATIONS_ SET IS_STARTED = ? WHERE REPLICATION_NAME = ?",
                        {sVerb == "START" ? "1" : "0", sName}, aError);
  }
  // The item form must be exactly 13 tokens: ALTER REPLICATION name verb TABLE FROM user . table
  // TO user . table. The local pair sits at tokens 6 and 8 and the remote pair at 10 and 12.
  if ((sVerb != "ADD" && sVerb != "DROP") || t.size() != 13 || t[4].mText != "TABLE" || t[5].mText != "FROM" ||
      t[7].mText != "." || t[9].mText != "TO" || t[11].mText != ".") {
    return bad(kErrSyntax, "Syntax error.");
  }
  // Items can change only while the replication is stopped.
  if (sStarted != 0) return bad(kErrReplicationStarted, "Replication " + sName + " is started.");
  const std::vector<std::string> sItem = {sName, t[6].mText, t[8].mText, t[10].mText, t[12].mText};
  const long long sCount = systemValue(
      "SELECT COUNT(*) FROM SYSTEM_.SYS_REPL_ITEMS_ WHERE REPLICATION_NAME = ? AND LOCAL_USER_NAME = ? AND "
      "LOCAL_TABLE_NAME = ? AND REMOTE_USER_NAME = ? AND REMOTE_TABLE_NAME = ?",
      sItem);
  if (sVerb == "ADD") {
    // ADD needs the local table to exist in main and the item to be new. The remote side is not
    // checked.
    if (!tableExists(t[8].mText)) return bad(kErrNoTable, "Table " + t[8].mText + " does not exist.");
    if (sCount > 0) return bad(kErrTableExists, "The table is already replicated.");
    return systemChange("INSERT INTO SYSTEM_.SYS_REPL_ITEMS_ VALUES (?, ?, ?, ?, ?)", sItem, aError);
  }
  // DROP needs the exact five-field item to exist.
  if (sCount <= 0) return bad(kErrReplication, "The table is not replicated.");
  return systemChange(
      "DELETE FROM SYSTEM_.SYS_REPL_ITEMS_ WHERE REPLICATION_NAME = ? AND LOCAL_USER_NAME = ? AND "
      "LOCAL_TABLE_NAME = ? AND REMOTE_USER_NAME = ? AND REMOTE_TABLE_NAME = ?",
      sItem, aError);
}

}  // namespace dbsrv

