#pragma once

#include "browser/commands/UrlCommandTarget.h"

#include <QStringList>

#include <functional>

// Records every command it receives as one line ("bringToFront", "select IMG_1.JPG",
// "range 0 3"), and with it the time of a clock the test provides.
class RecordingUrlCommandTarget final : public browser::UrlCommandTarget
{
public:
    explicit RecordingUrlCommandTarget(std::function<qint64()> clock = {})
        : m_clock(std::move(clock))
    {}

    void bringToFront() override { record(QStringLiteral("bringToFront")); }
    void selectEntityWithFileName(const QString &fileName) override
    {
        record(QStringLiteral("select ") + fileName);
    }
    void selectEntitiesWithIndexSet(const browser::IndexRange &indexes) override
    {
        record(QStringLiteral("range %1 %2").arg(indexes.location).arg(indexes.length));
    }

    // Each line, with "@<time>" appended when there is a clock.
    QStringList calls;

private:
    void record(const QString &line)
    {
        calls.append(m_clock ? line + QStringLiteral(" @") + QString::number(m_clock()) : line);
    }

    std::function<qint64()> m_clock;
};
