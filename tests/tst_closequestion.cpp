/*
 * Replays short runs of window events against one CloseQuestion and checks the step each close
 * yields. By the table, a close with no snipes waiting closes, one with any waiting asks, and one
 * with the tray shown hides. QuitFromTray makes the next tray close ask, or close if nothing
 * waits; an answer of yes lets the following close go through, while no leaves it asking or hiding
 * as before. The message text is checked for one snipe and for several.
 */
#include "closequestion.h"

#include <QtTest>

namespace {

using Step = CloseQuestion::Step;

// One event of a run; trayShown and waiting matter only for Close.
struct Event {
    enum Kind { Close, Quit, Yes, No } kind;
    bool trayShown = false;
    int waiting = 0;
};

}  // namespace

// Registers both list types so they can be data columns.
Q_DECLARE_METATYPE(QList<Event>)
Q_DECLARE_METATYPE(QList<Step>)

class TestCloseQuestion : public QObject {
    Q_OBJECT
private slots:
    // Each close in a run of events, and what it does.
    void closes_data()
    {
        QTest::addColumn<QList<Event>>("events");
        QTest::addColumn<QList<Step>>("steps");  // one per close
        const Event close{Event::Close, false, 0};
        const Event closeWaiting{Event::Close, false, 2};
        const Event trayClose{Event::Close, true, 2};
        const Event quit{Event::Quit};
        const Event yes{Event::Yes};
        const Event no{Event::No};
        QTest::newRow("nothing waits") << QList<Event>{close} << QList<Step>{Step::Close};
        QTest::newRow("snipes wait") << QList<Event>{closeWaiting} << QList<Step>{Step::Ask};
        QTest::newRow("one snipe waits")
            << QList<Event>{{Event::Close, false, 1}} << QList<Step>{Step::Ask};
        QTest::newRow("yes closes")
            << QList<Event>{closeWaiting, yes, closeWaiting} << QList<Step>{Step::Ask, Step::Close};
        QTest::newRow("no asks again")
            << QList<Event>{closeWaiting, no, closeWaiting} << QList<Step>{Step::Ask, Step::Ask};
        QTest::newRow("tray hides")
            << QList<Event>{trayClose, trayClose} << QList<Step>{Step::Hide, Step::Hide};
        QTest::newRow("tray hides with nothing waiting")
            << QList<Event>{{Event::Close, true, 0}} << QList<Step>{Step::Hide};
        QTest::newRow("tray's quit asks")
            << QList<Event>{quit, trayClose} << QList<Step>{Step::Ask};
        QTest::newRow("tray's quit closes when nothing waits")
            << QList<Event>{quit, {Event::Close, true, 0}} << QList<Step>{Step::Close};
        QTest::newRow("no to the tray's quit hides again")
            << QList<Event>{quit, trayClose, no, trayClose} << QList<Step>{Step::Ask, Step::Hide};
        QTest::newRow("yes to the tray's quit closes")
            << QList<Event>{quit, trayClose, yes, trayClose} << QList<Step>{Step::Ask, Step::Close};
    }
    // Quit and the answers change the question's state but yield no step, so seen holds exactly
    // one step per close, in order.
    void closes()
    {
        QFETCH(QList<Event>, events);
        QFETCH(QList<Step>, steps);
        CloseQuestion question;
        QList<Step> seen;
        for (const Event &e : events) {
            switch (e.kind) {
            case Event::Close:
                seen.append(question.Closing(e.trayShown, e.waiting));
                break;
            case Event::Quit:
                question.QuitFromTray();
                break;
            case Event::Yes:
            case Event::No:
                question.Answered(e.kind == Event::Yes);
                break;
            }
        }
        QCOMPARE(seen, steps);
    }

    // One snipe takes the singular wording, three the plural.
    void texts()
    {
        QCOMPARE(CloseQuestion::Text(1),
                 "1 snipe is waiting; it is placed only while Corvane runs. Close anyway?");
        QCOMPARE(CloseQuestion::Text(3),
                 "3 snipes are waiting; they are placed only while Corvane runs. Close anyway?");
    }
};

QTEST_GUILESS_MAIN(TestCloseQuestion)
#include "tst_closequestion.moc"
