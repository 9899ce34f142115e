// The replication operations, driven by their field-kind table as the db
// operations are. Only UInt, SInt, ULong and Variable fields occur.
#include <cstddef>

#include "cmpMarshal.h"
#include "cmpModule.h"

namespace {

// Source tag passed as the first argument to every cmpMarshalRead and cmpMarshalWrite call
// generated below. All operations in this file share this one string, and as a const object in an
// anonymous namespace it has internal linkage, so other files can define the same name without a
// clash.
constexpr const acp_char_t* sSource = "src/cm/cmp/cmpMarshalRP";

// Each cmpField pairs a field kind with the byte offset of a member inside the argument struct, so
// the generic routines can reach mW01 and the rest without naming them; offsetof needs the struct
// to be standard-layout. Version carries a single ULong, and row 0 of gCmpFieldsRPClient gives it
// the count 1.
const cmpField sFieldsVersion[] = {
    {CMP_FIELD_KIND_ULONG, offsetof(cmpArgRPVersion, mW01)},
};
// The 21 entries (6 Variable, 8 UInt, 4 SInt, 3 ULong) must match the count 21 written by hand in
// row 1 of gCmpFieldsRPClient; adding or dropping an entry without changing that count leaves
// entries skipped or reads past this array. The same list is handed to both read and write, so
// both see the fields in this order.
const cmpField sFieldsMetaRepl[] = {
    {CMP_FIELD_KIND_VARIABLE, offsetof(cmpArgRPMetaRepl, mW01)},
    {CMP_FIELD_KIND_SINT, offsetof(cmpArgRPMetaRepl, mW02)},
    {CMP_FIELD_KIND_SINT, offsetof(cmpArgRPMetaRepl, mW03)},
    {CMP_FIELD_KIND_SINT, offsetof(cmpArgRPMetaRepl, mW04)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgRPMetaRepl, mW05)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgRPMetaRepl, mW06)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgRPMetaRepl, mW07)},
    {CMP_FIELD_KIND_ULONG, offsetof(cmpArgRPMetaRepl, mW08)},
    {CMP_FIELD_KIND_VARIABLE, offsetof(cmpArgRPMetaRepl, mW09)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgRPMetaRepl, mW10)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgRPMetaRepl, mW11)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgRPMetaRepl, mW12)},
    {CMP_FIELD_KIND_ULONG, offsetof(cmpArgRPMetaRepl, mW13)},
    {CMP_FIELD_KIND_ULONG, offsetof(cmpArgRPMetaRepl, mW14)},
    {CMP_FIELD_KIND_VARIABLE, offsetof(cmpArgRPMetaRepl, mW15)},
    {CMP_FIELD_KIND_VARIABLE, offsetof(cmpArgRPMetaRepl, mW16)},
    {CMP_FIELD_KIND_VARIABLE, offsetof(cmpArgRPMetaRepl, mW17)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgRPMetaRepl, mW18)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgRPMetaRepl, mW19)},
    {CMP_FIELD_KIND_SINT, offsetof(cmpArgRPMetaRepl, mW20)},
    {CMP_FIELD_KIND_VARIABLE, offsetof(cmpArgRPMetaRepl, mW21)},
};
// 18 entries: nine Variable first, then mixed scalars and one more Variable last (10 Variable, 4
// UInt, 2 SInt, 2 ULong). Row 2 holds the count 18 and is also one of the rows the initialize and
// finalize pairs at the end of the file are built from.
const cmpField sFieldsMetaReplTbl[] = {
    {CMP_FIELD_KIND_VARIABLE, offsetof(cmpArgRPMetaReplTbl, mW01)},
    {CMP_FIELD_KIND_VARIABLE, offsetof(cmpArgRPMetaReplTbl, mW02)},
    {CMP_FIELD_KIND_VARIABLE, offsetof(cmpArgRPMetaReplTbl, mW03)},
    {CMP_FIELD_KIND_VARIABLE, offsetof(cmpArgRPMetaReplTbl, mW04)},
    {CMP_FIELD_KIND_VARIABLE, offsetof(cmpArgRPMetaReplTbl, mW05)},
    {CMP_FIELD_KIND_VARIABLE, offsetof(cmpArgRPMetaReplTbl, mW06)},
    {CMP_FIELD_KIND_VARIABLE, offsetof(cmpArgRPMetaReplTbl, mW07)},
    {CMP_FIELD_KIND_VARIABLE, offsetof(cmpArgRPMetaReplTbl, mW08)},
    {CMP_FIELD_KIND_VARIABLE, offsetof(cmpArgRPMetaReplTbl, mW09)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgRPMetaReplTbl, mW10)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgRPMetaReplTbl, mW11)},
    {CMP_FIELD_KIND_ULONG, offsetof(cmpArgRPMetaReplTbl, mW12)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgRPMetaReplTbl, mW13)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgRPMetaReplTbl, mW14)},
    {CMP_FIELD_KIND_SINT, offsetof(cmpArgRPMetaReplTbl, mW15)},
    {CMP_FIELD_KIND_SINT, offsetof(cmpArgRPMetaReplTbl, mW16)},
    {CMP_FIELD_KIND_ULONG, offsetof(cmpArgRPMetaReplTbl, mW17)},
    {CMP_FIELD_KIND_VARIABLE, offsetof(cmpArgRPMetaReplTbl, mW18)},
};
// 15 entries: one Variable, seven UInt, three SInt, then four Variable. Row 3 holds the count 15
// and also feeds cmpArgInitializeRPMetaReplCol and cmpArgFinalizeRPMetaReplCol.
const cmpField sFieldsMetaReplCol[] = {
    {CMP_FIELD_KIND_VARIABLE, offsetof(cmpArgRPMetaReplCol, mW01)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgRPMetaReplCol, mW02)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgRPMetaReplCol, mW03)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgRPMetaReplCol, mW04)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgRPMetaReplCol, mW05)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgRPMetaReplCol, mW06)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgRPMetaReplCol, mW07)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgRPMetaReplCol, mW08)},
    {CMP_FIELD_KIND_SINT, offsetof(cmpArgRPMetaReplCol, mW09)},
    {CMP_FIELD_KIND_SINT, offsetof(cmpArgRPMetaReplCol, mW10)},
    {CMP_FIELD_KIND_SINT, offsetof(cmpArgRPMetaReplCol, mW11)},
    {CMP_FIELD_KIND_VARIABLE, offsetof(cmpArgRPMetaReplCol, mW12)},
    {CMP_FIELD_KIND_VARIABLE, offsetof(cmpArgRPMetaReplCol, mW13)},
    {CMP_FIELD_KIND_VARIABLE, offsetof(cmpArgRPMetaReplCol, mW14)},
    {CMP_FIELD_KIND_VARIABLE, offsetof(cmpArgRPMetaReplCol, mW15)},
};
// One Variable followed by five UInt, with the count 6 in row 4.
const cmpField sFieldsMetaReplIdx[] = {
    {CMP_FIELD_KIND_VARIABLE, offsetof(cmpArgRPMetaReplIdx, mW01)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgRPMetaReplIdx, mW02)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgRPMetaReplIdx, mW03)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgRPMetaReplIdx, mW04)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgRPMetaReplIdx, mW05)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgRPMetaReplIdx, mW06)},
};
// Two UInt members and nothing else. Row 5 gets read and write functions but no initialize or
// finalize pair below.
const cmpField sFieldsMetaReplIdxCol[] = {
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgRPMetaReplIdxCol, mW01)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgRPMetaReplIdxCol, mW02)},
};
// The only table holding exactly one field of each of the four kinds, in the order UInt, ULong,
// SInt, Variable. Row 6 gives it the count 4.
const cmpField sFieldsHandshakeAck[] = {
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgRPHandshakeAck, mW01)},
    {CMP_FIELD_KIND_ULONG, offsetof(cmpArgRPHandshakeAck, mW02)},
    {CMP_FIELD_KIND_SINT, offsetof(cmpArgRPHandshakeAck, mW03)},
    {CMP_FIELD_KIND_VARIABLE, offsetof(cmpArgRPHandshakeAck, mW04)},
};
// Shared by eight rows: 7 TrBegin, 8 TrCommit, 9 TrAbort, 24 FlushAck, 33 Handshake, 34
// SyncPKBegin, 36 SyncPKEnd and 37 FailbackEnd. All of them address their argument through
// cmpArgRPTrBegin offsets, so changing this list or that struct's layout changes every one of
// those operations at once.
const cmpField sFieldsTrBegin[] = {
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgRPTrBegin, mW01)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgRPTrBegin, mW02)},
    {CMP_FIELD_KIND_ULONG, offsetof(cmpArgRPTrBegin, mW03)},
    {CMP_FIELD_KIND_ULONG, offsetof(cmpArgRPTrBegin, mW04)},
};
// Starts with the same kinds as sFieldsTrBegin (UInt, UInt, ULong, ULong) and adds a UInt and a
// Variable, but its offsets come from cmpArgRPSPSet. Rows 10 SPSet and 11 SPAbort both use it, and
// each of the two rows also backs an initialize and finalize pair below.
const cmpField sFieldsSPSet[] = {
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgRPSPSet, mW01)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgRPSPSet, mW02)},
    {CMP_FIELD_KIND_ULONG, offsetof(cmpArgRPSPSet, mW03)},
    {CMP_FIELD_KIND_ULONG, offsetof(cmpArgRPSPSet, mW04)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgRPSPSet, mW05)},
    {CMP_FIELD_KIND_VARIABLE, offsetof(cmpArgRPSPSet, mW06)},
};
// The TrBegin kind sequence plus a trailing UInt, five entries. It is shared by rows 12 StmtBegin,
// 13 StmtEnd, 14 CursorOpen, 15 CursorClose and 23 Flush, so all five read and write through
// cmpArgRPStmtBegin offsets.
const cmpField sFieldsStmtBegin[] = {
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgRPStmtBegin, mW01)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgRPStmtBegin, mW02)},
    {CMP_FIELD_KIND_ULONG, offsetof(cmpArgRPStmtBegin, mW03)},
    {CMP_FIELD_KIND_ULONG, offsetof(cmpArgRPStmtBegin, mW04)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgRPStmtBegin, mW05)},
};
// Extends the StmtBegin kinds with a ULong and a UInt, seven entries. Row 18 Delete reuses it, so
// cmpReadRPDelete walks these same seven cmpArgRPInsert offsets.
const cmpField sFieldsInsert[] = {
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgRPInsert, mW01)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgRPInsert, mW02)},
    {CMP_FIELD_KIND_ULONG, offsetof(cmpArgRPInsert, mW03)},
    {CMP_FIELD_KIND_ULONG, offsetof(cmpArgRPInsert, mW04)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgRPInsert, mW05)},
    {CMP_FIELD_KIND_ULONG, offsetof(cmpArgRPInsert, mW06)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgRPInsert, mW07)},
};
// Same shape as sFieldsInsert with one more UInt at the end, eight entries; only row 17 uses it.
const cmpField sFieldsUpdate[] = {
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgRPUpdate, mW01)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgRPUpdate, mW02)},
    {CMP_FIELD_KIND_ULONG, offsetof(cmpArgRPUpdate, mW03)},
    {CMP_FIELD_KIND_ULONG, offsetof(cmpArgRPUpdate, mW04)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgRPUpdate, mW05)},
    {CMP_FIELD_KIND_ULONG, offsetof(cmpArgRPUpdate, mW06)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgRPUpdate, mW07)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgRPUpdate, mW08)},
};
// A single UInt, shared by rows 19 UIntID, 32 RequestAck, 38 SyncTableNumber, 39 SyncStart and 40
// SyncRebuildIndex.
const cmpField sFieldsUIntID[] = {
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgRPUIntID, mW01)},
};
// A single Variable field, used only by row 20. That row also backs cmpArgInitializeRPValue and
// cmpArgFinalizeRPValue.
const cmpField sFieldsValue[] = {
    {CMP_FIELD_KIND_VARIABLE, offsetof(cmpArgRPValue, mW01)},
};
// TrBegin kinds plus one more ULong, five entries. It is shared by rows 21 Stop, 22 KeepAlive, 27
// LobCursorClose and 30 LobFinish2Write.
const cmpField sFieldsStop[] = {
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgRPStop, mW01)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgRPStop, mW02)},
    {CMP_FIELD_KIND_ULONG, offsetof(cmpArgRPStop, mW03)},
    {CMP_FIELD_KIND_ULONG, offsetof(cmpArgRPStop, mW04)},
    {CMP_FIELD_KIND_ULONG, offsetof(cmpArgRPStop, mW05)},
};
// Three UInt followed by five ULong, eight entries, used only by row 25.
const cmpField sFieldsAck[] = {
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgRPAck, mW01)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgRPAck, mW02)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgRPAck, mW03)},
    {CMP_FIELD_KIND_ULONG, offsetof(cmpArgRPAck, mW04)},
    {CMP_FIELD_KIND_ULONG, offsetof(cmpArgRPAck, mW05)},
    {CMP_FIELD_KIND_ULONG, offsetof(cmpArgRPAck, mW06)},
    {CMP_FIELD_KIND_ULONG, offsetof(cmpArgRPAck, mW07)},
    {CMP_FIELD_KIND_ULONG, offsetof(cmpArgRPAck, mW08)},
};
// UInt, UInt, four ULong, UInt, UInt; row 26 holds the count 8.
const cmpField sFieldsLobCursorOpen[] = {
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgRPLobCursorOpen, mW01)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgRPLobCursorOpen, mW02)},
    {CMP_FIELD_KIND_ULONG, offsetof(cmpArgRPLobCursorOpen, mW03)},
    {CMP_FIELD_KIND_ULONG, offsetof(cmpArgRPLobCursorOpen, mW04)},
    {CMP_FIELD_KIND_ULONG, offsetof(cmpArgRPLobCursorOpen, mW05)},
    {CMP_FIELD_KIND_ULONG, offsetof(cmpArgRPLobCursorOpen, mW06)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgRPLobCursorOpen, mW07)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgRPLobCursorOpen, mW08)},
};
// Same first five kinds as sFieldsLobCursorOpen, then three UInt; row 28 holds the count 8.
const cmpField sFieldsLobPrepare4Write[] = {
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgRPLobPrepare4Write, mW01)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgRPLobPrepare4Write, mW02)},
    {CMP_FIELD_KIND_ULONG, offsetof(cmpArgRPLobPrepare4Write, mW03)},
    {CMP_FIELD_KIND_ULONG, offsetof(cmpArgRPLobPrepare4Write, mW04)},
    {CMP_FIELD_KIND_ULONG, offsetof(cmpArgRPLobPrepare4Write, mW05)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgRPLobPrepare4Write, mW06)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgRPLobPrepare4Write, mW07)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgRPLobPrepare4Write, mW08)},
};
// Same kinds as sFieldsLobPrepare4Write except that the last entry is Variable instead of UInt.
// Row 29 backs cmpArgInitializeRPPartialWrite and cmpArgFinalizeRPPartialWrite, whose names lack
// the Lob prefix that the read and write functions carry.
const cmpField sFieldsLobPartialWrite[] = {
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgRPLobPartialWrite, mW01)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgRPLobPartialWrite, mW02)},
    {CMP_FIELD_KIND_ULONG, offsetof(cmpArgRPLobPartialWrite, mW03)},
    {CMP_FIELD_KIND_ULONG, offsetof(cmpArgRPLobPartialWrite, mW04)},
    {CMP_FIELD_KIND_ULONG, offsetof(cmpArgRPLobPartialWrite, mW05)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgRPLobPartialWrite, mW06)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgRPLobPartialWrite, mW07)},
    {CMP_FIELD_KIND_VARIABLE, offsetof(cmpArgRPLobPartialWrite, mW08)},
};
// A UInt then a ULong, used only by row 31.
const cmpField sFieldsTxAck[] = {
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgRPTxAck, mW01)},
    {CMP_FIELD_KIND_ULONG, offsetof(cmpArgRPTxAck, mW02)},
};
// The first five kinds of sFieldsLobPartialWrite followed by one UInt, six entries. It is shared
// by rows 35 SyncPK and 41 LobTrim, so LobTrim reads and writes through cmpArgRPSyncPK offsets.
const cmpField sFieldsSyncPK[] = {
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgRPSyncPK, mW01)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgRPSyncPK, mW02)},
    {CMP_FIELD_KIND_ULONG, offsetof(cmpArgRPSyncPK, mW03)},
    {CMP_FIELD_KIND_ULONG, offsetof(cmpArgRPSyncPK, mW04)},
    {CMP_FIELD_KIND_ULONG, offsetof(cmpArgRPSyncPK, mW05)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgRPSyncPK, mW06)},
};

}  // namespace

