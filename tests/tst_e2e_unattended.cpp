// Sniping with nobody at the machine: the tracker's own code with stand-in agents and with the
// real kestrin against the practice site. No auction may lose its bid or get two.
#include "Unit3.h"
#include "browser.h"
#include "browserdouble.h"
#include "datetime.h"
#include "instancelock.h"
#include "jobfiles.h"
#include "listview.h"
#include "messages.h"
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
#include <QTimeZone>
#include <QTreeWidget>
#include <QtTest>

using namespace testsupport;

namespace {

// A row due now: its launch moment a minute ago, its end well ahead.
GridRow dueRow(const QString &id, const QString &amount, const QString &description = QString())
{
    const double bid = Now() + 300 * kOneSecond;
    return GridRow{id, {"1 h 0 m", amount, description.isEmpty() ? "item " + id : description,
                        "12-11-26 10:00:00", "no", FloatToText(bid + 30 * kOneSecond),
                        FloatToText(bid), FloatToText(bid - 360 * kOneSecond)}};
}

// A stand-in for kestrin in the working directory, where the tracker looks for it first.
void writeAgentScript(const QByteArray &script)
{
    writeFile("kestrin", script);
    QFile::setPermissions("kestrin", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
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
    void initTestCase() { frmZazAza = new TfrmZazAza; }
    void cleanup()
    {
        SetMessageHooksForTesting({});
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
        writeAgentScript("#!/bin/sh\nsleep 3\ntail -n 1 \"$1\" > \"taken-$$\"\n");
        BrowserDouble bro;
        TfrmMn main(&bro);
        SetListViewRows(main.Grid, {dueRow("1", "5"), dueRow("2", "6"), dueRow("3", "7")});
        main.tmrTimer();
        QTRY_COMPARE_WITH_TIMEOUT(takenAuctions().size(), 3, 15000);
        QCOMPARE(takenAuctions(), (QStringList{"1", "2", "3"}));
    }

    // An unreadable row beside a due one: the due row is launched in that tick with nobody
    // clicking anything, and the report stays open without holding up later ticks.
    void unreadableRowHoldsUpNothing()
    {
        TempWorkDir dir;
        writeAgentScript("#!/bin/sh\ntail -n 1 \"$1\" > \"taken-$$\"\n");
        BrowserDouble bro;
        TfrmMn main(&bro);
        GridRow bad = dueRow("bad", "5");
        bad.subItems[col::BidMoment] = "soon";
        SetListViewRows(main.Grid, {bad, dueRow("good", "5")});
        main.tmrTimer();  // with the real message boxes: a modal one would never return here
        QCOMPARE(SubItem(main.Grid->topLevelItem(1), col::HasLaunched), QStringLiteral("yes"));
        QTRY_COMPARE_WITH_TIMEOUT(takenAuctions(), QStringList{"good"}, 10000);
        QMessageBox *box = visibleMessageBox();
        QVERIFY(box);
        QVERIFY(!box->isModal());
        QVERIFY(box->text().contains("bad"));

        // The next tick, box still open, launches what has become due, and tells nothing twice.
        QTreeWidgetItem *late = AppendListViewRow(main.Grid, dueRow("late", "5"));
        main.tmrTimer();
        QCOMPARE(SubItem(late, col::HasLaunched), QStringLiteral("yes"));
        int boxes = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            boxes += qobject_cast<QMessageBox *>(w) && w->isVisible();
        QCOMPARE(boxes, 1);
    }

    // The real agent started after its bid moment (the machine slept) still bids, once.
    void lateAgentStillBids()
    {
        TempWorkDir dir;
        ProcessReaper reaper(dir.path(), "kestrin");
        PracticeSiteProcess site;
        QVERIFY(site.start({"--zone", QString::fromLatin1(QTimeZone::systemTimeZoneId())}));
        site.writeHostOverrides(settings::kFileName);
        const QString item = site.createAuction("Pocket watch", 90);
        QVERIFY(!item.isEmpty());
        jobfiles::BidJob job{"Pocket watch", FloatToText(Now() - 8 * kOneSecond), "alice", "pw",
                             "31.00", item};
        const QString jobFile = jobfiles::NewBidJobFileName(item);
        jobfiles::WriteJobFile(jobFile, jobfiles::ComposeBidJob(job));
        QString reason;
        QVERIFY2(jobfiles::StartAgent(jobFile, &reason), qPrintable(reason));
        QTRY_VERIFY_WITH_TIMEOUT(bidsPlaced(site, 1), 60000);
        QTest::qWait(6000);  // time for a second confirmation, which must not come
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
        TempWorkDir dir;
        ProcessReaper reaper(dir.path(), "kestrin");
        PracticeSiteProcess site;
        QVERIFY(site.start({"--zone", QString::fromLatin1(QTimeZone::systemTimeZoneId()),
                            "--user", "alice", "--password", "pw"}));
        site.writeHostOverrides(settings::kFileName);
        const int bidOffset = 30;
        const QStringList titles = {QString("Lamp\u2028shade"), "Vintage eBayTime clock"};
        const QStringList amounts = {"12.50", "7"};
        QStringList items;
        for (const QString &title : titles)
            items.append(site.createAuction(title, bidOffset + 28));
        QVERIFY(!items.contains(QString()));

        QStringList messages;
        SetMessageHooksForTesting({[&](const QString &t) { messages.append(t); },
                                   [&](const QString &t) { messages.append("error: " + t); }, {}, {}});
        TfrmMn main;  // with its own Qt WebEngine browser
        main.edtOfst->setText(QString::number(bidOffset));
        main.edtEbId->setText("alice");
        main.edtEbPswrd->setText("pw");
        for (const QString &item : items) {
            QSignalSpy loaded(main.bro, &Browser::DocumentComplete);
            main.bro->Navigate(siteaddress::ItemView(SiteHosts::Load(), item));
            QVERIFY(loaded.wait(30000));
            QTRY_VERIFY_WITH_TIMEOUT(main.bro->Title().contains(item), 10000);
            main.btnAddClick();
        }
        QCOMPARE(main.Grid->topLevelItemCount(), 2);
        QCOMPARE(SubItem(main.Grid->topLevelItem(0), col::Description), QStringLiteral("Lamp shade"));
        for (int i = 0; i < 2; ++i)
            SetSubItem(main.Grid->topLevelItem(i), col::Amount, amounts[i]);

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
        QCOMPARE(messages.size(), 2);  // "Item added." twice, nothing else
    }

    // A second tracker in the same folder tells the user and ends; once the first has gone
    // (even killed), a tracker starts there again.
    void secondTrackerEnds()
    {
        TempWorkDir dir;
        ProcessReaper browsers(dir.path(), "QtWebEngineProcess");
        writeFile(settings::kFileName, "[main]\r\nshwTip=0\r\n");
        writeAgentScript("#!/bin/sh\nprintf 0 > BID.ACK\n");
        QProcess first;
        first.setWorkingDirectory(dir.path());
        first.start(binPath("corvane"), {});
        QVERIFY(first.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists("corvane.lock"), 10000);

        QStringList messages;
        SetMessageHooksForTesting({[&](const QString &t) { messages.append(t); }, {}, {}, {}});
        {
            TrackerInstanceLock lock;
            QVERIFY(!EnsureOnlyTrackerHere(lock));
        }
        QCOMPARE(messages, QStringList{TrackerInstanceLock::AlreadyRunningMessage()});
        QVERIFY(messages.first().contains(QDir::currentPath()));
        QCOMPARE(first.state(), QProcess::Running);

        first.kill();
        QVERIFY(first.waitForFinished(10000));
        TrackerInstanceLock again;
        QVERIFY(EnsureOnlyTrackerHere(again));
        QCOMPARE(messages.size(), 1);
    }
};

QTEST_MAIN(TestE2eUnattended)
#include "tst_e2e_unattended.moc"
