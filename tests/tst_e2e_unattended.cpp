// Sniping with nobody at the machine: the tracker's own code with stand-in agents and with the
// real kestrin against the practice site. No auction may lose its bid or get two.
#include "auctionmodel.h"
#include "browser.h"
#include "browserdouble.h"
#include "datetime.h"
#include "guisupport.h"
#include "instancelock.h"
#include "jobfiles.h"
#include "mainwindow.h"
#include "mainwindowprobe.h"
#include "numbertext.h"
#include "practicesiteprocess.h"
#include "settings.h"
#include "testsupport.h"
#include "trackedauction.h"
#include "zazaza.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QSet>
#include <QSignalSpy>
#include <QtTest>

using namespace testsupport;

namespace {

// A row due now: its launch moment a minute ago, its end well ahead.
AuctionRow dueRow(const QString &id, const QString &amount)
{
    return AuctionRow(id, SystemClock::instance().Now() + 300 * kOneSecond).amount(amount);
}

QStringList takenAuctions()
{
    QStringList ids;
    for (const QString &name : QDir().entryList({"taken-*"}, QDir::Files))
        ids.append(QString::fromLatin1(readFile(name)).trimmed());
    ids.sort();
    return ids;
}

QMessageBox *visibleMessageBox()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
            return box;
    }
    return nullptr;
}

bool bidsPlaced(const PracticeSiteProcess &site, int count)
{
    int bids = 0;
    for (const SiteRecord &r : site.records())
        bids += r.kind == "bid";
    return bids >= count;
}

}  // namespace

