// Log lines and arena pieces of the conversion layer (private to SipMsgCnvt*).
#ifndef SIPMSGCNVTLOG_H
#define SIPMSGCNVTLOG_H

#include "GenSList.h"
#include "SipMsgCnvt.h"

// Source name of every line of the conversion layer.
extern const char* const g_sipMsgCnvtSrc;
// Library bit of the notes and traces.
constexpr xui32 SIP_CNVT_TRC_MASK = 0x2000;

#define SIP_CNVT_MIN(...) ULOG(L_MIN, APP, g_sipMsgCnvtSrc, __VA_ARGS__)
#define SIP_CNVT_DEB0(...) ULOG(L_DEB0, SIP_CNVT_TRC_MASK, g_sipMsgCnvtSrc, __VA_ARGS__)
#define SIP_CNVT_DEB1(...) ULOG(L_DEB1, SIP_CNVT_TRC_MASK, g_sipMsgCnvtSrc, __VA_ARGS__)
#define SIP_CNVT_DEB3(...) ULOG(L_DEB3, SIP_CNVT_TRC_MASK, g_sipMsgCnvtSrc, __VA_ARGS__)

// "%s : Invalid input. %s is zero." and sipRtn_InvalParam.
SipRtn sipMsgCnvtNull(const char* fn, const char* what);

// A piece of `size` bytes from the arena, or null after the MIN line
// "<fn> : <member> memory alloc(<size>) fail. err(<errorData>)".
void* sipMsgCnvtAlloc(char* slist, xui32 size, const char* fn, const char* member);

// Length of the text in a member of cap bytes into *len; a member without a
// NUL gives sipRtn_InvalParam and a MIN line naming fn.
SipRtn sipMsgCnvtTextLen(const char* fn, const char* text, xui32 cap, xui32* len);

// Text checks of the builders: plain texts hold no CR or LF; quoted texts
// read back as the content of one quoted string. Both log a MIN line naming
// fn and give sipRtn_InvalParam when the text fails.
SipRtn sipMsgCnvtCheckPlain(const char* fn, const char* text, xui32 len);
SipRtn sipMsgCnvtCheckQuoted(const char* fn, const char* text, xui32 len);

// sipMsgCnvtTextLen followed by sipMsgCnvtCheckPlain, with their results and
// lines, in one pass over the member for the usual text that passes both.
SipRtn sipMsgCnvtPlainLen(const char* fn, const char* text, xui32 cap, xui32* len);

// Measures and checks a plain member, then copies it into the arena. `fn`
// names the caller in every line; an allocation failure logs the
// "sipMsgStr2FS_Str : memory alloc fail" line when member is null, else
// "<fn> : <member> memory alloc(<len + 1>) fail. err(...)".
SipRtn sipMsgCnvtCopyPlain(const char* fn, const char* text, xui32 cap, char* slist, char** cell,
                           const char* member = nullptr);

// Copies a tree text of known length into a member of buffLen bytes:
// "<fn> : too long string(<shown>) > max(<buffLen>)" and BuffOverflow when
// len + 1 > buffLen (shown is len or len + 1 as the caller's line wants).
SipRtn sipMsgCnvtCopyOut(const char* fn, const char* what, const void* text, xui32 len, xui32 shown,
                         char* buff, xui32 buffLen);

// The list edit of the header parameters that a record carries (From/To
// tag, Contact q and expires, Via parameters) over the list of the tree
// given: a known node still pending in the record is updated and stops
// being pending, any other known node is unlinked (the link stays put for
// the next node), generic nodes stay; the list's presence bit is cleared
// when nothing was pending and no generic node stays, and what is still
// pending is appended after the last node kept, in addOrder, setting the
// bit. unknownFmt ("%s ... %u": fn and the choice) is the MIN line of a node
// whose choice names no alternative (sipRtn_InternalErr). Node: a list node type; known(value)
// gives the pending bit a node stands for (0 for a generic node, 0xFFFF for a choice that names no
// alternative); update(value) writes a pending node; add(bit, value) fills a
// new node. *listBit is the tree's presence bit of the list.
template <typename Node, typename Known, typename Update, typename Generic, typename Add>
SipRtn sipMsgCnvtEditList(const char* fn, const char* unknownFmt, const char* nodeName, char* slist,
                          Node** head, uint8_t* mask, uint8_t listBit, xui16 pending,
                          const xui16* addOrder, int addCount, Known&& known, Update&& update,
                          Generic&& generic, Add&& add) {
  bool anyWanted = pending != 0;
  bool keptGeneric = false;
  if ((*mask & listBit) == 0) *head = nullptr;
  Node** link = head;
  while (*link != nullptr) {
    Node* n = *link;
    xui16 bit = known(n->value);
    if (bit == 0xFFFF) {
      SIP_CNVT_MIN(unknownFmt, fn, static_cast<xui32>(n->value.choice));
      return sipRtn_InternalErr;
    }
    if (bit == 0) {
      generic(n->value);
      keptGeneric = true;
      link = &n->next;
      continue;
    }
    if ((pending & bit) == 0) {
      *link = n->next;
      continue;
    }
    SipRtn rc = update(bit, n->value);
    if (rc != sipRtn_OK) return rc;
    pending = static_cast<xui16>(pending & ~bit);
    link = &n->next;
  }
  if (!anyWanted && !keptGeneric) *mask = static_cast<uint8_t>(*mask & ~listBit);
  for (int i = 0; i < addCount; ++i) {
    if ((pending & addOrder[i]) == 0) continue;
    Node* n = static_cast<Node*>(sipMsgCnvtAlloc(slist, sizeof(Node), fn, nodeName));
    if (n == nullptr) return sipRtn_NotAlloc;
    n->next = nullptr;
    SipRtn rc = add(addOrder[i], n->value);
    if (rc != sipRtn_OK) return rc;
    *link = n;
    link = &n->next;
    *mask = static_cast<uint8_t>(*mask | listBit);
  }
  return sipRtn_OK;
}

#endif  // SIPMSGCNVTLOG_H
