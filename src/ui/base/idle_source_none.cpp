#include "idle_source.h"

namespace pellomar {

// No reader here: time away is noticed only by the sleep check.
IdleReader platform_idle_source() {
    return {};
}

} // namespace pellomar
