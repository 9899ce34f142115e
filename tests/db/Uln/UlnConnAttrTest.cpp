// Connection attributes without a server: keyword lookup, the conversion
// of text values (units, names, ranges, overflow), CONNTYPE, the switched-off
// sets, and the ODBC-number face (SQLSetConnectAttr / SQLGetConnectAttr).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <regex>
#include <string>

#include "UlnTestUtil.h"
#include "ulnConnAttribute.h"
#include "ulnConnectAttr.h"
#include "ulnDiagnostic.h"
#include "ulnFailover.h"
#include "ulnFnContext.h"

namespace {

using ulntest::diagOf;

// Fixture over the Family handles. set() clears the DBC's diagnostics before each call, so state()
// and ulntest::diagCount afterwards see only the records of that one set.
class Attr : public ulntest::Family {
 protected:
  // Sets keyword aKey to aValue as a connection string would.
  SQLRETURN set(const char* aKey, const char* aValue) {
    (void)ulnClearDiagnosticInfoFromObject(&mDbc->mObj);
    // A fresh context per call, so its mSqlReturn reflects this set alone and can be handed back
    // to the test.
    ulnFnContext sFn;
    ulnInitializeFnContext(&sFn, ULN_FID_SETCONNECTATTR, &mDbc->mObj, ULN_OBJ_TYPE_DBC);
    // An unknown keyword yields ULN_CONN_ATTR_MAX; the check below reports it with the key rather
    // than letting MAX go on silently.
    acp_sint32_t sId = ulnGetConnAttrIDfromKEYWORD(aKey, static_cast<acp_sint32_t>(std::strlen(aKey)));
    EXPECT_NE(ULN_CONN_ATTR_MAX, sId) << aKey;
    // Lengths exclude the terminator, so an empty value goes in with length 0, as the APP_INFO
    // case needs.
    acp_sint32_t sResult = ulnSetConnAttrById(&sFn, sId, aValue, static_cast<acp_sint32_t>(std::strlen(aValue)));
    // The integer result and the recorded return must agree: 0 exactly when mSqlReturn counts as
    // succeeded, which includes SQL_SUCCESS_WITH_INFO.
    EXPECT_EQ(sResult == 0, SQL_SUCCEEDED(sFn.mSqlReturn)) << aKey << "=" << aValue;
    return sFn.mSqlReturn;
  }
  std::string state() { return diagOf(SQL_HANDLE_DBC, mDbc).mState; }
};

TEST(UlnConnAttrKeyword, EveryKeywordFindsItsAttribute) {
  // The keyword table ends with an entry whose mKey is null.
  for (acp_uint32_t i = 0; gUlnConnAttrMap_KEYWORD[i].mKey != nullptr; i++) {
    std::string sKey = gUlnConnAttrMap_KEYWORD[i].mKey;
    std::string sUpper = sKey;
    // Upper-casing every key and still expecting its id shows that the lookup ignores case.
    for (char& c : sUpper) c = static_cast<char>(toupper(c));
    const acp_sint32_t sLength = static_cast<acp_sint32_t>(sKey.size());
    EXPECT_EQ(gUlnConnAttrMap_KEYWORD[i].mConnAttrID, ulnGetConnAttrIDfromKEYWORD(sUpper.c_str(), sLength)) << sKey;
    // Only the whole keyword matches: neither a prefix nor a longer word.
    EXPECT_NE(gUlnConnAttrMap_KEYWORD[i].mConnAttrID, ulnGetConnAttrIDfromKEYWORD(sKey.c_str(), sLength - 1))
        << sKey;
    // One extra character, with the length grown to match, must miss, so a keyword is never
    // matched as the prefix of longer input.
    EXPECT_EQ(ULN_CONN_ATTR_MAX, ulnGetConnAttrIDfromKEYWORD((sKey + "q").c_str(), sLength + 1)) << sKey;
  }
  // Only aLength characters are compared, so "PORT_NOx" with length 7 is read as PORT_NO.
  EXPECT_EQ(ULN_CONN_ATTR_PORT_NO, ulnGetConnAttrIDfromKEYWORD("PORT_NOx", 7));  // the length bounds the key
  // "port" is a keyword of its own for the same attribute, found here in lower case.
  EXPECT_EQ(ULN_CONN_ATTR_PORT_NO, ulnGetConnAttrIDfromKEYWORD("port", 4));
  // A trailing space counts as part of the key, so the lookup misses.
  EXPECT_EQ(ULN_CONN_ATTR_MAX, ulnGetConnAttrIDfromKEYWORD("port_no ", 8));  // no trimming
  EXPECT_EQ(ULN_CONN_ATTR_MAX, ulnGetConnAttrIDfromKEYWORD("", 0));
  // The run-together spelling is the keyword and the underscored one is not, so separators are not
  // skipped.
  EXPECT_EQ(ULN_CONN_ATTR_CONNECTION_RETRY_COUNT, ulnGetConnAttrIDfromKEYWORD("ConnectionRetryCount", 20));
  EXPECT_EQ(ULN_CONN_ATTR_MAX, ulnGetConnAttrIDfromKEYWORD("CONNECTION_RETRY_COUNT", 22));
  // ODBC attribute numbers map to ids as well: 2053 reaches SSL_CA and the next number reaches
  // nothing.
  EXPECT_EQ(ULN_CONN_ATTR_SSL_CA, ulnGetConnAttrIDfromSQL_ATTR_ID(2053));
  EXPECT_EQ(ULN_CONN_ATTR_MAX, ulnGetConnAttrIDfromSQL_ATTR_ID(2054));
  // The reverse lookup gives the table's spelling, and "UNKNOWN" for an id such as 99 that no
  // entry has.
  EXPECT_STREQ("PORT_NO", ulnGetConnAttrKEYWORDfromConnAttrId(ULN_CONN_ATTR_PORT_NO));
  EXPECT_STREQ("UNKNOWN", ulnGetConnAttrKEYWORDfromConnAttrId(99));
}

// Cases run in order on one DBC, so a check may see a value left by an earlier case. The refused
// "2MIN" still finds the 180 that "+3m" stored, and the second CONNTYPE still finds the first
// one's 1.
TEST_F(Attr, TextValuesByType) {
  // Worked values: "20k" is 20 × 1024 = 20480, "2 min" is 120 and "+3m" is 180 seconds, and
  // LOGIN_TIMEOUT "0" is stored as 2147483647. "2MIN", "1.5", " 5", "-1", "3G" and 4294967356
  // (above 32 bits) are refused with HY024 and change nothing. PACKET_SIZE 32768 is kept but
  // warned with 01S02.
  struct Case {
    const char* mKey;
    const char* mValue;
    SQLRETURN mRc;
    const char* mState;  // "" when no record is expected
    // Inspects the DBC after the set; null skips the check. Word values: yes/On/Off are taken, but
    // "tru" and "on " are not. "ISO" becomes yyyy-mm-dd while "iso" is stored as written. "[::1]"
    // loses its brackets but "[]" keeps them. NLS_USE is upper-cased, and an unknown set name
    // leaves the old one in place.
    std::function<bool(ulnDbc*)> mCheck;
  } sCases[] = {
      {"TIMEOUT", "1", SQL_SUCCESS, "", [](ulnDbc* d) { return d->mLoginTimeout == 1; }},
      {"LOGIN_TIMEOUT", "0", SQL_SUCCESS, "", [](ulnDbc* d) { return d->mLoginTimeout == 2147483647; }},
      {"PORT_NO", "20k", SQL_SUCCESS, "", [](ulnDbc* d) { return d->mPortNumber == 20480; }},
      {"QUERY_TIMEOUT", "2 min", SQL_SUCCESS, "", [](ulnDbc* d) { return d->mQueryTimeout == 120; }},
      {"QUERY_TIMEOUT", "+3m", SQL_SUCCESS, "", [](ulnDbc* d) { return d->mQueryTimeout == 180; }},
      {"QUERY_TIMEOUT", "2MIN", SQL_ERROR, "HY024", [](ulnDbc* d) { return d->mQueryTimeout == 180; }},
      {"QUERY_TIMEOUT", "1.5", SQL_ERROR, "HY024", nullptr},
      {"QUERY_TIMEOUT", " 5", SQL_ERROR, "HY024", nullptr},
      {"QUERY_TIMEOUT", "-1", SQL_ERROR, "HY024", nullptr},
      // Beyond 32 bits: refused, never wrapped into range.
      {"QUERY_TIMEOUT", "4294967356", SQL_ERROR, "HY024", [](ulnDbc* d) { return d->mQueryTimeout == 180; }},
      {"QUERY_TIMEOUT", "40000000 days", SQL_ERROR, "HY024", nullptr},
      {"PACKET_SIZE", "3G", SQL_ERROR, "HY024", nullptr},
      {"PACKET_SIZE", "32768", SQL_SUCCESS_WITH_INFO, "01S02", [](ulnDbc* d) { return d->mPacketSize == 32768; }},
      {"AUTOCOMMIT", "yes", SQL_SUCCESS, "", [](ulnDbc* d) { return d->mAttrAutoCommit == 1; }},
      {"AUTOCOMMIT", "Off", SQL_SUCCESS, "", [](ulnDbc* d) { return d->mAttrAutoCommit == 0; }},
      {"AUTOCOMMIT", "On", SQL_SUCCESS, "", [](ulnDbc* d) { return d->mAttrAutoCommit == 1; }},
      {"AUTOCOMMIT", "tru", SQL_ERROR, "HY024", nullptr},
      {"AUTOCOMMIT", "on ", SQL_ERROR, "HY024", nullptr},
      {"DATE_FORMAT", "ISO", SQL_SUCCESS, "", [](ulnDbc* d) { return std::string(d->mDateFormat) == "yyyy-mm-dd"; }},
      {"DATE_FORMAT", "iso", SQL_SUCCESS, "", [](ulnDbc* d) { return std::string(d->mDateFormat) == "iso"; }},
      {"TXN_ISOLATION", "READ_UNCOMMITTED", SQL_SUCCESS_WITH_INFO, "01S02",
       [](ulnDbc* d) { return d->mTxnIsolation == 2; }},
      {"TXN_ISOLATION", "serializable", SQL_SUCCESS, "", [](ulnDbc* d) { return d->mTxnIsolation == 8; }},
      {"URL", "vuvuzure://x", SQL_ERROR, "HYC00", nullptr},
      {"METADATA_ID", "1", SQL_ERROR, "HYC00", nullptr},
      {"DSN", "[::1]", SQL_SUCCESS, "", [](ulnDbc* d) { return std::string(d->mDSN) == "::1"; }},
      {"DSN", "[]", SQL_SUCCESS, "", [](ulnDbc* d) { return std::string(d->mDSN) == "[]"; }},
      {"NLS_USE", "us7ascii", SQL_SUCCESS, "", [](ulnDbc* d) { return std::string(d->mNlsUse) == "US7ASCII"; }},
      {"NLS_USE", "KLINGON", SQL_ERROR, "HY000", [](ulnDbc* d) { return std::string(d->mNlsUse) == "US7ASCII"; }},
      {"CONNTYPE", "4", SQL_ERROR, "HY024", nullptr},
      {"CONNTYPE", "7", SQL_ERROR, "HY024", nullptr},
      // The first CONNTYPE wins; a later one is accepted and changes nothing.
      {"CONNTYPE", "1", SQL_SUCCESS, "", [](ulnDbc* d) { return d->mConnType == 1; }},
      {"CONNTYPE", "2", SQL_SUCCESS, "", [](ulnDbc* d) { return d->mConnType == 1; }},
      {"APP_INFO", "", SQL_ERROR, "HY024", nullptr},
      {"TIME_ZONE", "os_tz", SQL_SUCCESS, "",
       [](ulnDbc* d) { return std::regex_match(std::string(d->mTimezone), std::regex("[+-][0-9][0-9]:[0-9][0-9]")); }},
  };
  // Each case checks the return, then either its SQLSTATE or that no record at all was left, then
  // the field.
  for (const Case& c : sCases) {
    EXPECT_EQ(c.mRc, set(c.mKey, c.mValue)) << c.mKey << "=" << c.mValue;
    // An empty mState means even a warning record would fail the case.
    if (c.mState[0] != '\0') {
      EXPECT_EQ(c.mState, state()) << c.mKey << "=" << c.mValue;
    } else {
      EXPECT_EQ(0, ulntest::diagCount(mDbc)) << c.mKey << "=" << c.mValue;
    }
    if (c.mCheck) {
      EXPECT_TRUE(c.mCheck(mDbc)) << c.mKey << "=" << c.mValue;
    }
  }
  set("NLS_USE", "KLINGON");
  // The unknown-set refusal, repeated to read its message text.
  EXPECT_EQ("No idn Default Factory found.", diagOf(SQL_HANDLE_DBC, mDbc).mMessage);
  set("QUERY_TIMEOUT", "4294967356");
  // The over-32-bit refusal carries the generic value text.
  EXPECT_EQ("Invalid attribute value.", diagOf(SQL_HANDLE_DBC, mDbc).mMessage);
}

// mUnsupportedProperties holds two sets: attribute ids, and property ids that are looked up
// separately.
TEST_F(Attr, SwitchedOffSetsGrowAndEmpty) {
  ulnConnAttrArr* sSets = &mDbc->mUnsupportedProperties;
  // HasId returns 0 when the id is present and -1 when it is not, not a boolean.
  EXPECT_EQ(-1, ulnConnAttrArrHasId(sSets, 3));
  for (acp_sint32_t i = 0; i < 20; i++) {
    // Adds 0, 3, …, 57. Adding an id that is already present returns 0 without making a second
    // entry, so mCnt ends at 20.
    ASSERT_EQ(0, ulnConnAttrArrAddId(sSets, i * 3));
    ASSERT_EQ(0, ulnConnAttrArrAddId(sSets, i * 3));  // once only
  }
  EXPECT_EQ(20u, sSets->mCnt);
  // mSize counts bytes. The room doubles from 8 to 16 at the 9th id and to 32 at the 17th.
  EXPECT_EQ(32u * sizeof(acp_sint32_t), sSets->mSize);  // 8, 16, 32
  EXPECT_EQ(0, ulnConnAttrArrHasId(sSets, 57));
  // 57 is the last id added (19 × 3); 58 was never added.
  EXPECT_EQ(-1, ulnConnAttrArrHasId(sSets, 58));
  // An attribute id is not found among the property ids.
  EXPECT_EQ(-1, ulnConnAttrArrHasPropertyId(sSets, 57));  // the other set
  // ReInit empties the sets but keeps their allocation, as the unchanged mSize shows.
  ulnConnAttrArrReInit(sSets);
  EXPECT_EQ(-1, ulnConnAttrArrHasId(sSets, 0));
  EXPECT_EQ(32u * sizeof(acp_sint32_t), sSets->mSize);

  // The server refused isolation: it becomes 0 and setting it changes
  // nothing until the next connect empties the sets.
  ulnFnContext sFn;
  // A context outside any API call, through which ulnSetConnectAttrOff records its diagnostics.
  ulnInitializeFnContext(&sFn, ULN_FID_NONE, &mDbc->mObj, ULN_OBJ_TYPE_DBC);
  // A non-zero isolation, so the reset to 0 is visible.
  mDbc->mTxnIsolation = 4;
  ASSERT_EQ(0, ulnSetConnectAttrOff(&sFn, mDbc, ULN_PROPERTY_ISOLATION_LEVEL));
  EXPECT_EQ(0u, mDbc->mTxnIsolation);
  // The set still reports plain success and leaves no record, yet the value is dropped.
  EXPECT_EQ(SQL_SUCCESS, set("TXN_ISOLATION", "SERIALIZABLE"));
  EXPECT_EQ(0u, mDbc->mTxnIsolation);
  EXPECT_EQ(0, ulnConnAttrArrHasPropertyId(sSets, ULN_PROPERTY_ISOLATION_LEVEL));
  // Property 30 can be switched off and property 5 cannot; the refusal returns -1 and records the
  // message below.
  EXPECT_EQ(0, ulnSetConnectAttrOff(&sFn, mDbc, 30));
  EXPECT_EQ(-1, ulnSetConnectAttrOff(&sFn, mDbc, 5));
  EXPECT_EQ("Incompatible property : [UNKNOWN]. Upgrade server.", diagOf(SQL_HANDLE_DBC, mDbc).mMessage);
}

// The alternate servers as connect builds them: "host:port" of each
// available server, or the diagnostic.
TEST_F(Attr, AlternateServerLists) {
  // mResult is either the hosts and ports of the available list in order, or the SQLSTATE and
  // message. Worked: blanks and tabs around tokens are dropped, brackets around an IPv6 host are
  // removed, and quotes are stripped. An empty item after "a:1" ends the list there. A list
  // without parentheses, a missing colon, a non-numeric port or a port of 70000 is reported with
  // the offending text.
  struct Case {
    const char* mText;
    std::string mResult;
  } sCases[] = {
      {"(a:1,b:2)", "a:1 b:2"},
      {" ( a : 1 ,\tb:2 ) ", "a:1 b:2"},
      {"([fe80::1]:20300)", "fe80::1:20300"},
      {"(a:1,,b:2)", "a:1"},
      {"(\"h\":\"5\")", "h:5"},
      {"a:1,b:2", "HY000 Invalid IP address: a:1,b:2"},
      {"(a1)", "HY000 Invalid IP address: a1"},
      {"(a:x)", "HY000 Invalid IP address: a:x"},
      {"([::1]:70000)", "HY000 Invalid IP address: [::1]:70000"},
  };
  for (const Case& c : sCases) {
    // Storing the list succeeds in every case; the text is checked only when the list is built.
    ASSERT_EQ(SQL_SUCCESS, set("ALTERNATE_SERVERS", c.mText)) << c.mText;
    ulnFnContext sFn;
    // Built inside a DRIVERCONNECT context so that errors are recorded on the DBC.
    ulnInitializeFnContext(&sFn, ULN_FID_DRIVERCONNECT, &mDbc->mObj, ULN_OBJ_TYPE_DBC);
    std::string sResult;
    if (ulnFailOverBuildAlternateServers(mDbc, &sFn) == 0) {
      // The list is circular: walking from the head's mNext ends back at the head, and each node's
      // mObj is a ulnFailOverServer.
      for (acp_list_node_t* n = mDbc->mAvailableServerList.mNext; n != &mDbc->mAvailableServerList; n = n->mNext) {
        ulnFailOverServer* sServer = static_cast<ulnFailOverServer*>(n->mObj);
        sResult += (sResult.empty() ? "" : " ") + std::string(sServer->mHost) + ":" + std::to_string(sServer->mPort);
      }
    } else {
      ulntest::Diag sDiag = diagOf(SQL_HANDLE_DBC, mDbc);
      sResult = sDiag.mState + " " + sDiag.mMessage;
    }
    EXPECT_EQ(c.mResult, sResult) << c.mText;
  }
  // Building again replaces the alternates and keeps the primary.
  ulnFnContext sFn;
  ulnInitializeFnContext(&sFn, ULN_FID_DRIVERCONNECT, &mDbc->mObj, ULN_OBJ_TYPE_DBC);
  ulnFailOverServer* sPrimary = nullptr;
  // A primary record for host "p" with port 9, made available just below.
  ASSERT_EQ(0, ulnFailOverCreateFOServer("p", 9, ACP_FALSE, &sPrimary, &sFn));
  mDbc->mPrimaryServer = sPrimary;
  ulnFailOverAddPrimayServer2Avl(mDbc, sPrimary);
  ASSERT_EQ(SQL_SUCCESS, set("ALTERNATE_SERVERS", "(a:1,b:2)"));
  for (int i = 0; i < 3; i++) {
    ASSERT_EQ(0, ulnFailOverBuildAlternateServers(mDbc, &sFn));
    ulnFailOverAddPrimayServer2Avl(mDbc, sPrimary);
  }
  // Three entries, the primary plus a and b, with no duplicates after the three rounds of build
  // and add.
  EXPECT_EQ(3u, ulnFailOverGetAvailableCount(mDbc));
  // A fixed "random" value, so the choice is known in advance.
  gUlnFailoverHooks.mRandom = [](acp_uint32_t) -> acp_uint32_t { return 4; };
  EXPECT_EQ(1, ulnFailOverChooseRandomServer(mDbc)->mPort);  // 4 % 3: the second of p, a, b
  // Restores the default hooks so that later tests get the real ones.
  ulnFailoverHooksSetDefault(&gUlnFailoverHooks);
}

// ---- By ODBC number --------------------------------------------------------

TEST_F(Attr, SetByNumberWithLengthCodes) {
  // An integer attribute's value travels in the pointer argument itself.
  EXPECT_EQ(SQL_SUCCESS, ulnSetConnectAttr(mDbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<void*>(30), 0));
  EXPECT_EQ(30u, mDbc->mLoginTimeout);
  // A null pointer means 0, which is stored as 2147483647 just as the text "0" is.
  EXPECT_EQ(SQL_SUCCESS, ulnSetConnectAttr(mDbc, SQL_ATTR_LOGIN_TIMEOUT, nullptr, 0));
  EXPECT_EQ(2147483647u, mDbc->mLoginTimeout);

  char sText[] = "yy/mm/dd hh";
  // Lengths for string attribute 2003, which fills mDateFormat. Fixed-type codes take the type's
  // size: SQL_IS_INTEGER keeps 4 characters, SQL_IS_SMALLINT 2 and SQL_IS_POINTER 8 in this build.
  // SQL_LEN_BINARY_ATTR codes take -100 minus the code, so -103 keeps 3, and a positive length is
  // taken as it is. Codes of neither kind, -2 and -50, fail and leave the previous "yy/mm".
  struct Case {
    acp_sint32_t mLength;
    SQLRETURN mRc;
    const char* mStored;
  } sCases[] = {
      {SQL_NTS, SQL_SUCCESS, "yy/mm/dd hh"}, {SQL_IS_INTEGER, SQL_SUCCESS, "yy/m"},
      {SQL_IS_SMALLINT, SQL_SUCCESS, "yy"},  {SQL_IS_POINTER, SQL_SUCCESS, "yy/mm/dd"},
      {-103, SQL_SUCCESS, "yy/"},            {5, SQL_SUCCESS, "yy/mm"},
      {-2, SQL_ERROR, "yy/mm"},              {-50, SQL_ERROR, "yy/mm"},
  };
  for (const Case& c : sCases) {
    EXPECT_EQ(c.mRc, ulnSetConnectAttr(mDbc, 2003, sText, c.mLength)) << c.mLength;
    EXPECT_STREQ(c.mStored, mDbc->mDateFormat) << c.mLength;
    if (c.mRc == SQL_ERROR) {
      EXPECT_EQ("Invalid string length.", diagOf(SQL_HANDLE_DBC, mDbc).mMessage);
    }
  }
  // A null value with SQL_NTS gives HY009, not a length error.
  EXPECT_EQ(SQL_ERROR, ulnSetConnectAttr(mDbc, 2003, nullptr, SQL_NTS));
  EXPECT_EQ("HY009", diagOf(SQL_HANDLE_DBC, mDbc).mState);

  EXPECT_EQ(SQL_SUCCESS, ulnSetConnectAttr(mDbc, 2053, const_cast<char*>("/etc/ca.pem"), SQL_NTS));
  EXPECT_STREQ("/etc/ca.pem", mDbc->mSslCa);
  // Numbers that no attribute has; the message repeats the number.
  for (acp_sint32_t sNumber : {2054, 9999}) {
    EXPECT_EQ(SQL_ERROR, ulnSetConnectAttr(mDbc, sNumber, nullptr, 0));
    EXPECT_EQ("Invalid attribute/option identifier : " + std::to_string(sNumber) + ".",
              diagOf(SQL_HANDLE_DBC, mDbc).mMessage);
  }
}

TEST_F(Attr, GetByNumber) {
  acp_uint32_t sValue = 0;
  // Starts at -1 so that a written length of 0 is visible.
  acp_sint32_t sLength = -1;
  // Never connected: the link counts as dead.
  EXPECT_EQ(SQL_SUCCESS, ulnGetConnectAttr(mDbc, SQL_ATTR_CONNECTION_DEAD, &sValue, 4, nullptr));
  EXPECT_EQ(1u, sValue);
  // Unset attributes read back without error, returning their stored unset values.
  EXPECT_EQ(SQL_SUCCESS, ulnGetConnectAttr(mDbc, 102, &sValue, 4, nullptr));  // autocommit, not set
  EXPECT_EQ(255u, sValue);
  EXPECT_EQ(SQL_SUCCESS, ulnGetConnectAttr(mDbc, 2009, &sValue, 4, nullptr));  // stack size, not set
  EXPECT_EQ(0xFFFFFFFFu, sValue);
  // Before a connect only some attributes can be read.
  EXPECT_EQ(SQL_ERROR, ulnGetConnectAttr(mDbc, 2035, &sValue, 4, nullptr));
  EXPECT_EQ("08003", diagOf(SQL_HANDLE_DBC, mDbc).mState);
  connected();
  EXPECT_EQ(SQL_SUCCESS, ulnGetConnectAttr(mDbc, 2035, &sValue, 4, nullptr));
  EXPECT_EQ(1u, sValue);  // retry count

  // With trace on, the read succeeds with info and names the attribute in its 01S02 message.
  mDbc->mTrace = 1;
  EXPECT_EQ(SQL_SUCCESS_WITH_INFO, ulnGetConnectAttr(mDbc, SQL_ATTR_TRACE, &sValue, 4, nullptr));
  EXPECT_EQ(1u, sValue);
  ulntest::Diag sDiag = diagOf(SQL_HANDLE_DBC, mDbc);
  EXPECT_EQ("01S02", sDiag.mState);
  EXPECT_EQ("Option value changed. SQL_ATTR_TRACE.", sDiag.mMessage);

  // A null buffer for a string attribute returns SQL_INVALID_HANDLE rather than recording an
  // error.
  EXPECT_EQ(SQL_INVALID_HANDLE, ulnGetConnectAttr(mDbc, 2003, nullptr, 4, &sLength));

  ASSERT_EQ(SQL_SUCCESS, ulnSetConnectAttr(mDbc, 2003, const_cast<char*>("yyyy-mm-dd"), SQL_NTS));
  // Filled with '?' so that a missing terminator would show.
  char sText[4] = {'?', '?', '?', '?'};
  EXPECT_EQ(SQL_SUCCESS, ulnGetConnectAttr(mDbc, 2003, sText, sizeof(sText), &sLength));
  // The 10-character value is cut to 3 characters plus the terminator. The length reports the 3
  // characters copied, and the return stays SQL_SUCCESS with no 01004 record.
  EXPECT_STREQ("yyy", sText);
  EXPECT_EQ(3, sLength);
  // Starts as "x" so that an empty result visibly overwrites it.
  char sEmpty[8] = "x";
  EXPECT_EQ(SQL_SUCCESS, ulnGetConnectAttr(mDbc, 2046, sEmpty, sizeof(sEmpty), &sLength));  // time zone not set
  EXPECT_STREQ("", sEmpty);
  EXPECT_EQ(0, sLength);

  // 10014 is known but not supported (HYC00); 4321 is unknown and is named in the message.
  EXPECT_EQ(SQL_ERROR, ulnGetConnectAttr(mDbc, 10014, &sValue, 4, nullptr));
  EXPECT_EQ("HYC00", diagOf(SQL_HANDLE_DBC, mDbc).mState);
  EXPECT_EQ(SQL_ERROR, ulnGetConnectAttr(mDbc, 4321, &sValue, 4, nullptr));
  EXPECT_EQ("Invalid attribute/option identifier : 4321.", diagOf(SQL_HANDLE_DBC, mDbc).mMessage);
}

}  // namespace
