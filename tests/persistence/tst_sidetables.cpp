/*
 * Checks how the collection properties of TestOwner, the tags list, the labels map and the members
 * set, are written to side tables named test_owner_<property> and read back. Each member is one
 * row keyed by parent_pk plus array_index or dictionary_key: a saved record is stored as fk and
 * fk_table_name, any other value as object_data with its object_class. Tests save through the
 * owner, inspect the side tables with raw SQL, and often reopen the database before loading to
 * show the values come back from those rows. Deletion with and without cascade, saving of changed
 * members and findRelated lookups are covered last.
 */
#include "TestRecords.h"
#include "common/LogCapture.h"
#include "common/TestDatabase.h"

#include "persistence/RecordQueries.h"

#include <QTest>

using namespace persistence;

namespace {

// Wraps a record as a RecordPointer in a QVariant, the form in which collection members refer to
// other records.
QVariant recordValue(const std::shared_ptr<SQLitePersistentObject> &record)
{
    return QVariant::fromValue<RecordPointer>(record);
}

TestItem::Pointer savedItem(const QString &name)
{
    auto item = std::make_shared<TestItem>();
    item->setName(name);
    item->save();
    return item;
}

// Returns a null string when the member holds no record, so a plain value never equals a non-empty
// name.
QString nameOf(const QVariant &member)
{
    const RecordPointer record = member.value<RecordPointer>();
    return record ? record->value(QStringLiteral("name")).toString() : QString();
}

} // namespace

class TestSideTables : public QObject
{
    Q_OBJECT

private slots:
    void arrayMembersInOrder();
    void rewritingReplacesRows();
    void dictionaryAndSetRoundTrip();
    void unstorableMembers();
    void nullCollectionLoadsEmpty();
    void deletingWithAndWithoutCascade();
    void dirtyMemberIsSavedWithOwner();
    void findRelated();
};

void TestSideTables::arrayMembersInOrder()
{
    TestDatabase db;
    const TestItem::Pointer item = savedItem(QStringLiteral("member"));
    auto owner = std::make_shared<TestOwner>();
    owner->setValue(QStringLiteral("tags"), QVariantList{QStringLiteral("text"), recordValue(item),
                                                         QByteArray("\x00\x01", 2)});
    owner->save();

    // Each element keeps its position in array_index: the string goes into object_data with class
    // NSString, the saved item (pk 1) becomes a foreign key to test_item with no data, and the two
    // bytes become a blob, shown in hex by quote().
    QCOMPARE(
        db.query(QStringLiteral(
            "SELECT parent_pk, array_index, fk, fk_table_name, quote(object_data), object_class FROM test_owner_tags ORDER BY array_index")),
        (QStringList{QStringLiteral("1|0|NULL|NULL|'text'|NSString"),
                     QStringLiteral("1|1|1|test_item|NULL|NULL"),
                     QStringLiteral("1|2|NULL|NULL|X'0001'|NSData")}));

    // After reopening, the loaded list rebuilds the record member from its foreign key.
    db.reopenAsNewProcess();
    const TestOwner::Pointer loaded = TestOwner::findByPK(1);
    const QVariantList tags = loaded->value(QStringLiteral("tags")).toList();
    QCOMPARE(tags.size(), 3);
    QCOMPARE(tags.at(0).toString(), QStringLiteral("text"));
    QCOMPARE(nameOf(tags.at(1)), QStringLiteral("member"));
    QCOMPARE(tags.at(2).toByteArray(), QByteArray("\x00\x01", 2));
}

void TestSideTables::rewritingReplacesRows()
{
    TestDatabase db;
    auto owner = std::make_shared<TestOwner>();
    owner->setValue(QStringLiteral("tags"),
                    QVariantList{QStringLiteral("first"), QStringLiteral("second")});
    owner->save();
    // Saving a shorter list replaces the old rows, so "second" moves from index 1 to index 0.
    owner->setValue(QStringLiteral("tags"), QVariantList{QStringLiteral("second")});
    owner->save();
    QCOMPARE(db.query(QStringLiteral("SELECT array_index, object_data FROM test_owner_tags")),
             QStringList{QStringLiteral("0|second")});
}

