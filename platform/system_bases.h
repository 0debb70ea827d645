// The two globals through which the image calls exec and dos. One copy for
// the whole library; set by the start-up routine.
#pragma once

#include "abi/exec_types.h"

extern abi::Library* SysBase;
extern abi::Library* DOSBase;
