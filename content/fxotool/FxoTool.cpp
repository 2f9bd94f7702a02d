// fxotool: assembles an effect source into an ".fxo" file and proves that it works: the effect is
// created on a headless device and every technique must compile and link, or nothing is written.
//   fxotool SOURCE.fxs OUTPUT.fxo
// A line `@include "NAME"` is replaced by the file NAME beside the file that holds the line.
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Appends to out as it reads and recurses at an include line, so that the named file's lines land
// where that line stood. On failure out keeps what was already appended.
bool Assemble(const std::filesystem::path& file, int depth, std::string& out, std::string& error)
{
    // The source itself is depth 0, so a chain of eight includes passes; a file that includes
    // itself ends here instead of recursing without end.
    if (depth > 8) {
        error = "includes nest too deeply at " + file.string();
        return false;
    }
    std::ifstream in(file);
    if (!in) {
        error = "cannot read " + file.string();
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        const size_t at = line.find_first_not_of(" \t");
        if (at != std::string::npos && line.compare(at, 9, "@include ") == 0) {
            // These are the first and the last quote of the line. A single quote makes both
            // positions equal, which the test close <= open refuses.
            const size_t open = line.find('"', at), close = line.rfind('"');
            if (open == std::string::npos || close <= open) {
                error = file.string() + ": @include needs a quoted name";
                return false;
            }
            if (!Assemble(file.parent_path() / line.substr(open + 1, close - open - 1), depth + 1, out, error))
                return false;
            continue;
        }
        out += line;
        out += '\n';
    }
    return true;
}

// Every technique valid at the full shader level.
bool Check(const std::string& text, std::string& error)
{
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!d3d) {
        error = "no Direct3D";
        return false;
    }
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = 16;
    p.BackBufferHeight = 16;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.Windowed = TRUE;
    IDirect3DDevice9* device = nullptr;
    bool ok = false;
    if (FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device))) {
        error = "no device";
    } else {
        ID3DXEffect* effect = nullptr;
        ID3DXBuffer* errors = nullptr;
        if (FAILED(D3DXCreateEffect(device, text.data(), UINT(text.size()), nullptr, nullptr, 0, nullptr, &effect,
                                    &errors))) {
            // The message is copied into the string here, before its buffer is released below.
            error = errors ? static_cast<const char*>(errors->GetBufferPointer()) : "the effect cannot be made";
        } else {
            D3DXEFFECT_DESC desc{};
            effect->GetDesc(&desc);
            UINT valid = 0;
            D3DXHANDLE technique = nullptr;
            // Each call resumes after the handle the last one gave, starting from null, and passes
            // over techniques that do not validate. With 5 techniques of which 3 validate, the
            // message counts 2.
            while (effect->FindNextValidTechnique(technique, &technique) == D3D_OK && technique)
                ++valid;
            ok = valid == desc.Techniques;
            if (!ok)
                error = std::to_string(desc.Techniques - valid) + " technique(s) do not compile or link";
            effect->Release();
        }
        // The buffer may hold warnings even when creation succeeds, so it is released outside both
        // branches.
        if (errors)
            errors->Release();
        device->Release();
    }
    d3d->Release();
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: fxotool SOURCE.fxs OUTPUT.fxo\n");
        return 2;
    }
    std::string text, error;
    // The order matters: Check runs only on fully assembled text, and the output is not opened
    // until both succeed, so an earlier output file survives a failure.
    if (!Assemble(argv[1], 0, text, error) || !Check(text, error)) {
        std::fprintf(stderr, "fxotool: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << text;
    // Closing flushes the buffered text, so that a late write failure shows in the stream state
    // tested next.
    out.close();
    if (!out) {
        std::fprintf(stderr, "fxotool: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
