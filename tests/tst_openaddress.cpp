// An address the desktop cannot open: a box in front of its window shows it, leaves the window
// free to use, and its "Copy address" button puts the address on the clipboard. The desktop's
// opener is watched: one that starts but ends with an error (no browser came) brings the box
// too, later.
#include "guisupport.h"
#include "systemopen.h"
#include "testsupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QtTest>

using testsupport::readFile;
using testsupport::TempWorkDir;
using testsupport::writeFile;

namespace {

QList<QMessageBox *> boxesOf(const QWidget &window)
{
    return window.findChildren<QMessageBox *>();
}

// An opener program of the test's own: it notes the address it was given, then does as told.
QString fakeOpener(const TempWorkDir &dir, const QByteArray &then)
{
    const QString path = dir.file("fake-opener");
    writeFile(path, "#!/bin/sh\nprintf '%s' \"$1\" > '" + dir.file("given").toUtf8() + "'\n" + then
                        + "\n");
    QFile::setPermissions(path,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

// True once every opener the test started has ended and been handled.
bool openersDone()
{
    return qApp->findChildren<QProcess *>().isEmpty();
}

}  // namespace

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

        OpenAddress(opener, url, &window);
        QCOMPARE(opener.opened, QList<QUrl>{url});
        QCOMPARE(boxesOf(window).size(), 1);
        QPointer<QMessageBox> box = boxesOf(window).first();
        QVERIFY(box->isVisible());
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
        OpenAddress(opener, url, &window);
        QCOMPARE(opener.opened, QList<QUrl>{url});
        QVERIFY(boxesOf(window).isEmpty());
    }

    // The desktop's opener as a program: how it ends decides whether the user gets the box.
    void desktopOpener_data()
    {
        QTest::addColumn<QByteArray>("then");
        QTest::addColumn<bool>("box");
        QTest::newRow("no browser: an error on stderr, exit code 3")
            << QByteArray("echo \"xdg-open: no method available for opening '$1'\" >&2; exit 3")
            << true;
        QTest::newRow("ended by a signal") << QByteArray("kill -KILL $$") << true;
        QTest::newRow("a browser came: exit code 0") << QByteArray("exit 0") << false;
    }
    void desktopOpener()
    {
        QFETCH(QByteArray, then);
        QFETCH(bool, box);
        TempWorkDir dir;
        DesktopUrlOpener opener(fakeOpener(dir, then));
        QWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QUrl url("http://cgi.example.test/eBayISAPI.dll?ViewItem&item=7");

        OpenAddress(opener, url, &window);
        QVERIFY(boxesOf(window).isEmpty());  // the opener's end is not waited for
        QTRY_VERIFY(openersDone());
        QCOMPARE(readFile(dir.file("given")), url.toEncoded());
        QCOMPARE(boxesOf(window).size(), box ? 1 : 0);
        if (box)
            QVERIFY(boxesOf(window).first()->text().endsWith("\n\n" + url.toString()));
        qDeleteAll(boxesOf(window));
    }

    // A window closed while its opener runs takes the word about the address with it.
    void windowClosedMeanwhile()
    {
        TempWorkDir dir;
        DesktopUrlOpener opener(fakeOpener(dir, "sleep 0.2; exit 4"));
        auto window = std::make_unique<QWidget>();
        window->show();
        OpenAddress(opener, QUrl("http://cgi.example.test/"), window.get());
        window.reset();
        QTRY_VERIFY(openersDone());
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<QMessageBox *>(w));
    }
};

QTEST_MAIN(TestOpenAddress)
#include "tst_openaddress.moc"
