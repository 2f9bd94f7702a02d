// Throughput and output sizes of the deflate codec side by side with zlib's raw deflate (and libdeflate
// when built with it), on the corpus of the codec tests. Reports only; nothing here is a pass or fail.
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#if TW_BENCH_LIBDEFLATE
#include <libdeflate.h>
#endif

#include "core/Deflate.h"
#include "core/Inflate.h"
#include "tests/core/codec/Corpus.h"

namespace {

// Best of at least five runs and half a second, in MB/s of uncompressed bytes.
double Throughput(size_t bytes, const std::function<void()>& run)
{
    using Clock = std::chrono::steady_clock;
    // The lowest time is kept because other work on the machine can only make a run slower. The
    // start value of 1e30 s is replaced by the first run.
    double best = 1e30, total = 0;
    int runs = 0;
    // Fifty runs end the loop even if half a second has not passed: at 1 ms a run it stops after
    // about 50 ms. An input that takes 0.2 s still gets its five runs.
    do {
        const auto t0 = Clock::now();
        run();
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        best = std::min(best, s);
        total += s;
        ++runs;
    } while ((total < 0.5 || runs < 5) && runs < 50);
    // A megabyte here is 1024 x 1024 bytes, so 1,048,576 bytes in 4 ms give 250.
    return double(bytes) / (1024.0 * 1024.0) / best;
}

std::vector<uint8_t> ZlibDeflate(const std::vector<uint8_t>& in, int level)
{
    // Window bits of -15 select a raw stream with a 32 KB window and neither header nor checksum,
    // the form InflateRaw and ZlibInflate read.
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // The bound depends on the level and window, so it is taken after deflateInit2. It leaves room
    // for the whole stream, which lets the single Z_FINISH call below complete.
    std::vector<uint8_t> out(deflateBound(&z, uLong(in.size())) + 16);
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = uInt(in.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    // Cut to the bytes written, since the caller prints size() as the compressed size.
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// The caller sizes out to the uncompressed length beforehand; it is not grown here. A stream that
// is damaged, cut short or too long for out does not reach Z_STREAM_END and gives false.
bool ZlibInflate(const std::vector<uint8_t>& stream, std::vector<uint8_t>& out)
{
    z_stream z{};
    inflateInit2(&z, -15);
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = uInt(stream.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    const int r = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    return r == Z_STREAM_END;
}

}  // namespace

int main()
{
    const int levels[] = {1, 6, 9};
    std::printf("%-11s %5s | %10s %10s %6s | %10s %10s %6s | %10s %10s %6s", "input", "level", "ours MB/s", "zlib MB/s",
                "ratio", "ours bytes", "zlib bytes", "ratio", "inf ours", "inf zlib", "ratio");
#if TW_BENCH_LIBDEFLATE
    std::printf(" | %9s %9s %9s", "ldf enc", "ldf bytes", "ldf inf");
#endif
    std::printf("\n");
    for (const auto& item : MakeCorpus(true)) {
        if (item.bytes.size() < 1024)
            continue;
        const auto& in = item.bytes;
        std::vector<uint8_t> out(in.size());
        for (int level : levels) {
            DeflateStream ours;
            const double oursEnc = Throughput(in.size(), [&] { DeflateRaw(in.data(), in.size(), level, ours); });
            std::vector<uint8_t> zlib;
            const double zlibEnc = Throughput(in.size(), [&] { zlib = ZlibDeflate(in, level); });
            // Both decoders decode zlib's stream, so they do the same work.
            size_t produced = 0;
            // Gathers the result of every run through &=, so one failed decode marks the row. The
            // memcmp has to come before zlib's decoder runs, because both write to the same
            // buffer.
            bool ok = true;
            const double oursDec = Throughput(in.size(), [&] {
                ok &= InflateRaw(zlib.data(), zlib.size(), out.data(), out.size(), &produced) == InflateResult::Ok;
            });
            ok &= std::memcmp(out.data(), in.data(), in.size()) == 0;
            const double zlibDec = Throughput(in.size(), [&] { ok &= ZlibInflate(zlib, out); });
            // Speed ratios above 1 mean ours is faster; a size ratio below 1 means ours is
            // smaller.
            std::printf("%-11s %5d | %10.1f %10.1f %6.2f | %10zu %10zu %6.3f | %10.1f %10.1f %6.2f", item.name.c_str(), level,
                        oursEnc, zlibEnc, oursEnc / zlibEnc, ours.size, zlib.size(), double(ours.size) / double(zlib.size()),
                        oursDec, zlibDec, oursDec / zlibDec);
#if TW_BENCH_LIBDEFLATE
            // Made once per level outside the timed lambdas, whereas ZlibDeflate sets up its
            // stream and output buffer in every timed run.
            libdeflate_compressor* c = libdeflate_alloc_compressor(level);
            libdeflate_decompressor* d = libdeflate_alloc_decompressor();
            std::vector<uint8_t> ldf(libdeflate_deflate_compress_bound(c, in.size()));
            size_t ldfSize = 0;
            const double ldfEnc = Throughput(in.size(), [&] { ldfSize = libdeflate_deflate_compress(c, in.data(), in.size(), ldf.data(), ldf.size()); });
            const double ldfDec = Throughput(in.size(), [&] {
                libdeflate_deflate_decompress(d, zlib.data(), zlib.size(), out.data(), out.size(), nullptr);
            });
            std::printf(" | %9.1f %9zu %9.1f", ldfEnc, ldfSize, ldfDec);
            libdeflate_free_compressor(c);
            libdeflate_free_decompressor(d);
#endif
            std::printf("%s\n", ok ? "" : "  DECODE MISMATCH");
        }
    }
    return 0;
}
