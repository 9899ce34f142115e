// Path pool: temporary NUL-terminated copies of path arguments.
#include "acpPath.h"

#include <cstring>

#include "acpMem.h"

void acpPathPoolInit(acp_path_pool_t* aPool) { acpListInit(&aPool->mList); }

void acpPathPoolFinal(acp_path_pool_t* aPool) {
  acp_list_node_t* sNode = acpListGetFirstNode(&aPool->mList);
  while (sNode != nullptr) {
    // The next node is taken before this one is unlinked and freed; reaching the list head itself
    // ends the walk.
    acp_list_node_t* sNext = sNode->mNext == &aPool->mList ? nullptr : sNode->mNext;
    acpListDeleteNode(sNode);
    // mObj is the start of the single block that holds both the node and its text, so this one
    // free releases both; the node is unlinked first, while its memory is still valid.
    acpMemFree(sNode->mObj);
    sNode = sNext;
  }
}

acp_rc_t acpPathPoolCopy(acp_path_pool_t* aPool, const acp_char_t* aText, acp_size_t aLength,
                         acp_char_t** aOut) {
  void* sBlock = nullptr;
  // One block holds the list node, then aLength text bytes, then a NUL; e.g. a 4096-byte cut takes
  // sizeof(acp_list_node_t) + 4097 bytes.
  acp_rc_t sRC = acpMemAlloc(&sBlock, sizeof(acp_list_node_t) + aLength + 1);
  if (sRC != ACP_RC_SUCCESS) {
    *aOut = nullptr;
    return sRC;
  }
  acp_list_node_t* sNode = static_cast<acp_list_node_t*>(sBlock);
  acp_char_t* sText = reinterpret_cast<acp_char_t*>(sNode + 1);
  memcpy(sText, aText, aLength);
  sText[aLength] = '\0';
  acpListInitObj(sNode, sBlock);
  acpListAppendNode(&aPool->mList, sNode);
  *aOut = sText;
  return ACP_RC_SUCCESS;
}

acp_rc_t acpPathPoolGetPath(acp_path_pool_t* aPool, const acp_char_t* aPath, const acp_char_t** aOut) {
  if (aPath == nullptr) {
    *aOut = "";
    return ACP_RC_SUCCESS;
  }
  // strnlen reads at most ACP_PATH_MAX_LENGTH bytes, so an unterminated text is never scanned past
  // that length; a text that ends sooner is handed out unchanged, without a copy.
  if (strnlen(aPath, ACP_PATH_MAX_LENGTH) < ACP_PATH_MAX_LENGTH) {
    *aOut = aPath;
    return ACP_RC_SUCCESS;
  }
  acp_char_t* sCopy = nullptr;
  acp_rc_t sRC = acpPathPoolCopy(aPool, aPath, ACP_PATH_MAX_LENGTH, &sCopy);
  *aOut = sCopy;
  return sRC;
}
