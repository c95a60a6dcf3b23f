// The bid journal: its lines, its appending from several agents at once, the tracker's
// reading of it as it grows, and the status each state of a snipe shows in the grid.
#include "auctionmodel.h"
#include "datetime.h"
#include "journal.h"
#include "numbertext.h"
#include "snipestatus.h"
#include "testsupport.h"

#include <QFileInfo>
#include <QProcess>
#include <QtTest>
#include <memory>

using namespace testsupport;

namespace {

// Every entry built by entry() carries this moment, so its text form is the same 23-character time
// field at the start of each expected line.
const double kMoment = EncodeDateTime(2026, 12, 12, 15, 30, 12, 345);

// Builds an entry for the given event with amount 12.50; detail defaults to empty and the auction
// id to 110000000001, the id the expected line heads hold.
journal::Entry entry(const QString &event, const QString &detail = QString(),
                     const QString &id = QStringLiteral("110000000001"))
{
    return journal::Entry{kMoment, id, QStringLiteral("12.50"), event, detail};
}

// Fault codes beside plain byte counts: kWhole lets the write through whole, kAllButBreak drops
// only the last byte, the line's LF, and any other negative, such as -1, refuses the write.
constexpr int kWhole = -2;
constexpr int kAllButBreak = -3;

// A writer whose writes go in short or fail as its list of faults says, one per write.
class FaultyWriter : public journal::Writer {
public:
    // Consumed one per write from the front; mutable because WriteAtEnd is const. Once the list is
    // empty, every write goes in whole.
    mutable QList<int> faults;

protected:
    // Overrides the writer's append: a non-negative fault writes that many leading bytes and
    // returns the count, so the Writer sees a short write, while a refusing fault returns -1
    // without writing anything.
    qint64 WriteAtEnd(QFile &file, const QByteArray &bytes) const override
    {
        const int fault = faults.isEmpty() ? kWhole : faults.takeFirst();
        if (fault == kWhole)
            return file.write(bytes);
        if (fault < 0 && fault != kAllButBreak)
            return -1;
        // For kAllButBreak the cut is size - 1, which leaves only the trailing LF unwritten.
        const qsizetype cut = fault == kAllButBreak ? bytes.size() - 1 : fault;
        return file.write(bytes.left(cut));
    }
};

}  // namespace

// Registers journal::Entry as a QTest data column type.
Q_DECLARE_METATYPE(journal::Entry)

class TestJournal : public QObject {
    Q_OBJECT
private slots:
    void lines_data()
    {
        QTest::addColumn<journal::Entry>("written");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("detailRead");
        // Time, auction id and amount, each followed by a tab; event and detail follow, with a tab
        // between them, and every line ends in a single LF.
        const QByteArray head = "2026-12-12T15:30:12.345\t110000000001\t12.50\t";
        // Events with no detail still write the tab before the empty detail field, so each line
        // keeps five fields.
        for (const QString &event : {journal::Started, journal::PageLoaded, journal::SignedIn,
                                     journal::SignInRefused, journal::Cancelled})
            QTest::newRow(qPrintable(event)) << entry(event) << head + event.toUtf8() + "\t\n"
                                             << "";
        QTest::newRow("confirmed")
            << entry(journal::Confirmed, "2.713") << head + "confirmed\t2.713\n"
            << "2.713";
        QTest::newRow("answered") << entry(journal::Answered, "Bid confirmed")
                                  << head + "answered\tBid confirmed\n"
                                  << "Bid confirmed";
        QTest::newRow("failed") << entry(journal::Failed, "Item not found")
                                << head + "failed\tItem not found\n"
                                << "Item not found";
        // Tab, CR, LF and U+2028 each become one blank, which is why CR LF leaves two blanks
        // between "confirmed" and "for".
        QTest::newRow("tab and breaks in a title")
            << entry(journal::Answered, QString("Bid\tconfirmed\r\nfor a\u2028lamp"))
            << head + "answered\tBid confirmed  for a lamp\n"
            << "Bid confirmed  for a lamp";
        // A non-ASCII detail is written as UTF-8 bytes and decodes back to the same text.
        QTest::newRow("not ASCII")
            << entry(journal::Answered, QString("Gebot best\u00e4tigt \u20ac"))
            << head + "answered\tGebot best\xc3\xa4tigt \xe2\x82\xac\n"
            << QString("Gebot best\u00e4tigt \u20ac");
    }
    void lines()
    {
        QFETCH(journal::Entry, written);
        QFETCH(QByteArray, line);
        QFETCH(QString, detailRead);
        QCOMPARE(journal::FormatLine(written), line);
        // The formatted line is parsed back, and its detail is compared with detailRead because
        // separators were written as blanks.
        const QList<journal::Entry> read = journal::ParseLines(line);
        QCOMPARE(read.size(), 1);
        QCOMPARE(read[0].time, written.time);
        QCOMPARE(read[0].auctionId, written.auctionId);
        QCOMPARE(read[0].event, written.event);
        QCOMPARE(read[0].detail, detailRead);
    }

