#include "browser/thumbnails/SmoothScaling.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace browser {

namespace {

// Where each output column (or row) samples its source: it blends the source pixel `first` and
// the next one, the next weighing `weight` out of 256. Pixel centres line up, so the corners
// keep their colours. The last pixels blend the source's last two with all the weight on the
// second, so that both reads stay inside the source.
struct Taps
{
    std::vector<int> first;
    std::vector<int> weight;
};

Taps tapsFor(int source, int target)
{
    Taps taps;
    taps.first.resize(size_t(target));
    taps.weight.resize(size_t(target));
    const int64_t step = (int64_t(source) << 16) / target;
    int64_t position = step / 2 - (1 << 15); // 16.16 fixed point
    const int64_t last = int64_t(source - 1) << 16;
    for (int i = 0; i < target; ++i, position += step) {
        const int64_t at = std::clamp<int64_t>(position, 0, last) + (1 << 7); // weights rounded
        int first = int(at >> 16);
        int weight = int((at >> 8) & 0xff);
        if (source == 1) {
            first = 0;
            weight = 0;
        } else if (first >= source - 1) {
            first = source - 2;
            weight = 256;
        }
        taps.first[size_t(i)] = first;
        taps.weight[size_t(i)] = weight;
    }
    return taps;
}

// One source row blended across to the output's width, 16 bits a channel of which 8 are a
// fraction.
class RowBlender
{
public:
    RowBlender(int sourceWidth, int width)
        : m_columns(tapsFor(sourceWidth, width))
        , m_sourceWidth(sourceWidth)
        , m_width(width)
    {
        // The weights of each output pixel's two source pixels, a lane for each channel.
        m_weights.reserve(size_t(width));
        for (const int weight : m_columns.weight) {
            const auto next = int16_t(weight);
            const auto first = int16_t(256 - weight);
            m_weights.push_back({first, first, first, first, next, next, next, next});
        }
    }

    void blend(const uint32_t *source, uint16_t *out) const
    {
        int x = 0;
#if defined(__SSE2__)
        if (m_sourceWidth > 1) {
            // Each output pixel reads its two source pixels at once and weighs them in one
            // product; two outputs share one store.
            const __m128i zero = _mm_setzero_si128();
            const auto weighed = [&](int at) {
                const __m128i pair = _mm_loadl_epi64(
                    reinterpret_cast<const __m128i *>(source + m_columns.first[size_t(at)]));
                const __m128i weights = _mm_loadu_si128(
                    reinterpret_cast<const __m128i *>(m_weights[size_t(at)].data()));
                return _mm_mullo_epi16(_mm_unpacklo_epi8(pair, zero), weights);
            };
            for (; x + 2 <= m_width; x += 2) {
                const __m128i a = weighed(x);
                const __m128i b = weighed(x + 1);
                _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 4 * x),
                                 _mm_add_epi16(_mm_unpacklo_epi64(a, b), _mm_unpackhi_epi64(a, b)));
            }
        }
#endif
        for (; x < m_width; ++x) {
            const size_t at = size_t(x);
            const uint32_t a = source[m_columns.first[at]];
            const uint32_t b = m_sourceWidth > 1 ? source[m_columns.first[at] + 1] : a;
            const uint32_t next = uint32_t(m_columns.weight[at]);
            for (int channel = 0; channel < 4; ++channel) {
                const int shift = 8 * channel;
                out[4 * x + channel] =
                    uint16_t(((a >> shift) & 0xff) * (256 - next) + ((b >> shift) & 0xff) * next);
            }
        }
    }

private:
    Taps m_columns;
    int m_sourceWidth;
    int m_width;
    std::vector<std::array<int16_t, 8>> m_weights;
};

// Two blended rows blended down into output pixels, `next` weighing `weight` out of 256.
void blendRows(const uint16_t *top, const uint16_t *next, int weight, uint32_t *out, int width)
{
    const int channels = 4 * width;
    int i = 0;
#if defined(__SSE2__)
    // top * (256 - weight) / 256 + next * weight / 256, from the high halves of the products; a
    // row of its own (weight 0) is only rounded, its weight of 256 not fitting in 16 bits.
    const __m128i topWeight = _mm_set1_epi16(short((256 - weight) << 8));
    const __m128i nextWeight = _mm_set1_epi16(short(weight << 8));
    const __m128i half = _mm_set1_epi16(128);
    const auto blended = [&](int at) {
        const __m128i upper = _mm_loadu_si128(reinterpret_cast<const __m128i *>(top + at));
        const __m128i sum =
            weight == 0
                ? upper
                : _mm_add_epi16(
                      _mm_mulhi_epu16(upper, topWeight),
                      _mm_mulhi_epu16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(next + at)),
                                      nextWeight));
        return _mm_srli_epi16(_mm_add_epi16(sum, half), 8);
    };
    for (; i + 16 <= channels; i += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i / 4),
                         _mm_packus_epi16(blended(i), blended(i + 8)));
#endif
    for (; i < channels; i += 4) {
        uint32_t pixel = 0;
        for (int channel = 0; channel < 4; ++channel) {
            const uint32_t sum = ((uint32_t(top[i + channel]) * uint32_t(256 - weight)) >> 8) +
                                 ((uint32_t(next[i + channel]) * uint32_t(weight)) >> 8);
            pixel |= std::min<uint32_t>(255, (sum + 128) >> 8) << (8 * channel);
        }
        out[i / 4] = pixel;
    }
}

QImage bilinearlyEnlarged(const QImage &image, const QSize &size)
{
    QImage out(size, image.format());
    if (out.isNull())
        return out;
    const int width = size.width();
    const RowBlender across(image.width(), width);
    const Taps rows = tapsFor(image.height(), size.height());
    // Enlarging reads each source row for several output rows: the last two blended are kept.
    std::vector<uint16_t> blendedRows[2] = {std::vector<uint16_t>(size_t(4 * width)),
                                            std::vector<uint16_t>(size_t(4 * width))};
    int rowIn[2] = {-1, -1};
    const auto blendedRow = [&](int y) -> const uint16_t * {
        for (int slot = 0; slot < 2; ++slot) {
            if (rowIn[slot] == y)
                return blendedRows[slot].data();
        }
        const int slot = rowIn[0] < rowIn[1] ? 0 : 1; // rows only go down: the older goes
        across.blend(reinterpret_cast<const uint32_t *>(image.constScanLine(y)),
                     blendedRows[slot].data());
        rowIn[slot] = y;
        return blendedRows[slot].data();
    };
    for (int y = 0; y < size.height(); ++y) {
        int first = rows.first[size_t(y)];
        int weight = rows.weight[size_t(y)];
        if (weight == 256) { // all of it the next row's: that row alone
            ++first;
            weight = 0;
        }
        const uint16_t *top = blendedRow(first);
        const uint16_t *next = weight > 0 ? blendedRow(first + 1) : top;
        blendRows(top, next, weight, reinterpret_cast<uint32_t *>(out.scanLine(y)), width);
    }
    return out;
}

} // namespace

QImage smoothlyScaled(const QImage &image, const QSize &size)
{
    // Channels blend alike only with no alpha or a premultiplied one.
    const bool blendable = image.format() == QImage::Format_RGB32 ||
                           image.format() == QImage::Format_ARGB32_Premultiplied;
    if (image.isNull() || size.isEmpty() || !blendable || size == image.size() ||
        size.width() < image.width() || size.height() < image.height())
        return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return bilinearlyEnlarged(image, size);
}

} // namespace browser
