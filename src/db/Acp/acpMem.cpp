// Memory allocation wrappers: the size checks of the layer in front of the
// system allocator.
#include "acpMem.h"

#include <cerrno>
#include <cstdlib>
#include <malloc.h>

// Size 0 is refused before malloc, whose result for 0 may be null or a unique pointer; *aAddr is
// left as it was.
acp_rc_t acpMemAlloc(void** aAddr, acp_size_t aSize) {
  if (aSize == 0) {
    return ACP_RC_EINVAL;
  }
  *aAddr = malloc(aSize);
  // On failure malloc's null is already stored in *aAddr, so the caller sees null together with
  // ACP_RC_ENOMEM.
  return *aAddr == nullptr ? ACP_RC_ENOMEM : ACP_RC_SUCCESS;
}

acp_rc_t acpMemAllocAlign(void** aAddr, acp_size_t aSize, acp_size_t aAlignSize) {
  if (aSize == 0 || aAlignSize == 0) {
    return ACP_RC_EINVAL;
  }
  *aAddr = memalign(aAlignSize, aSize);
  return *aAddr == nullptr ? ACP_RC_ENOMEM : ACP_RC_SUCCESS;
}

acp_rc_t acpMemCalloc(void** aAddr, acp_size_t aElements, acp_size_t aSize) {
  if (aElements == 0 || aSize == 0) {
    return ACP_RC_EINVAL;
  }
  *aAddr = calloc(aElements, aSize);
  return *aAddr == nullptr ? ACP_RC_ENOMEM : ACP_RC_SUCCESS;
}

acp_rc_t acpMemRealloc(void** aAddr, acp_size_t aSize) {
  if (aSize == 0) {
    return ACP_RC_EINVAL;
  }
  // The result goes to a local first: on failure realloc returns null and leaves the old block
  // allocated, so *aAddr must keep pointing to it.
  void* sNew = realloc(*aAddr, aSize);
  if (sNew == nullptr) {
    return ACP_RC_ENOMEM;
  }
  *aAddr = sNew;
  return ACP_RC_SUCCESS;
}

void acpMemFree(void* aAddr) { free(aAddr); }

void acpMemFreeAlign(void* aAddr) { free(aAddr); }
