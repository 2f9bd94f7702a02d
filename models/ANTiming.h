// The timing record of a model, as model entries store it (19 bytes): a start value, a second value
// and a rate, each with a variation percent, and a length. The loader keeps, copies and randomises it
// with the model's frames; nothing plays it.
#pragma once

#include <cstdint>

class DataStream;

class ANTiming {
public:
    static constexpr uint32_t kStoredSize = 19;

    int32_t startValue = 0;
    uint8_t startVariation = 0;  // percent
    int32_t secondValue = 0;
    uint8_t secondVariation = 0;
    float rate = 20.0f;
    uint8_t rateVariation = 0;
    float length = 0.0f;  // seconds; 0 stands for the longest key track of the model
    // The values of one model copy, varied by Randomise (the stored values until then).
    int32_t start = 0;
    int32_t second = 0;
    float currentRate = 20.0f;

    // False when the stream holds fewer than 19 bytes (the record is then unchanged).
    bool Read(DataStream& stream);
    // False when a write fails.
    bool Write(DataStream& out) const;
    // Each value varied from its stored value by up to its percent either way (rs of the program's
    // rand).
    void Randomise();
};
