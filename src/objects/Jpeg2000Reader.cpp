/*
 * Decodes JPEG 2000 data held in memory into a QImage with openjpeg. The leading bytes choose
 * between the JP2 decoder and the raw codestream decoder. A Decoder connects the library's stream
 * callbacks to a MemoryStream cursor over the caller's bytes, reads the header, and owns the
 * codec, stream and image through deleters. read rejects images over the pixel budget, may ask for
 * a lower resolution that still covers the requested size, decodes, and then convert turns the
 * components into 8-bit RGB or ARGB pixels. The QByteArray must outlive the Decoder, because the
 * stream reads straight from its buffer.
 */
#include "objects/Jpeg2000Reader.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace quillmark {

namespace {

// These two prefixes are all that canRead and Decoder::open accept: the first selects
// OPJ_CODEC_JP2, the second OPJ_CODEC_J2K.
const unsigned char jp2Signature[12] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};
const unsigned char codestreamStart[4] = {0xFF, 0x4F, 0xFF, 0x51};

// The size test comes first, so data shorter than the prefix is rejected without memcmp reading
// past its end.
bool startsWith(const QByteArray &data, const unsigned char *bytes, size_t count)
{
    return size_t(data.size()) >= count && std::memcmp(data.constData(), bytes, count) == 0;
}

// A read cursor over borrowed bytes; the callbacks keep position between 0 and size.
struct MemoryStream
{
    const unsigned char *bytes = nullptr;
    OPJ_OFF_T size = 0;
    OPJ_OFF_T position = 0;
};

// Copies at most what is left. For example, with size 100, position 90 and count 64, it copies 10
// bytes and moves to 100. At or past the end it returns (OPJ_SIZE_T)-1, which openjpeg treats as
// end of stream.
OPJ_SIZE_T readBytes(void *buffer, OPJ_SIZE_T count, void *user)
{
    auto *source = static_cast<MemoryStream *>(user);
    if (source->position >= source->size)
        return OPJ_SIZE_T(-1);
    const OPJ_SIZE_T available = OPJ_SIZE_T(source->size - source->position);
    const OPJ_SIZE_T n = std::min(count, available);
    std::memcpy(buffer, source->bytes + source->position, n);
    source->position += OPJ_OFF_T(n);
    return n;
}

// A relative move; a target before the start or past the end returns -1 and leaves position
// unchanged.
OPJ_OFF_T skipBytes(OPJ_OFF_T count, void *user)
{
    auto *source = static_cast<MemoryStream *>(user);
    const OPJ_OFF_T target = source->position + count;
    if (target < 0 || target > source->size)
        return -1;
    source->position = target;
    return count;
}

// An absolute move, limited to the same range as skipBytes; landing exactly at size is allowed.
OPJ_BOOL seekTo(OPJ_OFF_T position, void *user)
{
    auto *source = static_cast<MemoryStream *>(user);
    if (position < 0 || position > source->size)
        return OPJ_FALSE;
    source->position = position;
    return OPJ_TRUE;
}

// Library messages are dropped; failures still show through the return values of the calls in open
// and read.
void ignoreMessage(const char *, void *)
{
}

// These deleters let unique_ptr release each openjpeg object with its matching destroy call.
struct CodecDeleter
{
    void operator()(opj_codec_t *codec) const { opj_destroy_codec(codec); }
};
struct StreamDeleter
{
    void operator()(opj_stream_t *stream) const { opj_stream_destroy(stream); }
};
struct ImageDeleter
{
    void operator()(opj_image_t *image) const { opj_image_destroy(image); }
};

// One open decoder over the bytes with its header read.
struct Decoder
{
    // The stream's user data points at this member, so the Decoder must stay where it is for as
    // long as the stream is used.
    MemoryStream source;
    std::unique_ptr<opj_codec_t, CodecDeleter> codec;
    std::unique_ptr<opj_stream_t, StreamDeleter> stream;
    // Members are destroyed in reverse order, so the image goes first, then the stream, then the
    // codec.
    std::unique_ptr<opj_image_t, ImageDeleter> image;

