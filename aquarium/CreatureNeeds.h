// What drives a creature's choices: mood, hunger, the urge to roam and temper. Hunger and the roam
// urge grow with time; a hungry creature's mood sinks. Behaviour states lower them again.
#pragma once

struct CreatureNeeds {
    float mood = 0.f;
    float hunger = 0.f;
    float roamUrge = 0.f;
    float temper = 0.f;
    float hungerRate = 0.f;  // per second
    float roamRate = 0.f;    // per second

    // Rates 0.2, hunger 0.8, mood -1..1, roam urge 0.8 +- 0.5, temper 0.5 +- 0.4.
    void Init();
    // t seconds pass; a time that is not finite or not positive changes nothing.
    void Tick(float t);
};
