// The database module's operation codes and the byte layouts the stand-in
// writes (big-endian, the client's own layouts), shared by the session and
// execution stages.
#ifndef DBSRV_PROTO_H
#define DBSRV_PROTO_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dbsrv {

enum Op : uint8_t {
  kMessage = 0, kErrorResult = 1, kDisconnect = 6, kDisconnectResult = 7, kPropertyGet = 8,
  kPropertyGetResult = 9, kPropertySetResult = 11, kPrepare = 12, kPrepareResult = 13, kPlanGet = 14,
  kPlanGetResult = 15, kColumnInfoGet = 16, kColumnInfoGetResult = 17, kColumnInfoGetListResult = 18,
  kParamInfoGet = 21, kParamInfoGetResult = 22, kParamInfoSet = 23, kParamInfoSetResult = 24,
  kParamInfoSetList = 25, kParamInfoSetListResult = 26, kParamDataIn = 27, kParamDataOutList = 29,
  kParamDataInList = 30, kParamDataInListResult = 31, kExecute = 32, kExecuteResult = 33, kFetchMove = 34,
  kFetchMoveResult = 35, kFetch = 36, kFetchBeginResult = 37, kFetchResult = 38, kFetchEndResult = 40, kFree = 41,
  kFreeResult = 42, kCancel = 43, kCancelResult = 44, kTransaction = 45, kTransactionResult = 46,
  kLobGetSize = 47, kLobGetSizeResult = 48, kLobGet = 49, kLobGetResult = 50, kLobPutBegin = 51,
  kLobPutBeginResult = 52, kLobPut = 53, kLobPutEnd = 54,
  kLobPutEndResult = 55, kLobFree = 56, kLobFreeResult = 57, kLobFreeAll = 58, kLobFreeAllResult = 59,
  kXaOperation = 60, kXaTransaction = 63, kParamDataInResult = 71, kPrepareByCID = 74, kCancelByCID = 75,
  kLobTrim = 76, kLobTrimResult = 77, kConnectEx = 78, kConnectExResult = 79, kFetchV2 = 80,
  kPropertySetV2 = 81
};

// The name of an operation code ("Unknown" outside the table).
const char* opName(int aOp);

inline void put16(std::vector<uint8_t>* aOut, uint16_t v) {
  aOut->push_back(static_cast<uint8_t>(v >> 8));
  aOut->push_back(static_cast<uint8_t>(v));
}
inline void put32(std::vector<uint8_t>* aOut, uint32_t v) {
  for (int i = 3; i >= 0; i--) aOut->push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void put64(std::vector<uint8_t>* aOut, uint64_t v) {
  for (int i = 7; i >= 0; i--) aOut->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// One operation of a response. Its first mFixed bytes stay in one block
// while the rest may run on into the next blocks (a long value the client
// reads piecewise); mFixed 0 keeps the whole operation in one block.
struct ReplyOp {
  std::vector<uint8_t> mBytes;
  size_t mFixed = 0;
};

// ErrorResult: [1][op][index:4][code:4][length:2][text]. aIndex is the row
// of an array execution (from 1) or the property a property request failed
// on; a truncated answer claims 200 more bytes than it carries.
std::vector<uint8_t> errorReply(uint8_t aOp, uint32_t aCode, const std::string& aText, uint32_t aIndex = 0,
                                bool aTruncate = false);

}  // namespace dbsrv

#endif  // DBSRV_PROTO_H
