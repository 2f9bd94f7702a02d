// Deterministic inputs for the codec's tests and benchmark: each kind stresses another part of the coder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CorpusItem {
    std::string name;
    std::vector<uint8_t> bytes;
};

// Empty, 1 byte, 2 bytes, every byte value, 300 KB of text, 1 MB of random bytes, long runs and, with
// includeLarge, 10 MB of mixed binary.
std::vector<CorpusItem> MakeCorpus(bool includeLarge);
// One item of MakeCorpus(true) by name; empty bytes for an unknown name.
CorpusItem MakeCorpusItem(const std::string& name);
std::vector<std::string> CorpusNames(bool includeLarge);