// The field-kind table of the module, indexed by operation id; ids
// without fields (or without marshal functions) hold no fields.
const cmpFieldList gCmpFieldsRPClient[CMP_OP_RP_MAX_VER1] = {
    {sFieldsVersion, 1},  // 0 Version
    {sFieldsMetaRepl, 21},  // 1 MetaRepl
    {sFieldsMetaReplTbl, 18},  // 2 MetaReplTbl
    {sFieldsMetaReplCol, 15},  // 3 MetaReplCol
    {sFieldsMetaReplIdx, 6},  // 4 MetaReplIdx
    {sFieldsMetaReplIdxCol, 2},  // 5 MetaReplIdxCol
    {sFieldsHandshakeAck, 4},  // 6 HandshakeAck
    {sFieldsTrBegin, 4},  // 7 TrBegin
    {sFieldsTrBegin, 4},  // 8 TrCommit
    {sFieldsTrBegin, 4},  // 9 TrAbort
    {sFieldsSPSet, 6},  // 10 SPSet
    {sFieldsSPSet, 6},  // 11 SPAbort
    {sFieldsStmtBegin, 5},  // 12 StmtBegin
    {sFieldsStmtBegin, 5},  // 13 StmtEnd
    {sFieldsStmtBegin, 5},  // 14 CursorOpen
    {sFieldsStmtBegin, 5},  // 15 CursorClose
    {sFieldsInsert, 7},  // 16 Insert
    {sFieldsUpdate, 8},  // 17 Update
    {sFieldsInsert, 7},  // 18 Delete
    {sFieldsUIntID, 1},  // 19 UIntID
    {sFieldsValue, 1},  // 20 Value
    {sFieldsStop, 5},  // 21 Stop
    {sFieldsStop, 5},  // 22 KeepAlive
    {sFieldsStmtBegin, 5},  // 23 Flush
    {sFieldsTrBegin, 4},  // 24 FlushAck
    {sFieldsAck, 8},  // 25 Ack
    {sFieldsLobCursorOpen, 8},  // 26 LobCursorOpen
    {sFieldsStop, 5},  // 27 LobCursorClose
    {sFieldsLobPrepare4Write, 8},  // 28 LobPrepare4Write
    {sFieldsLobPartialWrite, 8},  // 29 LobPartialWrite
    {sFieldsStop, 5},  // 30 LobFinish2Write
    {sFieldsTxAck, 2},  // 31 TxAck
    {sFieldsUIntID, 1},  // 32 RequestAck
    {sFieldsTrBegin, 4},  // 33 Handshake
    {sFieldsTrBegin, 4},  // 34 SyncPKBegin
    {sFieldsSyncPK, 6},  // 35 SyncPK
    {sFieldsTrBegin, 4},  // 36 SyncPKEnd
    {sFieldsTrBegin, 4},  // 37 FailbackEnd
    {sFieldsUIntID, 1},  // 38 SyncTableNumber
    {sFieldsUIntID, 1},  // 39 SyncStart
    {sFieldsUIntID, 1},  // 40 SyncRebuildIndex
    {sFieldsSyncPK, 6},  // 41 LobTrim
    {nullptr, 0},  // 42
    {nullptr, 0},  // 43
};

