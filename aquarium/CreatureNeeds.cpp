/*
 * Sets a creature's starting drives and advances them with time, hunger feeding back into mood.
 */
#include "aquarium/CreatureNeeds.h"

#include "aquarium/RandomValues.h"

#include <cmath>

void CreatureNeeds::Init()
{
    hungerRate = 0.2f;
    roamRate = 0.2f;
    // Starts at the threshold tested in Tick, so mood sinks from the first valid tick.
    hunger = 0.8f;
    mood = RandomSpread();
    roamUrge = RandomAround(0.8f, 0.5f);
    temper = RandomAround(0.5f, 0.4f);
}

void CreatureNeeds::Tick(float t)
{
    if (!(t > 0.f) || !std::isfinite(t))
        return;
    hunger += t * hungerRate;
    roamUrge += t * roamRate;
    if (hungerRate != 0.f && hunger >= 0.8f)
        mood -= RandomAround(0.03f, 0.01f) * temper;
}
