// The one symbol the image exports: marks it as native code of the system.
#include <cstdint>

extern "C" {
[[gnu::visibility("default")]] extern const uint32_t __abox__;
[[gnu::used]] const uint32_t __abox__ = 1;
}