class TestE2eUnattended : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { m_form = std::make_unique<UtilityForm>(); }
    void cleanupTestCase() { m_form.reset(); }
    void init() { m_env = std::make_unique<TestEnvironment>(); }
    void cleanup()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMessageBox *>(w))
                w->close();
        }
    }

    // Three auctions due in one tick, with agents that read their job only 3 s after their
    // start: each auction is taken once, whatever the agents' start-up time.
    void threeDueAuctionsEachTakenOnce()
    {
        TempWorkDir dir;
        WriteAgentScript(
            "#!/bin/sh\nsleep 3\ntail -n 1 \"$1\" > \"part-$$\" && mv \"part-$$\" \"taken-$$\"\n");
        BrowserDouble bro;
        TfrmMn main(&bro, m_env->withSystemClock());
        MainWindowProbe(main).Auctions->setRows(
            {dueRow("1", "5"), dueRow("2", "6"), dueRow("3", "7")});
        main.tmrTimer();
        QTRY_COMPARE_WITH_TIMEOUT(takenAuctions().size(), 3, 15000);
        QCOMPARE(takenAuctions(), (QStringList{"1", "2", "3"}));
    }

    // An unreadable row beside a due one: the due row is launched in that tick with nobody
    // clicking anything, and the report stays open without holding up later ticks.
    void unreadableRowHoldsUpNothing()
    {
        TempWorkDir dir;
        WriteAgentScript(
            "#!/bin/sh\ntail -n 1 \"$1\" > \"part-$$\" && mv \"part-$$\" \"taken-$$\"\n");
        Environment env = m_env->withSystemClock();
        env.messages = &BoxMessages::instance();
        BrowserDouble bro;
        TfrmMn main(&bro, env);
        MainWindowProbe(main).Auctions->setRows(
            {dueRow("bad", "5").bidMoment("soon"), dueRow("good", "5")});
        main.tmrTimer();  // with the real message boxes: a modal one would never return here
        QCOMPARE(MainWindowProbe(main).Auctions->row(1).subItem(col::HasLaunched),
                 QStringLiteral("yes"));
        QTRY_COMPARE_WITH_TIMEOUT(takenAuctions(), QStringList{"good"}, 10000);
        QMessageBox *box = visibleMessageBox();
        QVERIFY(box);
        QVERIFY(!box->isModal());
        QVERIFY(box->text().contains("bad"));

        // The next tick, box still open, launches what has become due, and tells nothing twice.
        const int late = MainWindowProbe(main).Auctions->append(dueRow("late", "5"));
        main.tmrTimer();
        QCOMPARE(MainWindowProbe(main).Auctions->row(late).subItem(col::HasLaunched),
                 QStringLiteral("yes"));
        int boxes = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            boxes += qobject_cast<QMessageBox *>(w) && w->isVisible();
        QCOMPARE(boxes, 1);
    }

    // The real agent started after its bid moment (the machine slept) still bids, once.
    void lateAgentStillBids()
    {
        SiteFolder folder;
        QVERIFY(folder.start({}));
        PracticeSiteProcess &site = folder.site;
        const QString item = site.createAuction("Pocket watch", 90);
        QVERIFY(!item.isEmpty());
        jobfiles::BidJob job{
            "Pocket watch", FloatToText(SystemClock::instance().Now() - 8 * kOneSecond),
            "alice",        "pw",
            "31.00",        item};
        const QString jobFile = jobfiles::NewBidJobFileName(item);
        jobfiles::WriteJobFile(jobFile, jobfiles::ComposeBidJob(job));
        const Result<qint64> started = jobfiles::AgentStarter().Start(jobFile);
        QVERIFY2(started, qPrintable(started.error()));
        QTRY_VERIFY_WITH_TIMEOUT(bidsPlaced(site, 1), 60000);
        // The agent's end comes after any second confirmation it could send.
        QTRY_VERIFY_WITH_TIMEOUT(processesIn(folder.dir.path(), "kestrin").isEmpty(), 60000);
        int bids = 0;
        for (const SiteRecord &r : site.records()) {
            if (r.kind != "bid")
                continue;
            ++bids;
            QCOMPARE(r.item, item);
            QCOMPARE(r.amount, QStringLiteral("31.00"));
        }
        QCOMPARE(bids, 1);
    }

    // A title with a line separator and one that mentions "eBayTime" reach the site as the
    // right item and amount, from the item page through the real agent.
    void awkwardTitlesReachTheSite()
    {
        SiteFolder folder;
        QVERIFY(folder.start());
        PracticeSiteProcess &site = folder.site;
        const int bidOffset = 30;
        const QStringList titles = {QString("Lamp\u2028shade"), "Vintage eBayTime clock"};
        const QStringList amounts = {"12.50", "7"};
        QStringList items;
        for (const QString &title : titles)
            items.append(site.createAuction(title, bidOffset + 28));
        QVERIFY(!items.contains(QString()));

        const QStringList &messages = m_env->messages.all;
        TfrmMn main(nullptr, m_env->withSystemClock());  // with its own Qt WebEngine browser
        main.edtOfst->setText(QString::number(bidOffset));
        main.edtEbId->setText("alice");
        main.edtEbPswrd->setText("pw");
        for (const QString &item : items) {
            QSignalSpy loaded(main.bro, &Browser::DocumentComplete);
            main.bro->Navigate(siteaddress::ItemView(SiteHosts::Load(), item));
            QVERIFY(loaded.wait(30000));
            QString title;
            QTRY_VERIFY_WITH_TIMEOUT(
                (main.bro->Title([&](const QString &t) { title = t; }), title.contains(item)),
                10000);
            const int before = MainWindowProbe(main).Auctions->count();
            main.btnAddClick();
            QTRY_VERIFY_WITH_TIMEOUT(MainWindowProbe(main).Auctions->count() > before, 10000);
        }
        QCOMPARE(MainWindowProbe(main).Auctions->count(), 2);
        QCOMPARE(MainWindowProbe(main).Auctions->row(0).subItem(col::Description),
                 QStringLiteral("Lamp shade"));
        for (int i = 0; i < 2; ++i)
            MainWindowProbe(main).Auctions->setSubItem(i, col::Amount, amounts[i]);

        main.tmrTimer();
        QTRY_VERIFY_WITH_TIMEOUT(bidsPlaced(site, 2), 90000);
        QMap<QString, QString> bids;
        for (const SiteRecord &r : site.records()) {
            if (r.kind == "bid")
                bids.insert(r.item, r.amount);
        }
        QCOMPARE(bids.size(), 2);
        QCOMPARE(bids.value(items[0]), amounts[0]);
        QCOMPARE(bids.value(items[1]), amounts[1]);
        QCOMPARE(messages.count("Item added.  Right click to enter a snipe bid amount."), 2);
    }

    // A second tracker in the same folder tells the user and ends; once the first has gone
    // (even killed), a tracker starts there again.
    void secondTrackerEnds()
    {
        TempWorkDir dir;
        ProcessReaper browsers(dir.path(), "QtWebEngineProcess");
        writeFile(settings::kFileName, "[main]\r\nshwTip=0\r\n");
        WriteAgentScript("#!/bin/sh\nprintf 0 > BID.ACK\n");
        QProcess first;
        first.setWorkingDirectory(dir.path());
        first.start(binPath("corvane"), {});
        QVERIFY(first.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists("corvane.lock"), 10000);

        const QStringList &messages = m_env->messages.messages;
        {
            TrackerInstanceLock lock;
            QVERIFY(!EnsureOnlyTrackerHere(lock, m_env->messages));
        }
        QCOMPARE(messages, QStringList{TrackerInstanceLock::AlreadyRunningMessage()});
        QVERIFY(messages.first().contains(QDir::currentPath()));
        QCOMPARE(first.state(), QProcess::Running);

        first.kill();
        QVERIFY(first.waitForFinished(10000));
        TrackerInstanceLock again;
        QVERIFY(EnsureOnlyTrackerHere(again, m_env->messages));
        QCOMPARE(messages.size(), 1);
    }

private:
    std::unique_ptr<UtilityForm> m_form;
    std::unique_ptr<TestEnvironment> m_env;
};

QTEST_MAIN(TestE2eUnattended)
#include "tst_e2e_unattended.moc"
