// "Model.info", the object records of a tank archive. Little-endian, fields back to back, no header:
//   uint16 model count M; M times: uint8 length L counting the NUL, then L bytes, the model's file
//   name without extension ending in its NUL
//   uint16 object count N; N times: a ModelInfoRecord, then the object's own part
// The object's own part, which each scene object reads and writes itself: uint8 name length counting
// the NUL (0: no name) and the name; a block (uint32 length, then its bytes; 1 in every file) whose first
// byte is the draw-last flag; a water-shadow object (type 12) adds a second block of two floats.
//
// The entry is outside input: every length is checked against what the entry still holds before it is
// read, and a name ends at its NUL or at its length, whichever comes first.
#pragma once

#include "core/DataStream.h"
#include "platform/d3dx9/d3dx9math.h"

#include <cstdint>
#include <string>
#include <vector>

#pragma pack(push, 1)
struct ModelInfoRecord {
    uint8_t version;      // always 1; handed to the object's load, which ignores it
    uint8_t type;         // the object type; 0 lets the model decide
    uint16_t modelIndex;  // into the model names, from 0
    D3DXMATRIX world;     // Direct3D order, translation in elements 12 to 14
};
#pragma pack(pop)
static_assert(sizeof(ModelInfoRecord) == 68);

namespace ModelInfo {
constexpr uint8_t kRecordVersion = 1;
constexpr uint8_t kWaterShadowType = 12;
constexpr uint32_t kWaterShadowBlockSize = 8;

// Exactly size bytes, or false with nothing consumed that matters (the reading ends).
bool ReadExact(DataStream& in, void* bytes, uint32_t size);
// A name: empty for length 0. False when the length or the bytes run past the stream.
bool ReadName(DataStream& in, std::string& name);
// Length 0 for a null or empty name; a name is at most 254 bytes.
bool WriteName(DataStream& out, const char* name);
// A length-prefixed block: its first min(length, capacity) bytes go to out, the rest is skipped. False
// when the length or the bytes run past the stream. length gets the stored length.
bool ReadBlock(DataStream& in, void* out, uint32_t capacity, uint32_t& length);
bool WriteBlock(DataStream& out, const void* bytes, uint32_t size);
// The model count and names.
bool ReadModelNames(DataStream& in, std::vector<std::string>& names);
// Passes over an object's own part without an object to read it (a record whose object is not made).
bool SkipObjectPart(DataStream& in, uint8_t type);
}  // namespace ModelInfo

// Writes a "Model.info" as the scene reads it, for the content makers.
class ModelInfoWriter {
public:
    // The index of the model of that name, added after the others the first time.
    uint16_t Model(const char* name);
    // One object record; waterShadow (two floats) is written for type 12 only, zeros without it.
    void Object(uint8_t type, uint16_t modelIndex, const D3DXMATRIX& world, const char* name, bool drawLast,
                const float* waterShadow = nullptr);
    // The whole entry, or null when memory runs out.
    Blob* Write() const;

private:
    struct Record {
        ModelInfoRecord head;
        std::string name;
        uint8_t drawLast;
        float waterShadow[2];
    };
    std::vector<std::string> models_;
    std::vector<Record> objects_;
};
