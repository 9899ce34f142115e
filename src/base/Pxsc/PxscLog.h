// Log lines of the XML runtime: source "Pxsc", library bit LIBXML.
#ifndef PXSCLOG_H
#define PXSCLOG_H

#include "UType.h"

#define PXSC_TRC(...) ULOG(L_DEB3, LIBXML, "Pxsc", __VA_ARGS__)
#define PXSC_ERR(...) ULOG(L_MIN, LIBXML, "Pxsc", __VA_ARGS__)

#endif  // PXSCLOG_H
