// An address the desktop cannot open: a box in front of its window shows it, leaves the window
// free to use, and its "Copy address" button puts the address on the clipboard.
#include "guisupport.h"
#include "systemopen.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QPointer>
#include <QtTest>

class TestOpenAddress : public QObject {
    Q_OBJECT

private slots:
    void failingOpenerOffersTheAddress_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<QString>("address");  // as shown and copied
        QTest::newRow("item page")
            << QUrl("http://cgi.example.test/eBayISAPI.dll?ViewItem&item=110287417461")
            << "http://cgi.example.test/eBayISAPI.dll?ViewItem&item=110287417461";
        QTest::newRow("help file, a path with a blank")
            << QUrl::fromLocalFile("/opt/Corvane help/index.html")
            << "/opt/Corvane help/index.html";
    }
    void failingOpenerOffersTheAddress()
    {
        QFETCH(QUrl, url);
        QFETCH(QString, address);
        QWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        testsupport::RecordingOpener opener;
        opener.succeeds = false;
        QGuiApplication::clipboard()->setText("something else");

        QPointer<QMessageBox> box = OpenAddress(opener, url, &window);
        QCOMPARE(opener.opened, QList<QUrl>{url});
        QVERIFY(box);
        QVERIFY(box->isVisible());
        QCOMPARE(box->parentWidget(), &window);  // in front of its window
        QCOMPARE(box->windowModality(), Qt::NonModal);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QVERIFY2(box->text().endsWith("\n\n" + address), qPrintable(box->text()));

        QAbstractButton *copy = nullptr;
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == kCopyAddress)
                copy = button;
        }
        QVERIFY(copy);
        copy->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), address);
        QTRY_VERIFY(box.isNull());  // closed and gone
    }

    void openedAddressShowsNoBox()
    {
        QWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        testsupport::RecordingOpener opener;
        const QUrl url("http://cgi.example.test/eBayISAPI.dll?ViewItem&item=1");
        QCOMPARE(OpenAddress(opener, url, &window), nullptr);
        QCOMPARE(opener.opened, QList<QUrl>{url});
        QVERIFY(window.findChildren<QMessageBox *>().isEmpty());
    }
};

QTEST_MAIN(TestOpenAddress)
#include "tst_openaddress.moc"
