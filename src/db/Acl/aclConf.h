// Configuration-file loader of the database client's portable layer.
//
// aclConfLoad reads a text file of statements "key = value", value lists
// "key = (v1, v2)", containers "key = ( statements )" and container lists
// "key = ( ( statements ), ( statements ) )", with '#' comments, quoted
// values and LF or CR LF line ends, and hands every value to callbacks
// chosen by the caller's definition table (an array of acl_conf_def_t
// ended by a row of type ACL_CONF_TYPE_NONE). Errors of content (unknown or
// repeated key, wrong type, too many values, value out of range) are
// reported to the error callback and the offending value or subtree is
// skipped; lexical and syntax errors end the load.
//
// The loader writes into the caller's tables: mLineFound of every row of a
// table it uses, and mType of a keyless CONTAINER row, which becomes
// UNNAMED_CONTAINER. One set of tables must not be loaded by two threads at
// a time; otherwise a load runs on the caller's thread and takes no locks.
#ifndef ACL_CONF_H
#define ACL_CONF_H

#include "acpStr.h"
#include "acpTypes.h"

enum acl_conf_type_t : acp_sint32_t {
  ACL_CONF_TYPE_NONE = 0,  // ends a definition table
  ACL_CONF_TYPE_BOOLEAN,
  ACL_CONF_TYPE_SINT32,
  ACL_CONF_TYPE_UINT32,
  ACL_CONF_TYPE_SINT64,
  ACL_CONF_TYPE_UINT64,
  ACL_CONF_TYPE_STRING,
  ACL_CONF_TYPE_CONTAINER,
  ACL_CONF_TYPE_UNNAMED_CONTAINER,
  ACL_CONF_TYPE_MAX
};

// Display names used in messages, indexed by type ("NONE" ... "UNNAMED CONTAINER").
extern const acp_char_t* const gAclConfTypeName[ACL_CONF_TYPE_MAX];

// One path level handed to a value callback: the key as written (a
// constant string over the file copy with its length, or over the row's
// key with length -1 for a default), the matched row's mID, and the number
// of values or elements already assigned under this key.
struct acl_conf_key_t {
  acp_str_t mKey;
  acp_sint32_t mID;
  acp_sint32_t mIndex;
};

// Value callback: aDepth valid entries in aKey (outermost first), the
// value's line (-1 for a default) and aValue pointing at an acp_bool_t,
// acp_sint32_t, acp_uint32_t, acp_sint64_t, acp_uint64_t or acp_str_t by
// the row's type (null for a null string default). A string is a constant
// string valid during the call only. Non-zero stops the load with 125.
typedef acp_sint32_t (*acl_conf_set_callback_t)(acp_sint32_t aDepth, acl_conf_key_t* aKey, acp_sint32_t aLine,
                                                void* aValue, void* aUserContext);
// Error callback: "<path>:<line>: <text>" in aMessage. Non-zero stops the
// load with 125.
typedef acp_sint32_t (*acl_conf_err_callback_t)(acp_str_t* aFilePath, acp_sint32_t aLine, acp_str_t* aMessage,
                                                void* aUserContext);

struct acl_conf_defval_t {
  acp_bool_t mBoolean;
  acp_sint32_t mSInt32;
  acp_uint32_t mUInt32;
  acp_sint64_t mSInt64;
  acp_uint64_t mUInt64;
  const acp_char_t* mString;  // null: the callback gets a null value
};

struct acl_conf_chkval_t {
  acp_sint32_t mSInt32;
  acp_uint32_t mUInt32;
  acp_sint64_t mSInt64;
  acp_uint64_t mUInt64;
};

struct acl_conf_def_t {
  const acp_char_t* mKey;     // null for an unnamed container
  acl_conf_def_t* mSuperDef;  // for the table's author; not read
  acl_conf_def_t* mSubDef;    // containers: the keys allowed inside
  acp_sint32_t mID;
  acp_sint32_t mMultiplicity;  // <= 0 unlimited, else the most values / elements per occurrence
  acl_conf_type_t mType;
  acl_conf_defval_t mDefault;
  acl_conf_chkval_t mMin;  // signed: range checked when min or max is not 0;
  acl_conf_chkval_t mMax;  // unsigned: [min, max] when min is not 0, else max (0 = none)
  acl_conf_set_callback_t mCallback;  // null: the load's default callback
  acp_sint32_t mLineFound;            // written: line of the first occurrence in scope, 0 = not met
};

// Error kinds reported to the error callback.
enum aclConfErrorType : acp_sint32_t {
  ACL_CONF_ERR_SYNTAX_ERROR = 0,
  ACL_CONF_ERR_INVALID_TOKEN,
  ACL_CONF_ERR_UNEXPECTED_TOKEN,
  ACL_CONF_ERR_PARSE_FAILURE,
  ACL_CONF_ERR_UNKNOWN_KEY,
  ACL_CONF_ERR_DUPLICATED_KEY,
  ACL_CONF_ERR_UNKNOWN_TYPE,
  ACL_CONF_ERR_TYPE_MISMATCH,
  ACL_CONF_ERR_TOO_MANY_VALUE,
  ACL_CONF_ERR_VALUE_OVERFLOW,
  ACL_CONF_ERR_DEPTH_OVERFLOW
};

// Loads the file named by aPath against aDef. aDefaultCallback serves rows
// without a callback (may be null: such values are only counted);
// aErrorCallback may be null (errors are then not reported but still count
// in the result); *aCallbackResult (when not null) receives the result of
// the last callback called; aContext goes to every callback. Keys the file
// never mentions at the top level get their defaults at the end.
// Returns 0; 22 for a null path or table, a lexical or syntax error, a
// nesting too deep for the parser or a key path deeper than ten levels; 14
// for a path without text; 125 when a callback asked to stop; for the file:
// the system error of open/seek/read, 12 above 2^31-1 bytes, 40033 for an
// empty file or a read returning nothing, 4 for a short read, or the
// allocator's result. The file copy is always released before returning.
acp_rc_t aclConfLoad(acp_str_t* aPath, acl_conf_def_t* aDef, acl_conf_set_callback_t aDefaultCallback,
                     acl_conf_err_callback_t aErrorCallback, acp_sint32_t* aCallbackResult, void* aContext);

#endif  // ACL_CONF_H
