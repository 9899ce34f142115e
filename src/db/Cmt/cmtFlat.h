// Flat elements: any-values packed into collection buffers (the layouts are
// in cmtCollection.h). Shared by cmtAny's packer and the collection walkers.
#ifndef CMT_FLAT_H
#define CMT_FLAT_H

#include "aciErrorMgr.h"
#include "cmtAny.h"

// Element size of aAny. With aMapByCopy the by-copy strings (15, 17, 19, 21)
// count as their by-reference forms with the bytes inline; without it they
// are their type byte alone.
acp_uint32_t cmtFlatSize(const cmtAny* aAny, bool aMapByCopy);
// Writes the element at aBuffer (cmtFlatSize bytes) and its size into
// *aWritten. Fails only when a variable's bytes cannot be copied.
ACI_RC cmtFlatWrite(cmtAny* aAny, acp_uint8_t* aBuffer, bool aMapByCopy, acp_uint32_t* aWritten);

#endif  // CMT_FLAT_H
