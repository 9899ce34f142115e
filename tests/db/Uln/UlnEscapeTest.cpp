// Escape clauses, native SQL and the named-marker analysis.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "UlnTestUtil.h"
#include "ulnAnalyzeStmt.h"
#include "ulnEscape.h"

namespace {

// Runs escape translation over the text with its explicit length and copies the result out before
// Finalize releases it. When no clause was rewritten, the result pointer is the input pointer
// itself. Comparing the two pointers tells the caller whether a copy was made.
std::string unescaped(const std::string& aText, bool* aCopied = nullptr) {
  ulnEscape sEscape;
  ulnEscapeInitialize(&sEscape);
  EXPECT_EQ(0, ulnEscapeUnescapeByLen(&sEscape, aText.c_str(), static_cast<acp_sint32_t>(aText.size())));
  std::string sOut(ulnEscapeUnescapedSql(&sEscape), static_cast<size_t>(ulnEscapeUnescapedLen(&sEscape)));
  if (aCopied != nullptr) *aCopied = ulnEscapeUnescapedSql(&sEscape) != aText.c_str();
  ulnEscapeFinalize(&sEscape);
  return sOut;
}

TEST(UlnEscape, ClausesAreRewrittenExactly) {
  struct Case {
    const char* mIn;
    const char* mOut;
  };
  // Timestamps are padded or cut to six fraction digits: none gives .000000, .5 gives .500000 and
  // .12345678 gives .123456. "? =" turns into "EXECUTE ? :=", while a "?" without "=" is left
  // alone. An upper-case D, fn, an unknown long keyword and braces inside quotes all stay
  // untouched. Outer braces around a rewritten clause are kept.
  const Case sCases[] = {
      {"select {d '2024-01-31'} from dual", "select TO_DATE('2024-01-31','YYYY-MM-DD') from dual"},
      {"{t '10:20:30'}", "TO_DATE('10:20:30','HH:MI:SS')"},
      {"{ts '2024-01-31 10:20:30'}", "TO_DATE('2024-01-31 10:20:30.000000','YYYY-MM-DD HH:MI:SS.SSSSSS')"},
      {"{ts '2024-01-31 10:20:30.5'}", "TO_DATE('2024-01-31 10:20:30.500000','YYYY-MM-DD HH:MI:SS.SSSSSS')"},
      {"{ts '2024-01-31 10:20:30.12345678'}",
       "TO_DATE('2024-01-31 10:20:30.123456','YYYY-MM-DD HH:MI:SS.SSSSSS')"},
      {"{call proc(1, ?)}", "EXECUTE proc(1, ?)"},
      {"{? = call func(?)}", "EXECUTE ? := func(?)"},
      {"{ ?=call f}", "EXECUTE ? := f"},
      {"x {? call func(?)} y {d '2024-01-01'}", "x {? call func(?)} y TO_DATE('2024-01-01','YYYY-MM-DD')"},
      {"{D '2024-01-31'}", "{D '2024-01-31'}"},
      {"{fn ucase('a')}", "{fn ucase('a')}"},
      {"{abcdefghij 'x'}", "{abcdefghij 'x'}"},
      {"select '{d x}' from dual", "select '{d x}' from dual"},
      {"{ {d '2024-01-31'} }", "{ TO_DATE('2024-01-31','YYYY-MM-DD') }"},
      {"a {d '1'} b {t '2'} c", "a TO_DATE('1','YYYY-MM-DD') b TO_DATE('2','HH:MI:SS') c"},
  };
  // The failure message shows the input of the failing case.
  for (const Case& c : sCases) {
    EXPECT_EQ(c.mOut, unescaped(c.mIn)) << c.mIn;
  }
}

TEST(UlnEscape, TextWithoutClausesIsNotCopied) {
  bool sCopied = true;
  EXPECT_EQ("select 1 from dual", unescaped("select 1 from dual", &sCopied));
  EXPECT_FALSE(sCopied);
  // An unrecognised clause causes no copy either.
  EXPECT_EQ("{fn x()}", unescaped("{fn x()}", &sCopied));
  EXPECT_FALSE(sCopied);
}

// Each input piece is 8 bytes and each output piece is 26, so 3000 clauses give 78000 bytes of
// output. The smallest multiple of 1024 that holds this is 78848, which is 77 steps.
TEST(UlnEscape, OutputGrowsInSteps) {
  // 3000 clauses make the output pass its first 1024-byte steps.
  std::string sIn;
  std::string sOut;
  for (int i = 0; i < 3000; i++) {
    sIn += "{d '1'},";
    sOut += "TO_DATE('1','YYYY-MM-DD'),";
  }
  ulnEscape sEscape;
  ulnEscapeInitialize(&sEscape);
  // SQL_NTS makes the length come from the terminator rather than from the string's size.
  ASSERT_EQ(0, ulnEscapeUnescapeByLen(&sEscape, sIn.c_str(), SQL_NTS));
  EXPECT_EQ(sOut, std::string(ulnEscapeUnescapedSql(&sEscape), static_cast<size_t>(ulnEscapeUnescapedLen(&sEscape))));
  EXPECT_EQ(0, sEscape.mOutCapacity % 1024);
  EXPECT_GE(sEscape.mOutCapacity, static_cast<acp_sint32_t>(sOut.size()));
  ulnEscapeFinalize(&sEscape);
}

class NativeSql : public ulntest::Family {};

TEST_F(NativeSql, WritesTheTranslatedText) {
  connected();
  mDbc->mCharsetLangModule = &mtclUTF8;
  mDbc->mClientCharsetLangModule = &mtclUTF8;
  acp_char_t sOut[64];
  acp_sint32_t sLength = 0;
  // "{call p(1)}" becomes "EXECUTE p(1)", which is 12 characters.
  ASSERT_EQ(SQL_SUCCESS, ulnNativeSql(mDbc, "{call p(1)}", SQL_NTS, sOut, sizeof(sOut), &sLength));
  EXPECT_STREQ("EXECUTE p(1)", sOut);
  EXPECT_EQ(12, sLength);
  // Cut: n - 1 bytes and 01004.
  ASSERT_EQ(SQL_SUCCESS_WITH_INFO, ulnNativeSql(mDbc, "{call p(1)}", SQL_NTS, sOut, 5, &sLength));
  EXPECT_STREQ("EXEC", sOut);
  EXPECT_EQ("01004", ulntest::diagOf(SQL_HANDLE_DBC, mDbc).mState);
  // An output length of 0 writes nothing, returns the full length and warns.
  sOut[0] = 'Z';
  ASSERT_EQ(SQL_SUCCESS_WITH_INFO, ulnNativeSql(mDbc, "{call p(1)}", SQL_NTS, sOut, 0, &sLength));
  EXPECT_EQ('Z', sOut[0]);
  EXPECT_EQ(12, sLength);
  // A null text gives HY009, and a negative length other than SQL_NTS gives HY090.
  EXPECT_EQ(SQL_ERROR, ulnNativeSql(mDbc, nullptr, SQL_NTS, sOut, 10, &sLength));
  EXPECT_EQ("HY009", ulntest::diagOf(SQL_HANDLE_DBC, mDbc).mState);
  EXPECT_EQ(SQL_ERROR, ulnNativeSql(mDbc, "x", -7, sOut, 10, &sLength));
  EXPECT_EQ("HY090", ulntest::diagOf(SQL_HANDLE_DBC, mDbc).mState);
}

// Holds one analysis for its lifetime. positions() copies the position array for a name, and
// returns empty when the lookup fails.
struct Analysis {
  ulnAnalyzeStmt* mAnalyze = nullptr;
  explicit Analysis(const std::string& aText) {
    EXPECT_EQ(0, ulnAnalyzeStmtCreate(&mAnalyze, aText.c_str(), static_cast<acp_sint32_t>(aText.size())));
  }
  ~Analysis() { ulnAnalyzeStmtDestroy(&mAnalyze); }
  std::vector<acp_uint16_t> positions(const char* aName) {
    acp_uint16_t* sPositions = nullptr;
    acp_uint16_t sCount = 0;
    if (ulnAnalyzeStmtGetPosArr(mAnalyze, aName, &sPositions, &sCount) != 0) return {};
    return std::vector<acp_uint16_t>(sPositions, sPositions + sCount);
  }
};

TEST(UlnAnalyzeStmt, NamedMarkersAndTheirPositions) {
  // Positions count every marker, "?" included, from 1. :a is 1, ? is 2, :b is 3 and :a again is
  // 4. The named count is 3 because :a counts twice.
  Analysis a("insert into t values (:a, ?, :b, :a)");
  EXPECT_EQ(3, a.mAnalyze->mNamedParamCount);
  EXPECT_EQ((std::vector<acp_uint16_t>{1, 4}), a.positions("a"));
  EXPECT_EQ((std::vector<acp_uint16_t>{3}), a.positions("b"));
  EXPECT_TRUE(a.positions("A").empty());  // case matters
  EXPECT_TRUE(a.positions("c").empty());

  struct Case {
    const char* mText;
    acp_uint16_t mNamed;
  };
  const Case sNone[] = {{"select 10:30 from dual", 0},   {"select * from t -- :c", 0},
                        {"select /* :c */ 1 from t", 0}, {"select ':a' from t", 0},
                        {"select \":a\" from t", 0},      {"select a: from t", 0},
                        {"select 1 from t where x = :", 0}};
  for (const Case& c : sNone) {
    Analysis n(c.mText);
    EXPECT_EQ(c.mNamed, n.mAnalyze->mNamedParamCount) << c.mText;
  }
  // The quoted ':a' and the :y after // are skipped, so :x is position 1 and :_y1 is position 2.
  // Names may hold an underscore and digits.
  Analysis q("select ':a' from t where x = :x // :y\n and y = :_y1");
  EXPECT_EQ((std::vector<acp_uint16_t>{1}), q.positions("x"));
  EXPECT_EQ((std::vector<acp_uint16_t>{2}), q.positions("_y1"));
  EXPECT_TRUE(q.positions("y").empty());
}

TEST(UlnAnalyzeStmt, PositionsGrowPastSixteenAndReanalysisKeepsAnEmptyText) {
  std::string sText = "select * from t where";
  // 17 markers of the same name, one more than sixteen, so the position array must grow.
  for (int i = 0; i < 17; i++) sText += (i == 0 ? " c = :n" : " or c = :n");
  Analysis a(sText);
  const std::vector<acp_uint16_t> sPositions = a.positions("n");
  ASSERT_EQ(17u, sPositions.size());
  for (acp_uint16_t i = 0; i < 17; i++) EXPECT_EQ(i + 1, sPositions[i]);
  // An empty text keeps what the last analysis found.
  EXPECT_EQ(0, ulnAnalyzeStmtReInit(&a.mAnalyze, "", 0));
  EXPECT_EQ(17u, a.positions("n").size());
  // A nonempty text replaces the earlier analysis entirely.
  EXPECT_EQ(0, ulnAnalyzeStmtReInit(&a.mAnalyze, "select :m", 9));
  EXPECT_TRUE(a.positions("n").empty());
  EXPECT_EQ(1u, a.positions("m").size());
  // Nothing is made for an empty text; lookups then refuse.
  ulnAnalyzeStmt* sNone = nullptr;
  // A zero length succeeds but creates nothing, so later lookups on the null analysis refuse.
  EXPECT_EQ(0, ulnAnalyzeStmtCreate(&sNone, "x", 0));
  EXPECT_EQ(nullptr, sNone);
  // A null output pointer is refused with -1.
  EXPECT_EQ(-1, ulnAnalyzeStmtCreate(nullptr, "x", 1));
}

}  // namespace
