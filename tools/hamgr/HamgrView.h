// The one message of the HA link that belongs to the stand-in HA manager
// alone (the product's client never sends it): a client that learns the
// statuses only from events asks with it for what it would have missed
// before it registered or while its link was down.
//
//   client to manager: an HaMsg of 720 bytes whose mMsgID is HAMGR_MSG_VIEW,
//                      the body unused
//   manager's answer:  on that link only, one NOTIFY per virtual server of
//                      its segment, an haEventType_MONITOR event whose
//                      status body carries the server's status as both the
//                      old and the current one
#ifndef HAMGRVIEW_H
#define HAMGRVIEW_H

#include "UType.h"

constexpr xi32 HAMGR_MSG_VIEW = 100;

#endif  // HAMGRVIEW_H
