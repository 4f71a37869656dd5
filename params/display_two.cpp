/*
 * Stores the alert flag and raises changed_ only on a flip.
 */
#include "params/display_two.h"

void PDisplayTwo::SetAlert(bool on) {
    if (alert_.exchange(on) != on) changed_.store(true);
}
