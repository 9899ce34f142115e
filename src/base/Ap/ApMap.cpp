// Table-driven (kind 1) grammar operations.
//
// No grammar of the system is table-driven, and the table interpreter is not
// part of this build yet: a kind-1 descriptor is refused with a log line
// instead of being run through tables nobody has checked.
#include "ApMap.h"

namespace {
const char* const kSrcMap = "ApMap.c";
}

Boolean apDecByMap(ApGlb* glb, xui16 pduNum, char*, xui16, char*, void**, Boolean) {
  glb->mErrNo = apErrNo_NoMatch;
  ULOG(L_MIN, APP, kSrcMap, "apDecByMap : table-driven grammar not supported, pduNum(%u)",
       pduNum);
  return uFalse;
}

Boolean apEncByMap(ApGlb* glb, xui16 pduNum, void*, char**, xui16* encStrUsedLen, xui16) {
  glb->mErrNo = apErrNo_NoMatch;
  *encStrUsedLen = 0;
  ULOG(L_MIN, APP, kSrcMap, "apEncByMap : table-driven grammar not supported, pduNum(%u)",
       pduNum);
  return uFalse;
}

Boolean apDumpByMap(ApGlb* glb, xui16 pduNum, void*, char*, xui16, Boolean) {
  glb->mErrNo = apErrNo_NoMatch;
  ULOG(L_MIN, APP, kSrcMap, "apDumpByMap : table-driven grammar not supported, pduNum(%u)",
       pduNum);
  return uFalse;
}