    // Lines that are not the journal's are passed over; a line still being written waits.
    void readerPassesOverWhatItCannotRead()
    {
        const QByteArray good = journal::FormatLine(entry(journal::Started, "BID-1-1.TDL"));
        // After the first good line come junk, a time with a blank instead of T and no
        // milliseconds, a month 13, a second good line, and the first 20 bytes of a good line with
        // no LF; only the two good lines count.
        const QByteArray text = good + "junk\n" + "2026-12-12 15:30:12\ta\tb\tc\td\n"
                                + "2026-13-12T15:30:12.345\ta\tb\tc\td\n" + good + good.left(20);
        QCOMPARE(journal::ParseLines(text).size(), 2);

        // A lone CR inside a field (found by fuzzing) reads as the blank it is written as, so
        // that a line read and written again reads the same.
        const QList<journal::Entry> stray =
            journal::ParseLines("2026-12-12T09:00:01.500\t7\t5\tfai\rled\tx\ry\n");
        QCOMPARE(stray.size(), 1);
        QCOMPARE(stray[0].event, QStringLiteral("fai led"));
        // Formatting the parsed entry and parsing it again gives an equal entry.
        QCOMPARE(journal::ParseLines(journal::FormatLine(stray[0])), stray);
    }

    void momentText()
    {
        double back = 0;
        QCOMPARE(MomentText(kMoment), QStringLiteral("2026-12-12T15:30:12.345"));
        // The text reads back to exactly the same double.
        QVERIFY(TryMomentFromText(MomentText(kMoment), &back));
        QCOMPARE(back, kMoment);
        // Rejected in turn: milliseconds missing, February 30, and a non-digit in the
        // milliseconds.
        QVERIFY(!TryMomentFromText(u"2026-12-12T15:30:12", &back));
        QVERIFY(!TryMomentFromText(u"2026-02-30T15:30:12.345", &back));
        QVERIFY(!TryMomentFromText(u"2026-12-12T15:30:12.34x", &back));
    }

    // The file is its owner's alone; the follower reads each whole line once, waits for a
    // line still being written, and starts over with a journal that was emptied.
    void appendAndFollow()
    {
        TempWorkDir dir;
        journal::Follower follower;
        // Polling before the journal file exists yields nothing.
        QVERIFY(follower.Poll().isEmpty());
        QVERIFY(journal::Append(journal::kFileName, entry(journal::Started, "BID-1-1.TDL")));
        // 0x0077 masks Qt's group and other read, write and execute bits; Append leaves all of
        // them clear.
        QCOMPARE(int(QFileInfo(journal::kFileName).permissions() & 0x0077), 0);
        QVERIFY(journal::Append(journal::kFileName, entry(journal::PageLoaded, "Review")));
        // Both appended lines come in one poll, and the next poll returns nothing new.
        QCOMPARE(follower.Poll().size(), 2);
        QVERIFY(follower.Poll().isEmpty());

        QFile file(journal::kFileName);
        QVERIFY(file.open(QIODevice::Append));
        const QByteArray line = journal::FormatLine(entry(journal::Confirmed, "2.5"));
        // Only the first ten bytes are flushed, so the follower sees a line without its LF and
        // holds it back; after the rest arrives it returns that line once.
        file.write(line.left(10));
        file.flush();
        QVERIFY(follower.Poll().isEmpty());
        file.write(line.mid(10));
        file.close();
        const QList<journal::Entry> confirmed = follower.Poll();
        QCOMPARE(confirmed.size(), 1);
        QCOMPARE(confirmed[0].event, journal::Confirmed);

        // writeFile replaces the journal with one shorter line; the follower returns just that
        // line, read from the start.
        writeFile(journal::kFileName, journal::FormatLine(entry(journal::Failed, "x")));
        const QList<journal::Entry> again = follower.Poll();
        QCOMPARE(again.size(), 1);
        QCOMPARE(again[0].event, journal::Failed);
    }

