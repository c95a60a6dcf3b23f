// Keys and mouse in the tracker's embedded browser: Enter in a page's text field reaches the
// page, while a right press on the page is consumed (no context menu to navigate away).
#include "browser.h"
#include "guisupport.h"
#include "mainwindow.h"
#include "mainwindowprobe.h"
#include "practicesiteprocess.h"
#include "settings.h"
#include "testsupport.h"
#include "zazaza.h"

#include <QMenu>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTabWidget>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

#include <memory>
#include <optional>

using namespace testsupport;

class TestE2eKeys : public QObject {
    Q_OBJECT
private slots:
    void enterReachesPageAndRightPressIsConsumed()
    {
        UtilityForm form;
        TestEnvironment env;
        TempWorkDir dir;
        PracticeSiteProcess site;
        QVERIFY(site.start({"--auction", "Desk lamp|3600", "--auction", "Pocket watch|3600"}));
        site.writeHostOverrides(settings::kFileName);
        writeFile("Grid.grd", ">>e<<\r\n");
        {
            QFile ini(settings::kFileName);
            QVERIFY(ini.open(QIODevice::Append));
            ini.write("[main]\r\nshwTip=0\r\n");
        }
        TfrmMn main(nullptr, env.withSystemClock());
        main.resize(670, 265);
        QSignalSpy loaded(main.bro, &Browser::DocumentComplete);
        main.ShowMainWindow();  // opens the search page
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        MainWindowProbe(main).SelectPage(1);
        QVERIFY(loaded.wait(30000));

        QWidget *view = main.bro->View();
        QVERIFY(view);
        QWidget *page = view->focusProxy() ? view->focusProxy() : view;
        QWebEnginePage *document = static_cast<QWebEngineView *>(view)->page();
        // The page's answer to a script; a script that never answers fails the comparison.
        const auto evaluate = [document](const QString &script) {
            // Shared with the callback, which may still come after a wait that gave up.
            const auto answer = std::make_shared<std::optional<QString>>();
            document->runJavaScript(
                script, [answer](const QVariant &value) { *answer = value.toString(); });
            return QTest::qWaitFor([&] { return answer->has_value(); }, 5000)
                       ? **answer
                       : QStringLiteral("no answer");
        };
        // Put the cursor in the search field and type; Enter submits the page's form.
        QTRY_COMPARE(evaluate("document.getElementsByName('satitle')[0].focus();"
                              "document.activeElement.name"),
                     QStringLiteral("satitle"));
        page->setFocus();
        QTest::keyClicks(page, "lamp");
        loaded.clear();
        QTest::keyClick(page, Qt::Key_Return);
        QVERIFY(loaded.wait(15000));
        QTRY_VERIFY_WITH_TIMEOUT(site.requestLog().contains("satitle=lamp"), 5000);

        // A right press on the page goes nowhere: no menu of the page's own appears. The page
        // notes the buttons pressed on it (and follows no link), so a left press sent after
        // the right one shows, once it is there, that the right one would have been too.
        QTRY_COMPARE(evaluate("if (!window.pressed) {"
                              "  window.pressed = [];"
                              "  document.addEventListener('mousedown',"
                              "    e => window.pressed.push(e.button), true);"
                              "  document.addEventListener('click', e => e.preventDefault(), true);"
                              "}"
                              "'listening'"),
                     QStringLiteral("listening"));
        const QPointF at(50, 50);
        QMouseEvent rightPress(QEvent::MouseButtonPress, at, page->mapToGlobal(at), Qt::RightButton,
                               Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(page, &rightPress);
        QMouseEvent leftPress(QEvent::MouseButtonPress, at, page->mapToGlobal(at), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(page, &leftPress);
        QMouseEvent leftRelease(QEvent::MouseButtonRelease, at, page->mapToGlobal(at),
                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(page, &leftRelease);
        QTRY_COMPARE(evaluate("window.pressed.join(' ')"), QStringLiteral("0"));
        QVERIFY(!QApplication::activePopupWidget());
        main.hide();
    }
};

QTEST_MAIN(TestE2eKeys)
#include "tst_e2e_keys.moc"
