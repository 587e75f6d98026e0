// Where the files go, on every system.
#include "storage.h"

#include <QTest>

using namespace pellomar;

class TestStorage : public QObject {
    Q_OBJECT

  private slots:
    void locations_data() {
        QTest::addColumn<QString>("appdata");
        QTest::addColumn<QString>("xdg");
        QTest::addColumn<bool>("windows");
        QTest::addColumn<QString>("appdata_folder");
        QTest::newRow("APPDATA wins on Windows") << "/h/AppData/Roaming"
                                                 << "" << true << "/h/AppData/Roaming/Pellomar";
        QTest::newRow("APPDATA wins elsewhere too") << "/data"
                                                    << "/xdg" << false << "/data/Pellomar";
        QTest::newRow("the XDG config folder stands in for APPDATA")
            << ""
            << "/xdg" << false << "/xdg/Pellomar";
        QTest::newRow("without either, ~/.config") << ""
                                                   << "" << false << "/h/.config/Pellomar";
        QTest::newRow("a relative XDG_CONFIG_HOME is ignored")
            << ""
            << "cfg" << false << "/h/.config/Pellomar";
    }
    void locations() {
        QFETCH(QString, appdata);
        QFETCH(QString, xdg);
        QFETCH(bool, windows);
        QFETCH(QString, appdata_folder);
        const auto locations = storage_locations("/h", appdata, xdg, windows);
        QVERIFY(locations);
        QCOMPARE(locations->BASE_FOLDER, QString("/h/Documents/Pellomar"));
        QCOMPARE(locations->LOG_FOLDER, QString("/h/Documents/Pellomar/Pellomar_Logs"));
        QCOMPARE(locations->APPDATA_FOLDER, appdata_folder);
        QCOMPARE(locations->AUTOSAVE_FILE, appdata_folder + "/autosave.txt");
        QCOMPARE(locations->CONFIG_FILE, appdata_folder + "/config.txt");
    }

    void windows_without_appdata_has_no_place() {
        QVERIFY(!storage_locations("/h", "", "/xdg", true));
    }
};

QTEST_GUILESS_MAIN(TestStorage)
#include "test_storage.moc"
