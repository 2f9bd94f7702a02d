/*
 * Builds named byte sequences from fixed seeds, so a name gives the same bytes on each run. Random
 * supplies the numbers; each maker of text, noise, runs or mixed data owns one and consumes its
 * draws in order, and Mixed seeds Text and RandomBytes from its own draws. MakeCorpusItem maps a
 * name to a maker, size and seed, and MakeCorpus calls it for each name from CorpusNames. Adding
 * or reordering a draw changes what follows it in the item.
 */
#include "tests/core/codec/Corpus.h"

#include <algorithm>
#include <cstring>

namespace {

// The state moves by a fixed odd step and the output is a mix of it, so seeds as close as 1, 2, 3
// and 4 still start unrelated sequences.
struct Random {
    uint64_t state;
    uint64_t Next()
    {
        state += 0x9E3779B97F4A7C15ull;
        uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1; n must not be zero.
    uint32_t Below(uint32_t n) { return uint32_t(Next() % n); }
};

const char* const kWords[] = {
    "the",    "fish",   "tank",    "water",  "light",  "bubble", "coral", "sand",   "swims",  "slowly", "towards",
    "glass",  "plant",  "sways",   "in",     "a",      "of",     "and",   "current", "bright", "blue",   "green",
    "school", "turns",  "around",  "rock",   "food",   "drifts", "down",  "surface", "tail",   "curls",  "anchor",
    "dock",   "zone",   "camera",  "colour", "cycle",  "frame",  "photo", "music",  "plays",  "quietly", "above",
};

std::vector<uint8_t> Text(size_t size, uint64_t seed)
{
    Random r{seed};
    std::string s;
    // The last pass can overshoot size by at most 13 bytes: a 7-letter word, a two-character
    // separator and five digits. The resize below cuts that off, possibly inside a word.
    s.reserve(size + 32);
    int inLine = 0;
    while (s.size() < size) {
        const char* w = kWords[r.Below(sizeof kWords / sizeof kWords[0])];
        s += w;
        inLine += int(std::strlen(w)) + 1;
        if (r.Below(17) == 0) {
            s += ". ";
        } else if (inLine > 70) {
            s += '\n';
            inLine = 0;
        } else {
            s += ' ';
        }
        if (r.Below(50) == 0)
            s += std::to_string(r.Below(100000));
    }
    s.resize(size);
    return {s.begin(), s.end()};
}

std::vector<uint8_t> RandomBytes(size_t size, uint64_t seed)
{
    Random r{seed};
    std::vector<uint8_t> v(size);
    for (auto& b : v)
        b = uint8_t(r.Next() >> 56);
    return v;
}

std::vector<uint8_t> Runs(size_t size, uint64_t seed)
{
    Random r{seed};
    std::vector<uint8_t> v;
    v.reserve(size);
    while (v.size() < size) {
        const uint8_t value = uint8_t(r.Below(4) == 0 ? r.Next() : 0);
        // Three runs in four are zeros. A run is 1 to 300 bytes long, or 1 to 20000 one time in
        // eight; the nested draw that picks the limit comes first.
        v.insert(v.end(), 1 + r.Below(r.Below(8) == 0 ? 20000 : 300), value);
    }
    v.resize(size);
    return v;
}

// Stretches of what content files hold: vertex records, text, pixel rows with gradients, noise, runs
// and repeats of earlier stretches at varied distances.
std::vector<uint8_t> Mixed(size_t size, uint64_t seed)
{
    Random r{seed};
    std::vector<uint8_t> v;
    // A stretch adds at most 256 + 65535 = 65791 bytes, so the vector never reallocates.
    v.reserve(size + 70000);
    while (v.size() < size) {
        const size_t n = 256 + r.Below(65536);
        switch (r.Below(6)) {
        case 0:
            for (size_t i = 0; i < n / 32; ++i) {
                float rec[8];
                for (int k = 0; k < 8; ++k)
                    rec[k] = float(int(r.Below(2000)) - 1000) / 64.0f;
                const uint8_t* p = reinterpret_cast<const uint8_t*>(rec);
                v.insert(v.end(), p, p + sizeof rec);
            }
            break;
        case 1: {
            const auto t = Text(n, r.Next());
            v.insert(v.end(), t.begin(), t.end());
            break;
        }
        case 2: {
            const uint32_t base = uint32_t(r.Next());
            for (size_t i = 0; i < n / 4; ++i) {
                // The gradient restarts every 97 pixels, giving repeats at a distance of 388
                // bytes.
                const uint32_t px = base + uint32_t(i % 97) * 0x010203u;
                v.push_back(uint8_t(px));
                v.push_back(uint8_t(px >> 8));
                v.push_back(uint8_t(px >> 16));
                v.push_back(0xFF);
            }
            break;
        }
        case 3: {
            const auto noise = RandomBytes(n / 4, r.Next());
            v.insert(v.end(), noise.begin(), noise.end());
            break;
        }
        case 4:
            v.insert(v.end(), n / 2, uint8_t(r.Next()));
            break;
        default:
            if (v.size() > 1000) {
                // Distances reach 40000, so some repeats lie beyond deflate's 32768-byte window.
                // Capping len at back keeps the source within bytes that existed before this
                // stretch. With 1000 bytes or fewer nothing is added and the loop draws again.
                const size_t back = 1 + r.Below(uint32_t(std::min<size_t>(v.size(), 40000)));
                const size_t len = std::min<size_t>(n, back);
                const size_t from = v.size() - back;
                for (size_t i = 0; i < len; ++i)
                    v.push_back(v[from + i]);
            }
            break;
        }
    }
    v.resize(size);
    return v;
}

}  // namespace

std::vector<std::string> CorpusNames(bool includeLarge)
{
    // The names also become parts of test names, so they keep to letters, digits and underscores.
    std::vector<std::string> names = {"empty", "one_byte", "two_bytes", "every_byte", "text_300k", "random_1m", "runs_1m"};
    if (includeLarge)
        names.push_back("mixed_10m");
    return names;
}

CorpusItem MakeCorpusItem(const std::string& name)
{
    CorpusItem item{name, {}};
    if (name == "one_byte") {
        item.bytes = {'x'};
    } else if (name == "two_bytes") {
        item.bytes = {'x', 'y'};
    } else if (name == "every_byte") {
        for (int i = 0; i < 256; ++i)
            item.bytes.push_back(uint8_t(i));
    } else if (name == "text_300k") {
        item.bytes = Text(300 * 1024, 1);
    } else if (name == "random_1m") {
        item.bytes = RandomBytes(1 << 20, 2);
    } else if (name == "runs_1m") {
        item.bytes = Runs(1 << 20, 3);
    } else if (name == "mixed_10m") {
        item.bytes = Mixed(10 << 20, 4);
    }
    // "empty" has no branch of its own and arrives here with no bytes, as an unknown name does.
    return item;
}

std::vector<CorpusItem> MakeCorpus(bool includeLarge)
{
    std::vector<CorpusItem> items;
    for (const auto& name : CorpusNames(includeLarge))
        items.push_back(MakeCorpusItem(name));
    return items;
}