    // Several agents at once: every line arrives whole.
    void agentsWriteAtOnce()
    {
        TempWorkDir dir;
        const int writers = 4;
        const int lines = 300;
        QList<QProcess *> processes;
        for (int w = 0; w < writers; ++w) {
            // Each writer is this same test binary started with --write-lines, handled in main
            // before any test runs; the shared working directory makes all of them append to one
            // journal.
            auto *p = new QProcess(this);
            p->setWorkingDirectory(dir.path());
            p->start(QCoreApplication::applicationFilePath(),
                     {"--write-lines", QString::number(w), QString::number(lines)});
            processes.append(p);
        }
        for (QProcess *p : processes) {
            // Each child gets up to 60 s and must exit with 0, which main returns only when every
            // Append succeeded.
            QVERIFY(p->waitForFinished(60000));
            QCOMPARE(p->exitCode(), 0);
        }
        const QList<journal::Entry> read = journal::ParseLines(readFile(journal::kFileName));
        // 4 writers × 300 lines must give 1200 parsed entries and 1200 LF bytes, so no line was
        // lost, split or merged.
        QCOMPARE(read.size(), writers * lines);
        QCOMPARE(readFile(journal::kFileName).count('\n'), writers * lines);
        // Writer w uses w as auction id and fills its detail with 200 copies of 'a' + w, so bytes
        // of two lines interleaved would give a detail of the wrong letter or length.
        for (const journal::Entry &e : read)
            QCOMPARE(e.detail, QString(200, QLatin1Char(char('a' + e.auctionId.toInt()))));
    }

