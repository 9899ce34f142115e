// PDU 15: Date values decode, write back and dump; encoder and dumper at
// every buffer size; damaged trees.
#include <string>
#include <vector>

#include "SipTrail.h"
#include "SipValueCase.h"

namespace {

TEST(SipDate, EdgeCases) {
  SipCodecRun r;
  const std::string dump =
      "value DateValue ::\n{\n  Wkday_SUN\n  mDate {\n    mDay 06\n    Month_NOV\n    mYear 1994\n"
      "  }\n  mTime {\n    mOClock 08\n    mMinute 49\n    mSecond 37\n  }\n}\n";
  // Parsing is strict: exact case, a two-digit day, a four-digit year, single spaces and GMT only.
  // Each misfit fails with error 1 at 0. Numbers are not range-checked, so day 99, year 0000 and
  // 99:99:99 decode. A trailing space or letter fails at 29, just past the 29-character date.
  sipCheckValueCases(r, FS_DateValue_PDU,
                     {
                         {"Sun, 06 Nov 1994 08:49:37 GMT", true, 0, 0, "", dump},
                         {"Mon, 99 Jan 0000 99:99:99 GMT", true, 0, 0, "", "mYear 0000\n"},
                         {"Sat, 15 Oct 2005 04:44:56 GMT", true, 0, 0, "", "Wkday_SAT\n"},
                         {"Wed, 31 Dec 2099 23:59:59 GMT", true, 0, 0, "", "Month_DEC\n"},
                         {"sun, 06 Nov 1994 08:49:37 GMT", false, 1, 0},
                         {"Sun, 6 Nov 1994 08:49:37 GMT", false, 1, 0},
                         {"Sun,  06 Nov 1994 08:49:37 GMT", false, 1, 0},
                         {"Sun,06 Nov 1994 08:49:37 GMT", false, 1, 0},
                         {"Sun, 06 Nov 1994 08:49:37 gmt", false, 1, 0},
                         {"Sun, 06 NOV 1994 08:49:37 GMT", false, 1, 0},
                         {"Sun, 06 Nov 94 08:49:37 GMT", false, 1, 0},
                         {"Sun, 06 Nov 19945 08:49:37 GMT", false, 1, 0},
                         {"Sun, 06 Nov 1994 8:49:37 GMT", false, 1, 0},
                         {"Sun, 06 Nov 1994 08:49 GMT", false, 1, 0},
                         {"Sun, 06 Nov 1994\t08:49:37 GMT", false, 1, 0},
                         {"Sun, 06 Nov 1994 08:49:37\r\n GMT", false, 1, 0},
                         {"Fri, 01 Jan 2010 16:00:00 EST", false, 1, 0},
                         {"Sun, 06 Nov 1994 08:49:37 GMT ", false, 36, 29},
                         {"Sun, 06 Nov 1994 08:49:37 GMTx", false, 36, 29},
                     });
}

TEST(SipDate, NumbersAreMinimumWidths) {
  SipCodecRun r;
  ASSERT_EQ(r.mDecode(FS_DateValue_PDU, "Sun, 06 Nov 1994 08:49:37 GMT"), uTrue);
  FS_DateValue* v = static_cast<FS_DateValue*>(r.mOut);
  EXPECT_EQ(v->mWkDay, FS_Wkday_SUN);
  EXPECT_EQ(v->mDate.mDay, 6u);
  EXPECT_EQ(v->mDate.mMonth, FS_Month_NOV);
  EXPECT_EQ(v->mDate.mYear, 1994u);
  EXPECT_EQ(v->mTime.mOClock, 8u);
  EXPECT_EQ(v->mTime.mMinute, 49u);
  EXPECT_EQ(v->mTime.mSecond, 37u);
  // Widths are minimums on encoding: day 123 is written in full, year 7 is padded to 0007, and the
  // second 4294967295 appears as is.
  v->mDate.mDay = 123;
  v->mDate.mYear = 7;
  v->mTime.mSecond = 4294967295u;
  EXPECT_EQ(r.mEncode(FS_DateValue_PDU, v), "Sun, 123 Nov 0007 08:49:4294967295 GMT");
}

TEST(SipDate, EncodeAndDumpAtEverySize) {
  SipCodecRun r;
  ASSERT_EQ(r.mDecode(FS_DateValue_PDU, "Sun, 06 Nov 1994 08:49:37 GMT"), uTrue);
  const std::string d1 = "date1 DateValue ";
  const std::string tm = "time DateValue ";
  // Day, year and time numbers carry 10 for ten digits of room. Day, month and year take the date1
  // trail, hour to second take time, and the rest only DateValue.
  sipCheckEveryEncodeSize(r, FS_DateValue_PDU, r.mOut,
                          {{"Sun", "DateValue "},
                           {", ", "DateValue "},
                           {"06", d1, 10},
                           {" ", d1},
                           {"Nov", d1},
                           {" ", d1},
                           {"1994", d1, 10},
                           {" ", "DateValue "},
                           {"08", tm, 10},
                           {":", tm},
                           {"49", tm, 10},
                           {":", tm},
                           {"37", tm, 10},
                           {" GMT", "DateValue "}});
  sipCheckEveryTraceSize(r, FS_DateValue_PDU, r.mOut,
                         {{"value DateValue ::\n{\n", ""},
                          {"  Wkday_SUN\n", "DateValue "},
                          {"  mDate {\n    mDay 06\n    Month_NOV\n    mYear 1994\n  }\n", d1},
                          {"  mTime {\n    mOClock 08\n    mMinute 49\n    mSecond 37\n  }\n", tm},
                          {"}\n", "DateValue "}},
                         "DateValue");
}

TEST(SipDate, DamagedTreesGiveExactTrails) {
  SipCodecRun r;
  using D = SipDamageCase<FS_DateValue>;
  const std::string t = "Sun, 06 Nov 1994 08:49:37 GMT";
  // A weekday of 7 fails as a DateValue choice and a month of 12 as a date1 choice, each with 5.
  sipCheckDamage<FS_DateValue>(
      r, FS_DateValue_PDU,
      std::vector<D>{
          {t, [](FS_DateValue* v) { v->mWkDay = static_cast<FS_wkday>(7); },
           "[DateValue choice] DateValue ", 5},
          {t, [](FS_DateValue* v) { v->mDate.mMonth = static_cast<FS_month>(12); },
           "[date1 choice] date1 DateValue ", 5},
      },
      [](void* out) { return static_cast<FS_DateValue*>(out); });
}

}  // namespace
