// intuition.library: the plug-in opens it and never calls it, so it has the
// four standard vectors and nothing else.
#include "abi/offsets.h"
#include "sim/service_vectors.h"
#include "sim/services.h"

namespace sim {
namespace {

class IntuitionLibrary final : public IntuitionService {
public:
    abi::Library* build(System& system, const LibrarySpec& spec) override {
        return buildServiceLibrary(system, abi::intuition::Name, spec, ServiceVectors{}, this);
    }
};

}  // namespace

std::unique_ptr<IntuitionService> makeIntuitionService() {
    return std::make_unique<IntuitionLibrary>();
}

}  // namespace sim
