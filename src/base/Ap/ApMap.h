// Table-driven (kind 1) grammar operations, reached through the ApGlb entry
// points when a descriptor's kind is 1.
#ifndef APMAP_H
#define APMAP_H

#include "ApGlb.h"

Boolean apDecByMap(ApGlb* glb, xui16 pduNum, char* inStr, xui16 inStrLen, char* sList,
                   void** decMsg, Boolean isLCmp);
Boolean apEncByMap(ApGlb* glb, xui16 pduNum, void* inMsg, char** encStr, xui16* encStrUsedLen,
                   xui16 encStrAllocLen);
Boolean apDumpByMap(ApGlb* glb, xui16 pduNum, void* inMsg, char* trcStr, xui16 trcStrAllocLen,
                    Boolean isOctetPrintStr);

#endif  // APMAP_H
