/*
 * Start fixes the path; Update derives the point from total elapsed time, so position errors do
 * not build up.
 */
#include "core/LinearMover.h"

void LinearMover::Start(const D3DXVECTOR3& start, const D3DXVECTOR3& end, float seconds)
{
    elapsed = 0;
    duration = seconds;
    // For zero seconds, the first non-negative step finishes before the inverse is read.
    if (seconds != 0)
        inverseDuration = 1 / seconds;
    from = start;
    to = end;
    current = start;
}

bool LinearMover::Update(float dt)
{
    elapsed += dt;
    if (elapsed >= duration) {
        current = to;
        duration = -1;
    } else {
        current = from + (to - from) * (elapsed * inverseDuration);
    }
    return duration > 0;
}
