// Internal stages of the configuration loader (aclConf.h): the tokenizer
// (aclConfLex.cpp), the parser (aclConfParse.cpp) and the assignment rules
// (aclConfAssign.cpp) over one aclConfContext per load (aclConf.cpp).
#ifndef ACL_CONF_PRIVATE_H
#define ACL_CONF_PRIVATE_H

#include "aclConf.h"

constexpr acp_sint32_t ACL_CONF_DEPTH_MAX = 10;  // key levels of a path

enum aclConfTokenKind : acp_sint32_t {
  ACL_CONF_TOKEN_INVALID = -1,
  ACL_CONF_TOKEN_END = 0,
  ACL_CONF_TOKEN_CLOSE,       // ')'
  ACL_CONF_TOKEN_KEY,         // a key (the '=' that follows is not part of it)
  ACL_CONF_TOKEN_EQUAL_OPEN,  // '=' that opens a list or container
  ACL_CONF_TOKEN_OPEN,        // '('
  ACL_CONF_TOKEN_EQUAL_EMPTY, // '=' with nothing after it on its line
  ACL_CONF_TOKEN_EQUAL,       // '=' followed by a value
  ACL_CONF_TOKEN_COMMA,       // ','
  ACL_CONF_TOKEN_VALUE,       // an unquoted value
  ACL_CONF_TOKEN_QUOTED       // a quoted value, quotes included
};

struct aclConfToken {
  const acp_char_t* mPtr;  // first byte in the file copy
  acp_sint32_t mLen;
  acp_sint32_t mLine;  // the line on which the token ends
  acp_bool_t mIsQuotedString;
};

struct aclConfContext {
  acp_str_t* mFilePath;
  acp_char_t* mBuffer;  // the file copy, always ending in a line feed
  acp_sint32_t mBufferSize;
  acp_sint32_t mTokenID;  // kind of the last token
  acp_sint32_t mLine;     // current line, from 1
  const acp_char_t* mCursor;
  const acp_char_t* mLimit;  // last byte of the copy
  const acp_char_t* mToken;  // start of the last token
  const acp_char_t* mCtxMarker;
  const acp_char_t* mMarker;
  acl_conf_set_callback_t mDefaultCallback;
  acl_conf_err_callback_t mErrorCallback;
  void* mUserContext;
  acp_rc_t mRC;  // 0 while the load may go on
  acp_sint32_t mCallbackResult;
  acl_conf_def_t* mBaseDef[ACL_CONF_DEPTH_MAX];     // table in force per depth
  acl_conf_def_t* mCurrentDef[ACL_CONF_DEPTH_MAX];  // row matched per depth
  acl_conf_key_t mKey[ACL_CONF_DEPTH_MAX];
  acp_sint32_t mDepth;        // keys entered
  acp_sint32_t mIgnoreDepth;  // nesting of a skipped subtree, 0 = none
};

// The next token: its kind (also in mTokenID), its start in mToken and its
// end in mCursor; the line count follows every line end consumed.
acp_sint32_t aclConfGetToken(aclConfContext* aContext);

// Parses the whole token stream of the context, carrying out the grammar's
// actions; stops as soon as mRC is not 0. Never allocates.
void aclConfParseFile(aclConfContext* aContext);

// Reports aError (with aToken's line, the context's line when aToken is
// null); kinds 4 to 9 leave mRC, every other sets it to 22. A non-zero
// answer of the error callback sets mRC to 125.
void aclConfError(aclConfContext* aContext, const aclConfToken* aToken, aclConfErrorType aError);

// Marks keyless containers as unnamed and clears every mLineFound.
void aclConfInitDef(acl_conf_def_t* aDef);
// The grammar's reductions.
void aclConfAssignKey(aclConfContext* aContext, const aclConfToken* aToken);
void aclConfAssignNull(aclConfContext* aContext, const aclConfToken* aToken);
void aclConfAssignValue(aclConfContext* aContext, const aclConfToken* aToken);
void aclConfAssignDefault(aclConfContext* aContext, acl_conf_def_t* aDef);
// Defaults for every row of aDef not met (mLineFound 0), in table order,
// stopping when mRC is not 0.
void aclConfFinalDef(aclConfContext* aContext, acl_conf_def_t* aDef);
// After a parenthesised element of a container list (aOpen: its '(').
void aclConfElementEnd(aclConfContext* aContext, const aclConfToken* aOpen);

#endif  // ACL_CONF_PRIVATE_H
