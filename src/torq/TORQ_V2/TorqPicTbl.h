// The four point-in-call tables of the proxy, one per state machine the
// application runs: out-of-dialog transactions (BCSM_TYPE_tr), REGISTER
// transactions (BCSM_TYPE_reg), calls (BCSM_TYPE_call) and reg-event
// subscriptions (BCSM_TYPE_subs). Each is indexed by B_bcsmPic.
//
//   table            slots  PICs it covers
//   g_TrPicFunc       20    O_Null .. O_Disconnect, T_Null .. T_Disconnect
//   g_RegPicFunc      10    O_Null .. O_Disconnect (always originating)
//   g_CallPicFunc     20    O_Null .. O_Disconnect, T_Null .. T_Disconnect
//   g_SubsPicFunc     10    O_Null .. O_Disconnect (always originating)
//
// No table has a slot for BCSM_PIC_B_PlayAnn (the announcement leg runs
// on the framework's own machine). Whoever binds a table to its engine
// gives the engine the table's length (BcmBcsm::mInit's picNum): a PIC at
// or past it, like an empty slot, makes the engine log "Not Exist Pic
// Function" and stop the run instead of reading past the array.
//
// The tables are static data of the world thread; the engines only read
// them.
#ifndef TORQPICTBL_H
#define TORQPICTBL_H

#include "BcmType.h"
#include "UType.h"

constexpr xui32 TORQ_TR_PIC_NUM = 20;
constexpr xui32 TORQ_REG_PIC_NUM = 10;
constexpr xui32 TORQ_CALL_PIC_NUM = 20;
constexpr xui32 TORQ_SUBS_PIC_NUM = 10;

extern BcsmPicFunc g_TrPicFunc[TORQ_TR_PIC_NUM];
extern BcsmPicFunc g_RegPicFunc[TORQ_REG_PIC_NUM];
extern BcsmPicFunc g_CallPicFunc[TORQ_CALL_PIC_NUM];
extern BcsmPicFunc g_SubsPicFunc[TORQ_SUBS_PIC_NUM];

#endif  // TORQPICTBL_H
