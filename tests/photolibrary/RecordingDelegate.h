#pragma once

#include "photolibrary/PSPhotostreamDelegate.h"

#include <QStringList>
#include <QTest>

#include <functional>

// Records every callback of the photo library as one line of text, in the order they arrive.
class RecordingDelegate : public photolibrary::PSPhotostreamDelegate
{
public:
    QStringList events;
    // Called at each set-changed report, to look at the library as the report finds it.
    std::function<void()> onEntitySetDidChange;

    void entitySetDidChange() override
    {
        events << QStringLiteral("entitySetDidChange");
        if (onEntitySetDidChange)
            onEntitySetDidChange();
    }
    void scanDidFinish(qint64 n) override { events << QStringLiteral("scanDidFinish %1").arg(n); }
    void initialScanDidFinish(qint64 n) override
    {
        events << QStringLiteral("initialScanDidFinish %1").arg(n);
    }
    void scanProgressChanged(qint64 current, qint64 total) override
    {
        events << QStringLiteral("progress %1/%2").arg(current).arg(total);
    }
    void initialLoadDidFinish(quint64 n) override
    {
        events << QStringLiteral("initialLoadDidFinish %1").arg(n);
    }
    void loadDidFinish(quint64 n) override { events << QStringLiteral("loadDidFinish %1").arg(n); }
    void databaseDoesExist() override { events << QStringLiteral("databaseDoesExist"); }
    void databaseDoesNotExist() override { events << QStringLiteral("databaseDoesNotExist"); }
    void photostreamIsNotAvailable() override
    {
        events << QStringLiteral("photostreamIsNotAvailable");
    }
    void gainReadAccessRequired() override { events << QStringLiteral("gainReadAccessRequired"); }
    void numberOfEntitiesWereHidden(quint64 n) override
    {
        events << QStringLiteral("hidden %1").arg(n);
    }

    // Waits until an event starting with `prefix` has arrived since the last take(), then returns
    // and forgets every event up to and including it.
    QStringList takeUntil(const QString &prefix, int timeoutMs = 20000)
    {
        const auto position = [&] {
            for (qsizetype i = 0; i < events.size(); ++i)
                if (events.at(i).startsWith(prefix))
                    return i;
            return qsizetype(-1);
        };
        if (!QTest::qWaitFor([&] { return position() >= 0; }, timeoutMs)) {
            QTest::qFail(qPrintable(QStringLiteral("no \"%1\" among %2")
                                        .arg(prefix, events.join(QStringLiteral(", ")))),
                         __FILE__, __LINE__);
            return {};
        }
        const qsizetype end = position();
        const QStringList taken = events.mid(0, end + 1);
        events.remove(0, end + 1);
        return taken;
    }
};
