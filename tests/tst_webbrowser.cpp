// The embedded browser on the real Qt WebEngine against the practice site: titles, forms,
// fields, typing and sending, and the document-complete signal.
#include "practicesiteprocess.h"
#include "settings.h"
#include "webbrowser.h"

#include <QApplication>
#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <optional>

using testsupport::PracticeSiteProcess;

namespace {

// The browser's answers, waited for: each comes later, from the event loop.
class Answers {
public:
    explicit Answers(WebBrowser &browser) : m_browser(browser) {}
    bool HasDocument()
    {
        return wait<bool>([this](auto r) { m_browser.HasDocument(r); });
    }
    QString Title()
    {
        return wait<QString>([this](auto r) { m_browser.Title(r); });
    }
    int Form(const QString &name)
    {
        return wait<int>([&](auto r) { m_browser.Form(name, r); });
    }
    int TextField(int form, const QString &name)
    {
        return wait<int>([&](auto r) { m_browser.TextField(form, name, r); });
    }
    bool SetValue(int field, const QString &value)
    {
        return wait<bool>([&](auto r) { m_browser.SetValue(field, value, r); });
    }
    bool Submit(int form)
    {
        return wait<bool>([&](auto r) { m_browser.Submit(form, r); });
    }

private:
    // An answer from inside the call, or none at all, fails the test.
    template <typename T, typename Call> T wait(Call call)
    {
        // Shared with the reply, which may still come after a wait that gave up.
        const auto answer = std::make_shared<std::optional<T>>();
        call(Browser::Reply<T>([answer](T v) { *answer = v; }));
        check(!answer->has_value(), "answered from inside the call");
        check(QTest::qWaitFor([&] { return answer->has_value(); }, 10000), "no answer within 10 s");
        return answer->value_or(T{});
    }
    // QVERIFY returns from the function it is in, which must return nothing.
    static void check(bool ok, const char *failure) { QVERIFY2(ok, failure); }

    WebBrowser &m_browser;
};

}  // namespace

class TestWebBrowser : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void noDocumentYet();
    void titles_data();
    void titles();
    void signInThenConfirmTheBid();
    void loadsSayHowTheyEnded_data();
    void loadsSayHowTheyEnded();
    void aLoadLeftBehindIsNoPage();

private:
    // Loads the address and waits for its document to complete.
    bool load(WebBrowser &browser, const QString &url);

    PracticeSiteProcess m_site;
};

void TestWebBrowser::initTestCase()
{
    QVERIFY2(m_site.start({QStringLiteral("--user"), QStringLiteral("alice"),
                           QStringLiteral("--password"), QStringLiteral("s3cret \"pw\"")}),
             m_site.stderrOutput().constData());
}

void TestWebBrowser::cleanupTestCase()
{
    m_site.stop();
}

bool TestWebBrowser::load(WebBrowser &browser, const QString &url)
{
    QSignalSpy complete(&browser, &Browser::DocumentComplete);
    browser.Navigate(url);
    return complete.wait(30000);
}

void TestWebBrowser::noDocumentYet()
{
    WebBrowser browser;
    Answers page(browser);
    QVERIFY(!page.HasDocument());
    QCOMPARE(page.Title(), QString());
    QCOMPARE(page.Form(QStringLiteral("SignInForm")), -1);
    QCOMPARE(page.TextField(0, QStringLiteral("userid")), -1);
    QVERIFY(!page.SetValue(0, QStringLiteral("x")));
    QVERIFY(!page.Submit(0));
    QVERIFY(browser.View() != nullptr);
}

void TestWebBrowser::titles_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");

    // A page without a title element has an empty title, not its address.
    QTest::newRow("plain text") << "/test/lines" << QString();
    QTest::newRow("empty page") << "/test/empty" << QString();
    QTest::newRow("titled page") << "/test/status/404"
                                 << "Status 404";
}

void TestWebBrowser::titles()
{
    QFETCH(QString, path);
    QFETCH(QString, title);

    WebBrowser browser;
    Answers page(browser);
    QVERIFY(load(browser, m_site.baseUrl() + path));
    QVERIFY(page.HasDocument());
    QCOMPARE(page.Title(), title);
}

