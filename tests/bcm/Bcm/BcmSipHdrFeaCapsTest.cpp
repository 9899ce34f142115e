// Feature-Caps through real messages: the getter of the four indicators and
// the setter of a TRF or loopback indicator, read back by the getter.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ApTestLog.h"
#include "BcmSipHdr.h"
#include "BcmTestMsg.h"

namespace {

// Four indicator outputs prefilled with "keep", so a case can tell an untouched output from a
// cleared one.
struct Caps {
  CscfURI mTrf, mLoop, mVisited, mIcsi;
  Caps() {
    for (char* f : {mTrf, mLoop, mVisited, mIcsi}) snprintf(f, sizeof(CscfURI), "keep");
  }
};

// One Feature-Caps value line, the getter's return and the four expected indicator texts.
struct GetCase {
  std::string mLine;  // "" for no header
  Boolean mResult;
  const char* mTrf;
  const char* mLoop;
  const char* mVisited;
  const char* mIcsi;
};

TEST(BcmSipHdrFeaCaps, GetterReadsTheFourIndicators) {
  // Traced cases: "*" alone gives four empty outputs; names match regardless of case and a
  // repeated trf keeps the later "second"; unquoted IPv4 and bracketed IPv6 values are taken, with
  // brackets dropped; an unknown +g.3gpp.other, a missing leading "*" or a trf without a value
  // each give uFalse with outputs cleared; no header gives uTrue with outputs left alone.
  const GetCase cases[] = {
      {"*", uTrue, "", "", "", ""},
      {"*;+g.3gpp.trf=\"<sip:t;lr>\";+g.3gpp.loopback=\"l\";+g.3gpp.home-visited=\"<v>\";"
       "+g.3gpp.icsi-ref=\"urn%3Aurn-7\"",
       uTrue, "<sip:t;lr>", "l", "<v>", "urn%3Aurn-7"},
      {"* ; +G.3GPP.TRF = t.example ; +g.3gpp.trf=\"second\"", uTrue, "second", "", "", ""},
      {"*;+g.3gpp.icsi-ref=[2001:db8::1];+g.3gpp.loopback=1.2.3.4", uTrue, "", "1.2.3.4", "",
       "2001:db8::1"},
      {"*;+g.3gpp.trf=\"t\";+g.3gpp.other=\"x\"", uFalse, "", "", "", ""},
      {"+g.3gpp.trf=\"t\"", uFalse, "", "", "", ""},
      {"*;+g.3gpp.trf", uFalse, "", "", "", ""},
      {"", uTrue, "keep", "keep", "keep", "keep"},
  };
  for (const GetCase& c : cases) {
    SCOPED_TRACE(c.mLine);
    BcmMsg m(bcmReq(c.mLine.empty() ? "" : "Feature-Caps: " + c.mLine + "\r\n"));
    Caps o;
    EXPECT_EQ(bcmSipMsgGetFeatureCaps(m.mId, o.mTrf, o.mLoop, o.mVisited, o.mIcsi), c.mResult);
    EXPECT_STREQ(o.mTrf, c.mTrf);
    EXPECT_STREQ(o.mLoop, c.mLoop);
    EXPECT_STREQ(o.mVisited, c.mVisited);
    EXPECT_STREQ(o.mIcsi, c.mIcsi);
  }
  BcmMsg m(bcmReq("Feature-Caps: *;+g.3gpp.trf=\"t\";+g.3gpp.loopback=\"l\"\r\n"));
  ApTestLog log(L_MIN);
  Caps o;
  // Only the trf output is given. The log shows "Trf = t" but no loopback line, although the
  // header holds a loopback.
  EXPECT_EQ(bcmSipMsgGetFeatureCaps(m.mId, o.mTrf, nullptr, nullptr, nullptr), uTrue);
  EXPECT_STREQ(o.mTrf, "t");
  EXPECT_TRUE(log.mHas("Trf = t"));
  EXPECT_FALSE(log.mHas("loopBack ="));
  // As shown, id 0 gives uTrue here, unlike the other getters in these tests.
  EXPECT_EQ(bcmSipMsgGetFeatureCaps(0, o.mTrf, nullptr, nullptr, nullptr), uTrue);
}

// Setter arguments, the exact value text expected, and what the getter then reads back for trf,
// loopback and home-visited.
struct SetCase {
  const char* mTrf;
  const char* mVisited;
  const char* mLoopback;
  BcmIotlValue mIotl;
  const char* mValue;
  const char* mTrfBack;
  const char* mLoopBack;
  const char* mVisitedBack;
};

TEST(BcmSipHdrFeaCaps, SetterTextsReadBack) {
  // The four named iotl values add ";lr;iotl=..." to the trf URI, while other_Iotl and 0 leave a
  // bare "<sip:host>". A trf starting with '<' is written as is, but an upper-case "SIP:" is not
  // recognised and gets "sip:" put in front. A visited text adds home-visited in angle brackets,
  // and an empty visited or loopback counts as absent. A given loopback replaces the whole value,
  // dropping trf and visited.
  const SetCase cases[] = {
      {"trf.example", nullptr, nullptr, homea_visiteda,
       "*;+g.3gpp.trf=\"<sip:trf.example;lr;iotl=homeA-visitedA>\"",
       "<sip:trf.example;lr;iotl=homeA-visitedA>", "", ""},
      {"trf.example", nullptr, nullptr, homea_homeb,
       "*;+g.3gpp.trf=\"<sip:trf.example;lr;iotl=homeA-homeB>\"",
       "<sip:trf.example;lr;iotl=homeA-homeB>", "", ""},
      {"trf.example", "", "", visiteda_homeb,
       "*;+g.3gpp.trf=\"<sip:trf.example;lr;iotl=visitedA-homeB>\"",
       "<sip:trf.example;lr;iotl=visitedA-homeB>", "", ""},
      {"trf.example", nullptr, nullptr, other_Iotl, "*;+g.3gpp.trf=\"<sip:trf.example>\"",
       "<sip:trf.example>", "", ""},
      {"trf.example", nullptr, nullptr, static_cast<BcmIotlValue>(0),
       "*;+g.3gpp.trf=\"<sip:trf.example>\"", "<sip:trf.example>", "", ""},
      {"<sip:t.example;lr>", nullptr, nullptr, homea_visiteda,
       "*;+g.3gpp.trf=\"<sip:t.example;lr>\"", "<sip:t.example;lr>", "", ""},
      {"SIP:t.example", nullptr, nullptr, other_Iotl, "*;+g.3gpp.trf=\"<sip:SIP:t.example>\"",
       "<sip:SIP:t.example>", "", ""},
      {"trf.example", "visited.example", nullptr, homeb_visitedb,
       "*;+g.3gpp.trf=\"<sip:trf.example;lr;iotl=homeB-visitedB>\";"
       "+g.3gpp.home-visited=\"<visited.example>\"",
       "<sip:trf.example;lr;iotl=homeB-visitedB>", "", "<visited.example>"},
      {"trf.example", "visited.example", "loop.example", homea_visiteda,
       "*;+g.3gpp.loopback=\"loop.example\"", "", "loop.example", ""},
  };
  for (const SetCase& c : cases) {
    SCOPED_TRACE(c.mValue);
    BcmMsg m(bcmReq(""));
    ASSERT_EQ(bcmSipMsgSetFeatureCaps(m.mId, c.mTrf, c.mVisited, c.mLoopback, c.mIotl), uTrue);
    std::vector<std::string> v = m.mValues("Feature-Caps");
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0], c.mValue);
    Caps o;
    ASSERT_EQ(bcmSipMsgGetFeatureCaps(m.mId, o.mTrf, o.mLoop, o.mVisited, o.mIcsi), uTrue);
    EXPECT_STREQ(o.mTrf, c.mTrfBack);
    EXPECT_STREQ(o.mLoop, c.mLoopBack);
    EXPECT_STREQ(o.mVisited, c.mVisitedBack);
    // The setter has no icsi argument, so icsi-ref is left empty.
    EXPECT_STREQ(o.mIcsi, "");
  }
}