// Generates a read and a write function for one operation. Token pasting turns CMP_MARSHAL_RP(Ack,
// 25) into cmpReadRPAck and cmpWriteRPAck, and both pass sSource, the protocol's mArg and the
// address of row 25 to the generic routine. aID is not checked against the name, so it must equal
// the row whose trailing comment carries the same name; otherwise the function pairs one operation
// with another's fields. An id at or above CMP_OP_RP_MAX_VER1 would index past the table.
#define CMP_MARSHAL_RP(aName, aID) \
  ACI_RC cmpReadRP##aName(cmbBlock* aBlock, cmiProtocol* aProtocol, cmpMarshalState* aMarshalState) { \
    return cmpMarshalRead(sSource, aBlock, &aProtocol->mArg, &gCmpFieldsRPClient[aID], aMarshalState); \
  } \
  ACI_RC cmpWriteRP##aName(cmbBlock* aBlock, cmiProtocol* aProtocol, cmpMarshalState* aMarshalState) { \
    return cmpMarshalWrite(sSource, aBlock, &aProtocol->mArg, &gCmpFieldsRPClient[aID], aMarshalState); \
  }
// Ids 0 to 41 are generated in order, and rows 42 and 43, which hold a null list, get no
// functions. Several names resolve to a shared table through their rows. For example, Delete with
// id 18 reaches row 18, which holds {sFieldsInsert, 7}.
CMP_MARSHAL_RP(Version, 0)
CMP_MARSHAL_RP(MetaRepl, 1)
CMP_MARSHAL_RP(MetaReplTbl, 2)
CMP_MARSHAL_RP(MetaReplCol, 3)
CMP_MARSHAL_RP(MetaReplIdx, 4)
CMP_MARSHAL_RP(MetaReplIdxCol, 5)
CMP_MARSHAL_RP(HandshakeAck, 6)
CMP_MARSHAL_RP(TrBegin, 7)
CMP_MARSHAL_RP(TrCommit, 8)
CMP_MARSHAL_RP(TrAbort, 9)
CMP_MARSHAL_RP(SPSet, 10)
CMP_MARSHAL_RP(SPAbort, 11)
CMP_MARSHAL_RP(StmtBegin, 12)
CMP_MARSHAL_RP(StmtEnd, 13)
CMP_MARSHAL_RP(CursorOpen, 14)
CMP_MARSHAL_RP(CursorClose, 15)
CMP_MARSHAL_RP(Insert, 16)
CMP_MARSHAL_RP(Update, 17)
CMP_MARSHAL_RP(Delete, 18)
CMP_MARSHAL_RP(UIntID, 19)
CMP_MARSHAL_RP(Value, 20)
CMP_MARSHAL_RP(Stop, 21)
CMP_MARSHAL_RP(KeepAlive, 22)
CMP_MARSHAL_RP(Flush, 23)
CMP_MARSHAL_RP(FlushAck, 24)
CMP_MARSHAL_RP(Ack, 25)
CMP_MARSHAL_RP(LobCursorOpen, 26)
CMP_MARSHAL_RP(LobCursorClose, 27)
CMP_MARSHAL_RP(LobPrepare4Write, 28)
CMP_MARSHAL_RP(LobPartialWrite, 29)
CMP_MARSHAL_RP(LobFinish2Write, 30)
CMP_MARSHAL_RP(TxAck, 31)
CMP_MARSHAL_RP(RequestAck, 32)
CMP_MARSHAL_RP(Handshake, 33)
CMP_MARSHAL_RP(SyncPKBegin, 34)
CMP_MARSHAL_RP(SyncPK, 35)
CMP_MARSHAL_RP(SyncPKEnd, 36)
CMP_MARSHAL_RP(FailbackEnd, 37)
CMP_MARSHAL_RP(SyncTableNumber, 38)
CMP_MARSHAL_RP(SyncStart, 39)
CMP_MARSHAL_RP(SyncRebuildIndex, 40)
CMP_MARSHAL_RP(LobTrim, 41)
#undef CMP_MARSHAL_RP