void TestWebBrowser::signInThenConfirmTheBid()
{
    const QString item = m_site.createAuction(QStringLiteral("Brass telescope"), 600);
    QVERIFY(!item.isEmpty());
    SiteHosts hosts;
    hosts.bid = m_site.baseUrl();

    WebBrowser browser;
    Answers page(browser);
    QVERIFY(load(browser, siteaddress::BidPage(hosts, QStringLiteral("12.50"), item)));
    QCOMPARE(page.Title(), QStringLiteral("Sign in or register to continue"));
    QCOMPARE(page.Form(QStringLiteral("PlaceBid")), -1);
    const int form = page.Form(QStringLiteral("SignInForm"));
    QVERIFY(form >= 0);
    QCOMPARE(page.TextField(form, QStringLiteral("nosuchfield")), -1);
    const int user = page.TextField(form, QStringLiteral("userid"));
    const int pass = page.TextField(form, QStringLiteral("pass"));
    QVERIFY(user >= 0);
    QVERIFY(pass >= 0);
    QVERIFY(page.SetValue(user, QStringLiteral("alice")));
    // Quotes and blanks reach the site as typed; the site rejects any other password.
    QVERIFY(page.SetValue(pass, QStringLiteral("s3cret \"pw\"")));

    QSignalSpy complete(&browser, &Browser::DocumentComplete);
    QVERIFY(page.Submit(form));
    QVERIFY(complete.wait(30000));
    QCOMPARE(page.Title(), QStringLiteral("Review and confirm your bid"));
    const int bidForm = page.Form(QStringLiteral("PlaceBid"));
    QVERIFY(bidForm >= 0);

    QList<testsupport::SiteRecord> records = m_site.records();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0].kind, QStringLiteral("signin"));
    QCOMPARE(records[0].userId, QStringLiteral("alice"));

    complete.clear();
    QVERIFY(page.Submit(bidForm));
    QVERIFY(complete.wait(30000));
    records = m_site.records();
    QCOMPARE(records.size(), 2);
    QCOMPARE(records[1].kind, QStringLiteral("bid"));
    QCOMPARE(records[1].item, item);
    QCOMPARE(records[1].amount, QStringLiteral("12.50"));
}

void TestWebBrowser::loadsSayHowTheyEnded_data()
{
    QTest::addColumn<QString>("arm");  // a failure armed on the site first; empty: none
    QTest::addColumn<QString>("url");  // "%1" stands for the site's address
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");

    QTest::newRow("a page") << QString() << "%1/test/lines" << 200 << QString();
    QTest::newRow("an error status with a page of its own")
        << QString() << "%1/test/status/404" << 404 << QString();
    QTest::newRow("a 503") << "/admin/fail-next?path=/test/lines&status=503"
                           << "%1/test/lines" << 503 << QString();
    // The engine shows its own error page for an error status without a page.
    QTest::newRow("an error status and nothing else")
        << QString() << "%1/test/bare/404" << 404 << "empty answer 404";
    QTest::newRow("nobody listening")
        << QString() << QStringLiteral("http://127.0.0.1:%1/").arg(testsupport::unusedPort()) << 0
        << "net::ERR_CONNECTION_REFUSED";
    // Down for a while: the engine's own retry of a dropped connection is dropped too.
    QTest::newRow("connections closed without an answer")
        << "/admin/down?seconds=1"
        << "%1/test/lines" << 0 << "net::ERR_EMPTY_RESPONSE";
}

// The browser says how each load ended: the site's status, or why no answer came (when the
// engine shows its own error page).
void TestWebBrowser::loadsSayHowTheyEnded()
{
    QFETCH(QString, arm);
    QFETCH(QString, url);
    QFETCH(int, status);
    QFETCH(QString, error);
    if (!arm.isEmpty()) {
        int armed = 0;
        m_site.get(arm, &armed);
        QCOMPARE(armed, 200);
    }
    WebBrowser browser;
    QSignalSpy complete(&browser, &Browser::DocumentComplete);
    browser.Navigate(url.contains(QLatin1String("%1")) ? url.arg(m_site.baseUrl()) : url);
    QVERIFY(complete.wait(30000));
    QCOMPARE(browser.LastLoad().httpStatus, status);
    QCOMPARE(browser.LastLoad().error, error);
    // One load, one report.
    QTest::qWait(300);
    QCOMPARE(complete.size(), 1);
}

// A load that is stopped, or that a newer one replaces, ends without a page: only the newer
// one is reported.
void TestWebBrowser::aLoadLeftBehindIsNoPage()
{
    PracticeSiteProcess slow;
    QVERIFY(slow.start({QStringLiteral("--latency"), QStringLiteral("1500")}));
    WebBrowser browser;
    QSignalSpy complete(&browser, &Browser::DocumentComplete);
    browser.Navigate(slow.baseUrl() + QStringLiteral("/test/status/502"));
    QTest::qWait(300);  // under way, its answer held back
    browser.Stop();
    browser.Navigate(slow.baseUrl() + QStringLiteral("/test/status/503"));
    QTest::qWait(300);
    QVERIFY(complete.isEmpty());
    browser.Navigate(m_site.baseUrl() + QStringLiteral("/test/lines"));
    QVERIFY(complete.wait(30000));
    QCOMPARE(browser.LastLoad().httpStatus, 200);
    // The slow answer comes meanwhile; its log line, asked for after it, proves it has.
    QVERIFY(slow.requestLog().contains("/test/status/503"));
    QTest::qWait(200);
    QCOMPARE(complete.size(), 1);
    QCOMPARE(browser.LastLoad().httpStatus, 200);
}

int main(int argc, char *argv[])
{
    // The browser shares its GL contexts with the application's windows.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestWebBrowser test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_webbrowser.moc"
