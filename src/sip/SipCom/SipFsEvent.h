// Parse trees of the Date value (SipMsgParser, PDU 15). Shapes as in
// SipFsTree.h.
#ifndef SIPFSEVENT_H
#define SIPFSEVENT_H

#include "SipFsTree.h"

// ---------------------------------------------------------------------------
// PDU 15: the fixed date form of RFC 1123 ("Sun, 06 Nov 1994 08:49:37 GMT").

enum FS_wkday : xui32 {
  FS_Wkday_MON = 0,
  FS_Wkday_TUE = 1,
  FS_Wkday_WED = 2,
  FS_Wkday_THU = 3,
  FS_Wkday_FRI = 4,
  FS_Wkday_SAT = 5,
  FS_Wkday_SUN = 6
};
enum FS_month : xui32 {
  FS_Month_JAN = 0,
  FS_Month_FEB = 1,
  FS_Month_MAR = 2,
  FS_Month_APR = 3,
  FS_Month_MAY = 4,
  FS_Month_JUN = 5,
  FS_Month_JUL = 6,
  FS_Month_AUG = 7,
  FS_Month_SEP = 8,
  FS_Month_OCT = 9,
  FS_Month_NOV = 10,
  FS_Month_DEC = 11
};
struct FS_date1 {
  xui32 mDay;  // two digits as read (no range check)
  FS_month mMonth;
  xui32 mYear;  // four digits as read
};
struct FS_time {
  xui32 mOClock;  // the hour
  xui32 mMinute;
  xui32 mSecond;
};
struct FS_DateValue {
  FS_wkday mWkDay;  // not checked against the date
  FS_date1 mDate;
  FS_time mTime;
};

#endif  // SIPFSEVENT_H
