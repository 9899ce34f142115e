// Path arguments of the portable layer. Every call that takes a path accepts
// any pointer: a null path is the empty text, and a text that is not
// NUL-terminated within ACP_PATH_MAX_LENGTH bytes is used cut to that length.
// The cut copies live in a path pool (one allocation per copy: a list node
// followed by the text) that the call releases before it returns.
#ifndef ACP_PATH_H
#define ACP_PATH_H

#include "acpList.h"
#include "acpTypes.h"

constexpr acp_size_t ACP_PATH_MAX_LENGTH = 4096;

struct acp_path_pool_t {
  acp_list_t mList;  // the copies, each node's mObj = the node's block
};

void acpPathPoolInit(acp_path_pool_t* aPool);
// Frees every copy of the pool; texts handed out become invalid.
void acpPathPoolFinal(acp_path_pool_t* aPool);

// Stores in *aOut the text to hand to the system for aPath: "" for null, aPath
// itself when it ends within ACP_PATH_MAX_LENGTH bytes, else a copy of its
// first ACP_PATH_MAX_LENGTH bytes in the pool. 0, or 12 (*aOut null) when no
// copy can be had.
acp_rc_t acpPathPoolGetPath(acp_path_pool_t* aPool, const acp_char_t* aPath, const acp_char_t** aOut);
// Stores in *aOut a pool copy of the aLength bytes at aText (NUL added): 0 or
// 12 (*aOut null).
acp_rc_t acpPathPoolCopy(acp_path_pool_t* aPool, const acp_char_t* aText, acp_size_t aLength,
                         acp_char_t** aOut);

#endif  // ACP_PATH_H
