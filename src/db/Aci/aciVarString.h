// Piece-built text (aciVarString): a text assembled from fixed-size pieces
// of a memory pool, for long texts (SQL, plans, messages) that should not
// need one large allocation. Text once written never moves; the protocol
// layer hands the pieces on by reference as the pieces of a variable-length
// value (cmtVariableSetVarString).
//
// Layout: every piece is one element of the caller's pool (element size at
// least the piece size): the list link, the piece's text length, then the
// text and a NUL. A piece holds at most mPieceSize - ACI_VAR_STRING_PIECE_HEADER
// - 1 bytes of text. Readers walk mPieceList from the head's mNext and take
// mLength bytes of mData from each piece.
//
// Results: ACE_RC_SUCCESS (0) or ACE_RC_FAILURE (-1). A string is used by one
// thread at a time; the pool is shared only as far as it allows itself.
#ifndef ACI_VAR_STRING_H
#define ACI_VAR_STRING_H

#include <cstdarg>
#include <cstddef>

#include "aclMemPool.h"
#include "acpList.h"
#include "acpTypes.h"

typedef acp_sint32_t ace_rc_t;
constexpr ace_rc_t ACE_RC_SUCCESS = 0;
constexpr ace_rc_t ACE_RC_FAILURE = -1;

struct aciVarString {
  acl_mem_pool_t* mPiecePool;  // pieces and the format buffer come from here
  acp_char_t* mBuffer;         // format scratch (one pool element), null until needed
  acp_list_t mPieceList;       // the pieces in text order
  acp_uint32_t mPieceSize;     // bytes of one piece, header included
  acp_uint32_t mLength;        // total text length
};
typedef aciVarString aci_var_string_t;

struct aciVarStringPiece {
  acp_list_t mPieceListNode;  // mObj points at the piece
  acp_uint32_t mLength;       // bytes of text in this piece
  acp_char_t mData[1];        // the text and a NUL (runs to the piece's end)
};
typedef aciVarStringPiece aci_var_string_piece_t;

constexpr acp_uint32_t ACI_VAR_STRING_PIECE_HEADER = offsetof(aciVarStringPiece, mData);

// Prepares an empty string over aPool with pieces of aPieceSize bytes.
// Always succeeds; appends fail while the piece size leaves no room for text
// (at most ACI_VAR_STRING_PIECE_HEADER + 1) or exceeds the pool's element.
ace_rc_t aciVarStringInitialize(aciVarString* aString, acl_mem_pool_t* aPool, acp_uint32_t aPieceSize);
// Returns every piece and the format buffer to the pool; length 0. The string
// must be initialised again before further use.
ace_rc_t aciVarStringFinalize(aciVarString* aString);
acp_uint32_t aciVarStringGetLength(const aciVarString* aString);
// Empties the text. With aReserve ACP_TRUE the first piece stays (empty) for
// the next text; every other piece goes back to the pool.
ace_rc_t aciVarStringTruncate(aciVarString* aString, acp_bool_t aReserve);
// Appends aLength bytes (the last piece is filled first, then new pieces).
// A pool failure gives ACE_RC_FAILURE and keeps the bytes appended before.
ace_rc_t aciVarStringAppendLength(aciVarString* aString, const acp_char_t* aText, acp_uint32_t aLength);
ace_rc_t aciVarStringAppend(aciVarString* aString, const acp_char_t* aText);
// Truncate (keeping the first piece), then append.
ace_rc_t aciVarStringPrintLength(aciVarString* aString, const acp_char_t* aText, acp_uint32_t aLength);
ace_rc_t aciVarStringPrint(aciVarString* aString, const acp_char_t* aText);
// Formats (acpPrintf rules) into the format buffer bounded by the piece size
// and appends the result. Any formatting error, including a text that needs
// the whole piece size or more (40035), fails and appends nothing.
ace_rc_t aciVarStringAppendFormat(aciVarString* aString, const acp_char_t* aFormat, ...);
ace_rc_t aciVarStringAppendFormatV(aciVarString* aString, const acp_char_t* aFormat, va_list aArgs);
ace_rc_t aciVarStringPrintFormat(aciVarString* aString, const acp_char_t* aFormat, ...);
ace_rc_t aciVarStringPrintFormatV(aciVarString* aString, const acp_char_t* aFormat, va_list aArgs);

#endif  // ACI_VAR_STRING_H
