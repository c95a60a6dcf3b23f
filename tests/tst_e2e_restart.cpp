// Snipes started again with the real programs against the practice site: an agent killed in
// its countdown, and an agent whose sign-in was refused until the user saved the right
// password. Each auction gets exactly one bid before its end, counted in the site's log.
#include "auctionmodel.h"
#include "datetime.h"
#include "guisupport.h"
#include "journal.h"
#include "mainwindow.h"
#include "mainwindowprobe.h"
#include "practicesiteprocess.h"
#include "testsupport.h"

#include <QLineEdit>
#include <QTimer>
#include <QtTest>

#include <csignal>

using namespace testsupport;

namespace {

QList<journal::Entry> linesOf(const QString &auctionId)
{
    QList<journal::Entry> lines;
    if (!QFile::exists(journal::kFileName))
        return lines;
    for (const journal::Entry &e : journal::ParseLines(readFile(journal::kFileName))) {
        if (e.auctionId == auctionId)
            lines.append(e);
    }
    return lines;
}

int count(const QString &auctionId, const QString &event)
{
    int n = 0;
    for (const journal::Entry &e : linesOf(auctionId))
        n += e.event == event;
    return n;
}

QList<SiteRecord> bidsOn(const PracticeSiteProcess &site, const QString &item)
{
    QList<SiteRecord> bids;
    for (const SiteRecord &r : site.records()) {
        if (r.kind == "bid" && r.item == item)
            bids.append(r);
    }
    return bids;
}

// One snipe through the real tracker window, with the tracker's one-second round (the journal
// read, the agents looked after) running as its window runs it, launched at once.
struct OneSnipe {
    TestEnvironment env;
    SiteFolder folder;
    QString item;
    double bid = 0;
    double bidIn = 0;
    std::unique_ptr<TfrmMn> main;
    QTimer timer;

    bool launch(const QString &title, double secondsToBid, const QString &password)
    {
        if (!folder.start())
            return false;
        bidIn = secondsToBid;
        item = folder.site.createAuction(title, bidIn + 30);
        bid = SystemClock::instance().Now() + bidIn * kOneSecond;
        main = std::make_unique<TfrmMn>(nullptr, env.withSystemClock());
        main->clockOffset = 0;
        main->edtEbId->setText("alice");
        main->edtEbPswrd->setText(password);
        MainWindowProbe(main).Auctions->setRows({AuctionRow(item, bid).amount("12.50")});
        timer.setInterval(1000);
        QObject::connect(&timer, &QTimer::timeout, main.get(), [this] {
            MainWindowProbe(main).ReadJournal();
            MainWindowProbe(main).CheckSnipesAtRisk();
        });
        timer.start();
        main->tmrTimer();
        return !item.isEmpty();
    }
    QList<qint64> agents() const { return processesIn(folder.dir.path(), "kestrin"); }
    // After the bid moment, once every agent has ended: the site's bids on the auction.
    QList<SiteRecord> bidsAtTheEnd()
    {
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT(count(item, journal::Answered) > 0, int(bidIn * 1000) + 20000);
            QTRY_COMPARE_WITH_TIMEOUT(agents().size(), 0, 60000);
        }();
        return bidsOn(folder.site, item);
    }
};

}  // namespace

class TestE2eRestart : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { m_form = std::make_unique<UtilityForm>(); }
    void cleanupTestCase() { m_form.reset(); }

    // Killed (SIGKILL) 55 s before its bid moment, with its bid page loaded: the snipe is
    // started again and bids once.
    void killedAgentIsStartedAgain()
    {
        OneSnipe snipe;
        QVERIFY(snipe.launch("Fountain pen", 70, "pw"));
        QTRY_VERIFY_WITH_TIMEOUT(count(snipe.item, journal::PageLoaded) > 0, 40000);
        const QList<qint64> agents = snipe.agents();
        QCOMPARE(agents.size(), 1);
        const double killAt = snipe.bid - 55 * kOneSecond;
        QTRY_VERIFY_WITH_TIMEOUT(SystemClock::instance().Now() >= killAt, 60000);
        QCOMPARE(::kill(pid_t(agents.first()), SIGKILL), 0);

        QTRY_COMPARE_WITH_TIMEOUT(count(snipe.item, journal::Restarted), 1, 10000);
        const QList<SiteRecord> bids = snipe.bidsAtTheEnd();
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(bids.size(), 1);
        QVERIFY2(bids.first().secondsBeforeEnd > 0,
                 qPrintable(QString::number(bids.first().secondsBeforeEnd)));
        QCOMPARE(count(snipe.item, journal::Failed), 0);
    }

    // A wrong password: the site refuses the sign-in and the agent ends. The right password
    // saved: the snipe is started again and bids once.
    void rightPasswordAfterAWrongOne()
    {
        OneSnipe snipe;
        QVERIFY(snipe.launch("Pocket watch", 60, "wrong"));
        TfrmMn &main = *snipe.main;
        QTRY_VERIFY_WITH_TIMEOUT(count(snipe.item, journal::SignInRefused) == 1, 40000);
        MainWindowProbe(main).ReadJournal();
        QCOMPARE(MainWindowProbe(main).Auctions->statusText(0),
                 QStringLiteral("failed: the site refused the sign-in"));
        // Saved while the refused agent still closes: it is started again once that is gone.
        main.edtEbPswrd->setText("pw");
        main.btnSvClick();
        QTRY_COMPARE_WITH_TIMEOUT(count(snipe.item, journal::Restarted), 1, 60000);
        const QList<SiteRecord> bids = snipe.bidsAtTheEnd();
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(bids.size(), 1);
        QVERIFY(bids.first().secondsBeforeEnd > 0);
        QCOMPARE(bids.first().amount, QStringLiteral("12.50"));
    }

private:
    std::unique_ptr<UtilityForm> m_form;
};

QTEST_MAIN(TestE2eRestart)
#include "tst_e2e_restart.moc"
