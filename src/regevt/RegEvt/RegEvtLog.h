// Log lines of the reginfo binding classes: source "RegEvt"; entry, exit and
// running lines at DEB3 under LIBXML, errors at MIN under APP.
#ifndef REGEVTLOG_H
#define REGEVTLOG_H

#include "UType.h"

#define PXML_TRC(...) ULOG(L_DEB3, LIBXML, "RegEvt", __VA_ARGS__)
#define PXML_ERR(...) ULOG(L_MIN, APP, "RegEvt", __VA_ARGS__)

// Text of a possibly NULL codec string for "%s".
inline const char* pxmlStr(const unsigned char* s) { return s == nullptr ? "" : reinterpret_cast<const char*>(s); }

#endif  // REGEVTLOG_H