void TestSideTables::dictionaryAndSetRoundTrip()
{
    TestDatabase db;
    const TestItem::Pointer item = savedItem(QStringLiteral("member"));
    auto owner = std::make_shared<TestOwner>();
    // Keys with quotes are bound, not spliced into SQL, so they are stored like any other.
    owner->setValue(
        QStringLiteral("labels"),
        QVariantMap{{QStringLiteral("it's"), 7}, {QStringLiteral("ref \"x\""), recordValue(item)}});
    owner->setValue(QStringLiteral("members"),
                    QVariantList{QStringLiteral("one"), recordValue(item)});
    owner->save();
    // The number 7 is stored as data with class NSNumber, and the record as fk 1 with no data or
    // class.
    QCOMPARE(
        db.query(QStringLiteral(
            "SELECT dictionary_key, fk, object_data, object_class FROM test_owner_labels ORDER BY dictionary_key")),
        (QStringList{QStringLiteral("it's|NULL|7|NSNumber"),
                     QStringLiteral("ref \"x\"|1|NULL|NULL")}));

    db.reopenAsNewProcess();
    const TestOwner::Pointer loaded = TestOwner::findByPK(1);
    const QVariantMap labels = loaded->value(QStringLiteral("labels")).toMap();
    // The int 7 comes back as a qlonglong.
    QCOMPARE(labels.value(QStringLiteral("it's")), QVariant(qlonglong(7)));
    QCOMPARE(nameOf(labels.value(QStringLiteral("ref \"x\""))), QStringLiteral("member"));
    // Members are checked with contains and any_of, so the test does not depend on their order.
    const QVariantList members = loaded->value(QStringLiteral("members")).toList();
    QCOMPARE(members.size(), 2);
    QVERIFY(members.contains(QVariant(QStringLiteral("one"))));
    QVERIFY(std::any_of(members.begin(), members.end(),
                        [](const QVariant &m) { return nameOf(m) == QLatin1String("member"); }));
}

void TestSideTables::unstorableMembers()
{
    TestDatabase db;
    db.open();
    LogCapture log;
    const QVariant unstorable = QVariantList{1, 2}; // a nested list has no value class
    auto owner = std::make_shared<TestOwner>();
    owner->setValue(QStringLiteral("tags"),
                    QVariantList{QStringLiteral("a"), unstorable, QStringLiteral("c")});
    owner->setValue(QStringLiteral("labels"),
                    QVariantMap{{QStringLiteral("bad"), unstorable}, {QStringLiteral("good"), 1}});
    owner->setValue(QStringLiteral("members"), QVariantList{unstorable});
    owner->save();
    // The list and the set each log one failure, the list with the member's index; the map entry
    // is dropped without a log line, since only these two lines appear.
    QCOMPARE(log.lines(), (QStringList{QStringLiteral("Could not save object at array index: 1"),
                                       QStringLiteral("Could not save object from set")}));
    // Positions count the member that could not be stored.
    QCOMPARE(db.query(QStringLiteral(
                 "SELECT array_index, object_data FROM test_owner_tags ORDER BY array_index")),
             (QStringList{QStringLiteral("0|a"), QStringLiteral("2|c")}));
    // Only the storable map entry is written.
    QCOMPARE(db.query(QStringLiteral("SELECT dictionary_key FROM test_owner_labels")),
             QStringList{QStringLiteral("good")});
}

void TestSideTables::nullCollectionLoadsEmpty()
{
    TestDatabase db;
    auto owner = std::make_shared<TestOwner>();
    owner->setValue(QStringLiteral("title"), QStringLiteral("empty"));
    owner->save();
    // A collection that was never set writes no side-table rows.
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM test_owner_tags")),
             QStringLiteral("0"));
    db.reopenAsNewProcess();
    const TestOwner::Pointer loaded = TestOwner::findByPK(1);
    // Loading with no rows gives an empty collection of the property's kind, not an invalid
    // QVariant.
    QCOMPARE(loaded->value(QStringLiteral("tags")), QVariant(QVariantList()));
    QCOMPARE(loaded->value(QStringLiteral("labels")), QVariant(QVariantMap()));
    QCOMPARE(loaded->value(QStringLiteral("members")), QVariant(QVariantList()));
}

