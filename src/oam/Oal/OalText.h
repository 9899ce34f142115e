// Texts of the agent interface's enumerations for log lines. Known values
// give constants; any other value is written as "Unknown[%d]" into one
// 32-character buffer shared by these functions (valid until the next such
// call). They log nothing. The process's one thread.
#ifndef OALTEXT_H
#define OALTEXT_H

#include "OaType.h"

const char* oalRtn2Str(OalRtn rtn);            // "Success", "NullPointer", ...
const char* oalLib2Str(OalLib lib);            // "Event", "Msrmt", "Conf", ...
const char* oalNotify2Str(OalNotify notify);   // "RequestReport", "StatusChanged"
const char* oalStatus2Str(OalStatus status);   // "OutOfService", "InService"
const char* oalConfSrc2Str(OalConfSrcFlag flag);  // "FlagTextCLI", "FlagGUI", "FlagCSSI"
const char* oalTraceChoice2Str(OalTraceReqChoice choice);  // "Reg", "Unreg"

#endif  // OALTEXT_H
