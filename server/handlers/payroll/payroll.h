#pragma once
// The payroll requests that share a (class, op) with another area's.
#include "net/packet.h"

namespace virud {

class Ctx;

// 0x30/0x02 deletes view records, and on the formula page one formula: told apart by the packet.
bool isFormulaDelete(const net::NetPacket& p);
void deleteFormula(Ctx& c);

} // namespace virud
