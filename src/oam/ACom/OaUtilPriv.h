// Inside the OAM utilities: the address text of a value read from `where`,
// for printers that copy values out of a buffer of any alignment.
#ifndef OAUTILPRIV_H
#define OAUTILPRIV_H

#include "OaType.h"

// "ptr(%p) sys(%d) host(%d), blk(%d), inst(%d)" with `where` as the pointer,
// in oaUtilTmpStr.
const char* oaUtilFmtBlkPhy(const void* where, OaBlkPhy value);

#endif  // OAUTILPRIV_H
