/*
 * Tests the file-backed settings store. Values registered from BrowserDefaults act as fallbacks
 * that are never written. Set values persist through synchronize to a text file with a [General]
 * section and survive a new instance. valueChanged fires only when the value a key reads as
 * actually changes. Each test works in its own temporary folder, and reopen models a restart by
 * building a new store on the same file and registering the defaults again; the controller tests
 * check "values." key paths and observers tied to a context object's lifetime.
 */
#include "browser/settings/BrowserDefaults.h"
#include "browser/settings/UserDefaults.h"
#include "browser/settings/UserDefaultsController.h"

#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace browser;

class TestUserDefaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void registeredValuesOfEveryKey_data();
    void registeredValuesOfEveryKey();
    void storedValuesPersistButRegisteredOnesAreNotWritten();
    void valuesWrittenByOthersAreRead_data();
    void valuesWrittenByOthersAreRead();
    void resetRemovesEveryStoredKey();
    void changesAreSignalledWhenTheValueChanges();
    void emptyKeyNeitherWritesNorWipes();
    void unwritableFileIsReported();
    void controllerObservesExactKeyPaths();
    void standardFileLivesInTheConfigFolder();

private:
    // Every test uses this one file name inside its own temporary folder.
    QString filePath() const { return m_dir->filePath(QStringLiteral("glimmerfold.conf")); }
    std::unique_ptr<UserDefaults> reopen();
    QByteArray fileContents() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<UserDefaults> m_defaults;
};

void TestUserDefaults::initTestCase()
{
    // Test mode makes QStandardPaths return test-specific folders, so standardUserDefaults never
    // touches the user's real configuration.
    QStandardPaths::setTestModeEnabled(true);
}

void TestUserDefaults::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_defaults = reopen();
}

void TestUserDefaults::cleanup()
{
    // The store is dropped before the temporary folder, which is deleted together with the store's
    // file.
    m_defaults.reset();
    m_dir.reset();
}

std::unique_ptr<UserDefaults> TestUserDefaults::reopen()
{
    auto defaults = std::make_unique<UserDefaults>(filePath());
    // Registration has to be repeated on each new instance, because registered values are not
    // stored in the file.
    BrowserDefaults::registerDefaults(*defaults);
    return defaults;
}

QByteArray TestUserDefaults::fileContents() const
{
    QFile file(filePath());
    // Reads as empty when the file cannot be opened, for example before anything has been
    // synchronized.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestUserDefaults::registeredValuesOfEveryKey_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("registered"); // invalid: none registered
    QTest::addColumn<qint64>("asInteger");
    QTest::addColumn<bool>("asBool");

    // Each row gives the key, its registered value and how integerForKey and boolForKey read it;
    // rows marked none have no registered value and read as 0 and false.
    QTest::newRow("PreviewSize") << BrowserDefaults::previewSize() << QVariant(1) << qint64(1)
                                 << true;
    QTest::newRow("CopyAsFiles") << BrowserDefaults::copyAsFiles() << QVariant(true) << qint64(1)
                                 << true;
    QTest::newRow("InitialPhotoNumber")
        << BrowserDefaults::initialPhotoNumber() << QVariant(0) << qint64(0) << false;
    QTest::newRow("ScalePhotosUpDown")
        << BrowserDefaults::scalePhotosUpDown() << QVariant(true) << qint64(1) << true;
    QTest::newRow("AdaptWindowWidth")
        << BrowserDefaults::adaptWindowWidth() << QVariant(false) << qint64(0) << false;
    QTest::newRow("HideDockIcon") << BrowserDefaults::hideDockIcon() << QVariant(false) << qint64(0)
                                  << false;
    QTest::newRow("Introduced") << BrowserDefaults::introduced() << QVariant(false) << qint64(0)
                                << false;
    QTest::newRow("SuppressHidePhotosAlert")
        << BrowserDefaults::suppressHidePhotosAlert() << QVariant(false) << qint64(0) << false;
    QTest::newRow("InstructionsShown, none")
        << BrowserDefaults::instructionsShown() << QVariant() << qint64(0) << false;
    QTest::newRow("EULAAccepted, none")
        << BrowserDefaults::eulaAccepted() << QVariant() << qint64(0) << false;
    QTest::newRow("prefsForAppVersion, none")
        << BrowserDefaults::prefsForAppVersion() << QVariant() << qint64(0) << false;
    QTest::newRow("moveToApplicationsFolderAlertSuppress, none")
        << BrowserDefaults::moveToApplicationsFolderAlertSuppress() << QVariant() << qint64(0)
        << false;
}

