#include "models/ANTiming.h"

#include "models/BlockReader.h"
#include "models/BlockWriter.h"
#include "platform/win/crt.h"

#include <cmath>

bool ANTiming::Read(DataStream& stream)
{
    BlockReader in(stream);
    ANTiming read;
    if (!in.Fits(1, kStoredSize) || !in.Value(read.startValue) || !in.Value(read.startVariation) ||
        !in.Value(read.secondValue) || !in.Value(read.secondVariation) || !in.Value(read.rate) ||
        !in.Value(read.rateVariation) || !in.Value(read.length))
        return false;
    read.start = read.startValue;
    read.second = read.secondValue;
    read.currentRate = read.rate;
    *this = read;
    return true;
}

bool ANTiming::Write(DataStream& out) const
{
    BlockWriter w(out);
    return w.Value(startValue) && w.Value(startVariation) && w.Value(secondValue) && w.Value(secondVariation) &&
           w.Value(rate) && w.Value(rateVariation) && w.Value(length);
}

namespace {

// value +- percent of itself, triangularly distributed.
double Varied(double value, uint8_t percent) { return value + value * percent / 100.0 * (rand() - rand()) / 32767.0; }

}  // namespace

void ANTiming::Randomise()
{
    start = int32_t(std::lround(Varied(startValue, startVariation)));
    second = int32_t(std::lround(Varied(secondValue, secondVariation)));
    currentRate = float(Varied(rate, rateVariation));
}
