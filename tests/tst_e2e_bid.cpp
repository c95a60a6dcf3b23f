// One auction's whole road with the real programs: the tracker's browser opens an item page
// of the practice site, "Add" puts it in the grid, a scheduler tick starts the real kestrin,
// which signs in and confirms the bid a few seconds before the bid moment.
#include "auctionmodel.h"
#include "browser.h"
#include "datetime.h"
#include "guisupport.h"
#include "jobfiles.h"
#include "journal.h"
#include "mainwindow.h"
#include "mainwindowprobe.h"
#include "numbertext.h"
#include "practicesiteprocess.h"
#include "settings.h"
#include "testsupport.h"
#include "trackedauction.h"
#include "zazaza.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTabWidget>
#include <QtTest>

using namespace testsupport;

class TestE2eBid : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { m_form = std::make_unique<UtilityForm>(); }
    void cleanupTestCase() { m_form.reset(); }

    void fromItemPageToRecordedBid()
    {
        TempWorkDir dir;
        ProcessReaper reaper(dir.path(), "kestrin");
        PracticeSiteProcess site;
        // The site shows its clock in our zone and in step with ours, so the clock offset is 0.
        QVERIFY(site.startInLocalZone({"--user", "alice", "--password", "s3cret pass"}));
        site.writeHostOverrides("windowscorvane.ini");
        const int bidOffset = 30;
        const QString item = site.createAuction("Fountain pen", bidOffset + 22);
        QVERIFY(!item.isEmpty());

        TestEnvironment env;
        env.messages.answer = QStringLiteral("12.50");
        const QStringList &messages = env.messages.all;
        TfrmMn main(nullptr, env.withSystemClock());  // with its own Qt WebEngine browser
        main.clockOffset = 0;
        main.edtOfst->setText(QString::number(bidOffset));
        main.edtEbId->setText("alice");
        main.edtEbPswrd->setText("s3cret pass");
        main.resize(670, 265);

        QSignalSpy loaded(main.bro, &Browser::DocumentComplete);
        main.bro->Navigate(siteaddress::ItemView(SiteHosts::Load(), item));
        QVERIFY(loaded.wait(30000));
        QString title;
        QTRY_VERIFY_WITH_TIMEOUT(
            (main.bro->Title([&](const QString &t) { title = t; }), title.contains(" end time ")),
            10000);

        main.btnAddClick();
        QTRY_COMPARE(messages,
                     QStringList{"Item added.  Right click to enter a snipe bid amount."});
        QCOMPARE(main.pgCntrl->currentIndex(), 0);
        QCOMPARE(MainWindowProbe(main).Auctions->count(), 1);
        const TrackedAuction &added = MainWindowProbe(main).Auctions->row(0);
        QCOMPARE(added.auctionId(), item);
        QCOMPARE(added.subItem(col::Description), QStringLiteral("Fountain pen"));
        QVERIFY(added.subItem(col::Ends) != QStringLiteral("99:99"));
        QVERIFY(readFile("Grid.grd").contains(">>c<<" + item.toLatin1()));

        main.Grid->setCurrentIndex(MainWindowProbe(main).Auctions->index(0, 0));
        main.ChangeSnipeAmountForSelected1Click();
        QCOMPARE(MainWindowProbe(main).Auctions->row(0).subItem(col::Amount),
                 QStringLiteral("12.50"));

        const double bidMoment =
            TextToFloat(MainWindowProbe(main).Auctions->row(0).subItem(col::BidMoment));
        main.tmrTimer();
        QCOMPARE(MainWindowProbe(main).Auctions->row(0).subItem(col::HasLaunched),
                 QStringLiteral("yes"));

        // The agent signs in and confirms; wait past the bid moment for the site's record.
        const double waitMs = (bidMoment - SystemClock::instance().Now()) * 86400000.0 + 15000;
        QTRY_VERIFY_WITH_TIMEOUT(hasBid(site), int(waitMs));
        const QList<SiteRecord> records = site.records();
        int signIns = 0, bids = 0;
        for (const SiteRecord &r : records) {
            if (r.kind == "signin") {
                ++signIns;
                QCOMPARE(r.userId, QStringLiteral("alice"));
            } else if (r.kind == "bid") {
                ++bids;
                QCOMPARE(r.item, item);
                QCOMPARE(r.amount, QStringLiteral("12.50"));
                // Confirmed between 4 and 1 seconds before the bid moment on the site's clock
                // (the end as the item page states it, in whole seconds, less the bid offset).
                const double received =
                    ToDateTime(QDateTime::fromString(r.siteTime, "yyyy-MM-dd hh:mm:ss.zzz"));
                const double siteBidMoment =
                    TextToFloat(MainWindowProbe(main).Auctions->row(0).subItem(col::EndMoment))
                    - bidOffset * kOneSecond;
                const double beforeBidMoment = (siteBidMoment - received) * 86400;
                QVERIFY2(beforeBidMoment >= 0.95 && beforeBidMoment <= 4.05,
                         qPrintable(QString::number(beforeBidMoment)));
            }
        }
        QCOMPARE(bids, 1);
        QVERIFY(signIns >= 1);
        QCOMPARE(messages.size(), 1);
    }

    // The real agent against a site that shows pages it did not ask for: a "please wait" page
    // between the sign-in and the bid page, or "500 Server busy" for its first request of the
    // bid page. It waits, asks again where needed, and places exactly one bid.
    void pagesItDidNotExpect_data()
    {
        QTest::addColumn<QStringList>("siteArguments");
        QTest::addColumn<bool>("busyOnce");
        QTest::newRow("a page between the sign-in and the bid page")
            << QStringList{"--interstitial"} << false;
        QTest::newRow("500 once for the bid page") << QStringList() << true;
    }
    void pagesItDidNotExpect()
    {
        QFETCH(QStringList, siteArguments);
        QFETCH(bool, busyOnce);
        TempWorkDir dir;
        ProcessReaper reaper(dir.path(), "kestrin");
        PracticeSiteProcess site;
        QVERIFY(site.startInLocalZone(QStringList{"--user", "alice", "--password", "pw"}
                                      + siteArguments));
        site.writeHostOverrides(settings::kFileName);
        const QString item = site.createAuction("Fountain pen", 90);
        QVERIFY(!item.isEmpty());
        if (busyOnce) {
            int status = 0;
            site.get("/admin/fail-next?path=/ws/eBayISAPI.dll&status=500", &status);
            QCOMPARE(status, 200);
        }
        const double bidIn = 30;
        const double bid = SystemClock::instance().Now() + bidIn * kOneSecond;
        const QString jobFile = jobfiles::NewBidJobFileName(item);
        jobfiles::WriteJobFile(jobFile, jobfiles::ComposeBidJob({"Fountain pen", FloatToText(bid),
                                                                 "alice", "pw", "12.50", item}));
        const Result<qint64> started = jobfiles::AgentStarter().Start(jobFile);
        QVERIFY2(started, qPrintable(started.error()));

        auto events = [] {
            QStringList seen;
            for (const journal::Entry &e : journal::ParseLines(readFile(journal::kFileName)))
                seen.append(e.event + QLatin1Char('|') + e.detail);
            return seen;
        };
        QTRY_VERIFY_WITH_TIMEOUT(!events().isEmpty()
                                     && journal::IsFinal(events().last().section('|', 0, 0)),
                                 int(bidIn * 1000) + 30000);
        const QStringList seen = events();
        QVERIFY2(seen.last().startsWith("answered|"), qPrintable(seen.join(", ")));
        QVERIFY2(seen.contains("signed-in|"), qPrintable(seen.join(", ")));
        QCOMPARE(seen.filter(QRegularExpression("^confirmed\\|")).size(), 1);
        int bids = 0;
        for (const SiteRecord &r : site.records()) {
            if (r.kind == "bid") {
                ++bids;
                QCOMPARE(r.item, item);
                QCOMPARE(r.amount, QStringLiteral("12.50"));
            }
        }
        QCOMPARE(bids, 1);
        if (busyOnce)
            QVERIFY(site.stderrOutput().contains("FAILED /ws/eBayISAPI.dll with 500"));
        else
            QVERIFY(site.requestLog().contains("SignIn"));
    }

    // Two real agents against a site that drops every connection from their start for 35 s,
    // their bid moments 45 and 49 s after the start; the first confirmation to arrive is then
    // answered "503 Server busy" without being taken. Each auction gets exactly one taken bid
    // before its end, and each agent's journal tells the site's absence once.
    void siteAwayThenBusyAtTheConfirmation()
    {
        SiteFolder folder;
        QVERIFY(folder.start());
        PracticeSiteProcess &site = folder.site;
        const int bidOffset = 30;
        const QList<int> bidIn = {45, 49};
        QStringList items;
        for (int seconds : bidIn)
            items.append(site.createAuction("Desk lamp", seconds + bidOffset));
        QVERIFY(!items.contains(QString()));
        int status = 0;
        site.get("/admin/fail-next?path=/ws/eBayISAPI.dll&command=AcceptBid&status=503", &status);
        QCOMPARE(status, 200);
        site.get("/admin/down?seconds=35", &status);
        QCOMPARE(status, 200);
        const double start = SystemClock::instance().Now();
        for (int i = 0; i < items.size(); ++i) {
            const QString jobFile = jobfiles::NewBidJobFileName(items[i]);
            jobfiles::WriteJobFile(
                jobFile,
                jobfiles::ComposeBidJob({"Desk lamp", FloatToText(start + bidIn[i] * kOneSecond),
                                         "alice", "pw", "12.50", items[i]}));
            const Result<qint64> started = jobfiles::AgentStarter().Start(jobFile);
            QVERIFY2(started, qPrintable(started.error()));
        }

        // Each agent's journal, as "event|detail".
        auto events = [](const QString &item) {
            QStringList seen;
            for (const journal::Entry &e : journal::ParseLines(readFile(journal::kFileName))) {
                if (e.auctionId == item)
                    seen.append(e.event + QLatin1Char('|') + e.detail);
            }
            return seen;
        };
        auto over = [&](const QString &item) {
            const QStringList seen = events(item);
            return !seen.isEmpty() && journal::IsFinal(seen.last().section('|', 0, 0));
        };
        QTRY_VERIFY_WITH_TIMEOUT(over(items[0]) && over(items[1]), (bidIn[1] + 30) * 1000);

        for (int i = 0; i < items.size(); ++i) {
            const QStringList seen = events(items[i]);
            const QString all = seen.join(", ");
            QVERIFY2(seen.last().startsWith("answered|Bid confirmed"), qPrintable(all));
            QCOMPARE(seen.filter(QRegularExpression("^unreachable\\|")).size(), 1);
            QCOMPARE(seen.filter(QRegularExpression("^reachable\\|")).size(), 1);
            QVERIFY2(!seen.contains("failed|", Qt::CaseSensitive), qPrintable(all));
            int taken = 0;
            for (const SiteRecord &r : site.records()) {
                if (r.kind != "bid" || r.item != items[i])
                    continue;
                QVERIFY2(r.secondsBeforeEnd > 0, qPrintable(QString::number(r.secondsBeforeEnd)));
                QCOMPARE(r.amount, QStringLiteral("12.50"));
                taken += r.outcome == "high" || r.outcome == "outbid";
            }
            QCOMPARE(taken, 1);
        }
        // The first confirmation was answered 503 and went out again; the other went through.
        const QStringList first = events(items[0]);
        QVERIFY2(first.contains("confirm-failed|the site answered 503"),
                 qPrintable(first.join(", ")));
        QCOMPARE(first.filter(QRegularExpression("^confirmed\\|")).size(), 2);
        QVERIFY(site.stderrOutput().contains("FAILED /ws/eBayISAPI.dll AcceptBid with 503"));
        QCOMPARE(events(items[1]).filter(QRegularExpression("^confirmed\\|")).size(), 1);
    }

private:
    std::unique_ptr<UtilityForm> m_form;

    static bool hasBid(const PracticeSiteProcess &site)
    {
        for (const SiteRecord &r : site.records())
            if (r.kind == "bid")
                return true;
        return false;
    }
};

QTEST_MAIN(TestE2eBid)
#include "tst_e2e_bid.moc"
