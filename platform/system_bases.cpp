#include "platform/system_bases.h"

// Null until the start-up routine sets them, so closing an unopened dos is
// harmless.
abi::Library* SysBase = nullptr;
abi::Library* DOSBase = nullptr;
