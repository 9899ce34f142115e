// OAM type header: the types that every layer of the OAM agent and the OAM
// shared-memory tables share. It starts with the result of the agent layers;
// the agent's wire and record types are added here as they are built, so
// that the link layers and the message codec need no agent library.
//
// Every value below is part of what the agent logs and of what its callers
// compare against: the numbers are fixed.
#ifndef OATYPE_H
#define OATYPE_H

#include "UType.h"

// Result of the OAM agent layers (link layer, configuration readers, agent
// manager, transfer, registration and libraries). Failures start at 256 so
// that they never collide with a count or a byte value returned beside them.
// OaRtnMax only bounds the enumeration.
enum OaRtn : xi32 {
  oaRtnSuccess = 0,
  oaRtnFail = 256,
  oaRtnUnknown = 257,
  oaRtnNotExist = 258,
  oaRtnAlreadyExist = 259,
  oaRtnInvalidParm = 260,
  oaRtnInvalidState = 261,
  oaRtnAllocErr = 262,
  oaRtnFreeErr = 263,
  oaRtnNotEnoughtMemory = 264,
  oaRtnCfgGetErr = 265,
  oaRtnPopenErr = 266,
  oaRtnReTry = 267,
  oaRtnXmlDecFail = 268,
  oaRtnXmlEncFail = 269,
  oaRtnCrteMsgFail = 270,
  OaRtnMax = 271,
};

#endif  // OATYPE_H