void TestUserDefaults::registeredValuesOfEveryKey()
{
    QFETCH(QString, key);
    QFETCH(QVariant, registered);
    QFETCH(qint64, asInteger);
    QFETCH(bool, asBool);

    QVERIFY(BrowserDefaults::allKeys().contains(key));
    QCOMPARE(m_defaults->objectForKey(key), registered);
    QCOMPARE(m_defaults->integerForKey(key), asInteger);
    QCOMPARE(m_defaults->boolForKey(key), asBool);
    // stringForKey is empty exactly for unregistered keys; a registered false still yields
    // non-empty text.
    QCOMPARE(m_defaults->stringForKey(key).isEmpty(), !registered.isValid());
}

void TestUserDefaults::storedValuesPersistButRegisteredOnesAreNotWritten()
{
    m_defaults->setInteger(BrowserDefaults::previewSize(), 2);
    m_defaults->setBool(BrowserDefaults::eulaAccepted(), true);
    m_defaults->setValue(BrowserDefaults::prefsForAppVersion(), QStringLiteral("1.0.4"));
    QVERIFY(m_defaults->synchronize());

    const QByteArray contents = fileContents();
    // Only explicitly set keys reach the file; registered ones such as CopyAsFiles stay out even
    // though they read as set.
    QVERIFY(contents.contains("PreviewSize"));
    QVERIFY(!contents.contains("CopyAsFiles"));
    QVERIFY(!contents.contains("ScalePhotosUpDown"));

    m_defaults.reset();
    m_defaults = reopen();
    QCOMPARE(m_defaults->integerForKey(BrowserDefaults::previewSize()), 2);
    QVERIFY(m_defaults->boolForKey(BrowserDefaults::eulaAccepted()));
    QCOMPARE(m_defaults->stringForKey(BrowserDefaults::prefsForAppVersion()),
             QStringLiteral("1.0.4"));
    // After reopening, the registered CopyAsFiles still applies, although it was never stored.
    QVERIFY(m_defaults->boolForKey(BrowserDefaults::copyAsFiles()));
}

void TestUserDefaults::valuesWrittenByOthersAreRead_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qint64>("asInteger");
    QTest::addColumn<bool>("asBool");

    // Hand-written text is read from its leading digits by integerForKey; boolForKey is true for
    // any non-zero number and for the words true and YES, which themselves read as integer 0.
    QTest::newRow("a number") << QByteArray("2") << qint64(2) << true;
    QTest::newRow("zero") << QByteArray("0") << qint64(0) << false;
    QTest::newRow("negative") << QByteArray("-1") << qint64(-1) << true;
    QTest::newRow("leading digits") << QByteArray("7x") << qint64(7) << true;
    QTest::newRow("not a number") << QByteArray("abc") << qint64(0) << false;
    QTest::newRow("true") << QByteArray("true") << qint64(0) << true;
    QTest::newRow("YES") << QByteArray("YES") << qint64(0) << true;
    QTest::newRow("false") << QByteArray("false") << qint64(0) << false;
    // Beyond the int range the number saturates to 2147483647.
    QTest::newRow("beyond 32 bits") << QByteArray("99999999999") << qint64(2147483647) << true;
    QTest::newRow("empty") << QByteArray("") << qint64(0) << false;
}

