/*
 * Tests the conversions between numbers and text. FloatToText writes at most 15 significant
 * digits, drops trailing zeros, and uses an exponent form below 0.0001 or from 1E15 up.
 * TryTextToFloat and TryTextToInt return false on bad text, where TextToFloat and TextToInt throw
 * ConvertError. Every test runs under the C locale except commaLocale, which switches to German to
 * check the decimal comma. Each data-driven slot pairs a *_data table with a function that fetches
 * and checks one row at a time.
 */
#include "errors.h"
#include "numbertext.h"

#include <QLocale>
#include <QtTest>

#include <limits>

class TestNumberText : public QObject {
    Q_OBJECT
private slots:
    // A failed QCOMPARE returns early from the test, so resetting the default locale both before
    // and after each test keeps commaLocale's German setting from reaching the next test.
    void init() { QLocale::setDefault(QLocale::c()); }
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void writes_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("one and a half") << 1.5 << "1.5";
        // 2/86400 is two seconds as a fraction of a day. Below 0.0001 it takes the exponent form,
        // with its mantissa cut to 15 significant digits.
        QTest::newRow("two seconds") << 2.0 / 86400 << "2.31481481481481E-5";
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("negative") << -1.25 << "-1.25";
        QTest::newRow("negative small") << -2.0 / 86400 << "-2.31481481481481E-5";
        QTest::newRow("whole") << 39522.0 << "39522";
        QTest::newRow("moment") << 39522.5990162037 << "39522.5990162037";
        QTest::newRow("1E15") << 1e15 << "1E15";
        QTest::newRow("below 1E15") << 999999999999999.0 << "999999999999999";
        QTest::newRow("0.0001") << 0.0001 << "0.0001";
        QTest::newRow("just below 0.0001") << 9.99999999999999e-5 << "9.99999999999999E-5";
        QTest::newRow("15th digit rounds up") << 0.123456789012345678 << "0.123456789012346";
        // At 15 digits 999999999999999.9 rounds up to 1000000000000000, so the text crosses into
        // the exponent form as 1E15.
        QTest::newRow("rounds to 1E15") << 999999999999999.9 << "1E15";
        QTest::newRow("large exponent") << 1.5e20 << "1.5E20";
        QTest::newRow("one third") << 1.0 / 3 << "0.333333333333333";
        QTest::newRow("trailing zeros dropped") << 12.5000 << "12.5";
        // Rounded to nearest, the largest doubles give 1.79769313486232E308, beyond any double.
        QTest::newRow("largest double")
            << std::numeric_limits<double>::max() << "1.79769313486231E308";
        QTest::newRow("most negative double")
            << -std::numeric_limits<double>::max() << "-1.79769313486231E308";
        QTest::newRow("smallest subnormal")
            << std::numeric_limits<double>::denorm_min() << "4.94065645841247E-324";
    }
    // The text is read back and written again; it must come out unchanged, although the double
    // read back may differ from the original (one third loses digits).
    void writes()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(FloatToText(value), text);
        double back = 0;
        QVERIFY(TryTextToFloat(text, &back));
        QCOMPARE(FloatToText(back), text);
    }

    // Under the German locale ',' is the decimal sign for both writing and reading, so text with
    // '.' is rejected, and so is a thousands separator.
    void commaLocale()
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(FloatToText(1.5), QStringLiteral("1,5"));
        QCOMPARE(FloatToText(2.0 / 86400), QStringLiteral("2,31481481481481E-5"));
        QCOMPARE(TextToFloat(QStringLiteral("39522,25")), 39522.25);
        QVERIFY(!TextIsFloat(QStringLiteral("1.5")));
        QVERIFY(!TextIsFloat(QStringLiteral("1.000,5")));  // no thousands separator
    }

    // In rows that are rejected, value is ignored and only the failure is checked.
    void reads_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        QTest::newRow("plain") << "12.50" << true << 12.5;
        QTest::newRow("whole") << "12" << true << 12.0;
        QTest::newRow("exponent") << "2.5E-5" << true << 2.5e-5;
        QTest::newRow("lower-case exponent") << "1e3" << true << 1000.0;
        QTest::newRow("negative") << "-3" << true << -3.0;
        QTest::newRow("plus sign") << "+4.5E+1" << true << 45.0;
        QTest::newRow("blanks around") << " 7 " << true << 7.0;
        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("letters") << "abc" << false << 0.0;
        QTest::newRow("thousands separator") << "1,000.00" << false << 0.0;
        QTest::newRow("exponent without digits") << "1E" << false << 0.0;
        QTest::newRow("trailing text") << "12x" << false << 0.0;
        QTest::newRow("job marker") << "--eBayTime--" << false << 0.0;
        QTest::newRow("infinity") << "inf" << false << 0.0;
        QTest::newRow("overflow") << "1E999" << false << 0.0;
    }
    // Where the Try form reports failure, the throwing form must throw ConvertError, so the two
    // readers agree on every row.
    void reads()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        double v = 0;
        QCOMPARE(TryTextToFloat(text, &v), ok);
        if (ok)
            QCOMPARE(v, value);
        else
            QVERIFY_THROWS_EXCEPTION(ConvertError, TextToFloat(text));
    }

    // Rows show a leading blank accepted but a trailing one refused, a 0x prefix read as hex, and
    // text outside int's range refused.
    void integers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("value");
        QTest::newRow("plain") << "30" << true << 30;
        QTest::newRow("leading blank") << " 5" << true << 5;
        QTest::newRow("trailing blank") << "5 " << false << 0;
        QTest::newRow("hex") << "0x1F" << true << 31;
        QTest::newRow("negative") << "-7" << true << -7;
        QTest::newRow("empty") << "" << false << 0;
        QTest::newRow("decimal") << "1.5" << false << 0;
        QTest::newRow("too large") << "99999999999" << false << 0;
    }
    void integers()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(int, value);
        int v = 0;
        QCOMPARE(TryTextToInt(text, &v), ok);
        if (ok)
            QCOMPARE(v, value);
        else
            QVERIFY_THROWS_EXCEPTION(ConvertError, TextToInt(text));
    }

private:
    // Passes nullptr as the output, so only the returned validity is used.
    static bool TextIsFloat(const QString &t) { return TryTextToFloat(t, nullptr); }
};

// No QApplication is created; these conversions need only the default QLocale.
QTEST_APPLESS_MAIN(TestNumberText)
#include "tst_numbertext.moc"
