/*
 * Reads a JPEG's size, or decodes it through libjpeg into 24-bit rows stored blue, green, red. The
 * public calls check their arguments and end in QueryHeader for sizes or DecodeInto for pixels;
 * both install the error hooks, set the jump point, create the decompressor, attach a source, and
 * destroy the decompressor after success and after a jump alike. Fatal library errors come back by
 * longjmp, truncated data through a flag in ErrorManager. DecodeInto fills the object's members as
 * it goes, and DecodeFromMemory resets them when it fails.
 */
#include "platform/imagekit/JpegImage.h"

#include "platform/d3dx9/image_decode.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return: it jumps back to the
// call that started the work. Functions holding the jump buffer keep only plain data in their frames.
struct ErrorManager {
    // Must stay the first member: the hooks get a pointer to base and cast it back to the whole
    // struct.
    jpeg_error_mgr base;
    jmp_buf jump;
    bool truncated;
};

void ErrorExit(j_common_ptr cinfo)
{
    longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

void EmitMessage(j_common_ptr cinfo, int level)
{
    // Warnings are tolerated (many cameras write stray bytes) except data that stops short.
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF)
        reinterpret_cast<ErrorManager*>(cinfo->err)->truncated = true;
}

void OutputMessage(j_common_ptr) {}

void InstallErrors(jpeg_decompress_struct& cinfo, ErrorManager& errors)
{
    // jpeg_std_error fills in the standard hooks, so the replacements have to come after it.
    // Callers run this before jpeg_create_decompress, which can already raise an error.
    cinfo.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = ErrorExit;
    errors.base.emit_message = EmitMessage;
    errors.base.output_message = OutputMessage;
    errors.truncated = false;
}

// A source over bytes in memory (the 6b library has none of its own). At the end of the data it
// supplies an end-of-image marker after a truncation warning, as the library's file source does.
const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

void InitSource(j_decompress_ptr) {}

boolean FillInputBuffer(j_decompress_ptr cinfo)
{
    WARNMS(cinfo, JWRN_JPEG_EOF);
    cinfo->src->next_input_byte = kEndOfImage;
    cinfo->src->bytes_in_buffer = 2;
    return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count)
{
    if (count <= 0)
        return;
    // With 10 bytes to skip and 4 left, the count drops to 6, then 4, then 2 as the two-byte end
    // marker is supplied again and again, and the last 2 are skipped below. Each refill also marks
    // the data as truncated.
    while ((size_t)count > cinfo->src->bytes_in_buffer) {
        count -= (long)cinfo->src->bytes_in_buffer;
        FillInputBuffer(cinfo);
    }
    cinfo->src->next_input_byte += count;
    cinfo->src->bytes_in_buffer -= (size_t)count;
}

void TermSource(j_decompress_ptr) {}

void UseMemorySource(jpeg_decompress_struct& cinfo, jpeg_source_mgr& source, const BYTE* data, size_t size)
{
    source.next_input_byte = data;
    source.bytes_in_buffer = size;
    source.init_source = InitSource;
    source.fill_input_buffer = FillInputBuffer;
    source.skip_input_data = SkipInputData;
    source.resync_to_restart = jpeg_resync_to_restart;
    source.term_source = TermSource;
    cinfo.src = &source;
}

// Largest photo the decoder accepts before scaling, and its working memory.
constexpr unsigned long long kMaxSourcePixels = 1ull << 28;
constexpr long kMaxDecoderMemory = 512L << 20;

bool HeaderSize(jpeg_decompress_struct& cinfo, UINT* width, UINT* height)
{
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK)
        return false;
    // The product is taken in 64 bits; 16384 x 16384 is exactly 2^28 and still passes. On failure
    // the outputs aren't written.
    if (cinfo.image_width == 0 || cinfo.image_height == 0 ||
        (unsigned long long)cinfo.image_width * cinfo.image_height > kMaxSourcePixels)
        return false;
    *width = cinfo.image_width;
    *height = cinfo.image_height;
    return true;
}

// The header of a JPEG from whatever source attach sets up.
template <typename Attach>
bool QueryHeader(Attach attach, UINT* width, UINT* height)
{
    jpeg_decompress_struct cinfo;
    ErrorManager errors;
    jpeg_source_mgr source;
    InstallErrors(cinfo, errors);
    // Volatile, because a plain local changed after setjmp has no defined value once longjmp comes
    // back.
    volatile bool ok = false;
    if (setjmp(errors.jump) == 0) {
        jpeg_create_decompress(&cinfo);
        attach(cinfo, source);
        ok = HeaderSize(cinfo, width, height);
    }
    jpeg_destroy_decompress(&cinfo);
    return ok;
}

}  // namespace

bool JpegImage::ReadSize(const char* path, UINT* width, UINT* height)
{
    if (!path || !width || !height)
        return false;
    FILE* file = tw::d3dx::OpenHostFile(path);
    if (!file)
        return false;
    bool ok = QueryHeader([file](jpeg_decompress_struct& cinfo, jpeg_source_mgr&) { jpeg_stdio_src(&cinfo, file); },
                          width, height);
    // Reached after a fatal library error too, as the jump lands inside QueryHeader.
    std::fclose(file);
    return ok;
}

