// How snipes end, with the real agents against the practice site, all at once: a bid that is
// answered, one whose amount changes after its agent started, one called off, a wrong
// password and an item that does not exist. The journal tells each, and every agent ends by
// itself.
#include "auctionmodel.h"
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

#include <QtTest>

using namespace testsupport;

namespace {

QStringList eventsOf(const QString &auctionId)
{
    QStringList events;
    for (const journal::Entry &e : journal::ParseLines(readFile(journal::kFileName))) {
        if (e.auctionId == auctionId)
            events.append(e.event);
    }
    return events;
}

QMultiMap<QString, QString> bidsBy(const PracticeSiteProcess &site)
{
    QMultiMap<QString, QString> bids;
    for (const SiteRecord &r : site.records()) {
        if (r.kind == "bid")
            bids.insert(r.item, r.amount);
    }
    return bids;
}

}  // namespace

class TestE2eOutcomes : public QObject {
    Q_OBJECT
private slots:
    void snipesEndAndSayHow()
    {
        UtilityForm form;
        TestEnvironment env;
        SiteFolder folder;
        QVERIFY(folder.start());
        PracticeSiteProcess &site = folder.site;
        const int bidOffset = 30;
        const double bidIn = 40;
        const QString answered = site.createAuction("Fountain pen", bidOffset + bidIn);
        const QString changed = site.createAuction("Pocket watch", bidOffset + bidIn);
        const QString calledOff = site.createAuction("Desk lamp", bidOffset + bidIn);
        const QString refused = site.createAuction("Brass telescope", bidOffset + bidIn);
        const QString missing = QStringLiteral("999999999999");
        const double bid = SystemClock::instance().Now() + bidIn * kOneSecond;

        // Three through the tracker's own scheduler; two more with jobs of their own.
        TfrmMn main(nullptr, env.withSystemClock());
        main.edtEbId->setText("alice");
        main.edtEbPswrd->setText("pw");
        MainWindowProbe(main).Auctions->setRows({AuctionRow(answered, bid).amount("12.50"),
                                                 AuctionRow(changed, bid).amount("12.50"),
                                                 AuctionRow(calledOff, bid).amount("12.50")});
        main.tmrTimer();
        for (const auto &[item, password] : {std::pair{refused, QStringLiteral("wrong")},
                                             std::pair{missing, QStringLiteral("pw")}}) {
            const QString jobFile = jobfiles::NewBidJobFileName(item);
            jobfiles::WriteJobFile(jobFile, jobfiles::ComposeBidJob({"", FloatToText(bid), "alice",
                                                                     password, "7", item}));
            const Result<qint64> started = jobfiles::AgentStarter().Start(jobFile);
            QVERIFY2(started, qPrintable(started.error()));
        }

        // Once their agents work, one auction gets a new amount and one is called off.
        QTRY_VERIFY_WITH_TIMEOUT(eventsOf(changed).contains(journal::PageLoaded)
                                     && eventsOf(calledOff).contains(journal::PageLoaded),
                                 30000);
        MainWindowProbe(main).ReadJournal();
        env.messages.answer = "33";
        main.Grid->setCurrentIndex(MainWindowProbe(main).Auctions->index(1, 0));
        main.ChangeSnipeAmountForSelected1Click();
        env.messages.answer = "0";
        main.Grid->setCurrentIndex(MainWindowProbe(main).Auctions->index(2, 0));
        main.ChangeSnipeAmountForSelected1Click();
        QVERIFY(env.messages.messages.isEmpty());

        // The missing item and the refused account end long before any bid moment (the page
        // that is not the bid form is asked for three times more, 5 s apart).
        QTRY_COMPARE_WITH_TIMEOUT(eventsOf(missing).value(eventsOf(missing).size() - 1),
                                  journal::Failed, 45000);
        QTRY_VERIFY_WITH_TIMEOUT(eventsOf(refused).contains(journal::SignInRefused), 30000);
        // The site saw three sign-ins with the wrong password, no more.
        QCOMPARE(site.stderrOutput().count("SIGNIN REJECTED"), 3);
        QTRY_VERIFY_WITH_TIMEOUT(eventsOf(calledOff).contains(journal::Cancelled), 10000);

        // After the bid moments: the answered bid and the changed amount reached the site.
        QTRY_VERIFY_WITH_TIMEOUT(eventsOf(answered).contains(journal::Answered)
                                     && eventsOf(changed).contains(journal::Answered),
                                 int(bidIn * 1000) + 20000);
        const QMultiMap<QString, QString> bids = bidsBy(site);
        QCOMPARE(bids.values(answered), QStringList{"12.50"});
        QCOMPARE(bids.values(changed), QStringList{"33"});
        QVERIFY(!bids.contains(calledOff));
        QVERIFY(!bids.contains(refused));
        QCOMPARE(eventsOf(answered).mid(eventsOf(answered).indexOf(journal::Confirmed)),
                 (QStringList{journal::Confirmed, journal::Answered}));
        QVERIFY(!eventsOf(refused).contains(journal::Confirmed));

        // The grid says how each ended.
        MainWindowProbe(main).ReadJournal();
        QCOMPARE(MainWindowProbe(main).Auctions->statusText(0).left(14),
                 QStringLiteral("site answered "));
        QCOMPARE(MainWindowProbe(main).Auctions->statusText(2), QStringLiteral("cancelled"));

        // No agent stays behind: each closes by itself once it is done.
        QTRY_COMPARE_WITH_TIMEOUT(processesIn(folder.dir.path(), "kestrin").size(), 0, 60000);
    }

    // A rehearsal with the real agent: the bid page, the sign-in and the bid form, written
    // down as rehearsed; no bid reaches the site.
    void rehearsalPlacesNoBid()
    {
        UtilityForm form;
        TestEnvironment env;
        SiteFolder folder;
        QVERIFY(folder.start());
        PracticeSiteProcess &site = folder.site;
        const QString item = site.createAuction("Fountain pen", 40);
        TfrmMn main(nullptr, env.withSystemClock());
        main.edtEbId->setText("alice");
        main.edtEbPswrd->setText("pw");
        // Its bid moment has passed: a real snipe would confirm at once, a rehearsal never.
        MainWindowProbe(main).Auctions->setRows(
            {AuctionRow(item, SystemClock::instance().Now() - kOneSecond).amount("12.50")});
        main.Grid->setCurrentIndex(MainWindowProbe(main).Auctions->index(0, 0));
        main.RehearseSnipe1Click();
        QTRY_VERIFY_WITH_TIMEOUT(eventsOf(item).contains(journal::Rehearsed), 30000);
        QVERIFY(eventsOf(item).contains(journal::SignedIn));
        // Once its agent has closed, nothing more can reach the site.
        QTRY_COMPARE_WITH_TIMEOUT(processesIn(folder.dir.path(), "kestrin").size(), 0, 60000);
        QVERIFY(!bidsBy(site).contains(item));
        QVERIFY(!eventsOf(item).contains(journal::Confirmed));
        MainWindowProbe(main).ReadJournal();
        // The rehearsal's lines say so in their detail; the status names the page found.
        const QString status = MainWindowProbe(main).Auctions->statusText(0);
        QVERIFY2(status.startsWith(QStringLiteral("rehearsal passed: "))
                     && status.endsWith(QStringLiteral("Review and confirm your bid")),
                 qPrintable(status));
        QCOMPARE(MainWindowProbe(main).Auctions->row(0).subItem(col::HasLaunched),
                 QStringLiteral("no"));
    }
};

QTEST_MAIN(TestE2eOutcomes)
#include "tst_e2e_outcomes.moc"
