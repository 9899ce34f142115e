// PDU 15 (FS_DateValue): the Date value in the fixed form of RFC 1123,
// "Sun, 06 Nov 1994 08:49:37 GMT".
//
// Every literal is matched exactly, letters included, and every separator is
// one blank: there is no white space to skip anywhere. The numbers are read
// in their fixed widths without any range check (day 00 to 99, hour 00 to
// 99), and nothing checks that the weekday fits the date. The encoder writes
// the widths as minimum widths (a day of 123 is "123") and refuses a weekday
// or month outside its enumeration.
#include "SipMsgParser.h"
#include "SipMsgParserRule.h"

namespace {

const char* const kWkdayWords[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
const char* const kWkdayNames[] = {"FS_Wkday_MON", "FS_Wkday_TUE", "FS_Wkday_WED", "FS_Wkday_THU",
                                   "FS_Wkday_FRI", "FS_Wkday_SAT", "FS_Wkday_SUN"};
const char* const kMonthWords[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kMonthNames[] = {"FS_Month_JAN", "FS_Month_FEB", "FS_Month_MAR", "FS_Month_APR",
                                   "FS_Month_MAY", "FS_Month_JUN", "FS_Month_JUL", "FS_Month_AUG",
                                   "FS_Month_SEP", "FS_Month_OCT", "FS_Month_NOV", "FS_Month_DEC"};
const ApGenWords kWkday = {kWkdayWords, kWkdayNames, 7, 3, uFalse};
const ApGenWords kMonth = {kMonthWords, kMonthNames, 12, 3, uFalse};

// Exactly n digits (the byte after them is left to the caller).
bool sDigits(ApGlb* g, xui32 n, xui32* out) {
  const uint8_t* d = g->mInPtr;
  if (apGenRun(g, _tokSipMsgParser_DIGIT.m, n) != n) {
    g->mInPtr = const_cast<uint8_t*>(d);
    return false;
  }
  xui32 v = 0;
  for (xui32 i = 0; i < n; ++i) v = v * 10 + static_cast<xui32>(d[i] - '0');
  *out = v;
  return true;
}

template <typename E>
bool sWord(ApGlb* g, const ApGenWords& w, E* out) {
  int k = apGenDecWord(g, w);
  if (k < 0) return false;
  *out = static_cast<E>(k);
  return true;
}

}  // namespace

// 2DIGIT SP month SP 4DIGIT.
xui16 _xdSipMsgParser_FS_date1(ApGlb* g, FS_date1* v) {
  uint8_t* s = g->mInPtr;
  if (!sDigits(g, 2, &v->mDay) || apGenChar(g, ' ') != 0 || !sWord(g, kMonth, &v->mMonth) ||
      apGenChar(g, ' ') != 0 || !sDigits(g, 4, &v->mYear)) {
    g->mInPtr = s;
    return 1;
  }
  return 0;
}

// 2DIGIT ":" 2DIGIT ":" 2DIGIT.
xui16 _xdSipMsgParser_FS_time(ApGlb* g, FS_time* v) {
  uint8_t* s = g->mInPtr;
  if (!sDigits(g, 2, &v->mOClock) || apGenChar(g, ':') != 0 || !sDigits(g, 2, &v->mMinute) ||
      apGenChar(g, ':') != 0 || !sDigits(g, 2, &v->mSecond)) {
    g->mInPtr = s;
    return 1;
  }
  return 0;
}

xui16 _xdpSipMsgParser_FS_DateValue(ApGlb* g) {
  FS_DateValue* v = reinterpret_cast<FS_DateValue*>(g->mDecMsg);
  uint8_t* s = g->mInPtr;
  if (!sWord(g, kWkday, &v->mWkDay) || apGenLit(g, ", ", 2, uFalse) != 0 ||
      _xdSipMsgParser_FS_date1(g, &v->mDate) != 0 || apGenChar(g, ' ') != 0 ||
      _xdSipMsgParser_FS_time(g, &v->mTime) != 0 || apGenLit(g, " GMT", 4, uFalse) != 0) {
    g->mInPtr = s;
    return 1;
  }
  return 0;
}

xui16 _xepSipMsgParser_FS_DateValue(ApGlb* g) {
  const FS_DateValue* v = reinterpret_cast<const FS_DateValue*>(g->mInMsg);
  if (sipMsgParserEncEnum(g, kWkday, v->mWkDay, "DateValue") != 0 ||
      sipCut(g, sipCut_CommaBlank) != 0) {
    return apGenFail(g, "DateValue");
  }
  const FS_date1& d = v->mDate;
  if (apGenEncUIntRoom(g, d.mDay, 2) != 0 || sipCut(g, sipCut_Blank) != 0 ||
      sipMsgParserEncEnum(g, kMonth, d.mMonth, "date1") != 0 || sipCut(g, sipCut_Blank) != 0 ||
      apGenEncUIntRoom(g, d.mYear, 4) != 0) {
    apGenFail(g, "date1");
    return apGenFail(g, "DateValue");
  }
  if (sipCut(g, sipCut_Blank) != 0) return apGenFail(g, "DateValue");
  const FS_time& t = v->mTime;
  if (apGenEncUIntRoom(g, t.mOClock, 2) != 0 || sipCut(g, sipCut_Colon) != 0 ||
      apGenEncUIntRoom(g, t.mMinute, 2) != 0 || sipCut(g, sipCut_Colon) != 0 ||
      apGenEncUIntRoom(g, t.mSecond, 2) != 0) {
    apGenFail(g, "time");
    return apGenFail(g, "DateValue");
  }
  if (sipCut(g, sipCut_BlankGmt) != 0) return apGenFail(g, "DateValue");
  return apGenEncEnd(g);
}

xui16 _xtpSipMsgParser_FS_DateValue(ApGlb* g) {
  const FS_DateValue* v = reinterpret_cast<const FS_DateValue*>(g->mInMsg);
  if (apGenTrcHead(g, uFalse, "DateValue") != 0) return 1;
  const FS_date1& d = v->mDate;
  const FS_time& t = v->mTime;
  if (sipMsgParserTrcEnum(g, kWkday, 2, v->mWkDay, "DateValue") != 0 ||
      sipMsgParserTrcBlock(g, 2, "mDate", "date1",
                           [&](xui16 in) -> xui16 {
                             return apGenTrcUInt(g, in, "mDay", d.mDay, 2) != 0 ||
                                    sipMsgParserTrcEnum(g, kMonth, in, d.mMonth, "date1") != 0 ||
                                    apGenTrcUInt(g, in, "mYear", d.mYear, 4) != 0;
                           }) != 0 ||
      sipMsgParserTrcBlock(g, 2, "mTime", "time",
                           [&](xui16 in) -> xui16 {
                             return apGenTrcUInt(g, in, "mOClock", t.mOClock, 2) != 0 ||
                                    apGenTrcUInt(g, in, "mMinute", t.mMinute, 2) != 0 ||
                                    apGenTrcUInt(g, in, "mSecond", t.mSecond, 2) != 0;
                           }) != 0 ||
      apGenTrcEnd(g) != 0) {
    return apGenFail(g, "DateValue");
  }
  return 0;
}
