/*
 * Writes its fixed ambient share into the settings, when there are any, before the base class
 * applies the light.
 */
#include "aquarium/AquariumLighting.h"

void AquariumLighting::ApplyAmbient(bool apply)
{
    if (settings)
        settings->ambientPercent = AmbientPercent;
    TankLighting::ApplyAmbient(apply);
}
