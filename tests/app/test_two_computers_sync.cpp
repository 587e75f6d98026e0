// Two computers sharing one log folder through a real sync engine: two Syncthing instances on
// this machine, each with its own home, talking over the loopback address only (discovery,
// relays and NAT traversal off, free ports), and two Pellomars (two HOME and APPDATA folders),
// one per side, saving sessions to the same log. With the link paused both save, so the
// resumed link makes a real conflict copy; both sides then show the same figures, MERGE on one
// side leaves every session of both in the log exactly once on both, and none was lost.
#include "app_state.h"
#include "navigation.h"
#include "status_line.h"
#include "support/app_fixture.h"
#include "support/log_fixture.h"

#include <QDir>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>

using namespace pellomar;
using namespace pellomar::test;

namespace {

constexpr int SYNC_WAIT_MS = 120'000;

// A port of the loopback address that is free now.
quint16 free_port() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// One Syncthing instance: its own home, its GUI and REST API and its listener on free ports of
// 127.0.0.1, nothing announced or relayed, never upgraded.
class SyncEngine {
  public:
    explicit SyncEngine(const QString& program) : program_(program) {}
    ~SyncEngine() {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(10'000))
                process_.kill();
            process_.waitForFinished(5'000);
        }
    }

    // Empty on success, else what failed.
    QString start() {
        QProcess generate;
        generate.setProcessEnvironment(environment());
        generate.start(program_, {"generate", "--home=" + home_.path(), "--no-default-folder",
                                  "--skip-port-probing"});
        if (!generate.waitForFinished(60'000) || generate.exitCode() != 0)
            return "syncthing generate failed: " + generate.readAllStandardError();
        const QString said = generate.readAllStandardOutput() + generate.readAllStandardError();
        const QRegularExpressionMatch id =
            QRegularExpression("Device ID: ([A-Z0-9-]+)").match(said);
        if (!id.hasMatch())
            return "no device ID in: " + said;
        id_ = id.captured(1);

        QFile config(home_.filePath("config.xml"));
        if (!config.open(QIODevice::ReadOnly))
            return "no config.xml";
        QString xml = QString::fromUtf8(config.readAll());
        config.close();
        key_ = QRegularExpression("<apikey>([^<]+)</apikey>").match(xml).captured(1);
        gui_port_ = free_port();
        listen_port_ = free_port();
        const std::pair<QString, QString> settings[] = {
            {R"(<address>127\.0\.0\.1:\d+</address>)",
             QString("<address>127.0.0.1:%1</address>").arg(gui_port_)},
            {"<listenAddress>default</listenAddress>",
             QString("<listenAddress>tcp://127.0.0.1:%1</listenAddress>").arg(listen_port_)},
            {"<globalAnnounceEnabled>true", "<globalAnnounceEnabled>false"},
            {"<localAnnounceEnabled>true", "<localAnnounceEnabled>false"},
            {"<relaysEnabled>true", "<relaysEnabled>false"},
            {"<natEnabled>true", "<natEnabled>false"},
            {"<startBrowser>true", "<startBrowser>false"},
            {"<urAccepted>0", "<urAccepted>-1"},
            {R"(<autoUpgradeIntervalH>\d+)", "<autoUpgradeIntervalH>0"},
            {"<crashReportingEnabled>true", "<crashReportingEnabled>false"},
            {R"(<reconnectionIntervalS>\d+)", "<reconnectionIntervalS>1"},
        };
        for (const auto& [pattern, value] : settings) {
            const QRegularExpression expression(pattern);
            if (!expression.match(xml).hasMatch())
                return "config.xml lacks " + pattern;
            xml.replace(expression, value);
        }
        if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            config.write(xml.toUtf8()) != xml.toUtf8().size())
            return "config.xml not written";
        config.close();

        process_.setProcessEnvironment(environment());
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(program_, {"serve", "--home=" + home_.path(), "--no-browser", "--no-restart",
                                  "--no-upgrade", "--no-default-folder"});
        if (!process_.waitForStarted(10'000))
            return "syncthing serve did not start";
        for (int tries = 0; tries < 300; ++tries) {
            if (request("GET", "/rest/system/ping").contains("pong"))
                return {};
            QTest::qWait(100);
        }
        return "no answer from the REST API: " + process_.readAll();
    }

    // The other side as a device, and the log folder shared with it.
    bool share(const QString& folder, const SyncEngine& other) {
        const QJsonObject device{
            {"deviceID", other.id_},
            {"name", "other"},
            {"addresses", QJsonArray{QString("tcp://127.0.0.1:%1").arg(other.listen_port_)}}};
        const QJsonObject shared{{"id", "logs"},
                                 {"label", "logs"},
                                 {"path", folder},
                                 {"type", "sendreceive"},
                                 {"rescanIntervalS", 1},
                                 {"fsWatcherEnabled", true},
                                 {"fsWatcherDelayS", 1},
                                 {"devices", QJsonArray{QJsonObject{{"deviceID", id_}},
                                                        QJsonObject{{"deviceID", other.id_}}}}};
        return ok("POST", "/rest/config/devices", device) &&
               ok("POST", "/rest/config/folders", shared);
    }

    bool pause_link(const SyncEngine& other, bool paused) {
        return ok("PATCH", "/rest/config/devices/" + other.id_, QJsonObject{{"paused", paused}});
    }

  private:
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home_.path());
        env.insert("STNOUPGRADE", "1");
        env.insert("STNODEFAULTFOLDER", "1");
        return env;
    }

    bool ok(const char* verb, const QString& path, const QJsonObject& body) {
        bool succeeded = false;
        request(verb, path, QJsonDocument(body).toJson(), &succeeded);
        return succeeded;
    }

    QByteArray request(const char* verb, const QString& path, const QByteArray& body = {},
                       bool* succeeded = nullptr) {
        QNetworkRequest request(QUrl(QString("http://127.0.0.1:%1%2").arg(gui_port_).arg(path)));
        request.setRawHeader("X-API-Key", key_.toUtf8());
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        std::unique_ptr<QNetworkReply> reply(network_.sendCustomRequest(request, verb, body));
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer give_up;
        give_up.setSingleShot(true);
        QObject::connect(&give_up, &QTimer::timeout, &loop, &QEventLoop::quit);
        give_up.start(10'000);
        loop.exec();
        if (succeeded)
            *succeeded = reply->isFinished() && reply->error() == QNetworkReply::NoError;
        return reply->isFinished() ? reply->readAll() : QByteArray();
    }

    QString program_;
    QTemporaryDir home_;
    QProcess process_;
    QNetworkAccessManager network_;
    QString id_;
    QString key_;
    quint16 gui_port_ = 0;
    quint16 listen_port_ = 0;
};

using Logs = std::map<QString, QByteArray>;

Logs logs_of(const AppFixture& side) {
    Logs logs;
    for (const QString& name : QDir(side.log_folder()).entryList({"*.txt"}, QDir::Files))
        logs[name] = read_bytes(QDir(side.log_folder()).filePath(name));
    return logs;
}

// Waits until both sides hold the same logs and done says they are what is awaited.
bool both_hold(const AppFixture& a, const AppFixture& b,
               const std::function<bool(const Logs&)>& done) {
    for (int waited = 0; waited < SYNC_WAIT_MS; waited += 200) {
        const Logs here = logs_of(a);
        if (here == logs_of(b) && done(here))
            return true;
        QTest::qWait(200);
    }
    return false;
}

void save_session(AppFixture& side, int seconds) {
    App& app = side.app();
    app.widgets.category_entry->setText("Work");
    AppFixture::click(app.widgets.start_button);
    side.time.advance(seconds * 1000);
    AppFixture::click(app.widgets.stop_button);
}

QString figures(const App& app) {
    return app.widgets.total_logs_label->text() + ", " + app.widgets.total_sessions_label->text() +
           ", " + app.widgets.total_label->text();
}

QByteArrayList session_lines(const QByteArray& log) {
    QByteArrayList lines;
    for (const QByteArray& line : log.split('\n'))
        if (line.contains("| TIME: "))
            lines << line;
    return lines;
}

} // namespace

class TestTwoComputersSync : public QObject {
    Q_OBJECT

  private slots:
    void both_computers_keep_every_session_once() {
        const QString program = QStandardPaths::findExecutable("syncthing");
        if (program.isEmpty())
            QSKIP("No syncthing on PATH: scripts/install-deps.sh test installs Debian's");
        AppFixture here;
        AppFixture there;
        QDir().mkpath(here.log_folder());
        QDir().mkpath(there.log_folder());
        SyncEngine near(program);
        SyncEngine far(program);
        QCOMPARE(near.start(), QString());
        QCOMPARE(far.start(), QString());
        QVERIFY(near.share(here.log_folder(), far));
        QVERIFY(far.share(there.log_folder(), near));
        here.start();
        there.start();

        // One session here, synced there.
        save_session(here, 5);
        const QByteArray first = here.read_log("Work");
        QVERIFY(both_hold(here, there, [&](const Logs& logs) {
            return logs.size() == 1 && logs.count("Work.txt") && logs.at("Work.txt") == first;
        }));

        // The link down, a session on each side into the same log.
        QVERIFY(near.pause_link(far, true));
        QVERIFY(far.pause_link(near, true));
        QTest::qWait(1500);
        here.time.advance(60'000);
        save_session(here, 7);
        there.time.advance(3'600'000);
        save_session(there, 11);
        QByteArrayList everything = session_lines(here.read_log("Work"));
        for (const QByteArray& line : session_lines(there.read_log("Work")))
            if (!everything.contains(line))
                everything << line;
        QCOMPARE(everything.size(), 3);

        // The link up again: a real conflict copy, the same on both sides.
        QVERIFY(near.pause_link(far, false));
        QVERIFY(far.pause_link(near, false));
        QVERIFY2(both_hold(here, there,
                           [](const Logs& logs) {
                               return logs.size() == 2 && logs.count("Work.txt") &&
                                      logs.begin()->first.startsWith("Work.sync-conflict-");
                           }),
                 "no conflict copy came of the paused link");

        // Both sides read the log and its copy as one: the same figures, and the notice.
        for (AppFixture* side : {&here, &there}) {
            refresh_table(side->app());
            // The entry's log read again for its total, as Enter does.
            QTest::keyClick(side->app().widgets.category_entry, Qt::Key_Return);
            side->time.advance(TEMPORARY_STATUS_MS);
            QCOMPARE(side->app().widgets.status_label->text(),
                     QString("⚠️ Work has 1 conflict copies from a sync: 🔗 MERGE"));
            QVERIFY2(figures(side->app()).startsWith("TOTAL LOGS: 1, TOTAL SESSIONS: 3"),
                     qPrintable(figures(side->app())));
        }
        QCOMPARE(figures(here.app()), figures(there.app()));
        QCOMPARE(figures(here.app()), QString("TOTAL LOGS: 1, TOTAL SESSIONS: 3, TOTAL: 00:00:23"));

        // MERGE here; the sync takes it there.
        QTest::mouseClick(here.app().widgets.status_label, Qt::LeftButton);
        QVERIFY(both_hold(here, there, [](const Logs& logs) {
            return logs.size() == 1 && logs.count("Work.txt");
        }));
        QByteArrayList merged = session_lines(here.read_log("Work"));
        QCOMPARE(merged.size(), 3);
        for (const QByteArray& line : everything)
            QCOMPARE(merged.count(line), 1);
        for (AppFixture* side : {&here, &there}) {
            refresh_table(side->app());
            QTest::keyClick(side->app().widgets.category_entry, Qt::Key_Return);
            side->time.advance(TEMPORARY_STATUS_MS);
            QCOMPARE(figures(side->app()),
                     QString("TOTAL LOGS: 1, TOTAL SESSIONS: 3, TOTAL: 00:00:23"));
            // Nothing this side saved is missing: no notice at all.
            QCOMPARE(side->app().widgets.status_label->text(), READY_TEXT);
        }
    }
};

QTEST_MAIN(TestTwoComputersSync)
#include "test_two_computers_sync.moc"
