// Named parameter markers of a statement prepared by name: one pass over
// the text records, for every distinct ":name", the parameter numbers at
// which it occurs (question marks and named markers count together from 1,
// in text order). Quoted parts and comments ("--", "//" to the line end,
// "/* */") hold no markers; a colon before a digit or at the end is text.
//
// The object lives on the process heap with a memory area of its own (512-
// byte chunks); re-analysis frees back to the snapshot taken at creation.
// It belongs to one statement and is used under that statement's lock.
#ifndef ULN_ANALYZE_STMT_H
#define ULN_ANALYZE_STMT_H

#include "aclMemArea.h"
#include "acpList.h"
#include "acpTypes.h"

struct ulnAnalyzeStmtName {
  acp_char_t* mName;          // as written, without the colon, NUL-terminated
  acp_sint32_t mNameLen;
  acp_uint16_t* mPositions;   // parameter numbers in text order
  acp_uint16_t mPositionCount;
};

struct ulnAnalyzeStmt {
  acl_mem_area_t mArea;
  acl_mem_area_snapshot_t mSnapshot;
  acp_uint16_t mNamedParamCount;  // named marker occurrences
  acp_list_t mNameList;           // nodes of ulnAnalyzeStmtName, newest at the head
};

// *aAnalyze NULL, then, for a text of at least one byte, a new object with
// the text analysed. 0, or -1 (nothing kept) for a null aAnalyze, no memory
// or a failed analysis.
acp_sint32_t ulnAnalyzeStmtCreate(ulnAnalyzeStmt** aAnalyze, const acp_char_t* aText, acp_sint32_t aLength);
// Analyses a new text into the existing object (none: nothing to do; an
// empty or null text: the old result stays). A failure destroys the object
// and sets *aAnalyze NULL: -1.
acp_sint32_t ulnAnalyzeStmtReInit(ulnAnalyzeStmt** aAnalyze, const acp_char_t* aText, acp_sint32_t aLength);
// Frees everything; *aAnalyze NULL.
void ulnAnalyzeStmtDestroy(ulnAnalyzeStmt** aAnalyze);
acp_sint32_t ulnAnalyzeStmtStrip(ulnAnalyzeStmt* aAnalyze, const acp_char_t* aText, acp_sint32_t aLength);
// Positions of the NUL-terminated aName (case-sensitive), searched from the
// list's tail: 0 with *aPositions and *aCount set; -1 (NULL and 0) for a
// null argument, a text without named markers or an unknown name.
acp_sint32_t ulnAnalyzeStmtGetPosArr(ulnAnalyzeStmt* aAnalyze, const acp_char_t* aName,
                                     acp_uint16_t** aPositions, acp_uint16_t* aCount);

#endif  // ULN_ANALYZE_STMT_H
