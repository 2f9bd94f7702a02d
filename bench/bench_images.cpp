// Image loading speed: a large photo decoded reduced to fit the screen by the image kit, against libjpeg's
// own command-line decoder with -scale on the same file; a DDS chain and a PNG through the D3DX readers.
// Every timing is the best of several runs; ratios compare ours with the reference in the same run.
#include "platform/d3dx9/image_decode.h"
#include "platform/d3dx9/pixel_format.h"
#include "platform/imagekit/JpegImage.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <png.h>

namespace {

constexpr UINT kPhotoWidth = 4000, kPhotoHeight = 3000, kScreenWidth = 1920, kScreenHeight = 1080;
constexpr int kRuns = 5;

// A failed run ends the whole program, so a printed time never comes from work that broke off
// early.
double BestMilliseconds(const std::function<bool()>& work)
{
    double best = 1e300;
    for (int i = 0; i < kRuns; ++i) {
        auto start = std::chrono::steady_clock::now();
        if (!work()) {
            std::fprintf(stderr, "a timed run failed\n");
            std::exit(1);
        }
        auto end = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::milli>(end - start).count());
    }
    return best;
}

// A photo-like picture: smooth gradients with fine noise, which JPEG and PNG cannot compress away.
std::vector<BYTE> PhotoRgb(UINT width, UINT height)
{
    // Widened before multiplying, so the byte count is computed in size_t; the photo takes
    // 36,000,000 bytes.
    std::vector<BYTE> rgb((size_t)width * height * 3);
    uint32_t state = 1;
    for (UINT y = 0; y < height; ++y)
        for (UINT x = 0; x < width; ++x) {
            // A fixed start value and unsigned wrap-around give the same noise on every run, which
            // keeps the files comparable between runs.
            state = state * 1664525u + 1013904223u;
            // The top four bits give 0 to 15, so the noise lies between -8 and 7. One value serves
            // all three channels of a pixel.
            int noise = (int)(state >> 28) - 8;
            BYTE* p = &rgb[((size_t)y * width + x) * 3];
            // Without the clamp, noise of -8 at the left edge would wrap to 248 and leave bright
            // specks in the dark.
            p[0] = (BYTE)std::clamp((int)(x * 255 / width) + noise, 0, 255);
            p[1] = (BYTE)std::clamp((int)(y * 255 / height) + noise, 0, 255);
            p[2] = (BYTE)std::clamp((int)((x ^ y) & 255) / 2 + 64 + noise, 0, 255);
        }
    return rgb;
}

// True only for exit status 0. The command goes through the shell, which is why callers put paths
// in quotes.
bool Run(const std::string& command) { return std::system(command.c_str()) == 0; }

// Encodes twice: with no buffer libpng only reports the size needed, then the second call writes
// into a string of that size. A row stride of 0 means tightly packed rows.
std::string PngOf(const std::vector<BYTE>& rgb, UINT width, UINT height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr);
    std::string out(size, '\0');
    png_image_write_to_memory(&image, out.data(), &size, 0, rgb.data(), 0, nullptr);
    out.resize(size);
    return out;
}

// Builds a DXT5 file in memory: a 128-byte head, then every level from the full size down to 1 x
// 1, largest first and without gaps, as the format stores them.
std::string DdsChainOf(const std::vector<BYTE>& rgb, UINT width, UINT height)
{
    std::string file(128, '\0');
    // Copies the value in the machine's byte order, which has to be little-endian for the file to
    // be valid.
    auto put = [&](size_t at, uint32_t v) { std::memcpy(&file[at], &v, 4); };
    // One level plus one for each halving of the longer side: 2048 halves 11 times before reaching
    // 1, giving 12 levels.
    UINT levels = 1;
    for (UINT side = std::max(width, height); side > 1; side /= 2)
        ++levels;
    std::memcpy(&file[0], "DDS ", 4);
    put(4, 124);
    put(8, 0x21007);
    put(12, height);
    put(16, width);
    put(28, levels);
    put(76, 32);
    put(80, 0x4);
    // The format constant is itself the four-character code, so it can be stored as it stands.
    put(84, D3DFMT_DXT5);
    put(108, 0x401008);
    std::vector<uint32_t> argb((size_t)width * height);
    for (size_t i = 0; i < argb.size(); ++i)
        argb[i] = 0xFF000000u | ((uint32_t)rgb[i * 3] << 16) | ((uint32_t)rgb[i * 3 + 1] << 8) | rgb[i * 3 + 2];
    // Each level picks pixels from the full picture instead of averaging: at 1024 wide the step is
    // 2048 / 1024 = 2, every second pixel. The steps are whole numbers, so sides that are powers
    // of two sample evenly. A side that reaches 1 stays there.
    for (UINT w = width, h = height, i = 0; i < levels; ++i, w = std::max(1u, w / 2), h = std::max(1u, h / 2)) {
        // DXT5 stores 4 x 4 blocks of 16 bytes, so the 2048 level takes 512 x 512 x 16 = 4,194,304
        // bytes and the 1 x 1 level still a whole block.
        std::string level(tw::d3dx::PackedLevelBytes(D3DFMT_DXT5, w, h), '\0');
        std::vector<uint32_t> pixels((size_t)w * h);
        for (UINT y = 0; y < h; ++y)
            for (UINT x = 0; x < w; ++x)
                pixels[(size_t)y * w + x] = argb[(size_t)(y * (height / h)) * width + x * (width / w)];
        tw::d3dx::WritePixels(D3DFMT_DXT5, reinterpret_cast<BYTE*>(level.data()),
                              tw::d3dx::PackedRowBytes(D3DFMT_DXT5, w), w, h, 0, 0, w, h, pixels.data(), false);
        file += level;
    }
    return file;
}

}  // namespace

