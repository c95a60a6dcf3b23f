// Cutting an auction's description, item number and end time out of its item page's title.
#include "datetext.h"
#include "errors.h"
#include "itemtitle.h"

#include <QtTest>

namespace {
const QString kLampTitle = "Desk lamp - eBay (item 123456789 end time Sep-15-08 17:45:12 PDT)";
}

class TestItemTitle : public QObject {
    Q_OBJECT
private slots:
    void cutsTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("endText");
        QTest::newRow("item page") << kLampTitle << "Desk lamp"
                                   << "123456789"
                                   << "09-15-08 17:45:12";
        QTest::newRow("no zone") << "Pen - eBay (item 42 end time Jan-02-27 08:00:00"
                                 << "Pen"
                                 << "42"
                                 << "01-02-27 08:00:00";
        // A title may hold a line separator; the files the description goes into cannot.
        QTest::newRow("line separator")
            << QString("Lamp\u2028shade - eBay (item 7 end time Sep-15-08 17:45:12 PDT)")
            << "Lamp shade"
            << "7"
            << "09-15-08 17:45:12";
        // An invisible byte-order mark in front is no part of the item number or the name.
        QTest::newRow("byte-order marks")
            << QString("\uFEFFLamp - eBay (item\uFEFF7 end time Sep-15-08 17:45:12 PDT)") << "Lamp"
            << "7"
            << "09-15-08 17:45:12";
        QTest::newRow("no item marker") << "ABCDEFGHIJKL12345 end time Dec-31-26 23:59:59 PST)"
                                        << ""
                                        << "12345"
                                        << "12-31-26 23:59:59";
    }
    void cutsTitle()
    {
        QFETCH(QString, title);
        QFETCH(QString, description);
        QFETCH(QString, id);
        QFETCH(QString, endText);
        const ItemPageValues v = ExtractItemPageValues(title);
        QCOMPARE(v.description, description);
        QCOMPARE(v.auctionId, id);
        QCOMPARE(v.endText, endText);
        QCOMPARE(v.endMoment, DateTextToDateTime(endText));
    }

    void refusesTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("error");
        // Pages that are no item page are told so, whatever their title holds.
        QTest::newRow("month in capitals")
            << "Desk lamp - eBay (item 1 end time SEP-15-08 17:45:12 PDT)" << kNotAnItemPage;
        QTest::newRow("no end time") << "Desk lamp - eBay (item 1)" << kNotAnItemPage;
        QTest::newRow("search page") << "Practice auctions: search" << kNotAnItemPage;
        QTest::newRow("item the site does not know") << "Item not found" << kNotAnItemPage;
        QTest::newRow("empty title, the page still loading") << "" << kNotAnItemPage;
        // A month at the tenth character without " end time " is no end time either.
        QTest::newRow("month by chance") << "Stamps:  Jan-01-27 10:00:00" << kNotAnItemPage;
        QTest::newRow("impossible date") << "Lamp - eBay (item 1 end time Feb-30-08 17:45:12 PDT)"
                                         << "";
    }
    void refusesTitle()
    {
        QFETCH(QString, title);
        QFETCH(QString, error);
        try {
            ExtractItemPageValues(title);
            QFAIL("no error");
        } catch (const ConvertError &e) {
            if (error.isEmpty())
                QVERIFY2(e.message() != kNotAnItemPage, qPrintable(e.message()));
            else
                QCOMPARE(e.message(), error);
        }
    }
};

QTEST_APPLESS_MAIN(TestItemTitle)
#include "tst_itemtitle.moc"
