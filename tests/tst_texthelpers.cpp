/*
 * Table tests for the text helpers. CutText shortens long texts to a length with an ellipsis and
 * never splits a UTF-16 surrogate pair. ScrambleText and UnscrambleText turn bytes into a stored
 * form of equal length without zero bytes, pinned by exact examples and swept over every code at
 * twelve positions. TextIsNumber, Pos and Copy are checked on small cases. Pos and Copy count
 * positions from 1.
 */
#include "texthelpers.h"

#include <QLocale>
#include <QtTest>

class TestTextHelpers : public QObject {
    Q_OBJECT
private slots:
    // Long texts for a journal line or a message: cut with an ellipsis, never in the middle
    // of a character.
    void cutText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("cut");
        // A single U+2026 character is appended after a cut, so a text cut to 200 comes back 201
        // characters long.
        const QString ellipsis(QChar(0x2026));
        QTest::newRow("short") << "12.50" << 200 << "12.50";
        QTest::newRow("empty") << "" << 200 << "";
        QTest::newRow("exactly the length") << QString(200, 'x') << 200 << QString(200, 'x');
        QTest::newRow("one more") << QString(201, 'x') << 200 << QString(200, 'x') + ellipsis;
        QTest::newRow("a megabyte paste")
            << QString(1 << 20, '9') << 200 << QString(200, '9') + ellipsis;
        // The emoji takes two UTF-16 units, at indexes 2 and 3. A cut at 3 would keep half the
        // pair, so the cut falls back to 2 units.
        QTest::newRow("not between a surrogate pair")
            << QStringLiteral("ab\U0001F600cd") << 3 << QStringLiteral("ab") + ellipsis;
        QTest::newRow("a whole pair at the end")
            << QStringLiteral("ab\U0001F600cd") << 4 << QStringLiteral("ab\U0001F600") + ellipsis;
    }
    void cutText()
    {
        QFETCH(QString, text);
        QFETCH(int, length);
        QFETCH(QString, cut);
        QCOMPARE(CutText(text, length), cut);
        // When a row uses kCutLength, the one-argument form must give the same cut.
        if (length == kCutLength)
            QCOMPARE(CutText(text), cut);
    }

    void scrambleExamples_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("empty") << QByteArray() << QByteArray();
        QTest::newRow("abc") << QByteArray("abc") << QByteArray("_ac");
        QTest::newRow("abcdefg") << QByteArray("abcdefg") << QByteArray("_acegie");
        QTest::newRow("positions 3, 9 keep their codes")
            << QByteArray("zzzzzzzzz") << QByteArray("xyz{|}xyz");
        // Positions count from 1. Each row's stored bytes must also read back to the text, as
        // scrambleExamples checks both ways.
        QTest::newRow("code 1 at position 1 wraps") << QByteArray("\x01") << QByteArray("\xff");
        QTest::newRow("code 254 at position 4 wraps")
            << QByteArray("aaa\xfe") << QByteArray("_`a\xff");
        QTest::newRow("code 255 at position 5 wraps")
            << QByteArray("aaaa\xff") << QByteArray("_`ab\x01");
    }
    void scrambleExamples()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, stored);
        QCOMPARE(ScrambleText(text), stored);
        QCOMPARE(UnscrambleText(stored), text);
    }

    // The few codes that the table would take to 0 are carried so that the stored text
    // never holds a 0 and still reads back; every code at every position round-trips.
    void everyCodeAtEveryPositionRoundTrips()
    {
        // The prefix of position 'x' bytes puts the tested code at 1-based position position+1,
        // which the failure message reports. Codes run from 1 to 255, leaving 0 out, with "yz"
        // after it.
        for (int position = 0; position < 12; ++position) {
            for (int code = 1; code < 256; ++code) {
                QByteArray text(position, 'x');
                text.append(char(code));
                text.append("yz");
                const QByteArray stored = ScrambleText(text);
                QCOMPARE(stored.size(), text.size());
                QVERIFY2(!stored.contains('\0'),
                         qPrintable(QString("code %1 at %2").arg(code).arg(position + 1)));
                QCOMPARE(UnscrambleText(stored), text);
            }
        }
        QCOMPARE(ScrambleText(QByteArray("aaa\xff")),
                 QByteArray("_`a\x01"));  // 255 at 4 would be 0
    }

    void textIsNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("number");
        QTest::newRow("0.00") << "0.00" << true;
        QTest::newRow("12") << "12" << true;
        QTest::newRow("negative") << "-5" << true;
        // An exponent form is accepted while a comma grouping is not, and empty text is no number.
        QTest::newRow("exponent") << "1E3" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("letters") << "abc" << false;
        QTest::newRow("thousands separator") << "1,000" << false;
    }
    void textIsNumber()
    {
        QFETCH(QString, text);
        QFETCH(bool, number);
        QCOMPARE(TextIsNumber(text), number);
    }

    void positions()
    {
        // Pos gives the 1-based index of the first match, 2 rather than 4 here, and 0 when absent.
        QCOMPARE(Pos("b", "abcb"), 2);
        QCOMPARE(Pos("x", "abc"), 0);
        // Copy takes a 1-based start and a count. A count past the end is clipped, 5 and 10 giving
        // "ef". A start past the end, a zero count or a negative count give an empty string.
        QCOMPARE(Copy("abcdef", 2, 3), QStringLiteral("bcd"));
        QCOMPARE(Copy("abcdef", 5, 10), QStringLiteral("ef"));
        QCOMPARE(Copy("abcdef", 7, 1), QString());
        QCOMPARE(Copy("abcdef", 1, 0), QString());
        QCOMPARE(Copy("abcdef", 1, -2), QString());
    }
};

QTEST_APPLESS_MAIN(TestTextHelpers)
#include "tst_texthelpers.moc"
