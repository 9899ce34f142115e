// Pieces shared by the value conversions (private to SipMsgCnvt*): list
// nodes that the record-to-tree direction adds, and tree texts copied into
// record members with a line that names the member.
#ifndef SIPMSGCNVTNODE_H
#define SIPMSGCNVTNODE_H

#include <cstring>

#include "SipMsgCnvtLog.h"

// A zeroed node from the arena, linked at *link (its `next` null); null
// after the allocation line "<fn> : <what> memory alloc(<size>) fail.
// err(<errorData>)".
template <typename Node>
Node* sipMsgCnvtLinkNode(char* slist, Node** link, const char* fn, const char* what) {
  Node* n = static_cast<Node*>(sipMsgCnvtAlloc(slist, sizeof(Node), fn, what));
  if (n == nullptr) return nullptr;
  memset(n, 0, sizeof(Node));
  *link = n;
  return n;
}

// Tree text into a record member of `size` bytes (sipMsgFS_Str2Str); on
// overflow its line is followed by "<fn> : <what>(<text>) too long.
// max(<size>)".
inline SipRtn sipMsgCnvtStrOut(const char* fn, const char* what, const char* text, char* buff,
                               xui32 size) {
  SipRtn rc = sipMsgFS_Str2Str(text, buff, size);
  if (rc == sipRtn_BuffOverflow) SIP_CNVT_MIN("%s : %s(%s) too long. max(%u)", fn, what, text, size);
  return rc;
}

#endif  // SIPMSGCNVTNODE_H