#define CMP_ARG_RP(aInit, aFinal, aID) \
  ACI_RC aInit(cmiProtocol* aProtocol) { return cmpArgInitializeFields(&aProtocol->mArg, &gCmpFieldsRPClient[aID]); } \
  ACI_RC aFinal(cmiProtocol* aProtocol) { return cmpArgFinalizeFields(&aProtocol->mArg, &gCmpFieldsRPClient[aID]); }
CMP_ARG_RP(cmpArgInitializeRPMetaRepl, cmpArgFinalizeRPMetaRepl, 1)
CMP_ARG_RP(cmpArgInitializeRPMetaReplTbl, cmpArgFinalizeRPMetaReplTbl, 2)
CMP_ARG_RP(cmpArgInitializeRPMetaReplCol, cmpArgFinalizeRPMetaReplCol, 3)
CMP_ARG_RP(cmpArgInitializeRPMetaReplIdx, cmpArgFinalizeRPMetaReplIdx, 4)
CMP_ARG_RP(cmpArgInitializeRPHandshakeAck, cmpArgFinalizeRPHandshakeAck, 6)
CMP_ARG_RP(cmpArgInitializeRPSPSet, cmpArgFinalizeRPSPSet, 10)
CMP_ARG_RP(cmpArgInitializeRPSPAbort, cmpArgFinalizeRPSPAbort, 11)
CMP_ARG_RP(cmpArgInitializeRPValue, cmpArgFinalizeRPValue, 20)
CMP_ARG_RP(cmpArgInitializeRPPartialWrite, cmpArgFinalizeRPPartialWrite, 29)
#undef CMP_ARG_RP