bool JpegImage::ReadSizeFromMemory(const BYTE* data, size_t size, UINT* width, UINT* height)
{
    if (!data || !size || !width || !height)
        return false;
    return QueryHeader([data, size](jpeg_decompress_struct& cinfo,
                                    jpeg_source_mgr& source) { UseMemorySource(cinfo, source, data, size); },
                       width, height);
}

UINT JpegImage::ScaleDivisor(UINT reduction)
{
    // Rounds down to 1, 2, 4 or 8, so the picture is never reduced more than asked: 5 gives 4, and
    // 0 gives 1.
    return reduction >= 8 ? 8 : reduction >= 4 ? 4 : reduction >= 2 ? 2 : 1;
}

bool JpegImage::Decode(const char* path, UINT reduction, bool bottomUp)
{
    std::vector<BYTE> bytes;
    if (!path || !tw::d3dx::ReadHostFile(path, bytes)) {
        *this = JpegImage{};
        return false;
    }
    return DecodeFromMemory(bytes.data(), bytes.size(), reduction, bottomUp);
}

bool JpegImage::DecodeFromMemory(const BYTE* data, size_t size, UINT reduction, bool bottomUp)
{
    bool ok = data && size && DecodeInto(data, size, ScaleDivisor(reduction), bottomUp);
    // DecodeInto may have set the size and some of the rows before failing; the reset keeps a
    // half-decoded picture from showing.
    if (!ok)
        *this = JpegImage{};
    return ok;
}

bool JpegImage::DecodeInto(const BYTE* data, size_t size, UINT divisor, bool bottomUp)
{
    jpeg_decompress_struct cinfo;
    ErrorManager errors;
    jpeg_source_mgr source;
    InstallErrors(cinfo, errors);
    volatile bool ok = false;
    if (setjmp(errors.jump) == 0) {
        jpeg_create_decompress(&cinfo);
        cinfo.mem->max_memory_to_use = kMaxDecoderMemory;
        UseMemorySource(cinfo, source, data, size);
        UINT width, height;
        if (HeaderSize(cinfo, &width, &height)) {
            bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
            bool grey = cinfo.jpeg_color_space == JCS_GRAYSCALE;
            // libjpeg turns YCCK into CMYK but has no step from CMYK to RGB, so that one is done
            // by hand below; grey stays at one sample per pixel.
            cinfo.out_color_space = cmyk ? JCS_CMYK : grey ? JCS_GRAYSCALE : JCS_RGB;
            cinfo.scale_num = 1;
            cinfo.scale_denom = divisor;
            // Works out the reduced size from the scale set above, so the limit and the buffer
            // below go by the output, not by the source.
            jpeg_calc_output_dimensions(&cinfo);
            if (tw::d3dx::ImageSizeAllowed(cinfo.output_width, cinfo.output_height)) {
                m_width = cinfo.output_width;
                m_height = cinfo.output_height;
                // Rounds each row up to a multiple of 4 bytes: 5 pixels take 15 bytes and get a
                // pitch of 16.
                m_pitch = (m_width * 3 + 3) & ~3u;
                m_bits.assign((size_t)m_pitch * m_height, 0);
                jpeg_start_decompress(&cinfo);
                // Adobe's CMYK files store the inks inverted.
                bool inverted = cinfo.saw_Adobe_marker;
                JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                            cinfo.output_width * cinfo.output_components, 1);
                while (cinfo.output_scanline < cinfo.output_height && !errors.truncated) {
                    UINT y = cinfo.output_scanline;
                    jpeg_read_scanlines(&cinfo, row, 1);
                    BYTE* dst = m_bits.data() + (size_t)(bottomUp ? m_height - 1 - y : y) * m_pitch;
                    const JSAMPLE* src = row[0];
                    for (UINT x = 0; x < m_width; ++x, dst += 3) {
                        if (grey) {
                            dst[0] = dst[1] = dst[2] = src[x];
                        } else if (cmyk) {
                            const JSAMPLE* p = src + x * 4;
                            UINT c = p[0], m = p[1], yel = p[2], k = p[3];
                            // Past this step 255 means no ink and 0 full ink, so multiplying by k
                            // gives the brightness directly.
                            if (!inverted) {
                                c = 255 - c;
                                m = 255 - m;
                                yel = 255 - yel;
                                k = 255 - k;
                            }
                            // Adding 127 rounds to the nearest value: 128 * 127 = 16256, and 16383
                            // / 255 gives 64 where plain division would give 63.
                            dst[0] = (BYTE)((yel * k + 127) / 255);
                            dst[1] = (BYTE)((m * k + 127) / 255);
                            dst[2] = (BYTE)((c * k + 127) / 255);
                        } else {
                            const JSAMPLE* p = src + x * 3;
                            dst[0] = p[2];
                            dst[1] = p[1];
                            dst[2] = p[0];
                        }
                    }
                }
                // Finishing reads on to the end marker and can itself run out of data, so ok is
                // taken from the flag afterwards. It is skipped after truncation, when rows may
                // still be outstanding, which the library treats as a fatal error.
                if (!errors.truncated)
                    jpeg_finish_decompress(&cinfo);
                ok = !errors.truncated;
            }
        }
    }
    jpeg_destroy_decompress(&cinfo);
    return ok;
}
