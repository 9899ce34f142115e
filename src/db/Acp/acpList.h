// Circular doubly linked list of the database client.
//
// A list is a head link whose mObj is null; a node is a link embedded in its
// owner record with mObj pointing at that owner, so a link with a null mObj
// is always a list head. An empty list's head points at itself both ways.
// Nothing here allocates or locks: the owner of a list serialises its use.
//
//   head <-> node1 <-> node2 <-> ... <-> head
//            (first)                 (last = head.mPrev)
#ifndef ACP_LIST_H
#define ACP_LIST_H

#include "acpTypes.h"

struct acp_list_t {
  acp_list_t* mPrev;
  acp_list_t* mNext;
  void* mObj;  // owner of a node; null for a head
};
typedef acp_list_t acp_list_node_t;

// Makes aList an empty list head.
inline void acpListInit(acp_list_t* aList) {
  aList->mPrev = aList;
  aList->mNext = aList;
  aList->mObj = nullptr;
}
// Makes aNode an unlinked node owned by aObj (aObj must not be null).
inline void acpListInitObj(acp_list_node_t* aNode, void* aObj) {
  aNode->mPrev = aNode;
  aNode->mNext = aNode;
  aNode->mObj = aObj;
}
inline acp_bool_t acpListIsEmpty(const acp_list_t* aList) {
  return aList->mNext == aList ? ACP_TRUE : ACP_FALSE;
}
// Links aNode directly after aPos (aPos may be the head: then aNode becomes
// the first node).
inline void acpListInsertAfter(acp_list_t* aPos, acp_list_node_t* aNode) {
  aNode->mPrev = aPos;
  aNode->mNext = aPos->mNext;
  aPos->mNext->mPrev = aNode;
  aPos->mNext = aNode;
}
// Links aNode directly before aPos (before the head: at the end).
inline void acpListInsertBefore(acp_list_t* aPos, acp_list_node_t* aNode) {
  acpListInsertAfter(aPos->mPrev, aNode);
}
inline void acpListAppendNode(acp_list_t* aList, acp_list_node_t* aNode) {
  acpListInsertBefore(aList, aNode);
}
inline void acpListPrependNode(acp_list_t* aList, acp_list_node_t* aNode) {
  acpListInsertAfter(aList, aNode);
}
// Unlinks aNode from whatever list holds it; the node then points at itself.
inline void acpListDeleteNode(acp_list_node_t* aNode) {
  aNode->mPrev->mNext = aNode->mNext;
  aNode->mNext->mPrev = aNode->mPrev;
  aNode->mPrev = aNode;
  aNode->mNext = aNode;
}
// First and last node, or null for an empty list.
inline acp_list_node_t* acpListGetFirstNode(const acp_list_t* aList) {
  return aList->mNext == aList ? nullptr : aList->mNext;
}
inline acp_list_node_t* acpListGetLastNode(const acp_list_t* aList) {
  return aList->mPrev == aList ? nullptr : aList->mPrev;
}

#endif  // ACP_LIST_H