TEST(BcmSipHdrFeaCaps, SetterRefusals) {
  BcmMsg m(bcmReq(""));
  const std::string before = m.mEncode();
  ApTestLog log(L_MIN | L_DEB2);
  // A null trf is refused even when a loopback would make trf unused.
  EXPECT_EQ(bcmSipMsgSetFeatureCaps(m.mId, nullptr, nullptr, "loop", homea_visiteda), uFalse);
  EXPECT_TRUE(log.mHas("pTrf is NULL"));
  EXPECT_EQ(bcmSipMsgSetFeatureCaps(0, "t", nullptr, nullptr, homea_visiteda), uFalse);
  EXPECT_EQ(bcmSipMsgSetFeatureCaps(m.mId, "t\"x", nullptr, nullptr, homea_visiteda), uFalse);
  EXPECT_EQ(bcmSipMsgSetFeatureCaps(m.mId, "t", "v\r\nX: y", nullptr, homea_visiteda), uFalse);
  EXPECT_EQ(bcmSipMsgSetFeatureCaps(m.mId, "t", nullptr, "l\\", homea_visiteda), uFalse);
  // The three texts just above (quote in trf, CRLF in visited, trailing backslash in loopback)
  // each log this line.
  EXPECT_EQ(log.mCount("holds CR, LF or a stray double quote"), 3);
  // A value over 1023 characters is refused, not cut with its quote lost.
  std::string trf(1000, 't');
  // Framing plus 1000 't' and the visited part passes 1023, so the call is refused.
  EXPECT_EQ(bcmSipMsgSetFeatureCaps(m.mId, trf.c_str(), "visited", nullptr, homea_visiteda),
            uFalse);
  EXPECT_EQ(m.mEncode(), before);
  // A text only the loopback form uses is not looked at otherwise.
  EXPECT_EQ(bcmSipMsgSetFeatureCaps(m.mId, "t\"x", nullptr, "loop", homea_visiteda), uTrue);
  EXPECT_EQ(m.mValues("Feature-Caps")[0], "*;+g.3gpp.loopback=\"loop\"");
  // An id that names no message passes the setter's own checks and is refused at
  // sipMsgAddHdrValue.
  EXPECT_EQ(bcmSipMsgSetFeatureCaps(m.mId + 1000, "t", nullptr, nullptr, homea_visiteda), uFalse);
  EXPECT_TRUE(log.mHas("<bcmSipMsgSetFeatureCaps> : sipMsgAddHdrValue(Feature-Caps) fail."));
}

}  // namespace
