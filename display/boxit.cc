// Placeholder: replaced by the real unit.
#include "display/boxit.h"
#include "sys/door_error.h"

namespace gabline {
void BoxIt(Door&, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, std::string&, int16_t, int16_t) {}
}  // namespace gabline