void TestSideTables::deletingWithAndWithoutCascade()
{
    TestDatabase db;
    // Each owner's tags hold a freshly saved item and a plain string, so both a foreign-key row
    // and a value row exist.
    const auto ownerWith = [&](const QString &memberName) {
        auto owner = std::make_shared<TestOwner>();
        owner->setValue(QStringLiteral("tags"),
                        QVariantList{recordValue(savedItem(memberName)), QStringLiteral("value")});
        owner->save();
        return owner;
    };
    const TestOwner::Pointer kept = ownerWith(QStringLiteral("kept"));
    const TestOwner::Pointer cascaded = ownerWith(QStringLiteral("cascaded"));

    // A plain delete removes the owner's side-table rows but leaves the referenced item in
    // test_item.
    kept->deleteObject();
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM test_owner_tags WHERE parent_pk = %1")
                           .arg(kept->pk())),
             QStringLiteral("0"));
    QCOMPARE(db.query(QStringLiteral("SELECT name FROM test_item ORDER BY pk")),
             (QStringList{QStringLiteral("kept"), QStringLiteral("cascaded")}));

    // Deleting with cascade also removes the item its tags referred to; after it neither owner
    // remains in test_owner.
    cascaded->deleteObjectCascade(true);
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM test_owner_tags")),
             QStringLiteral("0"));
    QCOMPARE(db.query(QStringLiteral("SELECT name FROM test_item")),
             QStringList{QStringLiteral("kept")});
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM test_owner")), QStringLiteral("0"));
}

void TestSideTables::dirtyMemberIsSavedWithOwner()
{
    TestDatabase db;
    const TestItem::Pointer item = savedItem(QStringLiteral("before"));
    auto owner = std::make_shared<TestOwner>();
    owner->setValue(QStringLiteral("labels"),
                    QVariantMap{{QStringLiteral("k"), recordValue(item)}});
    owner->save();
    // Renaming the member does not mark the owner dirty, yet saving the owner still writes the
    // member's change and leaves the member clean.
    item->setName(QStringLiteral("after"));
    QVERIFY(!owner->isDirty());
    owner->save();
    QVERIFY(!item->isDirty());
    QCOMPARE(db.scalar(QStringLiteral("SELECT name FROM test_item")), QStringLiteral("after"));
}

void TestSideTables::findRelated()
{
    TestDatabase db;
    const TestItem::Pointer target = savedItem(QStringLiteral("target"));
    const TestItem::Pointer other = savedItem(QStringLiteral("other"));
    // p1 and p2 point their partner at target and p3 at other; only p2 has count 2.
    for (const auto &[name, partner] :
         {std::pair{QStringLiteral("p1"), target}, std::pair{QStringLiteral("p2"), target},
          std::pair{QStringLiteral("p3"), other}}) {
        auto item = std::make_shared<TestItem>();
        item->setName(name);
        item->setValue(QStringLiteral("count"), name == QLatin1String("p2") ? 2 : 1);
        item->setPartner(partner);
        item->save();
    }
    auto note = std::make_shared<TestNote>();
    note->setValue(QStringLiteral("text"), QStringLiteral("about target"));
    note->setValue(QStringLiteral("testItem"), recordValue(target));
    note->save();

    // Joins name and text so one helper reads both items, which have a name, and notes, which have
    // text.
    const auto names = [](const QList<RecordPointer> &records) {
        QStringList result;
        for (const RecordPointer &r : records)
            result << r->value(QStringLiteral("name")).toString() +
                          r->value(QStringLiteral("text")).toString();
        return result;
    };
    QCOMPARE(names(RecordQueries::findRelated(*target, TestItem::staticRecordClass(),
                                              QStringLiteral("partner"))),
             (QStringList{QStringLiteral("p1"), QStringLiteral("p2")}));
    // The extra criteria are given without WHERE and narrow the match to p2.
    QCOMPARE(
        names(RecordQueries::findRelated(*target, TestItem::staticRecordClass(),
                                         QStringLiteral("partner"), QStringLiteral("count = 2"))),
        QStringList{QStringLiteral("p2")});
    // Without a column, the column named after the record's own table.
    QCOMPARE(names(RecordQueries::findRelated(*target, TestNote::staticRecordClass())),
             QStringList{QStringLiteral("about target")});
    // A record that no note refers to gives an empty list.
    QCOMPARE(names(RecordQueries::findRelated(*other, TestNote::staticRecordClass())),
             QStringList());
}

QTEST_GUILESS_MAIN(TestSideTables)
#include "tst_sidetables.moc"