void TestUserDefaults::valuesWrittenByOthersAreRead()
{
    QFETCH(QByteArray, text);
    QFETCH(qint64, asInteger);
    QFETCH(bool, asBool);

    // The current store is dropped before the file is rewritten by hand, and the reopened store
    // reads that text.
    m_defaults.reset();
    QFile file(filePath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[General]\nPreviewSize=" + text + "\n");
    file.close();
    m_defaults = reopen();

    QCOMPARE(m_defaults->integerForKey(BrowserDefaults::previewSize()), asInteger);
    QCOMPARE(m_defaults->boolForKey(BrowserDefaults::previewSize()), asBool);
}

void TestUserDefaults::resetRemovesEveryStoredKey()
{
    m_defaults->setInteger(BrowserDefaults::previewSize(), 0);
    m_defaults->setBool(BrowserDefaults::scalePhotosUpDown(), false);
    m_defaults->setBool(BrowserDefaults::eulaAccepted(), true);
    m_defaults->setValue(BrowserDefaults::prefsForAppVersion(), QStringLiteral("1.2"));
    // A key with no registered value is stored too, so the reset must remove it as well.
    m_defaults->setValue(QStringLiteral("SomethingElse"), 5);
    QVERIFY(m_defaults->synchronize());

    m_defaults->removeAllKeys();
    QVERIFY(m_defaults->synchronize());

    // Registered values are back in force; keys without one read as absent.
    QCOMPARE(m_defaults->integerForKey(BrowserDefaults::previewSize()), 1);
    QVERIFY(m_defaults->boolForKey(BrowserDefaults::scalePhotosUpDown()));
    QVERIFY(!m_defaults->objectForKey(BrowserDefaults::eulaAccepted()).isValid());
    QVERIFY(!m_defaults->objectForKey(QStringLiteral("SomethingElse")).isValid());
    // After the reset the whole dictionary equals the registered values, so no stored key
    // survives, registered or not.
    QCOMPARE(m_defaults->dictionaryRepresentation(), BrowserDefaults::registeredValues());

    // And the next start finds nothing stored.
    m_defaults.reset();
    m_defaults = reopen();
    QVERIFY(!m_defaults->objectForKey(BrowserDefaults::prefsForAppVersion()).isValid());
    QCOMPARE(m_defaults->integerForKey(BrowserDefaults::previewSize()), 1);
}

void TestUserDefaults::changesAreSignalledWhenTheValueChanges()
{
    // Each recorded signal carries the key and the new value as its first two arguments.
    QSignalSpy changes(m_defaults.get(), &UserDefaults::valueChanged);
    const auto keysSeen = [&changes] {
        QStringList keys;
        for (const QList<QVariant> &change : std::as_const(changes))
            keys.append(change.at(0).toString() + u'=' + change.at(1).toString());
        // Clearing the spy lets each comparison see only the signals raised since the previous
        // one.
        changes.clear();
        return keys;
    };

    m_defaults->setInteger(BrowserDefaults::previewSize(), 2);
    m_defaults->setInteger(BrowserDefaults::previewSize(), 2); // unchanged
    QCOMPARE(keysSeen(), QStringList{QStringLiteral("PreviewSize=2")});

    m_defaults->removeObjectForKey(BrowserDefaults::previewSize()); // back to the registered 1
    QCOMPARE(keysSeen(), QStringList{QStringLiteral("PreviewSize=1")});

    m_defaults->setInteger(BrowserDefaults::previewSize(), 1); // reads 1 as before
    m_defaults->removeObjectForKey(BrowserDefaults::previewSize());
    // Setting a key to its registered value and then removing it both leave it reading 1, so
    // neither call signals.
    QCOMPARE(keysSeen(), QStringList{});

    m_defaults->setBool(BrowserDefaults::hideDockIcon(), true);
    m_defaults->setBool(BrowserDefaults::copyAsFiles(), true); // the registered value already
    // removeAllKeys signals only keys whose read value changes: HideDockIcon falls back to false,
    // while CopyAsFiles was stored as its registered true and stays silent.
    m_defaults->removeAllKeys();
    QCOMPARE(keysSeen(), (QStringList{QStringLiteral("HideDockIcon=true"),
                                      QStringLiteral("HideDockIcon=false")}));
}

void TestUserDefaults::emptyKeyNeitherWritesNorWipes()
{
    m_defaults->setInteger(BrowserDefaults::previewSize(), 2);
    // An empty key is ignored by both setValue and removeObjectForKey; in particular, removing it
    // must not clear the other stored keys.
    m_defaults->setValue(QString(), 3);
    m_defaults->removeObjectForKey(QString());
    QCOMPARE(m_defaults->integerForKey(BrowserDefaults::previewSize()), 2);
    QVERIFY(!m_defaults->objectForKey(QString()).isValid());
}

void TestUserDefaults::unwritableFileIsReported()
{
    // A folder that cannot exist, because a file holds its name: unwritable even for root.
    QFile blocker(m_dir->filePath(QStringLiteral("not-a-folder")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // "not-a-folder" is a regular file, so the folder in this path can't be created and
    // synchronize has to return false.
    UserDefaults defaults(m_dir->filePath(QStringLiteral("not-a-folder/glimmerfold.conf")));
    defaults.setInteger(BrowserDefaults::previewSize(), 2);
    QVERIFY(!defaults.synchronize());
    // The value still reads as written for the rest of the run.
    QCOMPARE(defaults.integerForKey(BrowserDefaults::previewSize()), 2);
}

void TestUserDefaults::controllerObservesExactKeyPaths()
{
    UserDefaultsController controller(*m_defaults);
    // Only paths of the form values.<key> with a non-empty key resolve; a bare key or an empty key
    // gives an invalid value.
    QCOMPARE(controller.valueForKeyPath(QStringLiteral("values.PreviewSize")), QVariant(1));
    QVERIFY(!controller.valueForKeyPath(QStringLiteral("PreviewSize")).isValid());
    QVERIFY(!controller.valueForKeyPath(QStringLiteral("values.")).isValid());

    QStringList seen;
    auto observer = std::make_unique<QObject>();
    for (const QString &key : {BrowserDefaults::previewSize(), BrowserDefaults::scalePhotosUpDown(),
                               BrowserDefaults::hideDockIcon()}) {
        // Each callback is bound to observer as its context and copies key, because the loop
        // variable goes out of scope after the loop.
        controller.observe(
            UserDefaultsController::keyPathForKey(key), observer.get(),
            [&seen, key](const QVariant &value) { seen.append(key + u'=' + value.toString()); });
    }

    // Changes made through the controller and directly on the store both reach observers, in the
    // order they are made; the unobserved CopyAsFiles adds nothing.
    controller.setValueForKeyPath(QStringLiteral("values.PreviewSize"), 0);
    m_defaults->setBool(BrowserDefaults::hideDockIcon(), true);
    m_defaults->setBool(BrowserDefaults::scalePhotosUpDown(), false);
    m_defaults->setBool(BrowserDefaults::copyAsFiles(), false); // nobody observes it
    QCOMPARE(seen,
             (QStringList{QStringLiteral("PreviewSize=0"), QStringLiteral("HideDockIcon=true"),
                          QStringLiteral("ScalePhotosUpDown=false")}));

    // Destroying the context object ends its observations, so the later change adds no entry.
    observer.reset();
    m_defaults->setInteger(BrowserDefaults::previewSize(), 2);
    QCOMPARE(seen.size(), 3);
}

void TestUserDefaults::standardFileLivesInTheConfigFolder()
{
    const QString configFolder =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // The standard file sits directly in the generic config folder under a fixed file name.
    QCOMPARE(UserDefaults::standardFilePath(),
             QString(configFolder + QStringLiteral("/me.tessaly.glimmerfold.conf")));
    QCOMPARE(UserDefaults::standardUserDefaults().filePath(), UserDefaults::standardFilePath());
    // Comparing addresses checks that the shared controller wraps the very same standard instance.
    QCOMPARE(&UserDefaultsController::sharedUserDefaultsController().defaults(),
             &UserDefaults::standardUserDefaults());
}

QTEST_GUILESS_MAIN(TestUserDefaults)
#include "tst_userdefaults.moc"