    // A journal whose lines end in CR LF (copied through another system) reads the same; an
    // amount or a detail too long to read is cut with an ellipsis.
    void crLfLinesReadBack_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("amountRead");
        QTest::addColumn<QString>("detailRead");
        QTest::newRow("plain") << "12.50"
                               << "Bid confirmed"
                               << "12.50"
                               << "Bid confirmed";
        QTest::newRow("empty detail") << "7"
                                      << ""
                                      << "7"
                                      << "";
        // The blank just before the CR survives, so reading strips only the CR and no blanks.
        QTest::newRow("detail ending in a blank") << "7"
                                                  << "x "
                                                  << "7"
                                                  << "x ";
        // A 5000-digit amount and a 300-character detail are both cut to their first 200
        // characters followed by U+2026.
        QTest::newRow("a long paste is cut")
            << QString(5000, QLatin1Char('9')) << QString(300, QLatin1Char('d'))
            << QString(200, QLatin1Char('9')) + QChar(0x2026)
            << QString(200, QLatin1Char('d')) + QChar(0x2026);
        // At exactly 200 characters nothing is cut or added.
        QTest::newRow("exactly the length is not cut")
            << QString(200, QLatin1Char('9')) << "" << QString(200, QLatin1Char('9')) << "";
    }
    void crLfLinesReadBack()
    {
        QFETCH(QString, amount);
        QFETCH(QString, detail);
        QFETCH(QString, amountRead);
        QFETCH(QString, detailRead);
        journal::Entry written = entry(journal::Answered, detail);
        written.amount = amount;
        // Two lines, so both the CR LF that ends the first line and the one that ends the last are
        // read.
        QByteArray text = journal::FormatLine(written) + journal::FormatLine(written);
        text.replace("\n", "\r\n");
        const QList<journal::Entry> read = journal::ParseLines(text);
        QCOMPARE(read.size(), 2);
        for (const journal::Entry &e : read) {
            QCOMPARE(e.time, kMoment);
            QCOMPARE(e.amount, amountRead);
            QCOMPARE(e.event, journal::Answered);
            QCOMPARE(e.detail, detailRead);
        }
    }

    // Writes cut short (a full disk) or refused, while another agent writes its own lines:
    // no line is read torn, every line is in the end, each once, in the order written.
    void writerWithShortAndFailedWrites_data()
    {
        QTest::addColumn<QList<int>>("faults");  // per write: bytes that go in, -1 none
        QTest::addColumn<bool>("othersWrite");   // another agent writes between the lines
        for (const bool others : {true, false}) {
            const char *tag = others ? ", another agent writing" : ", alone";
            // The 23-character time, a tab, id 1 and a tab take bytes 0 to 25, so amount 12.50
            // fills 26 to 30 and a 30-byte write stops inside it; confirmed runs from 32 to 40, so
            // 38 stops in the event, and the detail starts at 42, so 50 cuts into it.
            QTest::addRow("cut in the amount%s", tag) << QList<int>{30} << others;
            QTest::addRow("cut in the event%s", tag) << QList<int>{38} << others;
            QTest::addRow("cut in the detail%s", tag) << QList<int>{50} << others;
            QTest::addRow("all but the line break%s", tag) << QList<int>{kAllButBreak} << others;
            QTest::addRow("refused twice%s", tag) << QList<int>{-1, -1} << others;
            // Three faulty writes in a row; every write after them goes in whole.
            QTest::addRow("cut, refused, cut again%s", tag) << QList<int>{12, -1, 1} << others;
            // kWhole between the cuts lets every second write through untouched.
            QTest::addRow("every line cut once%s", tag)
                << QList<int>{20, kWhole, 20, kWhole, 20} << others;
        }
    }
    void writerWithShortAndFailedWrites()
    {
        QFETCH(QList<int>, faults);
        QFETCH(bool, othersWrite);
        TempWorkDir dir;
        // agent takes the faults, while other uses the plain Writer on the same journal and writes
        // between the agent's lines.
        FaultyWriter agent;
        agent.faults = faults;
        journal::Writer other;
        QStringList written;
        for (int i = 0; i < 3; ++i) {
            const QString detail = QStringLiteral("line %1 of the agent").arg(i);
            // A line that does not go in says why, and waits.
            const Result<> added =
                agent.Add(entry(journal::Confirmed, detail, QStringLiteral("1")));
            // Add succeeds exactly when nothing is left waiting afterwards, and only a failure
            // carries a non-empty error.
            QCOMPARE(added.ok(), !agent.Waiting());
            QCOMPARE(added.error().isEmpty(), added.ok());
            written.append(detail);
            if (othersWrite)
                QVERIFY(
                    other.Add(entry(journal::Started, QString::number(i), QStringLiteral("2"))));
        }
        // Flush is called until nothing waits, for at most ten rounds; each result must again
        // match Waiting().
        for (int round = 0; round < 10 && agent.Waiting(); ++round) {
            const Result<> flushed = agent.Flush();
            QCOMPARE(flushed.ok(), !agent.Waiting());
        }
        QVERIFY(!agent.Waiting());
        // Every listed fault was used up, so each planned short or refused write really took
        // place.
        QVERIFY(agent.faults.isEmpty());

        const QByteArray text = readFile(journal::kFileName);
        // The file ends in an LF, so no torn tail is left behind.
        QVERIFY(text.endsWith('\n'));
        QStringList agentLines;
        QStringList otherLines;
        for (const journal::Entry &e : journal::ParseLines(text)) {
            QCOMPARE(e.amount, QStringLiteral("12.50"));
            if (e.auctionId == QLatin1String("1")) {
                QCOMPARE(e.event, journal::Confirmed);
                agentLines.append(e.detail);
            } else {
                QCOMPARE(e.auctionId, QStringLiteral("2"));
                QCOMPARE(e.event, journal::Started);
                otherLines.append(e.detail);
            }
        }
        // The agent's three details appear once each, in the order they were added, whatever the
        // faults.
        QCOMPARE(agentLines, written);
        QCOMPARE(otherLines, othersWrite ? (QStringList{"0", "1", "2"}) : QStringList());
    }

    // What the status column says for each state of a snipe.
    void status_data()
    {
        QTest::addColumn<QString>("event");  // empty: no journal entry
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("launched");
        QTest::addColumn<QString>("ends");
        QTest::addColumn<QString>("status");
        // Rows without an event apply no journal line, so the status comes from amount, launched
        // and ends alone: 0.00 reads tracked only, launched yes reads agent started, and ends
        // "ended" takes precedence over tracked only.
        QTest::newRow("waiting") << ""
                                 << ""
                                 << "5"
                                 << "no"
                                 << "1 h 0 m"
                                 << "waiting";
        QTest::newRow("tracked only") << ""
                                      << ""
                                      << "0.00"
                                      << "no"
                                      << "1 h 0 m"
                                      << "tracked only";
        QTest::newRow("launched, nothing written yet") << ""
                                                       << ""
                                                       << "5"
                                                       << "yes"
                                                       << "5 m"
                                                       << "agent started";
        QTest::newRow("ended untouched") << ""
                                         << ""
                                         << "0.00"
                                         << "no"
                                         << "ended"
                                         << "ended";
        QTest::newRow("started") << "started"
                                 << "BID-1-1.TDL"
                                 << "5"
                                 << "yes"
                                 << "5 m"
                                 << "agent started";
        QTest::newRow("page loaded") << "page-loaded"
                                     << "Review"
                                     << "5"
                                     << "yes"
                                     << "5 m"
                                     << "bid page loaded";
        QTest::newRow("signed in") << "signed-in"
                                   << ""
                                   << "5"
                                   << "yes"
                                   << "5 m"
                                   << "signed in";
        QTest::newRow("bid sent") << "confirmed"
                                  << "2.4"
                                  << "5"
                                  << "yes"
                                  << "0 m"
                                  << "bid sent 32 s before the end";
        QTest::newRow("answered") << "answered"
                                  << "Bid confirmed"
                                  << "5"
                                  << "yes"
                                  << "ended"
                                  << "site answered \"Bid confirmed\"";
        QTest::newRow("failed") << "failed"
                                << "Item not found"
                                << "5"
                                << "yes"
                                << "ended"
                                << "failed: Item not found";
        QTest::newRow("sign-in refused") << "sign-in-refused"
                                         << ""
                                         << "5"
                                         << "yes"
                                         << "5 m"
                                         << "failed: the site refused the sign-in";
        QTest::newRow("cancelled") << "cancelled"
                                   << ""
                                   << "0"
                                   << "yes"
                                   << "5 m"
                                   << "cancelled";
    }
    void status()
    {
        QFETCH(QString, event);
        QFETCH(QString, detail);
        QFETCH(QString, amount);
        QFETCH(QString, launched);
        QFETCH(QString, ends);
        QFETCH(QString, status);
        // The end 32 s after the line's moment, on the site's clock 2 s behind ours.
        const double end = kMoment + 30 * kOneSecond;
        AuctionModel model;
        model.setRows({AuctionRow("110000000001", end - 30 * kOneSecond)
                           .amount(amount)
                           .launched(launched)
                           .ends(ends)
                           .endMoment(FloatToText(end))});
        model.setClockOffset(2 * kOneSecond);
        // Rows with an empty event skip applyJournal entirely.
        if (!event.isEmpty())
            model.applyJournal({entry(event, detail)});
        QCOMPARE(model.statusText(0), status);
        // statusText and the model's display data for the status column must give the same text.
        QCOMPARE(model.data(model.index(0, trackedauction::kStatusColumn)).toString(), status);
    }

    // The bid page after a sign-in still reads "signed in"; a new start forgets the sign-in.
    void signedInLasts()
    {
        AuctionModel model;
        model.setRows({AuctionRow("7", kMoment).amount("5").launched("yes")});
        model.applyJournal({entry(journal::Started, "", "7"), entry(journal::SignedIn, "", "7"),
                            entry(journal::PageLoaded, "Review", "7")});
        QCOMPARE(model.statusText(0), QStringLiteral("signed in"));
        // Repeating Started clears the remembered sign-in, so this time the later PageLoaded
        // shows.
        model.applyJournal(
            {entry(journal::Started, "", "7"), entry(journal::PageLoaded, "Review", "7")});
        QCOMPARE(model.statusText(0), QStringLiteral("bid page loaded"));
    }

    // A new launch starts the status afresh: the earlier snipe's end no longer stands.
    void launchForgetsTheEarlierEnd()
    {
        AuctionModel model;
        model.setRows({AuctionRow("7", kMoment).amount("5").launched("yes")});
        model.applyJournal({entry(journal::Failed, "the bid page did not load", "7")});
        QVERIFY(model.statusText(0).startsWith(QStringLiteral("failed")));
        // Records a new job, BID-7-2.TDL, for auction 7; the ledger's latest entry for the auction
        // is then empty, and the earlier failure no longer shows.
        model.ledger().Launched(AgentLaunch{"BID-7-2.TDL", 0, false, {}, {}, "7", kMoment});
        QVERIFY(!model.ledger().Of("7").latest);
        QVERIFY(!model.statusText(0).startsWith(QStringLiteral("failed")));
    }

    // Which lines and notes the desktop hears of, and as which kind (each kind once per
    // auction).
    void news_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("kind");
        // Confirmed, Failed and SignInRefused come back as their own event names; Won, Lost and
        // Unsold all map to the one kind "outcome".
        QTest::newRow("bid sent") << journal::Confirmed << "5"
                                  << "2.000" << journal::Confirmed;
        QTest::newRow("failed") << journal::Failed << "5"
                                << "x" << journal::Failed;
        QTest::newRow("refused") << journal::SignInRefused << "5"
                                 << "x" << journal::SignInRefused;
        QTest::newRow("won") << journal::Won << "5"
                             << "4.00"
                             << "outcome";
        QTest::newRow("lost") << journal::Lost << "5"
                              << "9.00 r***2"
                              << "outcome";
        QTest::newRow("not sold") << journal::Unsold << "5"
                                  << "no bids"
                                  << "outcome";
        // With amount 0.00 the auction is only tracked, so even an outcome gives no news.
        QTest::newRow("lost, only tracked") << journal::Lost << "0.00"
                                            << "9.00 r***2"
                                            << "";
        // A detail beginning "rehearsal:" marks a rehearsal's line, which gives no news.
        QTest::newRow("a rehearsal's failure") << journal::Failed << "5"
                                               << "rehearsal: x"
                                               << "";
        // SignedIn and Restarted map to an empty kind, so the desktop hears nothing of them.
        QTest::newRow("signed in") << journal::SignedIn << "5"
                                   << ""
                                   << "";
        QTest::newRow("restarted") << journal::Restarted << "5"
                                   << "BID-7-2.TDL"
                                   << "";
    }
    void news()
    {
        QFETCH(QString, event);
        QFETCH(QString, amount);
        QFETCH(QString, detail);
        QFETCH(QString, kind);
        QCOMPARE(NewsOfEntry(journal::Entry{kMoment, "7", amount, event, detail}), kind);
    }
    void newsOfNotes()
    {
        // Two notes that differ only in the price give the same kind, so the kind stays fixed
        // across notes; the waiting note gives an empty string.
        QCOMPARE(NewsOfNote("outbid before the snipe: price 36.00, your maximum 30.00"),
                 QStringLiteral("outbid before the snipe"));
        QCOMPARE(NewsOfNote("outbid before the snipe: price 37.00, your maximum 30.00"),
                 QStringLiteral("outbid before the snipe"));
        QCOMPARE(NewsOfNote("waiting for the outcome of Desk lamp"), QString());
    }

    // The status tells the current snipe's news: journal lines and grid changes in, status
    // out. Steps: "real <event> [detail]" and "rehearsal <event> [detail]" are lines a second
    // apart (a rehearsal's detail starts "rehearsal:"), "rehearse" is the launch of a rehearsal
    // whose "started" line names its job, "launch" the real agent's launch, "amount <text>",
    // "password" (afresh), "delete" and "add" the row's, "restart" a new tracker that reads the
    // grid and the whole journal back (the lines read, and those the model asked to write).
    void statusRules_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("status");
        QTest::newRow("nothing yet") << QStringList{} << "waiting";
        QTest::newRow("rehearsal refused reads as one")
            << QStringList{"rehearse", "rehearsal started",
                           "rehearsal failed the site refused the sign-in"}
            << "rehearsal: the site refused the sign-in";
        QTest::newRow("rehearsal's sign-in refusal") << QStringList{"rehearsal sign-in-refused"}
                                                     << "rehearsal: the site refused the sign-in";
        QTest::newRow("rehearsal passed") << QStringList{"rehearse", "rehearsal started",
                                                         "rehearsal rehearsed Review and confirm"}
                                          << "rehearsal passed: Review and confirm";
        QTest::newRow("rehearsal's start is not the real agent's")
            << QStringList{"rehearse", "rehearsal started"} << "rehearsal: agent started";
        QTest::newRow("a real line after a rehearsal stands")
            << QStringList{"rehearsal failed x", "launch", "real started BID-7-1.TDL",
                           "real signed-in"}
            << "signed in";
        QTest::newRow("the real launch puts the rehearsal aside")
            << QStringList{"rehearsal rehearsed ok", "launch"} << "waiting";
        QTest::newRow("a rehearsal never hides the running real agent")
            << QStringList{"launch", "real started BID-7-1.TDL", "rehearsal signed-in"}
            << "agent started";
        QTest::newRow("a rehearsal after the real snipe's end reads as one")
            << QStringList{"real failed Item not found", "rehearsal signed-in"}
            << "rehearsal: signed in";
        QTest::newRow("read back at a start: the rehearsal's own start")
            << QStringList{"real started R-7.TDL", "rehearsal failed the site refused the sign-in"}
            << "rehearsal: the site refused the sign-in";
        QTest::newRow("new amount starts afresh")
            << QStringList{"real failed Item not found", "amount 30"} << "waiting";
        QTest::newRow("same amount keeps the news")
            << QStringList{"real failed Item not found", "amount 25"} << "failed: Item not found";
        QTest::newRow("new amount forgets the rehearsal")
            << QStringList{"rehearsal failed wrong password", "amount 30"} << "waiting";
        QTest::newRow("new password starts afresh")
            << QStringList{"rehearsal failed wrong password", "password"} << "waiting";
        QTest::newRow("a running agent keeps its news through a new amount")
            << QStringList{"launch", "real started BID-7-1.TDL", "real signed-in", "amount 30"}
            << "signed in";
        QTest::newRow("deleted and added again forgets the risk")
            << QStringList{"real failed snipe at risk", "delete", "add"} << "waiting";
        QTest::newRow("deleted and added again forgets the rehearsal")
            << QStringList{"rehearsal rehearsed ok", "delete", "add"} << "waiting";
        QTest::newRow("a restart keeps a rehearsal's result")
            << QStringList{"rehearsal failed wrong password", "restart"}
            << "rehearsal: wrong password";
        QTest::newRow("a new password still holds after a restart")
            << QStringList{"rehearsal failed wrong password", "password", "restart"} << "waiting";
        QTest::newRow("a new amount still holds after a restart")
            << QStringList{"real failed Item not found", "amount 30", "restart"} << "waiting";
        QTest::newRow("an add still holds after a restart")
            << QStringList{"real failed snipe at risk", "delete", "add", "restart"} << "waiting";
        QTest::newRow("news after the new amount stands after a restart")
            << QStringList{"amount 30", "real started BID-7-1.TDL", "real signed-in", "restart"}
            << "signed in";
        QTest::newRow("an agent gone says so at once")
            << QStringList{"launch", "real started BID-7-1.TDL", "real signed-in", "gone"}
            << "the agent ended without bidding";
        QTest::newRow("an agent gone after its bid went out, before the answer")
            << QStringList{"launch", "real started BID-7-1.TDL", "real confirmed 5.000", "gone"}
            << "the agent ended before the site answered the bid";
        QTest::newRow("an agent gone after the site answered the bid")
            << QStringList{"launch", "real started BID-7-1.TDL", "real confirmed 5.000",
                           "real answered Bid confirmed", "gone"}
            << "site answered \"Bid confirmed\"";
        QTest::newRow("the site away") << QStringList{"launch", "real started BID-7-1.TDL",
                                                      "real unreachable connection refused"}
                                       << "site unreachable (connection refused); asking again";
        QTest::newRow("the site back")
            << QStringList{"launch", "real unreachable connection refused",
                           "real reachable after 8 s"}
            << "site reachable again";
        QTest::newRow("a confirmation without the site's answer")
            << QStringList{"launch", "real confirmed 5.000",
                           "real confirm-failed 503 Service Unavailable"}
            << "bid not taken (503 Service Unavailable); sending it again";
        QTest::newRow("a refused sign-in, then a new password")
            << QStringList{"launch", "real sign-in-refused 3 sign-ins not accepted", "gone",
                           "password"}
            << "waiting";
        QTest::newRow("an outbid answer says so first")
            << QStringList{"launch", "real confirmed 1.000",
                           "real answered Bid confirmed - you have been outbid"}
            << "outbid: another bidder's maximum is higher";
        QTest::newRow("an outcome stays through a new password")
            << QStringList{"real won 12.50", "password"} << "won at 12.50";
        QTest::newRow("an outcome stays through delete and undo")
            << QStringList{"real lost 31.00 r***2", "delete", "add"}
            << "lost: went for 31.00, your maximum 25.00";
    }
    void statusRules()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, status);
        const QString id = QStringLiteral("7");
        // Each row the steps build, including the one "add" re-appends, is auction 7 ending an
        // hour after kMoment, with amount 25, not launched, and ends "9 m".
        const auto row = [&] {
            return AuctionRow(id, kMoment + 3600 * kOneSecond)
                .amount("25")
                .launched("no")
                .ends("9 m");
        };
        // Held in a unique_ptr so that "restart" can drop the model and build a new one.
        auto model = std::make_unique<AuctionModel>();
        QList<journal::Entry> journalLines;
        // Each journal step moves this forward one second, and Afresh lines are stamped with its
        // current value.
        double at = kMoment;
        // Builds a new model from the given rows and replays every journal line so far; the
        // startedAfresh connection is made after the replay, so any signal the replay emits is not
        // recorded, and only later requests append Afresh lines for a restart to replay.
        const auto open = [&](const QList<GridRow> &rows) {
            model = std::make_unique<AuctionModel>();
            model->setRows(rows);
            model->applyJournal(journalLines);
            QObject::connect(model.get(), &AuctionModel::startedAfresh,
                             [&](const QString &auction, const QString &why) {
                                 journalLines.append({at, auction, "", journal::Afresh, why});
                             });
        };
        open({row()});
        for (const QString &step : steps) {
            const QStringList words = step.split(' ');
            // The words after the first two form the detail, so details with blanks survive the
            // split.
            const QString rest = words.mid(2).join(' ');
            if (words[0] == "real" || words[0] == "rehearsal") {
                QString detail = rest;
                // A rehearsal's detail gets the "rehearsal: " prefix, except on its started line,
                // whose detail names the rehearsal job R-7.TDL instead.
                if (words[0] == "rehearsal" && words[1] != journal::Started)
                    detail = "rehearsal: " + rest;
                if (words[0] == "rehearsal" && words[1] == journal::Started)
                    detail = "R-7.TDL";
                at += kOneSecond;
                journalLines.append(journal::Entry{at, id, "25", words[1], detail});
                // The new line goes both into the list a restart replays and into the running
                // model.
                model->applyJournal({journalLines.last()});
            } else if (words[0] == "rehearse") {
                // The rehearsal launch differs from the real one only in its job name and its true
                // flag.
                model->ledger().Launched(AgentLaunch{"R-7.TDL", 0, true, {}, {}, id, at});
            } else if (words[0] == "launch") {
                model->ledger().Launched(AgentLaunch{"BID-7-1.TDL", 0, false, {}, {}, id, at});
            } else if (words[0] == "gone") {
                // "gone" ends only the real agent's job, BID-7-1.TDL.
                model->ledger().Ended("BID-7-1.TDL");
            } else if (words[0] == "amount") {
                model->setSubItem(0, col::Amount, words[1]);
            } else if (words[0] == "password") {
                // A new password is a startAfresh request with that reason; through the connection
                // it also adds an Afresh journal line.
                model->startAfresh(id, "new password");
            } else if (words[0] == "delete") {
                model->removeAuction(0);
            } else if (words[0] == "add") {
                // Re-adding appends the same row and requests a fresh start with the reason
                // "added".
                model->append(GridRow(row()));
                model->startAfresh(id, "added");
            } else if (words[0] == "restart") {
                // The new model reads back the current grid rows and every journal line, including
                // the Afresh lines recorded so far.
                open(model->gridRows());
            } else {
                // An unknown step word fails the row rather than being ignored.
                QFAIL(qPrintable("unknown step " + step));
            }
        }
        QCOMPARE(model->statusText(0), status);
    }

    // In its last ten minutes the time left shows its seconds, in the status and the tooltip;
    // the tooltip carries the full status and the exact end; "ends" keeps its own form.
    void timeLeft_data()
    {
        QTest::addColumn<double>("secondsLeft");
        QTest::addColumn<QString>("left");
        QTest::newRow("hours") << 7500.0 << "2 h 5 m left";
        QTest::newRow("minutes") << 1500.5 << "25 m left";
        // Exactly 600 s is not under ten minutes, so the text shows minutes only and stays out of
        // the status.
        QTest::newRow("at ten minutes") << 600.0 << "10 m left";
        // 545.9 s is 9 minutes and 5.9 seconds; the seconds are truncated and padded to two
        // digits, giving 9 m 05 s.
        QTest::newRow("under ten minutes") << 545.9 << "9 m 05 s left";
        QTest::newRow("seconds") << 16.2 << "16 s left";
        QTest::newRow("passed") << -1.0 << "ended";
    }
    void timeLeft()
    {
        QFETCH(double, secondsLeft);
        QFETCH(QString, left);
        QCOMPARE(TimeLeftText(secondsLeft), left);
        // A ManualClock fixed at kMoment makes the time left exactly secondsLeft.
        ManualClock clock(kMoment);
        const double end = kMoment + secondsLeft * kOneSecond;
        AuctionModel model;
        model.setRows({AuctionRow("7", end - 30 * kOneSecond)
                           .amount("25")
                           .launched("no")
                           .ends(secondsLeft < 0 ? "ended" : "9 m")
                           .endMoment(FloatToText(end))});
        model.setClock(&clock);
        // The status gets "; " and the time left only when 0 ≤ secondsLeft < 600; a past end reads
        // ended with nothing added.
        const bool shown = secondsLeft >= 0 && secondsLeft < 600;
        const QString status = secondsLeft < 0 ? "ended" : "waiting";
        QCOMPARE(model.statusText(0), shown ? status + "; " + left : status);
        // The tooltip lines are the full status, "ends" with the exact end as yyyy-MM-dd HH:mm:ss,
        // and then the time left, which is empty once the auction has ended.
        const QString tip = model.data(model.index(0, 1), Qt::ToolTipRole).toString();
        QCOMPARE(tip.split('\n').value(0), model.statusText(0));
        QCOMPARE(tip.split('\n').value(1),
                 "ends " + FromDateTime(end).toString("yyyy-MM-dd HH:mm:ss"));
        QCOMPARE(tip.split('\n').value(2), secondsLeft < 0 ? QString() : left);
        // The Ends column keeps the text the row was given.
        QCOMPARE(model.row(0).subItem(col::Ends), secondsLeft < 0 ? "ended" : "9 m");
    }
};

int main(int argc, char *argv[])
{
    // A writer of journal lines, for the test of agents writing at once.
    if (argc == 4 && qstrcmp(argv[1], "--write-lines") == 0) {
        // Started with --write-lines, a writer number and a line count, the binary only appends
        // lines and exits before any QCoreApplication or test is set up; exit code 1 reports a
        // failed Append.
        const int writer = QByteArray(argv[2]).toInt();
        const int lines = QByteArray(argv[3]).toInt();
        for (int i = 0; i < lines; ++i) {
            const journal::Entry e{kMoment, QString::number(writer), QStringLiteral("1"),
                                   journal::Started, QString(200, QLatin1Char(char('a' + writer)))};
            if (!journal::Append(journal::kFileName, e))
                return 1;
        }
        return 0;
    }
    // Without the writer arguments the binary runs the tests, with the command line passed on to
    // QTest.
    QCoreApplication app(argc, argv);
    TestJournal test;
    // Records this source file's folder, which QFINDTESTDATA uses to find test data.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_journal.moc"
