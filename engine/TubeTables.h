#pragma once

#include <cstdint>

// One tube transfer curve: plate voltage against grid-to-cathode voltage, strictly falling.
#pragma pack(push, 4)
struct TubeTable
{
    static constexpr int numSamples = 2001;

    float minInput;
    float maxInput;
    float pointsPerUnit;
    std::int32_t count;
    float stageHz;
    float samples[numSamples];
};
#pragma pack(pop)

static_assert (sizeof (TubeTable) == 8024, "a curve is a packed record of 8024 bytes");

// One point of a curve for the lookup's linear interpolation, in double: a sample and the step
// from it to the next, as (double) next - (double) sample.
struct TubeCurvePoint
{
    double value;
    double slope;
};

// The 24 curves, computed once at start-up and read-only afterwards; tubeTables[tubeType].
// Tables 0..11 are preamp curves (-5..5 V), 12..23 power curves (-42..42 V); 2k and 2k+1 are one
// tube behind grid source resistances of 68 kOhm and 250 kOhm.
class TubeTableList
{
public:
    static constexpr int size = 24;

    // index must lie in 0 .. 23.
    const TubeTable* operator[] (int index) const noexcept;

    // The curve as points readable at -1 .. count - 1: point k holds sample k and the step to
    // sample k + 1; point -1 holds the first sample and point count - 1 the last, both with step
    // 0, so that a lookup with its index limited to -1 .. count - 1 needs no branch.
    const TubeCurvePoint* curvePoints (int index) const noexcept;
};

inline constexpr TubeTableList tubeTables {};

// The curve rule for one table, exposed so that it can be checked against its reference values.
void computeTubeTable (int index, TubeTable& table) noexcept;
