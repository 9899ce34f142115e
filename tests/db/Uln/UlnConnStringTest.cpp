// Connection strings: the parser's pairs and exact syntax-error offsets,
// the pair-ignored warning, the output connection string and the value
// helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "UlnTestUtil.h"
#include "ulnConnString.h"
#include "ulnDiagnostic.h"
#include "ulnFnContext.h"

namespace {

using ulntest::diagOf;

// Records what the parser reports: "key=value" for a pair, "key!" for a key
// without value, "@offset:c" (or "@offset" at the end) for a syntax error.
acp_sint32_t sRecord(void*, acp_sint32_t aKind, acp_sint32_t aPosition, const acp_char_t* aKey,
                     acp_sint32_t aKeyLength, const acp_char_t* aValue, acp_sint32_t aValueLength,
                     void* aUserData) {
  // aUserData is the vector handed to ulnConnStrParse.
  std::vector<std::string>* sEvents = static_cast<std::vector<std::string>*>(aUserData);
  switch (aKind) {
    case ULN_CONNSTR_PAIR:
      sEvents->push_back(std::string(aKey, aKeyLength) + "=" + std::string(aValue, aValueLength));
      // Returning ULN_CONNSTR_COUNT makes the parser count this pair. A key without a value
      // returns 0 and is not counted, so "A=;B=2" yields 1.
      return ULN_CONNSTR_COUNT;
    case ULN_CONNSTR_NO_VALUE:
      sEvents->push_back(std::string(aKey, aKeyLength) + "!");
      return 0;
    default:
      // For a syntax error, aKey points at the offending character, or is null at the end of the
      // text, so only one character is taken.
      sEvents->push_back("@" + std::to_string(aPosition) + (aKey != nullptr ? ":" + std::string(aKey, 1) : ""));
      return 0;
  }
}

TEST(UlnConnString, ParserCases) {
  // mResult is the number of counted pairs, or -1 after a syntax error; events stop at the error.
  // Worked: blanks around keys and values are trimmed but kept inside a value ("a b"). Quotes may
  // hold ';' and parentheses may hold ','. A ';' or '-' inside parentheses, or a blank inside
  // brackets, fails at its offset. An unclosed quote or parenthesis fails at the end. A key may be
  // empty but may not start with a digit.
  struct Case {
    std::string mText;
    acp_sint32_t mResult;
    // Semicolon runs: "A=x;;B=2" and ";A=x" fail at the key after the semicolons, while ";;;" in
    // the middle and ";;" at the start are accepted.
    std::vector<std::string> mEvents;
  } sCases[] = {
      {"DSN=10.0.0.1;CONNTYPE=1;PORT_NO=20300;TIMEOUT=1;CONNECTION_TIMEOUT=2", 5,
       {"DSN=10.0.0.1", "CONNTYPE=1", "PORT_NO=20300", "TIMEOUT=1", "CONNECTION_TIMEOUT=2"}},
      {"  DSN = abc ; UID=x ", 2, {"DSN=abc", "UID=x"}},
      {"A=a b  ;B=2;", 2, {"A=a b", "B=2"}},
      {"A=;B=2", 1, {"A!", "B=2"}},
      {"A=", 0, {"A!"}},
      {"A=x;;B=2", -1, {"A=x", "@5:B"}},
      {"A=x;;;B=2", 2, {"A=x", "B=2"}},
      {";A=x", -1, {"@1:A"}},
      {";;A=x", 1, {"A=x"}},
      {"A=\"x;y\";B=1", 2, {"A=\"x;y\"", "B=1"}},
      {"A=\"x;y", -1, {"@6"}},
      {"A=\"x\"y", -1, {"A=\"x\"", "@5:y"}},
      {"A=(host1:20300, [::1]:20301);B=1", 2, {"A=(host1:20300, [::1]:20301)", "B=1"}},
      {"A=(x;y)", -1, {"@4:;"}},
      {"A=(a-b)", -1, {"@4:-"}},
      {"A=(a", -1, {"@4"}},
      {"A=[x y]", -1, {"@4: "}},
      {"A=[::1]", 1, {"A=[::1]"}},
      {"=x", 1, {"=x"}},
      {"1a=x", -1, {"@0:1"}},
      {"A", -1, {"@1"}},
      {"A x", -1, {"@2:x"}},
      {"", 0, {}},
  };
  for (const Case& c : sCases) {
    std::vector<std::string> sEvents;
    // A null context is enough because sRecord never uses it. The parser takes a 16-bit length.
    EXPECT_EQ(c.mResult, ulnConnStrParse(nullptr, c.mText.c_str(), static_cast<acp_sint16_t>(c.mText.size()),
                                         sRecord, &sEvents))
        << c.mText;
    EXPECT_EQ(c.mEvents, sEvents) << c.mText;
  }
  // The length bounds the text.
  std::vector<std::string> sEvents;
  // Length 4 ends the text after "A=12".
  EXPECT_EQ(1, ulnConnStrParse(nullptr, "A=12;B=3", 4, sRecord, &sEvents));
  EXPECT_EQ(std::vector<std::string>{"A=12"}, sEvents);
}

class ConnString : public ulntest::Family {
 protected:
  // Clears the DBC's records and reinitializes mFn, so each parse starts with no records and a
  // fresh return code.
  ulnFnContext* fn() {
    (void)ulnClearDiagnosticInfoFromObject(&mDbc->mObj);
    ulnInitializeFnContext(&mFn, ULN_FID_DRIVERCONNECT, &mDbc->mObj, ULN_OBJ_TYPE_DBC);
    return &mFn;
  }
  ulnFnContext mFn;
};

TEST_F(ConnString, DriverConnectPassesApplyPairsInOrder) {
  // The first pass applies only DSN; the second every pair, a later one
  // overriding an earlier one, unknown keys and keys without value warned.
  const std::string sText = "UID=a;PWD=;DSN=one;UID=b;FOO=1;CONNTYPE=2;CONNTYPE=1;PORT=5;PORT_NO=6";
  const acp_sint16_t sLength = static_cast<acp_sint16_t>(sText.size());
  // The user data selects the pass: 0 applies and counts only DSN, hence the result 1.
  EXPECT_EQ(1, ulnConnStrParse(fn(), sText.c_str(), sLength, ulnCallbackSetConnAttr,
                               reinterpret_cast<void*>(static_cast<intptr_t>(0))));
  EXPECT_STREQ("one", mDbc->mDSN);
  EXPECT_EQ(nullptr, mDbc->mUserName);
  EXPECT_EQ(1, ulntest::diagCount(mDbc));  // PWD without value: warned in every pass
  // The other value, 80, applies every pair. Nine pairs, less PWD (no value) and FOO (unknown),
  // count 7.
  EXPECT_EQ(7, ulnConnStrParse(fn(), sText.c_str(), sLength, ulnCallbackSetConnAttr,
                               reinterpret_cast<void*>(static_cast<intptr_t>(80))));
  EXPECT_STREQ("b", mDbc->mUserName);
  // CONNTYPE=1 after CONNTYPE=2 changes nothing, because the first one wins.
  EXPECT_EQ(2, mDbc->mConnType);
  // PORT and PORT_NO set the same attribute, so the later PORT_NO=6 wins.
  EXPECT_EQ(6, mDbc->mPortNumber);
  EXPECT_EQ(SQL_SUCCESS_WITH_INFO, mFn.mSqlReturn);
  // Records follow the order of the pairs: PWD first, shown as {null}, then FOO.
  ulntest::Diag sFirst = diagOf(SQL_HANDLE_DBC, mDbc, 1);
  EXPECT_EQ("01S00", sFirst.mState);
  EXPECT_EQ("Connection string pair [PWD = {null};] ignored.", sFirst.mMessage);
  EXPECT_EQ("Connection string pair [FOO = {1};] ignored.", diagOf(SQL_HANDLE_DBC, mDbc, 2).mMessage);

  // A syntax error fails the parse with its offset and character; a refused
  // value ends it with the attribute's diagnostic; pairs before stay.
  EXPECT_EQ(-1, ulnConnStrParse(fn(), "UID=c;;X", 8, ulnCallbackSetConnAttr,
                                reinterpret_cast<void*>(static_cast<intptr_t>(80))));
  // The offset counts from 0: X is the 8th character, at offset 7.
  ulntest::Diag sDiag = diagOf(SQL_HANDLE_DBC, mDbc);
  EXPECT_EQ("HY090", sDiag.mState);
  EXPECT_EQ("Invalid connection string format: 7 : [X]", sDiag.mMessage);
  // UID=c was applied before the error, and it stays.
  EXPECT_STREQ("c", mDbc->mUserName);
  // AUTOCOMMIT=maybe ends the parse, so UID=e is never applied.
  EXPECT_EQ(-1, ulnConnStrParse(fn(), "UID=d;AUTOCOMMIT=maybe;UID=e", 28, ulnCallbackSetConnAttr,
                                reinterpret_cast<void*>(static_cast<intptr_t>(80))));
  EXPECT_EQ("HY024", diagOf(SQL_HANDLE_DBC, mDbc).mState);
  EXPECT_STREQ("d", mDbc->mUserName);
}

TEST_F(ConnString, PairIgnoredWarningShortensLongTexts) {
  // A 40-character key is kept whole, while the 41-character value is cut to its first 36
  // characters followed by " ..".
  const std::string s40(40, 'k');
  const std::string s41 = std::string(36, 'v') + "wxyzq";
  ASSERT_EQ(0, ulnErrorConnStrPairIgnored(fn(), s40.c_str(), 40, s41.c_str(), 41));
  EXPECT_EQ("Connection string pair [" + s40 + " = {" + std::string(36, 'v') + " ..};] ignored.",
            diagOf(SQL_HANDLE_DBC, mDbc).mMessage);
  // A null key prints as nothing.
  ASSERT_EQ(0, ulnErrorConnStrPairIgnored(fn(), nullptr, 0, "x", 1));
  EXPECT_EQ("Connection string pair [ = {x};] ignored.", diagOf(SQL_HANDLE_DBC, mDbc).mMessage);
}

TEST_F(ConnString, OutputStringInTableOrder) {
  ulnFnContext* sFn = fn();
  // Applied directly by attribute id, in an order unlike the output's.
  const char* sPairs[][2] = {{"DSN", "host1"},         {"UID", "u"},           {"PWD", "secret"},
                             {"AUTOCOMMIT", "off"},    {"DATE_FORMAT", "ISO"}, {"QUERY_TIMEOUT", "30"},
                             {"TXN_ISOLATION", "SERIALIZABLE"},   {"PORT_NO", "20300"},   {"CONNTYPE", "1"},
                             {"DISCONNECT_BEHAVIOR", "RETURN_TO_POOL"},        {"SERVER", "10.0.0.9"},
                             {"SSL_VERIFY", "on"}};
  for (auto& p : sPairs) {
    acp_sint32_t sId = ulnGetConnAttrIDfromKEYWORD(p[0], static_cast<acp_sint32_t>(strlen(p[0])));
    ASSERT_EQ(0, ulnSetConnAttrById(sFn, sId, p[1], static_cast<acp_sint32_t>(strlen(p[1])))) << p[0];
  }
  // The output follows table order, not the order of setting. PWD and SERVER are left out, values
  // are normalized (OFF, ON, the ISO format spelled out), and ODBC_VERSION, NLS_USE and
  // NLS_NCHAR_LITERAL_REPLACE appear though they were never set.
  const std::string sExpected =
      "DSN=host1;UID=u;AUTOCOMMIT=OFF;ODBC_VERSION=2;DATE_FORMAT=yyyy-mm-dd;NLS_USE=US7ASCII;"
      "NLS_NCHAR_LITERAL_REPLACE=0;QUERY_TIMEOUT=30;DISCONNECT_BEHAVIOR=RETURN_TO_POOL,0;"
      "TXN_ISOLATION=SERIALIZABLE;PORT_NO=20300;CONNTYPE=1;SSL_VERIFY=ON;";
  acp_char_t sOut[512];
  acp_sint16_t sLength = 0;
  EXPECT_EQ(0, ulnConnStrBuildOutConnString(fn(), sOut, sizeof(sOut), &sLength));
  EXPECT_EQ(sExpected, sOut);
  EXPECT_EQ(static_cast<acp_sint16_t>(sExpected.size()), sLength);
  EXPECT_EQ(0, ulntest::diagCount(mDbc));

  // 10 bytes hold "DSN=host1" and its terminator. The length still reports the whole string, and
  // the call returns 0 while recording 01004.
  acp_char_t sSmall[10];
  EXPECT_EQ(0, ulnConnStrBuildOutConnString(fn(), sSmall, sizeof(sSmall), &sLength));
  EXPECT_STREQ("DSN=host1", sSmall);
  EXPECT_EQ(static_cast<acp_sint16_t>(sExpected.size()), sLength);
  EXPECT_EQ("01004", diagOf(SQL_HANDLE_DBC, mDbc).mState);
}

TEST(UlnConnStringValue, ClassesAndCleaning) {
  // Classes, as the cases show: 0 for null or empty, 1 for plain text, 2 when the value starts
  // with a quote, 3 with a blank at either edge or a ';', and -1 for a quote inside a value that
  // also holds a ';'.
  struct {
    const char* mValue;
    acp_sint32_t mClass;
  } sClasses[] = {{nullptr, 0}, {"", 0}, {"abc", 1}, {"\"a;b\"", 2}, {"\"", 2},
                  {" x", 3},    {"a;b", 3}, {"x ", 3}, {"a\";b", -1}};
  for (auto& c : sClasses) {
    EXPECT_EQ(c.mClass, ulnConnStrGetAttrType(c.mValue)) << (c.mValue != nullptr ? c.mValue : "(null)");
  }
  char sText[64] = "A=1;";
  // A class 3 value is appended in quotes.
  EXPECT_EQ(0, ulnConnStrAppendStrAttr(sText, sizeof(sText), "B", "a;b"));
  // An empty value appends nothing.
  EXPECT_EQ(0, ulnConnStrAppendStrAttr(sText, sizeof(sText), "C", ""));
  // A class -1 value fails with a non-zero result and leaves the text as it was.
  EXPECT_EQ(22, ulnConnStrAppendStrAttr(sText, sizeof(sText), "D", "a\";b"));
  EXPECT_STREQ("A=1;B=\"a;b\";", sText);
  // The number of characters in the decimal form, sign included: -42 gives 3 and 2147483647 gives
  // 10.
  EXPECT_EQ(1, ulnCStrLenOfInt(0));
  EXPECT_EQ(3, ulnCStrLenOfInt(-42));
  EXPECT_EQ(10, ulnCStrLenOfInt(2147483647));

  // Worked: "{a{b}c}" gives "a{bc}". With quotes, a tab inside them stays while a tab outside
  // goes. Mixed quotes and a brace all go, leaving "ab".
  char sCurly[] = "{a{b}c}";
  EXPECT_STREQ("a{bc}", urlCleanValue(sCurly));
  char sTabs[] = "\"a\tb\"\tc";
  EXPECT_STREQ("a\tbc", urlCleanValue(sTabs));
  char sMixed[] = "\"a{b\"";
  EXPECT_STREQ("ab", urlCleanValue(sMixed));
  char sKey[] = " P O\tRT ";
  // Every blank and tab in a key is removed, including those in the middle.
  EXPECT_STREQ("PORT", urlCleanKeyWord(sKey));
  EXPECT_EQ(nullptr, urlCleanValue(nullptr));
}

}  // namespace
