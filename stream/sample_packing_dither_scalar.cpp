// The dither packing on a processor without a vector unit the build uses:
// every sample instant one by one.
#include "stream/sample_packing_dither_rule.h"

namespace dither {

void packFrame(const Frame& f, Scale scale, uint32_t n, uint32_t count) {
    switch (scale) {
    case Scale::None:
        return packOneByOne<Scale::None>(f, n, 0, count);
    case Scale::Up:
        return packOneByOne<Scale::Up>(f, n, 0, count);
    case Scale::Down:
        return packOneByOne<Scale::Down>(f, n, 0, count);
    }
}

}  // namespace dither
