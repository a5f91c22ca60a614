#pragma once

#include <QImage>
#include <QMetaType>

#include <functional>
#include <memory>

namespace platform {

// One item handed to a sharing service: a photo's image. The image is decoded only when a
// service asks for it, so a menu built for many photos costs no decoding until something is
// shared; once decoded it is kept. Copies share the image. Main thread only.
class SharingItem
{
public:
    using Loader = std::function<QImage()>;

    // An item without an image.
    SharingItem()
        : SharingItem(Loader())
    {}

    static SharingItem fromImage(const QImage &image)
    {
        return SharingItem([image] { return image; });
    }
    // `load` runs at the first call of image(); an empty result counts as an unreadable item.
    static SharingItem fromLoader(Loader load) { return SharingItem(std::move(load)); }

    QImage image() const
    {
        if (m_state->load) {
            m_state->image = m_state->load();
            m_state->load = nullptr;
        }
        return m_state->image;
    }

private:
    struct State
    {
        Loader load;
        QImage image;
    };
    explicit SharingItem(Loader load)
        : m_state(std::make_shared<State>(State{std::move(load), {}}))
    {}

    std::shared_ptr<State> m_state;
};

} // namespace platform

Q_DECLARE_METATYPE(platform::SharingItem)
