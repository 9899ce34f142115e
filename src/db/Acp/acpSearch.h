// Binary search over a sorted array.
#ifndef ACP_SEARCH_H
#define ACP_SEARCH_H

#include "acpTypes.h"

// Compares the key with an element: negative, 0 or positive.
typedef acp_sint32_t (*acp_search_compare_t)(const void* aKey, const void* aElement);

// Searches aCount elements of aElementSize bytes at aBase (sorted by
// aCompare): 0 with the found element in *aResult, or 2 (ENOENT) with null.
acp_rc_t acpSearchBinary(const void* aKey, const void* aBase, acp_size_t aCount,
                         acp_size_t aElementSize, acp_search_compare_t aCompare, void** aResult);

#endif  // ACP_SEARCH_H