    bool open(const QByteArray &data)
    {
        OPJ_CODEC_FORMAT format = OPJ_CODEC_UNKNOWN;
        if (startsWith(data, jp2Signature, sizeof jp2Signature))
            format = OPJ_CODEC_JP2;
        else if (startsWith(data, codestreamStart, sizeof codestreamStart))
            format = OPJ_CODEC_J2K;
        else
            return false;
        source.bytes = reinterpret_cast<const unsigned char *>(data.constData());
        source.size = OPJ_OFF_T(data.size());
        // The format picked from the prefix decides which decoder openjpeg creates; the stream is
        // an input stream using the library's default chunk size.
        codec.reset(opj_create_decompress(format));
        stream.reset(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE));
        if (!codec || !stream)
            return false;
        opj_set_info_handler(codec.get(), ignoreMessage, nullptr);
        opj_set_warning_handler(codec.get(), ignoreMessage, nullptr);
        opj_set_error_handler(codec.get(), ignoreMessage, nullptr);
        opj_stream_set_read_function(stream.get(), readBytes);
        opj_stream_set_skip_function(stream.get(), skipBytes);
        opj_stream_set_seek_function(stream.get(), seekTo);
        // No free function is passed, so destroying the stream leaves the MemoryStream alone; the
        // Decoder owns it.
        opj_stream_set_user_data(stream.get(), &source, nullptr);
        opj_stream_set_user_data_length(stream.get(), OPJ_UINT64(source.size));
        opj_dparameters_t parameters;
        opj_set_default_decoder_parameters(&parameters);
        if (!opj_setup_decoder(codec.get(), &parameters))
            return false;
        opj_image_t *header = nullptr;
        // After this call the image has only the header's geometry and components; opj_decode in
        // read fills in the samples.
        if (!opj_read_header(stream.get(), codec.get(), &header) || !header)
            return false;
        image.reset(header);
        // A header with no components or with zero width or height counts as a failure to open.
        return image->numcomps >= 1 && image->x1 > image->x0 && image->y1 > image->y0;
    }

    QSize size() const
    {
        // Each side is capped at 1 << 30 so that the unsigned extent fits in an int.
        return QSize(int(std::min<OPJ_UINT32>(image->x1 - image->x0, 1u << 30)),
                     int(std::min<OPJ_UINT32>(image->y1 - image->y0, 1u << 30)));
    }

    // The number of halvings the codestream allows.
    int maximumReduction()
    {
        // The halving count is the first component's resolution count, taken from the default
        // tile, minus one. For example, 6 resolutions allow 5 halvings; with no info the answer is
        // 0.
        opj_codestream_info_v2_t *info = opj_get_cstr_info(codec.get());
        if (!info)
            return 0;
        int levels = 0;
        if (info->m_default_tile_info.tccp_info)
            levels = int(info->m_default_tile_info.tccp_info[0].numresolutions) - 1;
        opj_destroy_cstr_info(&info);
        return std::max(levels, 0);
    }
};

// Scales one sample to 0..255. Signed samples are first shifted up by half the range, so with
// 8-bit precision -128 becomes 0. Precision above 8 drops low bits (12-bit 4095 >> 4 = 255), and
// precision below 8 stretches (1-bit 1 * 255 / 1 = 255).
int toByte(OPJ_INT32 value, const opj_image_comp_t &component)
{
    qint64 v = value;
    if (component.sgnd)
        v += qint64(1) << (component.prec - 1);
    if (component.prec > 8)
        v >>= (component.prec - 8);
    else if (component.prec < 8)
        v = v * 255 / ((qint64(1) << component.prec) - 1);
    return int(std::clamp<qint64>(v, 0, 255));
}

