/*
 * Fades widgets through a QGraphicsOpacityEffect that is created when needed and removed once the
 * widget is fully opaque again. The target is kept as a dynamic property on the effect, so
 * targetOpacity reports the destination even mid-fade. A widget with no effect counts as 1.
 * Animations are children of the effect, so any fade or set deletes the running one first.
 */
#include "browser/preview/OpacityAnimator.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QVariant>
#include <QWidget>

namespace browser {

namespace {

const char targetProperty[] = "glimmerfoldTargetOpacity";

QGraphicsOpacityEffect *opacityEffect(const QWidget *widget)
{
    return qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect());
}

// Drops the effect of a widget that has come back to full opacity.
void dropEffectWhenOpaque(QWidget *widget)
{
    QGraphicsOpacityEffect *effect = opacityEffect(widget);
    // Both checks are needed: an effect whose opacity reads 1 but whose target is lower belongs to
    // a newer fade and stays.
    if (effect && effect->property(targetProperty).toReal() >= 1.0 && effect->opacity() >= 1.0)
        widget->setGraphicsEffect(nullptr);
}

} // namespace

void OpacityAnimator::animate(QWidget *widget, qreal opacity, std::chrono::milliseconds duration,
                              std::function<void()> finished)
{
    if (!widget)
        return;
    opacity = std::clamp(opacity, 0.0, 1.0);
    QGraphicsOpacityEffect *effect = opacityEffect(widget);
    // No effect means the widget is already opaque, so a fade to 1 calls finished right away,
    // before animate returns.
    if (!effect && opacity >= 1.0) {
        if (finished)
            finished();
        return;
    }
    if (!effect) {
        effect = new QGraphicsOpacityEffect; // the widget takes it over
        effect->setOpacity(1.0);
        widget->setGraphicsEffect(effect);
    }
    // The running fade stops where it stands; the new one goes on from there.
    for (QPropertyAnimation *running : effect->findChildren<QPropertyAnimation *>())
        delete running;
    // The deleted animation never emits finished, so the callback of a replaced fade does not run.
    effect->setProperty(targetProperty, opacity);

    auto *animation = new QPropertyAnimation(effect, "opacity", effect);
    animation->setDuration(int(duration.count()));
    animation->setStartValue(effect->opacity());
    animation->setEndValue(opacity);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    QPointer<QWidget> guarded(widget);
    // With the widget as context, the callback is dropped if the widget is destroyed before the
    // fade ends.
    QObject::connect(animation, &QPropertyAnimation::finished, widget,
                     [guarded, finished = std::move(finished)] {
                         if (finished)
                             finished();
                         // Not from inside the effect's own animation, which it would delete.
                         QMetaObject::invokeMethod(
                             guarded,
                             [guarded] {
                                 if (guarded)
                                     dropEffectWhenOpaque(guarded);
                             },
                             Qt::QueuedConnection);
                     });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void OpacityAnimator::set(QWidget *widget, qreal opacity)
{
    if (!widget)
        return;
    opacity = std::clamp(opacity, 0.0, 1.0);
    QGraphicsOpacityEffect *effect = opacityEffect(widget);
    if (effect) {
        for (QPropertyAnimation *running : effect->findChildren<QPropertyAnimation *>())
            delete running;
    }
    // Full opacity removes the effect at once instead of keeping one at 1.
    if (opacity >= 1.0) {
        if (effect)
            widget->setGraphicsEffect(nullptr);
        return;
    }
    if (!effect) {
        effect = new QGraphicsOpacityEffect;
        widget->setGraphicsEffect(effect);
    }
    effect->setProperty(targetProperty, opacity);
    effect->setOpacity(opacity);
}

qreal OpacityAnimator::targetOpacity(const QWidget *widget)
{
    const QGraphicsOpacityEffect *effect = widget ? opacityEffect(widget) : nullptr;
    return effect ? effect->property(targetProperty).toReal() : 1.0;
}

} // namespace browser
