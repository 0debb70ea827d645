// Stand-ins until the service libraries land: every service is absent.
#include "sim/services.h"

namespace sim {

std::unique_ptr<DosService> makeDosService() { return nullptr; }
std::unique_ptr<UtilityService> makeUtilityService() { return nullptr; }
std::unique_ptr<KeymapService> makeKeymapService() { return nullptr; }
std::unique_ptr<IntuitionService> makeIntuitionService() { return nullptr; }
std::unique_ptr<MuimasterService> makeMuimasterService() { return nullptr; }

}  // namespace sim
