#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QTimer>

namespace browser {

class DragDropImageView;
class PreviewImageDecoder;

// Shows one photo in the preview's image view, decoded off the main thread at the size the view
// shows it (see PreviewImageDecoder). The photo's own size is read at once, so the view draws
// and the window fits to the photo's proportions before its picture is decoded; when the view
// grows or shrinks, the photo is decoded again for the new size once the resizing rests.
//
// Stepping to another photo keeps the previous picture on screen until the new one is decoded,
// so the preview never flashes empty; a photo that cannot be read leaves the view empty.
// Main thread only. The view may go first; the presenter then shows nothing.
class PreviewPhotoPresenter : public QObject
{
    Q_OBJECT
public:
    static constexpr int resizeRestMilliseconds = 120;

    explicit PreviewPhotoPresenter(DragDropImageView *view, QObject *parent = nullptr);
    ~PreviewPhotoPresenter() override;

    // Shows the photo at `path` (an empty path empties the view). With `keepShown` false the
    // view is emptied at once rather than keeping the previous picture until the new one is in.
    void showPhoto(const QString &path, bool keepShown);
    QString path() const { return m_path; }
    // The shown photo's own size (after its orientation), empty when it cannot be read.
    QSize photoSize() const { return m_photoSize; }
    // True while the shown photo's picture is being decoded.
    bool isDecoding() const;
    PreviewImageDecoder &decoder() const { return *m_decoder; }

signals:
    // The photo's picture is in the view (null when it could not be read).
    void photoShown(const QString &path);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void requestDecode();
    QSize viewPixels() const;

    QPointer<DragDropImageView> m_view;
    // The view as the object whose events are watched (compared only, never used: it may be
    // part way through its destruction when its last events arrive).
    const QObject *m_watched;
    PreviewImageDecoder *m_decoder;
    QString m_path;
    QSize m_photoSize;
    QSize m_decodedFor;
    QTimer m_resizeRest;
};

} // namespace browser
