/*
 * Blocks its caller until an action ends, running no further frame after the last tick.
 */
#include "presentation/act_runner.h"

#include "app/frame.h"

void RunActToEnd(ACT* act) {
    while (act->state != -1) {
        TickACT(act);
        if (act->state == -1) break;
        WaitTick();
    }
}
