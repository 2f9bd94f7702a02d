// The aquarium's lighting: the ambient term always 25 % of the light colour, no specular term.
#pragma once

#include "aquarium/TankLighting.h"

class AquariumLighting : public TankLighting {
public:
    static constexpr int32_t AmbientPercent = 25;

    void ApplyAmbient(bool apply) override;
    void ApplySpecular(bool) override {}
};
