/*
 * Turns each agent-interface enumeration into a display string by indexing a constant table local
 * to each function, with sText doing the bounds check for all six. Any value outside a table,
 * negative ones included, is formatted into the single file-scope buffer. A pointer returned for
 * one unknown value is therefore overwritten by the next unknown value from any of these
 * functions.
 */
#include "OalText.h"

#include <cstdio>

namespace {

char sOalUnknown[32];

template <size_t N>
const char* sText(int v, const char* const (&table)[N]) {
  // The signed comparison also rejects negative values. For example, oalStatus2Str(1) returns
  // "InService", and 2 fails v < N.
  if (v >= 0 && v < static_cast<int>(N)) return table[v];
  snprintf(sOalUnknown, sizeof(sOalUnknown), "Unknown[%d]", v);
  return sOalUnknown;
}

}  // namespace

const char* oalRtn2Str(OalRtn rtn) {
  static const char* const k[] = {"Success", "NullPointer", "NotExist", "AlreadyExist", "Fail"};
  return sText(rtn, k);
}

const char* oalLib2Str(OalLib lib) {
  static const char* const k[] = {"Event", "Msrmt", "Conf", "Rscmt", "Trace", "Test"};
  return sText(lib, k);
}

const char* oalNotify2Str(OalNotify notify) {
  static const char* const k[] = {"RequestReport", "StatusChanged"};
  return sText(notify, k);
}

const char* oalStatus2Str(OalStatus status) {
  static const char* const k[] = {"OutOfService", "InService"};
  return sText(status, k);
}

const char* oalConfSrc2Str(OalConfSrcFlag flag) {
  static const char* const k[] = {"FlagTextCLI", "FlagGUI", "FlagCSSI"};
  return sText(flag, k);
}

const char* oalTraceChoice2Str(OalTraceReqChoice choice) {
  static const char* const k[] = {"Reg", "Unreg"};
  return sText(choice, k);
}
