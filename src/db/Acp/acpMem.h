// Memory allocation of the database client: every allocation of the acp,
// aci, acl layers and of the layers above goes through these calls, never
// straight to malloc. Callable from any thread.
#ifndef ACP_MEM_H
#define ACP_MEM_H

#include "acpTypes.h"

// Allocates aSize bytes (uninitialised) into *aAddr: 0; 22 for size 0 (*aAddr
// untouched); 12 with *aAddr null when the system has no memory. The block is
// released with acpMemFree.
acp_rc_t acpMemAlloc(void** aAddr, acp_size_t aSize);
// As acpMemAlloc, aligned to aAlignSize (a power of two): 22 for a size or
// alignment of 0. Released with acpMemFreeAlign.
acp_rc_t acpMemAllocAlign(void** aAddr, acp_size_t aSize, acp_size_t aAlignSize);
// aElements x aSize zero-filled bytes: 22 when either is 0; 12 (null) when
// the system has no memory or the product does not fit.
acp_rc_t acpMemCalloc(void** aAddr, acp_size_t aElements, acp_size_t aSize);
// Resizes the block at *aAddr (null allocates) to aSize bytes: 0 with the new
// address in *aAddr; 22 for size 0; 12 with the old block and *aAddr kept.
acp_rc_t acpMemRealloc(void** aAddr, acp_size_t aSize);
// Releases a block of acpMemAlloc, acpMemCalloc or acpMemRealloc; null does
// nothing.
void acpMemFree(void* aAddr);
// Releases a block of acpMemAllocAlign; null does nothing.
void acpMemFreeAlign(void* aAddr);

#endif  // ACP_MEM_H