QImage convert(const opj_image_t &image)
{
    const int count = int(image.numcomps);
    // The output takes the first component's size, and the other components are mapped onto it.
    const opj_image_comp_t &first = image.comps[0];
    const int w = int(first.w);
    const int h = int(first.h);
    if (w <= 0 || h <= 0)
        return {};
    for (int c = 0; c < count; ++c) {
        const opj_image_comp_t &component = image.comps[c];
        // Every component needs data, a nonzero size and a precision from 1 to 31, so the shifts
        // in toByte stay in range.
        if (!component.data || component.w == 0 || component.h == 0 || component.prec < 1 || component.prec > 31)
            return {};
    }
    const bool colour = count >= 3;
    // With four or more components the fourth is alpha; with exactly two, the second is. One or
    // three components give an opaque image.
    const int alphaIndex = colour ? (count >= 4 ? 3 : -1) : (count == 2 ? 1 : -1);
    const bool ycc = colour && image.color_space == OPJ_CLRSPC_SYCC;
    QImage result(w, h, alphaIndex >= 0 ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (result.isNull())
        return result;
    // Components may be subsampled: each is read at the position proportional to its size.
    auto sample = [&image](int c, int x, int y, int w, int h) {
        const opj_image_comp_t &component = image.comps[c];
        // The index scales by the component's own size. For example, a component 500 wide in a
        // 1000-wide image reads x = 999 at 999 * 500 / 1000 = 499; the min keeps the index inside
        // the component.
        const int cx = int(std::min<qint64>(qint64(x) * component.w / w, component.w - 1));
        const int cy = int(std::min<qint64>(qint64(y) * component.h / h, component.h - 1));
        return toByte(component.data[qint64(cy) * component.w + cx], component);
    };
    for (int y = 0; y < h; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(result.scanLine(y));
        for (int x = 0; x < w; ++x) {
            int r, g, b;
            if (colour) {
                r = sample(0, x, y, w, h);
                g = sample(1, x, y, w, h);
                b = sample(2, x, y, w, h);
                if (ycc) {
                    // Only for the sYCC colour space, the three bytes are read as luma and two
                    // chroma values centred on 128, converted to RGB, rounded by adding 0.5 and
                    // clamped.
                    const double Y = r, cb = g - 128.0, cr = b - 128.0;
                    r = std::clamp(int(Y + 1.402 * cr + 0.5), 0, 255);
                    g = std::clamp(int(Y - 0.344136 * cb - 0.714136 * cr + 0.5), 0, 255);
                    b = std::clamp(int(Y + 1.772 * cb + 0.5), 0, 255);
                }
            } else {
                r = g = b = sample(0, x, y, w, h);
            }
            const int a = alphaIndex >= 0 ? sample(alphaIndex, x, y, w, h) : 255;
            line[x] = qRgba(r, g, b, a);
        }
    }
    return result;
}

} // namespace

bool Jpeg2000Reader::canRead(const QByteArray &data)
{
    return startsWith(data, jp2Signature, sizeof jp2Signature)
        || startsWith(data, codestreamStart, sizeof codestreamStart);
}

QSize Jpeg2000Reader::size(const QByteArray &data)
{
    Decoder decoder;
    if (!decoder.open(data))
        return {};
    return decoder.size();
}

QImage Jpeg2000Reader::read(const QByteArray &data, qint64 maxPixels, QSize atLeast)
{
    Decoder decoder;
    if (!decoder.open(data))
        return {};
    const QSize full = decoder.size();
    // The full-resolution size is checked against the budget before any decoding, even when a
    // reduced resolution would be decoded later.
    if (qint64(full.width()) * full.height() > maxPixels)
        return {};
    if (atLeast.isValid() && !atLeast.isEmpty()) {
        int reduce = 0;
        const int limit = decoder.maximumReduction();
        // Halves while the next level still covers atLeast, rounding up. For example, 1000x800
        // with atLeast 200x150: level 1 is 500x400 and level 2 is 250x200, but level 3 at 125 wide
        // is too small, so reduce is 2 (capped by limit).
        while (reduce < limit && ((full.width() + (1 << (reduce + 1)) - 1) >> (reduce + 1)) >= atLeast.width()
               && ((full.height() + (1 << (reduce + 1)) - 1) >> (reduce + 1)) >= atLeast.height())
            ++reduce;
        if (reduce > 0 && !opj_set_decoded_resolution_factor(decoder.codec.get(), OPJ_UINT32(reduce)))
            return {};
    }
    // Decoding fills the header's image in place; a failure in either decoding or finishing
    // returns an empty image.
    if (!opj_decode(decoder.codec.get(), decoder.stream.get(), decoder.image.get())
        || !opj_end_decompress(decoder.codec.get(), decoder.stream.get()))
        return {};
    return convert(*decoder.image);
}

} // namespace quillmark
