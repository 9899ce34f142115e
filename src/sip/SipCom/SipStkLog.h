// Log lines of the stack side (transports, validator, transactions): the one
// guarded form under the application bit, with each file's source name.
// Private to src/sip/SipCom.
#ifndef SIPSTKLOG_H
#define SIPSTKLOG_H

#include "UType.h"

#define SIP_STK_INFO(src, ...) ULOG(L_INFO, APP, src, __VA_ARGS__)
#define SIP_STK_MIN(src, ...) ULOG(L_MIN, APP, src, __VA_ARGS__)
#define SIP_STK_MAJ(src, ...) ULOG(L_MAJ, APP, src, __VA_ARGS__)
#define SIP_STK_CRIT(src, ...) ULOG(L_CRIT, APP, src, __VA_ARGS__)
#define SIP_STK_DEB0(src, ...) ULOG(L_DEB0, APP, src, __VA_ARGS__)
#define SIP_STK_DEB1(src, ...) ULOG(L_DEB1, APP, src, __VA_ARGS__)
#define SIP_STK_DEB3(src, ...) ULOG(L_DEB3, APP, src, __VA_ARGS__)

#endif  // SIPSTKLOG_H
