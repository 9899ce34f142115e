// Connect, driver connect and disconnect.
//
// ulnDriverConnect gathers the attributes of a connection string (a first
// pass for DSN alone, the DSN's data source, then every pair in order) and
// ulnConnect those of its arguments; both then run ulnConnectCore, which
// chooses the link (TCP, Unix-domain socket, IPC, SSL) and the address,
// opens the link (with connection-time fail-over for TCP), logs in with
// CMP_OP_DB_ConnectEx and exchanges the connect-time properties. A refusal
// with native error 266350 gets exactly one more attempt, on another server.
//
//   not connected --link opened, flag set--> logging in --replies read-->
//   connected (session id known) --disconnect / link failure--> not connected
//
// The default host, when neither SERVER nor DSN names one, is "127.0.0.1".
#ifndef ULN_CONNECT_H
#define ULN_CONNECT_H

#include "cmi.h"
#include "ulnSql.h"

struct ulnDbc;
struct ulnFnContext;
struct ulnPtContext;

constexpr const acp_char_t* ULN_DEFAULT_HOST = "127.0.0.1";
constexpr acp_uint32_t ULN_NATIVE_LOGIN_REFUSED = 266350;  // 0x4106E
constexpr acp_uint32_t ULN_SERVER_PASSWORD_EXPIRES = 0x420E1;

SQLRETURN ulnDriverConnect(ulnDbc* aDbc, const acp_char_t* aConnString, acp_sint16_t aConnStringLength,
                           acp_char_t* aOutBuffer, acp_sint16_t aOutBufferLength, acp_sint16_t* aOutLength);
SQLRETURN ulnConnect(ulnDbc* aDbc, const acp_char_t* aServer, acp_sint16_t aServerLength, const acp_char_t* aUser,
                     acp_sint16_t aUserLength, const acp_char_t* aPassword, acp_sint16_t aPasswordLength);
SQLRETURN ulnDisconnect(ulnDbc* aDbc);

// 0 connected, -1 failed (with a diagnostic, except where a refusal was
// already recorded).
acp_sint32_t ulnConnectCore(ulnDbc* aDbc, ulnFnContext* aFnContext);
acp_sint32_t ulnFOCreatePrimaryServer(ulnFnContext* aFnContext, ulnDbc* aDbc, struct ulnFailOverServer** aServer);
acp_sint32_t ulnDrvConnSendConnectReq(ulnFnContext* aFnContext, ulnPtContext* aPtContext);
acp_sint32_t ulnDrvConnInitialPropertySet(ulnFnContext* aFnContext, ulnPtContext* aPtContext);
// Login on a link that session fail-over has just reopened.
acp_sint32_t ulnFOConnectCore4STF(ulnDbc* aDbc, ulnFnContext* aFnContext);
acp_sint32_t ulnDisconnSendDisconnectReq(ulnFnContext* aFnContext, ulnPtContext* aPtContext);

// A string argument's length: NULL gives HY009, SQL_NTS the text's length, a
// length above 0 itself, anything else HY090. 0 or -1.
acp_sint32_t ulnStringCheck(ulnFnContext* aFnContext, const acp_char_t* aText, acp_sint32_t aLength,
                            acp_sint32_t* aLengthOut);
// A port text by the VUVUZURE_PORT_NO rule (at most 10 characters, blanks
// before and after the digits): 0, or -1 on any other character.
acp_sint32_t ulnDrvConnStrToInt(const acp_char_t* aText, acp_sint32_t aLength, acp_sint32_t* aValue);

const acp_char_t* ulcGetClientType();
acp_sint32_t ulcsSetupDummy();
acp_sint32_t ulcsDummyCheckConnStrConstraint(const acp_char_t* aConnString, acp_uint16_t aCompletion,
                                             acp_char_t* aOut);

// Reply callbacks.
ACI_RC ulnCallbackDBConnectResult(cmiProtocolContext* aPtContext, cmiProtocol* aProtocol, void* aServiceSession,
                                  void* aUserContext);
ACI_RC ulnCallbackDBConnectExResult(cmiProtocolContext* aPtContext, cmiProtocol* aProtocol, void* aServiceSession,
                                    void* aUserContext);
ACI_RC ulnCallbackDBPropertyGetResult(cmiProtocolContext* aPtContext, cmiProtocol* aProtocol, void* aServiceSession,
                                      void* aUserContext);
ACI_RC ulnCallbackDBPropertySetResult(cmiProtocolContext* aPtContext, cmiProtocol* aProtocol, void* aServiceSession,
                                      void* aUserContext);
ACI_RC ulnCallbackDisconnectResult(cmiProtocolContext* aPtContext, cmiProtocol* aProtocol, void* aServiceSession,
                                   void* aUserContext);

#endif  // ULN_CONNECT_H
