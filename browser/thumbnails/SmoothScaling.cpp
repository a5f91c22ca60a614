#include "browser/thumbnails/SmoothScaling.h"

#include <QColorSpace>
#include <QtGlobal>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace browser {

namespace {

// Where each output column (or row) samples its source: it blends the source pixel `first` with
// the one after it, which weighs `weight` out of 256. Pixel centres line up, so the corners keep
// their colours. The last pixels blend the source's last two with all the weight on the second,
// so that both reads stay inside the source.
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
    const int64_t last = int64_t(source - 1) << 16;
    for (int i = 0; i < target; ++i) {
        // Output centre i + 1/2 samples source (i + 1/2) * source / target - 1/2, in 16.16 fixed
        // point; each worked out on its own, as a sum of rounded steps drifts over a wide image.
        const int64_t position =
            ((2 * int64_t(i) + 1) * (int64_t(source) << 16)) / (2 * int64_t(target)) - (1 << 15);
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

// One source row blended across to the output's width: 16 bits a channel, of which 8 are a
// fraction. At most 255 * 256, so the rows below can be blended in 16-bit lanes.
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
            const auto right = int16_t(weight);
            const auto left = int16_t(256 - weight);
            m_weights.push_back({left, left, left, left, right, right, right, right});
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
            const uint32_t left = source[m_columns.first[at]];
            const uint32_t right = m_sourceWidth > 1 ? source[m_columns.first[at] + 1] : left;
            const auto rightWeight = uint32_t(m_columns.weight[at]);
            for (int channel = 0; channel < 4; ++channel) {
                const int shift = 8 * channel;
                out[4 * x + channel] = uint16_t(((left >> shift) & 0xff) * (256 - rightWeight) +
                                                ((right >> shift) & 0xff) * rightWeight);
            }
        }
    }

private:
    Taps m_columns;
    int m_sourceWidth;
    int m_width;
    std::vector<std::array<int16_t, 8>> m_weights;
};

// Two blended rows blended down into output pixels, the lower weighing `lowerWeight` out of 256
// (less than 256: a row that takes all the weight is passed as the upper one, alone).
void blendRows(const uint16_t *upper, const uint16_t *lower, int lowerWeight, uint32_t *out,
               int width)
{
    Q_ASSERT(lowerWeight >= 0 && lowerWeight < 256);
    const int channels = 4 * width;
    int i = 0;
#if defined(__SSE2__)
    // upper * (256 - w) / 256 + lower * w / 256, from the high halves of the products. An upper
    // row alone (w = 0) is only rounded: its weight of 256 does not fit in 16 bits.
    const __m128i upperWeights = _mm_set1_epi16(short((256 - lowerWeight) << 8));
    const __m128i lowerWeights = _mm_set1_epi16(short(lowerWeight << 8));
    const __m128i half = _mm_set1_epi16(128);
    const auto blended = [&](int at) {
        const __m128i above = _mm_loadu_si128(reinterpret_cast<const __m128i *>(upper + at));
        const __m128i sum =
            lowerWeight == 0
                ? above
                : _mm_add_epi16(_mm_mulhi_epu16(above, upperWeights),
                                _mm_mulhi_epu16(
                                    _mm_loadu_si128(reinterpret_cast<const __m128i *>(lower + at)),
                                    lowerWeights));
        return _mm_srli_epi16(_mm_add_epi16(sum, half), 8);
    };
    for (; i + 16 <= channels; i += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i / 4),
                         _mm_packus_epi16(blended(i), blended(i + 8)));
#endif
    for (; i < channels; i += 4) {
        uint32_t pixel = 0;
        for (int channel = 0; channel < 4; ++channel) {
            // At most 255 * 256, so the rounded channel is at most 255.
            const uint32_t sum =
                ((uint32_t(upper[i + channel]) * uint32_t(256 - lowerWeight)) >> 8) +
                ((uint32_t(lower[i + channel]) * uint32_t(lowerWeight)) >> 8);
            pixel |= ((sum + 128) >> 8) << (8 * channel);
        }
        out[i / 4] = pixel;
    }
}

// What an image says of itself besides its pixels, as Qt's own scaling keeps it.
void copyDescription(const QImage &from, QImage &to)
{
    to.setDotsPerMeterX(from.dotsPerMeterX());
    to.setDotsPerMeterY(from.dotsPerMeterY());
    to.setOffset(from.offset());
    to.setDevicePixelRatio(from.devicePixelRatio());
    to.setColorSpace(from.colorSpace());
    for (const QString &key : from.textKeys())
        to.setText(key, from.text(key));
}

QImage bilinearlyEnlarged(const QImage &image, const QSize &size)
{
    QImage out(size, image.format());
    if (out.isNull())
        return out;
    copyDescription(image, out);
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
        int lowerWeight = rows.weight[size_t(y)];
        if (lowerWeight == 256) { // all of it the lower row's: that row alone
            ++first;
            lowerWeight = 0;
        }
        const uint16_t *upper = blendedRow(first);
        const uint16_t *lower = lowerWeight > 0 ? blendedRow(first + 1) : upper;
        blendRows(upper, lower, lowerWeight, reinterpret_cast<uint32_t *>(out.scanLine(y)), width);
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