int main()
{
    std::filesystem::path folder = std::filesystem::temp_directory_path() / "tidewren_bench_images";
    std::filesystem::create_directories(folder);
    std::string ppm = (folder / "photo.ppm").string(), jpeg = (folder / "photo.jpg").string();
    std::vector<BYTE> rgb = PhotoRgb(kPhotoWidth, kPhotoHeight);
    {
        // The inner block closes the stream, so the whole picture is on disk before cjpeg opens
        // it.
        std::ofstream out(ppm, std::ios::binary);
        out << "P6\n" << kPhotoWidth << " " << kPhotoHeight << "\n255\n";
        out.write(reinterpret_cast<const char*>(rgb.data()), (std::streamsize)rgb.size());
    }
    if (!Run("cjpeg -quality 85 -outfile '" + jpeg + "' '" + ppm + "'")) {
        std::fprintf(stderr, "cjpeg (libjpeg-turbo-progs) is needed to make the test photo\n");
        return 1;
    }

    // Whole-number division: 4000 / 1920 and 3000 / 1080 both give 2, and half size, 2000 x 1500,
    // still covers the screen.
    UINT reduction = std::max(kPhotoWidth / kScreenWidth, kPhotoHeight / kScreenHeight);
    // The same divisor goes to djpeg below, so both decoders are compared at one scale.
    UINT divisor = JpegImage::ScaleDivisor(reduction);
    std::printf("photo %ux%u, %zu KiB, fitted to %ux%u: reduction %u, decoded at 1/%u\n", kPhotoWidth, kPhotoHeight,
                (size_t)std::filesystem::file_size(jpeg) / 1024, kScreenWidth, kScreenHeight, reduction, divisor);

    JpegImage image;
    double ours = BestMilliseconds([&] { return image.Decode(jpeg.c_str(), reduction, false); });
    std::string djpeg = "djpeg -scale 1/" + std::to_string(divisor) + " -ppm -outfile /dev/null '" + jpeg + "'";
    // This time includes starting a shell and the process and writing out the PPM, none of which
    // the image kit's time contains.
    double theirs = BestMilliseconds([&] { return Run(djpeg); });
    double full = BestMilliseconds([&] { return image.Decode(jpeg.c_str(), 1, false); });
    std::printf("%-44s %9.2f ms\n", "image kit, reduced", ours);
    std::printf("%-44s %9.2f ms\n", ("djpeg -scale 1/" + std::to_string(divisor) + " (a process, PPM to /dev/null)").c_str(),
                theirs);
    std::printf("%-44s %9.2f ms\n", "image kit, full size", full);
    // Below 1 the first of each pair is the faster; the second ratio shows what decoding at
    // reduced size saves.
    std::printf("ratio ours / djpeg: %.2f; reduced / full size: %.2f\n\n", ours / theirs, ours / full);

    // The D3DX readers on a 2048x2048 picture: a DXT5 file with its whole chain, and a PNG.
    const UINT side = 2048;
    std::vector<BYTE> square = PhotoRgb(side, side);
    std::string dds = DdsChainOf(square, side, side), png = PngOf(square, side, side);
    tw::d3dx::DecodedImage decoded;
    std::vector<uint32_t> argb((size_t)side * side);
    double ddsRead = BestMilliseconds([&] {
        return SUCCEEDED(tw::d3dx::DecodeImage(reinterpret_cast<const BYTE*>(dds.data()), dds.size(), false, decoded));
    });
    // Reads level 0 of the DDS left in decoded by the last timed run, so it has to stay ahead of
    // the PNG timing, which overwrites decoded.
    double ddsConvert = BestMilliseconds([&] {
        const tw::d3dx::ImageLevel& level = decoded.levels[0];
        return tw::d3dx::ReadPixels(D3DFMT_DXT5, level.bits.data(), level.pitch, 0, 0, side, side, argb.data());
    });
    double pngRead = BestMilliseconds([&] {
        return SUCCEEDED(tw::d3dx::DecodeImage(reinterpret_cast<const BYTE*>(png.data()), png.size(), false, decoded));
    });
    std::vector<uint32_t> copy(argb.size());
    // The yardstick for the three timings: copying 2048 x 2048 pixels of 4 bytes, 16 MiB. The
    // comparison gives the timed run a result that depends on the copy.
    double memcpyMs = BestMilliseconds([&] {
        std::memcpy(copy.data(), argb.data(), copy.size() * 4);
        return copy[0] == argb[0];
    });
    // The size and the 12 levels are written out in the label and have to follow any change to
    // side.
    std::printf("%-44s %9.2f ms  (%.1f x a copy of its pixels)\n", "DDS DXT5 2048x2048, chain of 12 levels", ddsRead,
                ddsRead / memcpyMs);
    std::printf("%-44s %9.2f ms  (%.1f x a copy of its pixels)\n", "DDS level 0 decoded to A8R8G8B8", ddsConvert,
                ddsConvert / memcpyMs);
    std::printf("%-44s %9.2f ms  (%.1f x a copy of its pixels)\n", "PNG 2048x2048 RGB, decoded", pngRead,
                pngRead / memcpyMs);
    std::printf("ratio PNG / DDS load: %.2f\n", pngRead / ddsRead);
    std::filesystem::remove_all(folder);
    return 0;
}
