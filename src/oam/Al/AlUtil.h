// Helpers of the agent manager and its libraries shared by every layer above
// the links: the mapping between an agent library and its module id.
//
// Pure functions, callable from any context.
#ifndef ALUTIL_H
#define ALUTIL_H

#include "AlType.h"

// The library of an agent library module id (0x100 event, 0x101 trace, 0x102
// test, 0x103 configuration, 0x104 resource, 0x105 measurement); any other id
// gives oalLib_Max.
OalLib alUtilGetLibType(OaModId modId);

// The agent library module id of a library; any other value (oalLib_Max
// included) gives oaModIdMax.
OaModId alUtilGetModId(OalLib lib);

// Bytes of one element of a statistics column type (SDT_XC8 to SDT_XF64);
// -1 for any other value, with "Invalid SDT_DATA_TYPE(%d)" at MIN.
int alUtilSizeOfDataType(STAT_DATA_TYPE type);

#endif  // ALUTIL_H
