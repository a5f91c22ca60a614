/*
 * Checks that MetadataPrefetch hands back one read result per path in the order of its list,
 * passing missing metadata through as an empty optional, and that destroying it early stops
 * reading a long list.
 */
#include "photolibrary/MetadataPrefetch.h"

#include <QAtomicInt>
#include <QTest>

using photolibrary::MetadataPrefetch;
using photolibrary::PhotoMetadata;

namespace {

// Names each path's "camera" after the path, and has no metadata for every seventh one.
std::optional<PhotoMetadata> fakeRead(const QString &path)
{
    // mid(1) drops the leading "p", so p0, p7, p14 and so on have no metadata.
    if (path.mid(1).toInt() % 7 == 0)
        return std::nullopt;
    PhotoMetadata metadata;
    metadata.make = path;
    return metadata;
}

QStringList numberedPaths(int count)
{
    QStringList paths;
    for (int i = 0; i < count; ++i)
        paths.append(QStringLiteral("p%1").arg(i));
    return paths;
}

} // namespace

class TestMetadataPrefetch : public QObject
{
    Q_OBJECT

private slots:
    void handsOutResultsInListOrder_data();
    void handsOutResultsInListOrder();
    void endingEarlyWaitsOnlyForWorkUnderWay();
};

void TestMetadataPrefetch::handsOutResultsInListOrder_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("none") << 0;
    QTest::newRow("one") << 1;
    // 256 and 1000 (three chunks of 256 with 232 over) probe the edges of the chunking.
    QTest::newRow("one chunk exactly") << 256;
    QTest::newRow("many chunks and a part") << 1000;
}

void TestMetadataPrefetch::handsOutResultsInListOrder()
{
    QFETCH(int, count);
    const QStringList paths = numberedPaths(count);
    MetadataPrefetch prefetch(paths, fakeRead);
    for (const QString &path : paths) {
        const std::optional<PhotoMetadata> metadata = prefetch.next();
        const std::optional<PhotoMetadata> expected = fakeRead(path);
        QCOMPARE(metadata.has_value(), expected.has_value());
        if (metadata)
            QCOMPARE(*metadata->make, path);
    }
    // Past the end, next() keeps returning an empty optional.
    QVERIFY(!prefetch.next()); // used up
    QVERIFY(!prefetch.next());
}

void TestMetadataPrefetch::endingEarlyWaitsOnlyForWorkUnderWay()
{
    QAtomicInt reads;
    {
        MetadataPrefetch prefetch(numberedPaths(100'000), [&reads](const QString &path) {
            reads.fetchAndAddRelaxed(1);
            return fakeRead(path);
        });
        // 0 is a multiple of 7, so the first result is empty and the second names p1.
        QVERIFY(!prefetch.next());
        QCOMPARE(*prefetch.next()->make, QStringLiteral("p1"));
    }
    // Gone without reading the whole list: no more than the two chunks it had started.
    QVERIFY2(reads.loadRelaxed() <= 512, qPrintable(QString::number(reads.loadRelaxed())));
}

QTEST_GUILESS_MAIN(TestMetadataPrefetch)
#include "tst_metadataprefetch.moc"
