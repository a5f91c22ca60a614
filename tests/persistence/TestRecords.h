#pragma once

#include "persistence/SQLitePersistentObject.h"

#include <QDateTime>

using persistence::PropertyDeclaration;
using persistence::RecordDescription;
using persistence::SQLiteRecord;

// A record with one property of every kind the store handles.
class TestItem : public SQLiteRecord<TestItem>
{
public:
    static RecordDescription describe()
    {
        return {
            QStringLiteral("TestItem"),
            {
                {QStringLiteral("name"), "@\"NSString\""},
                {QStringLiteral("count"), "i"},
                {QStringLiteral("bigCount"), "Q"},
                {QStringLiteral("ratio"), "d"},
                {QStringLiteral("flag"), "c"},
                {QStringLiteral("enabled"), "B"},
                {QStringLiteral("created"), "@\"NSDate\""},
                {QStringLiteral("payload"), "@\"NSData\""},
                {QStringLiteral("score"), "@\"NSNumber\""},
                {QStringLiteral("position"), "@\"QPointF\""},
                {QStringLiteral("partner"), "@\"TestItem\"", false, &TestItem::staticRecordClass},
                {QStringLiteral("scratch"), "@\"NSString\""},
                {QStringLiteral("summary"), "@\"NSString\"", true},
            },
            QStringList{QStringLiteral("scratch")},
            std::nullopt};
    }

    QString name() const { return value(QStringLiteral("name")).toString(); }
    void setName(const QString &name) { setValue(QStringLiteral("name"), name); }
    Pointer partner() const
    {
        return std::static_pointer_cast<TestItem>(
            value(QStringLiteral("partner")).value<persistence::RecordPointer>());
    }
    void setPartner(const Pointer &partner)
    {
        setValue(QStringLiteral("partner"),
                 QVariant::fromValue<persistence::RecordPointer>(partner));
    }
};

// A record with a collection property of each kind.
class TestOwner : public SQLiteRecord<TestOwner>
{
public:
    static RecordDescription describe()
    {
        return {QStringLiteral("TestOwner"),
                {
                    {QStringLiteral("title"), "@\"NSString\""},
                    {QStringLiteral("tags"), "@\"NSMutableArray\""},
                    {QStringLiteral("labels"), "@\"NSDictionary\""},
                    {QStringLiteral("members"), "@\"NSSet\""},
                },
                std::nullopt,
                std::nullopt};
    }
};

// A record that refers to a TestItem through a column named after the item's table.
class TestNote : public SQLiteRecord<TestNote>
{
public:
    static RecordDescription describe()
    {
        return {
            QStringLiteral("TestNote"),
            {
                {QStringLiteral("text"), "@\"NSString\""},
                {QStringLiteral("testItem"), "@\"TestItem\"", false, &TestItem::staticRecordClass},
            },
            std::nullopt,
            std::nullopt};
    }
};

// A record class whose row is written through a subclass: the subclass adds a property and
// replaces one.
class TestBaseRecord : public SQLiteRecord<TestBaseRecord>
{
public:
    TestBaseRecord() = default;
    static RecordDescription describe()
    {
        return {QStringLiteral("TestBaseRecord"),
                {{QStringLiteral("title"), "@\"NSString\""}, {QStringLiteral("weight"), "i"}},
                std::nullopt,
                std::nullopt};
    }

protected:
    explicit TestBaseRecord(const persistence::RecordClass &recordClass)
        : SQLiteRecord(recordClass)
    {}
};

class TestDerivedRecord : public SQLiteRecord<TestDerivedRecord, TestBaseRecord>
{
public:
    static RecordDescription describe()
    {
        return {QStringLiteral("TestDerivedRecord"),
                {{QStringLiteral("weight"), "d"}, {QStringLiteral("extra"), "@\"NSString\""}},
                std::nullopt,
                std::nullopt};
    }
};

// A record built from a RecordClass made at run time, for schemas that change between "releases".
class GenericRecord : public persistence::SQLitePersistentObject
{
public:
    explicit GenericRecord(const persistence::RecordClass &recordClass)
        : SQLitePersistentObject(recordClass)
    {}
};

// A class made at run time, so that a test can give the "same" class a new property later.
inline std::unique_ptr<persistence::RecordClass>
makeClass(const QString &name, QList<PropertyDeclaration> properties,
          std::optional<QList<QStringList>> indices = std::nullopt)
{
    auto self = std::make_shared<const persistence::RecordClass *>();
    auto recordClass = std::make_unique<persistence::RecordClass>(
        RecordDescription{name, std::move(properties), std::nullopt, std::move(indices)}, nullptr,
        [self] { return std::make_shared<GenericRecord>(**self); });
    *self = recordClass.get();
    return recordClass;
}
