// Table-driven (kind 1) grammar operations, reached through the ApGlb entry
// points (apGlbDecode, apGlbDecodeByLenCmp, apGlbEncode, apGlbTrace and
// their apZub twins) when a descriptor's kind is 1. The entry points check
// the arguments and the PDU number first; these functions rely on that.
// The tables they read are described in ApMapTbl.h. No grammar of the
// system is of kind 1.
//
// All three run on the caller's thread, keep their whole state in the
// context (one call at a time per context) and allocate nothing: decoded
// structures come from the caller's arena, text goes into the caller's
// buffer.
#ifndef APMAP_H
#define APMAP_H

#include "ApGlb.h"

// Decodes inStrLen bytes at inStr as PDU pduNum by running the grammar's
// decode program, building the structure in the arena sList (its pointer
// cells recorded, so the arena needs one pointer slot per text, octet
// string and list node).
//   uTrue: the program finished; with isLCmp, it also used the whole input.
//          *decMsg is the structure (for a list PDU the cell holding the
//          first node, null when there is none).
//   uFalse: mErrNo tells why (ApErrNo, ApMapErrNo) and a CRIT line
//          "ERROR:DecodePDU(...)" is logged; *decMsg is the partly filled
//          structure, except when the arena refused the structure itself
//          (60: *decMsg untouched). What the decode took stays in the arena.
// mInStrUsedLen is the input consumed in every case. The input is read only
// within its inStrLen bytes and never written. Kind-1 descriptors without a
// program or rule tables are refused with a MIN line.
Boolean apDecByMap(ApGlb* glb, xui16 pduNum, char* inStr, xui16 inStrLen, char* sList,
                   void** decMsg, Boolean isLCmp);

// Prints the structure inMsg of PDU pduNum (for a list PDU: a cell holding
// the first node) as text into *encStr, a buffer of encStrAllocLen bytes.
// Every write must stay strictly below encStrAllocLen, which keeps a byte for
// the final NUL. An error does not stop the walk: later members are still
// printed, and the result is decided at the end.
//   uTrue: *encStrUsedLen is the text length; a NUL follows the text.
//   uFalse: *encStrUsedLen is 0, mErrNo says why (50, 51, 52, 54, 55, 56),
//          the cause and "ERROR:EncodePDU(...)" are logged at CRIT.
// A list PDU whose cell is null prints the empty text. Fixed arrays of a
// caller-built structure are measured within their mTypeNum bytes only.
Boolean apEncByMap(ApGlb* glb, xui16 pduNum, void* inMsg, char** encStr, xui16* encStrUsedLen,
                   xui16 encStrAllocLen);

// Prints the structure inMsg of PDU pduNum in value notation into trcStr
// (at most trcStrAllocLen bytes, NUL included); octet strings as text when
// isOctetPrintStr, else in hexadecimal. A buffer that fills up cuts the
// printout (the text always ends with its NUL) and is no failure.
//   uTrue: the printout, whole or cut.
//   uFalse: mErrNo says why (50, 51, 52, 54, 55, 56); "ERROR:DumpPDU(...)"
//          is logged at CRIT.
Boolean apDumpByMap(ApGlb* glb, xui16 pduNum, void* inMsg, char* trcStr, xui16 trcStrAllocLen,
                    Boolean isOctetPrintStr);

#endif  // APMAP_H
