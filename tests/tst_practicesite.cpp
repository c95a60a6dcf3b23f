// The practice site: its two time texts, its auction rules, and its pages served by the running
// program.
#include "auction.h"
#include "practicesite.h"
#include "practicesiteprocess.h"
#include "testsupport.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

using practicesite::AuctionRules;
using practicesite::BidOutcome;
using practicesite::Cents;
using testsupport::PracticeSiteProcess;

namespace {

// The parts of one answer that the tests read. status stays 0 when no HTTP answer came, and
// redirects counts the hops the manager followed.
struct Fetched {
    int status = 0;
    QByteArray body;
    QByteArray location;
    QByteArray setCookie;
    int redirects = 0;
};

// One request through nam; follows redirects only when told to.
Fetched fetch(QNetworkAccessManager &nam, const QString &url,
              const QByteArray &postBody = QByteArray(), bool follow = false)
{
    QNetworkRequest request{QUrl(url)};
    // Following uses Qt's no-less-safe policy. Otherwise the 3xx answer itself comes back, with
    // its Location and Set-Cookie headers readable.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         follow ? QNetworkRequest::NoLessSafeRedirectPolicy
                                : QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply;
    // A null body means GET. form() never returns null, so any form, even an empty one, is POSTed.
    if (postBody.isNull()) {
        reply = nam.get(request);
    } else {
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        reply = nam.post(request, postBody);
    }
    Fetched f;
    // f is captured by reference. The reply is deleted before f is returned, so the lambda cannot
    // run afterwards.
    QObject::connect(reply, &QNetworkReply::redirected, [&f] { ++f.redirects; });
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Whichever comes first, the finished signal or 10 s, ends the loop.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    // A reply that is already finished has already emitted finished, and exec would then sit out
    // the full 10 s.
    if (!reply->isFinished())
        loop.exec();
    // 0 when there was no HTTP status, as for a dropped connection.
    f.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    f.body = reply->readAll();
    f.location = reply->rawHeader("Location");
    f.setCookie = reply->rawHeader("Set-Cookie");
    delete reply;
    return f;
}

QString titleOf(const QByteArray &page)
{
    // '.' does not match a newline here, so the title must sit on one line; a page without a title
    // gives an empty string.
    static const QRegularExpression re(QStringLiteral("<title>(.*)</title>"));
    return re.match(QString::fromUtf8(page)).captured(1);
}

QByteArray form(const QList<QPair<QString, QString>> &fields)
{
    QUrlQuery q;
    for (const auto &f : fields)
        q.addQueryItem(f.first, QString::fromUtf8(QUrl::toPercentEncoding(f.second)));
    return q.toString(QUrl::FullyEncoded).toUtf8();
}

Cents cents(const QString &money)
{
    Cents c = -1;
    // An unreadable amount in a test table stops the whole run with qFatal rather than testing
    // with -1.
    if (!practicesite::parseMoney(money, &c))
        qFatal("not an amount in the test table: %s", qPrintable(money));
    return c;
}

// The fixed end moment of every AuctionRules built here.
constexpr qint64 kEndMs = 1000000;

// Bids written as "alice 12.50", or "alice 12.50 late" for one at the end moment; the outcome
// words of each, in order.
QStringList placeAll(AuctionRules &rules, const QStringList &bids)
{
    QStringList outcomes;
    for (const QString &b : bids) {
        const QStringList f = b.split(QLatin1Char(' '));
        // "late" bids land exactly on the end moment, which the rules already treat as ended; all
        // other bids come 5 s before it.
        const qint64 at = f.value(2) == QLatin1String("late") ? kEndMs : kEndMs - 5000;
        // Each entry needs a name and an amount. outcomeName turns the result into the word the
        // tables use, such as "high" or "too-low".
        outcomes << practicesite::outcomeName(rules.bid(f[0], cents(f[1]), at));
    }
    return outcomes;
}

// The <p> lines of an item page between its end time and its time left.
QStringList biddingLines(const QByteArray &page)
{
    QStringList lines;
    bool inside = false;
    // The checks run in this order so that neither the Ends line nor the Time left line is kept.
    // The Time left check stops before appending, and inside is set only after the Ends line
    // itself was skipped.
    for (const QByteArray &raw : page.split('\n')) {
        const QString line = QString::fromUtf8(raw);
        if (line.startsWith(QLatin1String("<p>Time left: ")))
            break;
        if (inside)
            lines << line.mid(3, line.size() - 7);  // without <p> and </p>
        if (line.startsWith(QLatin1String("<p>Ends: ")))
            inside = true;
    }
    return lines;
}

// Talks to a PracticeSite object directly, with requests stamped at any moment.
class DirectSite {
public:
    // Keeps the site's own echo off stderr.
    DirectSite() { site.setEchoToStderr(false); }

    // The default moment is read at each call, so a plain call is stamped now. Tests pass an
    // earlier or later moment to act as if the request had arrived then.
    practicesite::Response call(const QString &pathAndQuery, const QByteArray &postBody = {},
                                qint64 receivedMs = QDateTime::currentMSecsSinceEpoch())
    {
        practicesite::Request r;
        // Same rule as fetch: a null body means GET.
        r.method = postBody.isNull() ? "GET" : "POST";
        // Only the path and query matter; the host is always 127.0.0.1.
        r.url = QUrl(QStringLiteral("http://127.0.0.1") + pathAndQuery);
        r.body = postBody;
        r.receivedMs = receivedMs;
        // Once signIn has stored a cookie, every later call carries it.
        if (!cookie.isEmpty())
            r.headers.append({"Cookie", cookie});
        return site.handle(r);
    }
    void signIn(const QString &user)
    {
        const practicesite::Response r = call(QStringLiteral("/ws/eBayISAPI.dll?SignIn"),
                                              form({{"userid", user}, {"pass", "pw"}, {"ru", ""}}));
        for (const auto &h : r.headers) {
            if (h.first == "Set-Cookie")
                cookie = h.second.split(';').value(0);
        }
        // QVERIFY in a void member only returns from it, recording the failure.
        QVERIFY(!cookie.isEmpty());
    }
    QByteArray itemPage(qint64 item)
    {
        return call(QStringLiteral("/ws/eBayISAPI.dll?ViewItem&item=%1").arg(item)).body;
    }
    // The site's records of one kind, tab-separated fields.
    QList<QStringList> records(const QString &kind) const
    {
        QList<QStringList> result;
        for (const QString &line : site.records()) {
            const QStringList f = line.split(QLatin1Char('\t'));
            // Field 0 names the kind. The tests read bid records with the outcome at index 6 and
            // the user at 7. They read rival records with the amount at 2, the seconds before the
            // end at 5, the outcome at 6 and the bidder at 7.
            if (f.value(0) == kind)
                result << f;
        }
        return result;
    }

    // The zone is UTC, so page times match the times computed in the tests.
    practicesite::PracticeSite site{QTimeZone::utc()};
    QByteArray cookie;
};

// Rivals are written "maximum@seconds": "25.00@20" gives 2500 cents and 20.0. An empty reserve
// becomes 0, the value the rows use for no reserve.
practicesite::AuctionTerms terms(const QString &start, const QString &reserve,
                                 const QStringList &rivals)
{
    practicesite::AuctionTerms t;
    t.start = cents(start);
    t.reserve = reserve.isEmpty() ? 0 : cents(reserve);
    for (const QString &r : rivals) {
        const QStringList f = r.split(QLatin1Char('@'));
        t.rivals.append(practicesite::Rival{cents(f[0]), f[1].toDouble(), QString()});
    }
    return t;
}

}  // namespace

// Most tests share the site process started in initTestCase. Those that need other command-line
// options start their own PracticeSiteProcess and leave the shared one untouched.
class TestPracticeSite : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void timeTexts_data();
    void timeTexts();
    void timePageShowsSiteClock();
    void itemTitleCarriesEndTime_data();
    void itemTitleCarriesEndTime();
    void unknownItem();
    void signInThenBid();
    void onlyConfiguredUserSignsIn_data();
    void onlyConfiguredUserSignsIn();
    void testPages_data();
    void testPages();
    void hostOverridesKeepOtherSections();
    void answersHeldBackPerAnswer();
    void heldAnswersDoNotHoldUpOthers();

    void increments_data();
    void increments();
    void moneyAndNames_data();
    void moneyAndNames();
    void proxyBidding_data();
    void proxyBidding();
    void pageLines_data();
    void pageLines();
    void rivalsPlacedInTheOrderOfTheirMoments();
    void answerSaysHowTheBidStands_data();
    void answerSaysHowTheBidStands();
    void itemPageShowsTheBidding_data();
    void itemPageShowsTheBidding();
    void rivalsBidWhenTheirMomentComes();
    void rivalBidsPlacedNow();
    void badAuctionTermsRefused_data();
    void badAuctionTermsRefused();
    void demoAuctionsHaveRivalsAndAReserve();
    void confirmationSentTwice();
    void failuresOnRequest();
    void downDropsAllButTheAdminPages();
    void itemPageLayoutFromTheCommandLine();

private:
    PracticeSiteProcess m_site;  // --offset 37 --zone UTC
    QNetworkAccessManager m_nam;
};

void TestPracticeSite::initTestCase()
{
    // Loopback requests must not go through a system proxy.
    m_nam.setProxy(QNetworkProxy::NoProxy);
    // The 37 s offset is what the clock tests add to the local time. UTC makes the zone in every
    // page time "UTC".
    QVERIFY2(m_site.start({QStringLiteral("--offset"), QStringLiteral("37"),
                           QStringLiteral("--zone"), QStringLiteral("UTC")}),
             "practice-site did not start");
}

void TestPracticeSite::timeTexts_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QDateTime>("utc");
    QTest::addColumn<QString>("official");
    QTest::addColumn<QString>("itemEnd");

    // Builds an exact UTC moment, milliseconds included. The summer row's 21:23:45.999 UTC is
    // 14:23:45 PDT, seven hours back, with the .999 dropped.
    const auto utc = [](int y, int mo, int d, int h, int mi, int s, int ms) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
    };
    // Seconds are truncated, never rounded up.
    QTest::newRow("summer time") << QByteArray("America/Los_Angeles")
                                 << utc(2008, 3, 16, 21, 23, 45, 999)
                                 << "Sunday, March 16, 2008 14:23:45 PDT"
                                 << "Mar-16-08 14:23:45 PDT";
    // 08:00:07 UTC less the eight hours of PST is 00:00:07 on the same date, just past local
    // midnight.
    QTest::newRow("winter time, day before in UTC")
        << QByteArray("America/Los_Angeles") << utc(2008, 1, 5, 8, 0, 7, 0)
        << "Saturday, January 05, 2008 00:00:07 PST"
        << "Jan-05-08 00:00:07 PST";
    QTest::newRow("utc") << QByteArray("UTC") << utc(2008, 9, 15, 17, 45, 12, 500)
                         << "Monday, September 15, 2008 17:45:12 UTC"
                         << "Sep-15-08 17:45:12 UTC";
    // 22:05:09 UTC on July 1 is 00:05:09 on July 2 in Berlin, two hours ahead. The zone's
    // four-letter summer abbreviation appears as its first three letters.
    QTest::newRow("four-letter zone name cut to three")
        << QByteArray("Europe/Berlin") << utc(2010, 7, 1, 22, 5, 9, 0)
        << "Friday, July 02, 2010 00:05:09 CES"
        << "Jul-02-10 00:05:09 CES";
}

void TestPracticeSite::timeTexts()
{
    QFETCH(QByteArray, zone);
    QFETCH(QDateTime, utc);
    QFETCH(QString, official);
    QFETCH(QString, itemEnd);
    // Both texts format the zoned time's wall clock and abbreviation, so the conversion must come
    // first.
    const QDateTime zoned = utc.toTimeZone(QTimeZone(zone));
    QCOMPARE(practicesite::officialTimeText(zoned), official);
    QCOMPARE(practicesite::itemEndTimeText(zoned), itemEnd);
}

void TestPracticeSite::timePageShowsSiteClock()
{
    const Fetched f = fetch(m_nam, m_site.baseUrl() + "/ws/eBayISAPI.dll?EbayTime");
    // Taken after the answer came, with the shared site's 37 s offset added.
    const QDateTime expected = QDateTime::currentDateTimeUtc().addSecs(37);
    QCOMPARE(f.status, 200);

    static const QRegularExpression lineRe(
        QStringLiteral("^<p><b>([A-Z][a-z]+day, [A-Z][a-z]+ \\d\\d, \\d{4} \\d\\d:\\d\\d:\\d\\d) "
                       "([A-Za-z]{3})</b></p>$"));
    const QList<QByteArray> lines = f.body.split('\n');
    // The first line holding the closing tags is taken to be the official time line.
    const auto first = std::find_if(lines.begin(), lines.end(),
                                    [](const QByteArray &l) { return l.contains("</b></p>"); });
    QVERIFY(first != lines.end());
    const auto m = lineRe.match(QString::fromUtf8(*first));
    QVERIFY2(m.hasMatch(), first->constData());
    QCOMPARE(m.captured(2), QStringLiteral("UTC"));

    QDateTime shown =
        QDateTime::fromString(m.captured(1), QStringLiteral("dddd, MMMM dd, yyyy HH:mm:ss"));
    // The page names the zone UTC, as checked above, so the parsed wall time is marked UTC before
    // comparing.
    shown.setTimeSpec(Qt::UTC);
    QVERIFY(shown.isValid());
    // Up to 2 s apart, to allow for the time the request took and the dropped fractions of a
    // second.
    QVERIFY2(qAbs(shown.secsTo(expected)) <= 2, qPrintable(m.captured(1)));
}

void TestPracticeSite::itemTitleCarriesEndTime_data()
{
    QTest::addColumn<QString>("path");
    // Both paths serve the same item page.
    QTest::newRow("ws") << QStringLiteral("/ws/eBayISAPI.dll");
    QTest::newRow("root") << QStringLiteral("/eBayISAPI.dll");
}

void TestPracticeSite::itemTitleCarriesEndTime()
{
    QFETCH(QString, path);
    const QString item = m_site.createAuction(QStringLiteral("Desk lamp"), 600);
    // The site's 37 s offset plus the 600 s the auction runs.
    const QDateTime expectedEnd = QDateTime::currentDateTimeUtc().addSecs(37 + 600);
    QVERIFY(!item.isEmpty());

    const Fetched f = fetch(m_nam, m_site.baseUrl() + path + "?ViewItem&item=" + item);
    QCOMPARE(f.status, 200);
    // The title holds the item's name, the item number, and its end time in the short
    // month-day-year form with a three-letter zone.
    static const QRegularExpression titleRe(
        QStringLiteral("^(.+) - eBay \\(item (\\d+) end time ([A-Z][a-z]{2}-\\d\\d-\\d\\d "
                       "\\d\\d:\\d\\d:\\d\\d) ([A-Za-z]{3})\\)$"));
    const auto m = titleRe.match(titleOf(f.body));
    QVERIFY2(m.hasMatch(), qPrintable(titleOf(f.body)));
    QCOMPARE(m.captured(1), QStringLiteral("Desk lamp"));
    QCOMPARE(m.captured(2), item);
    QCOMPARE(m.captured(4), QStringLiteral("UTC"));

    // Qt reads a two-digit "yy" as a year in 1900 to 1999, so adding 100 years restores the
    // century: "Mar-16-08" becomes 1908, then 2008.
    QDateTime end =
        QDateTime::fromString(m.captured(3), QStringLiteral("MMM-dd-yy HH:mm:ss")).addYears(100);
    end.setTimeSpec(Qt::UTC);
    QVERIFY2(qAbs(end.secsTo(expectedEnd)) <= 2, qPrintable(m.captured(3)));
}

void TestPracticeSite::unknownItem()
{
    // Viewing an unknown item is a 404.
    QCOMPARE(fetch(m_nam, m_site.baseUrl() + "/ws/eBayISAPI.dll?ViewItem&item=999").status, 404);

    // A manager of its own, so the session cookie from this sign-in lands in its jar and not in
    // the shared m_nam.
    QNetworkAccessManager nam;
    nam.setProxy(QNetworkProxy::NoProxy);
    fetch(nam, m_site.baseUrl() + "/ws/eBayISAPI.dll?SignIn",
          form({{"userid", "u"}, {"pass", "p"}, {"ru", ""}}));
    // A bid on an unknown item still answers 200, with a not-found page that offers no form to
    // confirm.
    const Fetched bid = fetch(
        nam, m_site.baseUrl() + "/ws/eBayISAPI.dll?maxbid=1.00&MfcISAPICommand=MakeBid&item=999");
    QCOMPARE(bid.status, 200);
    QCOMPARE(titleOf(bid.body), QStringLiteral("Item not found"));
    QVERIFY(!bid.body.contains("PlaceBid"));
}

void TestPracticeSite::signInThenBid()
{
    const QString item = m_site.createAuction(QStringLiteral("Brass telescope"), 300);
    const QString bidPath = "/ws/eBayISAPI.dll?maxbid=12.50&MfcISAPICommand=MakeBid&item=" + item;
    QNetworkAccessManager nam;  // its own cookie jar
    nam.setProxy(QNetworkProxy::NoProxy);

    // Without a session, the bid path answers with the sign-in page, whose form posts back to the
    // SignIn command.
    const Fetched signInPage = fetch(nam, m_site.baseUrl() + bidPath);
    QCOMPARE(signInPage.status, 200);
    QCOMPARE(titleOf(signInPage.body), QStringLiteral("Sign in or register to continue"));
    QVERIFY(signInPage.body.contains(
        R"(<form name="SignInForm" id="SignInForm" method="post" action="/ws/eBayISAPI.dll?SignIn">)"));
    // The ru field carries the bid path HTML-escaped, so its '&' separators appear as "&amp;".
    QVERIFY(signInPage.body.contains(
        QString("name=\"ru\" value=\"%1\"").arg(bidPath.toHtmlEscaped()).toUtf8()));

    const Fetched signedIn =
        fetch(nam, m_site.baseUrl() + "/ws/eBayISAPI.dll?SignIn",
              form({{"userid", "sniper one"}, {"pass", "pw"}, {"ru", bidPath}}));
    // An accepted sign-in redirects to the ru path and sets the session cookie.
    QVERIFY(signedIn.status == 302 || signedIn.status == 303);
    QVERIFY(signedIn.setCookie.startsWith("practice_session="));
    QCOMPARE(QString::fromUtf8(signedIn.location), bidPath);

    // Now the same path shows the review page, with a form that posts to AcceptBid.
    const Fetched review = fetch(nam, m_site.baseUrl() + bidPath);
    QCOMPARE(titleOf(review.body), QStringLiteral("Review and confirm your bid"));
    QVERIFY(review.body.contains(R"(<form name="PlaceBid" id="PlaceBid" method="post" )"
                                 R"(action="/ws/eBayISAPI.dll?MfcISAPICommand=AcceptBid">)"));

    const Fetched confirmed =
        fetch(nam, m_site.baseUrl() + "/ws/eBayISAPI.dll?MfcISAPICommand=AcceptBid",
              form({{"item", item}, {"maxbid", "12.50"}}));
    QCOMPARE(titleOf(confirmed.body), QStringLiteral("Bid confirmed"));

    const QList<testsupport::SiteRecord> records = m_site.records();
    const auto signin =
        std::find_if(records.begin(), records.end(), [](const testsupport::SiteRecord &r) {
            return r.kind == QLatin1String("signin") && r.userId == QLatin1String("sniper one");
        });
    QVERIFY(signin != records.end());
    const auto bid =
        std::find_if(records.begin(), records.end(), [&](const testsupport::SiteRecord &r) {
            return r.kind == QLatin1String("bid") && r.item == item;
        });
    QVERIFY(bid != records.end());
    QCOMPARE(bid->amount, QStringLiteral("12.50"));
    // The bid is recorded no earlier than the sign-in.
    QVERIFY(bid->localEpochMs >= signin->localEpochMs);
    // The auction runs 300 s and the bid comes within seconds of its creation; the window allows
    // up to 50 s for a slow run.
    QVERIFY2(bid->secondsBeforeEnd > 250 && bid->secondsBeforeEnd <= 300,
             qPrintable(QString::number(bid->secondsBeforeEnd)));
}

void TestPracticeSite::onlyConfiguredUserSignsIn_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("right pair") << "alice"
                                << "secret" << true;
    QTest::newRow("wrong password") << "alice"
                                    << "Secret" << false;
    QTest::newRow("other user") << "bob"
                                << "secret" << false;
    QTest::newRow("empty pair") << ""
                                << "" << false;
}

void TestPracticeSite::onlyConfiguredUserSignsIn()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, accepted);
    PracticeSiteProcess site;
    // A process of its own, so only its records count. The password check is case-sensitive, as
    // the "Secret" row shows.
    QVERIFY(site.start({"--user", "alice", "--password", "secret"}));
    QNetworkAccessManager nam;
    nam.setProxy(QNetworkProxy::NoProxy);

    const Fetched f = fetch(nam, site.baseUrl() + "/ws/eBayISAPI.dll?SignIn",
                            form({{"userid", user}, {"pass", password}, {"ru", "/conkeep.htm"}}));
    // A cookie is set exactly when the pair is accepted.
    QCOMPARE(!f.setCookie.isEmpty(), accepted);
    if (accepted) {
        QCOMPARE(f.location, QByteArray("/conkeep.htm"));
    } else {
        QCOMPARE(f.status, 200);
        QCOMPARE(titleOf(f.body), QStringLiteral("Sign in or register to continue"));
        QVERIFY(f.body.contains("not correct"));
    }
    // Only an accepted sign-in leaves a record; refused attempts leave none.
    QCOMPARE(site.records().size(), accepted ? 1 : 0);
}

void TestPracticeSite::testPages_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("redirects");
    QTest::addColumn<QByteArray>("body");  // null: only checked to mention the status
    const QByteArray lines("first line\nsecond line\nthird line\n");
    QTest::newRow("lines") << "/test/lines" << 200 << 0 << lines;
    // QByteArray("") is empty but not null, so this row compares the body, which must be empty.
    // The status rows below use a null QByteArray and only look for the error page text.
    QTest::newRow("empty") << "/test/empty" << 200 << 0 << QByteArray("");
    // Each /test/redirect/N path gives N+1 hops. With following on, the manager follows six as
    // readily as five and ends at the three-line page.
    QTest::newRow("chain of 5") << "/test/redirect/4" << 200 << 5 << lines;
    QTest::newRow("chain of 6") << "/test/redirect/5" << 200 << 6 << lines;
    // A bare status comes with an empty body.
    QTest::newRow("a bare status") << "/test/bare/503" << 503 << 0 << QByteArray("");
    for (int code : {401, 404, 407, 500})
        QTest::newRow(qPrintable(QString("status %1").arg(code)))
            << QString("/test/status/%1").arg(code) << code << 0 << QByteArray();
}

void TestPracticeSite::testPages()
{
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(int, redirects);
    QFETCH(QByteArray, body);
    // follow is on here, unlike in the other fetches, so redirects counts the hops.
    const Fetched f = fetch(m_nam, m_site.baseUrl() + path, QByteArray(), true);
    QCOMPARE(f.status, status);
    QCOMPARE(f.redirects, redirects);
    // A null row body means the page need only name its status, as in "error page 404".
    if (body.isNull())
        QVERIFY(f.body.contains("error page " + QByteArray::number(status)));
    else
        QCOMPARE(f.body, body);
}

void TestPracticeSite::hostOverridesKeepOtherSections()
{
    testsupport::TempWorkDir dir;
    const QString ini = dir.file(QStringLiteral("windowscorvane.ini"));
    // CRLF lines, with a [site] section holding one old key between two other sections.
    testsupport::writeFile(
        ini, "[general]\r\nuser=me\r\n[site]\r\nsearch=http://old\r\n[other]\r\nx=1\r\n");
    m_site.writeHostOverrides(ini);
    const QByteArray base = m_site.baseUrl().toUtf8();
    // The old [site] section is removed from its place, and the others keep their order and
    // content. A new [site] section is appended at the end in CRLF, with four keys all set to the
    // base URL.
    QCOMPARE(testsupport::readFile(ini),
             "[general]\r\nuser=me\r\n[other]\r\nx=1\r\n[site]\r\nsearch=" + base
                 + "\r\nitem=" + base + "\r\ntime=" + base + "\r\nbid=" + base + "\r\n");
}

namespace {

// The arrival moments (local epoch ms) that the site logged for requests to path, in order.
QList<qint64> arrivals(const PracticeSiteProcess &site, const QByteArray &path)
{
    QList<qint64> result;
    for (const QByteArray &line : site.requestLog().split('\n')) {
        // A line counts when it ends with the path; its first tab-separated field is read as the
        // arrival time.
        if (line.endsWith(path))
            result << line.split('\t').value(0).toLongLong();
    }
    return result;
}

}  // namespace

void TestPracticeSite::answersHeldBackPerAnswer()
{
    PracticeSiteProcess slow;
    // Every answer is held at least 300 ms; the jitter option is what lets the waits differ.
    QVERIFY2(slow.start({QStringLiteral("--latency"), QStringLiteral("300"),
                         QStringLiteral("--jitter"), QStringLiteral("100")}),
             slow.stderrOutput().constData());
    QList<qint64> answeredMs;
    QList<qint64> waitedMs;
    for (int i = 0; i < 6; ++i) {
        QElapsedTimer waited;
        waited.start();
        const Fetched f = fetch(m_nam, slow.baseUrl() + "/test/lines");
        waitedMs << waited.elapsed();
        // Read after fetch returns, on the same machine clock the site uses for its log.
        answeredMs << QDateTime::currentMSecsSinceEpoch();
        QCOMPARE(f.status, 200);
        QCOMPARE(f.body, QByteArray("first line\nsecond line\nthird line\n"));
    }
    // A fresh draw for every answer: six equal waits would mean one draw, or none.
    const auto [fastest, slowest] = std::minmax_element(waitedMs.begin(), waitedMs.end());
    // A spread of at least 5 ms between the fastest and slowest waits is taken as evidence of
    // separate draws.
    QVERIFY2(*slowest - *fastest >= 5, qPrintable(QString::number(*slowest - *fastest)));

    // The site reads its clock when the request arrives; the answer leaves 300 ms later at least.
    const QList<qint64> arrived = arrivals(slow, "/test/lines");
    QCOMPARE(arrived.size(), answeredMs.size());
    // Each arrival as logged by the site, plus the 300 ms minimum, must be no later than the
    // moment its answer was in hand.
    for (int i = 0; i < arrived.size(); ++i)
        QVERIFY2(arrived[i] + 300 <= answeredMs[i],
                 qPrintable(QStringLiteral("%1 %2").arg(arrived[i]).arg(answeredMs[i])));
}

void TestPracticeSite::heldAnswersDoNotHoldUpOthers()
{
    PracticeSiteProcess slow;
    QVERIFY2(slow.start({QStringLiteral("--latency"), QStringLiteral("300"),
                         QStringLiteral("--jitter"), QStringLiteral("100")}),
             slow.stderrOutput().constData());

    // A client that gives up before its answer is due.
    QTcpSocket quitter;
    quitter.setProxy(QNetworkProxy::NoProxy);
    // A raw socket that sends a bare request line and can be aborted at once.
    quitter.connectToHost(QStringLiteral("127.0.0.1"), slow.port());
    QVERIFY(quitter.waitForConnected(5000));
    quitter.write("GET /test/lines HTTP/1.0\r\n\r\n");
    QVERIFY(quitter.waitForBytesWritten(5000));
    // QTRY polls until the site has logged the request, so the abort comes after the site took the
    // request in and before the held answer is due.
    QTRY_COMPARE(arrivals(slow, "/test/lines").size(), 1);
    quitter.abort();

    // Five at once: the site takes them in together, where a server that waited in place for
    // each answer would take them 300 ms apart at least.
    int answered = 0;
    QList<QNetworkReply *> replies;
    for (int i = 0; i < 5; ++i) {
        // All five gets are started before any is waited for.
        QNetworkReply *reply =
            m_nam.get(QNetworkRequest(QUrl(slow.baseUrl() + "/ws/eBayISAPI.dll?EbayTime")));
        // The counter lives on the stack; the wait below only passes once all five have finished.
        connect(reply, &QNetworkReply::finished, this, [&answered] { ++answered; });
        replies << reply;
    }
    QTRY_COMPARE_WITH_TIMEOUT(answered, 5, 10000);
    const QList<qint64> arrived = arrivals(slow, "/ws/eBayISAPI.dll?EbayTime");
    QCOMPARE(arrived.size(), 5);
    const auto [first, last] = std::minmax_element(arrived.begin(), arrived.end());
    // Five arrivals spread over less than the 300 ms hold show that the site took them in
    // together.
    QVERIFY2(*last - *first < 300, qPrintable(QString::number(*last - *first)));
    for (QNetworkReply *reply : replies) {
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        QVERIFY(reply->readAll().contains("</b></p>"));
        // deleteLater, since the replies were made by the shared m_nam and are still in use by
        // this loop.
        reply->deleteLater();
    }
    // By this answer the one for the client that left has come due too.
    QCOMPARE(fetch(m_nam, slow.baseUrl() + "/test/lines").status, 200);
    // The site survives writing a held answer to a socket that is gone.
    QVERIFY(slow.isRunning());
}

void TestPracticeSite::increments_data()
{
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("increment");
    // Each pair sits on one side of a step. Under 1.00 the increment is 0.05; then 0.25 up to
    // 4.99, 0.50 up to 24.99, 1.00 up to 99.99, 2.50 up to 249.99, 5.00 up to 499.99, and 10.00
    // from 500.00 on.
    const QList<QPair<const char *, const char *>> table = {
        {"0.01", "0.05"},   {"0.95", "0.05"},    {"0.99", "0.05"},     {"1.00", "0.25"},
        {"4.99", "0.25"},   {"5.00", "0.50"},    {"24.99", "0.50"},    {"25.00", "1.00"},
        {"99.99", "1.00"},  {"100.00", "2.50"},  {"249.99", "2.50"},   {"250.00", "5.00"},
        {"499.99", "5.00"}, {"500.00", "10.00"}, {"25000.00", "10.00"}};
    // The price string doubles as the row name.
    for (const auto &row : table)
        QTest::newRow(row.first) << row.first << row.second;
}

void TestPracticeSite::increments()
{
    QFETCH(QString, price);
    QFETCH(QString, increment);
    QCOMPARE(practicesite::moneyText(practicesite::bidIncrement(cents(price))), increment);
}

void TestPracticeSite::moneyAndNames_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<QString>("shown");  // moneyText of what was read
    QTest::newRow("two decimals") << "12.50" << true << "12.50";
    // One decimal is read as tenths: "12.5" is 1250 cents.
    QTest::newRow("one decimal") << "12.5" << true << "12.50";
    QTest::newRow("whole") << "7" << true << "7.00";
    QTest::newRow("trailing dot") << "7." << true << "7.00";
    QTest::newRow("cents only") << "0.05" << true << "0.05";
    QTest::newRow("empty") << "" << false << "";
    // Readable amounts are unsigned digits with at most two decimals and no spaces, sign, comma or
    // exponent; eleven digits are too many.
    QTest::newRow("negative") << "-1.00" << false << "";
    QTest::newRow("comma") << "12,50" << false << "";
    QTest::newRow("three decimals") << "1.005" << false << "";
    QTest::newRow("blank around") << " 12.50" << false << "";
    QTest::newRow("exponent") << "1e3" << false << "";
    QTest::newRow("too many digits") << "12345678901" << false << "";
}

void TestPracticeSite::moneyAndNames()
{
    QFETCH(QString, input);
    QFETCH(bool, readable);
    QFETCH(QString, shown);
    // Starts at -7, so a readable row that left the amount untouched would show up in the
    // comparison.
    Cents amount = -7;
    QCOMPARE(practicesite::parseMoney(input, &amount), readable);
    if (readable)
        QCOMPARE(practicesite::moneyText(amount), shown);

    // The masked names of the item page, checked once beside the amounts.
    QCOMPARE(practicesite::maskedBidder("alice"), QStringLiteral("a***e"));
    // The first and last characters go around "***", so a one-character name repeats its character
    // and a space inside a name does not matter.
    QCOMPARE(practicesite::maskedBidder("x"), QStringLiteral("x***x"));
    QCOMPARE(practicesite::maskedBidder("sniper one"), QStringLiteral("s***e"));
}

void TestPracticeSite::proxyBidding_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("reserve");  // empty: none
    QTest::addColumn<QStringList>("bids");
    QTest::addColumn<QStringList>("outcomes");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("high");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("minimum");  // for the next bid
    // Splits on commas, so "a 10.00,b 20.00" becomes two bids.
    const auto l = [](const char *words) {
        return QString::fromLatin1(words).split(QLatin1Char(','));
    };

    QTest::newRow("no bids: minimum is the start price")
        << "5.00"
        << "" << QStringList() << QStringList() << "5.00"
        << "" << 0 << "5.00";
    QTest::newRow("first bid stands at the start price")
        << "1.00"
        << "" << l("a 12.50") << l("high") << "1.00"
        << "a" << 1 << "1.25";
    QTest::newRow("below the start price is too low") << "5.00"
                                                      << "" << l("a 4.99") << l("too-low") << "5.00"
                                                      << "" << 0 << "5.00";
    // a holds 10.00 and b bids 20.00. b leads at a's maximum plus the increment at 10.00, 10.00 +
    // 0.50 = 10.50, and the next bid must be 10.50 + 0.50 = 11.00.
    QTest::newRow("higher maximum: one increment over the other")
        << "1.00"
        << "" << l("a 10.00,b 20.00") << l("high,high") << "10.50"
        << "b" << 2 << "11.00";
    // 10.00 + 0.50 would pass b's 10.20, so the price stops at b's maximum; the next minimum is
    // 10.20 + 0.50 = 10.70.
    QTest::newRow("higher by less than an increment: capped at it")
        << "1.00"
        << "" << l("a 10.00,b 10.20") << l("high,high") << "10.20"
        << "b" << 2 << "10.70";
    QTest::newRow("lower maximum: one increment over it")
        << "1.00"
        << "" << l("a 20.00,b 10.00") << l("high,outbid") << "10.50"
        << "a" << 2 << "11.00";
    QTest::newRow("lower within an increment: capped at the high maximum")
        << "1.00"
        << "" << l("a 10.20,b 10.00") << l("high,outbid") << "10.20"
        << "a" << 2 << "10.70";
    // With equal maximums, the bid placed first keeps the lead and the price is that maximum.
    QTest::newRow("tie: the earlier maximum wins")
        << "1.00"
        << "" << l("a 15.00,b 15.00") << l("high,outbid") << "15.00"
        << "a" << 2 << "15.50";
    // With the price at 10.50 the minimum is 11.00, so 10.99 is refused and is not counted.
    QTest::newRow("under price plus increment is too low")
        << "1.00"
        << "" << l("a 20.00,b 10.00,c 10.99") << l("high,outbid,too-low") << "10.50"
        << "a" << 2 << "11.00";
    // c at exactly 11.00 is taken but loses to a's 20.00. The price becomes 11.00 + 0.50 = 11.50
    // and the count 3.
    QTest::newRow("exactly the minimum is taken")
        << "1.00"
        << "" << l("a 20.00,b 10.00,c 11.00") << l("high,outbid,outbid") << "11.50"
        << "a" << 3 << "12.00";
    // b's raise to 30.00 counts as a bid but leaves the price at 10.50, since nobody else bids
    // above it.
    QTest::newRow("raising one's own maximum keeps the price")
        << "1.00"
        << "" << l("a 10.00,b 12.00,b 30.00") << l("high,high,high") << "10.50"
        << "b" << 3 << "11.00";
    // A confirmation sent twice: the same maximum never moves the price or the count.
    QTest::newRow("the high bidder's same maximum again changes nothing")
        << "1.00"
        << "" << l("a 10.00,b 12.00,b 12.00") << l("high,high,unchanged") << "10.50"
        << "b" << 2 << "11.00";
    QTest::newRow("a lower maximum from the high bidder changes nothing")
        << "1.00"
        << "" << l("a 10.00,b 12.00,b 11.00") << l("high,high,unchanged") << "10.50"
        << "b" << 2 << "11.00";
    // a ties b at 10.00 and leads. a's 10.00 again is below the 10.50 minimum, yet counts as
    // unchanged rather than too low, because a is the high bidder.
    QTest::newRow("the high bidder's maximum at the price is not too low to send again")
        << "1.00"
        << "" << l("a 10.00,b 10.00,a 10.00") << l("high,outbid,unchanged") << "10.00"
        << "a" << 2 << "10.50";
    QTest::newRow("an outbid bidder's same maximum again is too low")
        << "1.00"
        << "" << l("a 10.00,b 12.00,a 10.00") << l("high,high,too-low") << "10.50"
        << "b" << 2 << "11.00";
    // a's 40.00 beats b's 12.00, at 12.00 + 0.50 = 12.50.
    QTest::newRow("an outbid bidder comes back higher")
        << "1.00"
        << "" << l("a 10.00,b 12.00,a 40.00") << l("high,high,high") << "12.50"
        << "a" << 3 << "13.00";
    // b leads at 99.00 + 1.00 = 100.00. c's 103.00 loses, and the price becomes 103.00 plus the
    // increment at 103.00, 2.50, giving 105.50; the next minimum is 105.50 + 2.50 = 108.00.
    QTest::newRow("increment taken at the other maximum's level")
        << "1.00"
        << "" << l("a 99.00,b 200.00,c 103.00") << l("high,high,outbid") << "105.50"
        << "b" << 3 << "108.00";
    // 0.90 + 0.05 = 0.95, and the next minimum of 1.00 comes from the 0.05 step as well.
    QTest::newRow("under one: five cents") << "0.50"
                                           << "" << l("a 0.90,b 5.00") << l("high,high") << "0.95"
                                           << "b" << 2 << "1.00";
    // a's 30.00 covers the 25.00 reserve, so the price jumps to the reserve; the next minimum is
    // 25.00 + 1.00.
    QTest::newRow("reserve reached: price rises to it")
        << "1.00"
        << "25.00" << l("a 30.00") << l("high") << "25.00"
        << "a" << 1 << "26.00";
    // A maximum under the reserve leaves the price at the start and the reserve unmet.
    QTest::newRow("reserve not reached: price stays")
        << "1.00"
        << "25.00" << l("a 20.00") << l("high") << "1.00"
        << "a" << 1 << "1.25";
    // a's raise to 26.00 reaches the reserve, so the price rises to 25.00 with no rival at all.
    QTest::newRow("reserve reached when the high bidder raises")
        << "1.00"
        << "25.00" << l("a 20.00,a 26.00") << l("high,high") << "25.00"
        << "a" << 2 << "26.00";
    // b's 30.00 already pushes the price to 31.00, above the reserve, so the reserve plays no
    // part.
    QTest::newRow("reserve below the proxy price changes nothing")
        << "1.00"
        << "25.00" << l("a 40.00,b 30.00") << l("high,outbid") << "31.00"
        << "a" << 2 << "32.00";
    // b leads at 10.50, though 24.00 stays under the reserve.
    QTest::newRow("reserve: challenger under it")
        << "1.00"
        << "25.00" << l("a 10.00,b 24.00") << l("high,high") << "10.50"
        << "b" << 2 << "11.00";
    // b's late bid is refused as ended and leaves a's lead, the price and the count as they were.
    QTest::newRow("bid at the end moment is refused")
        << "1.00"
        << "" << l("a 10.00,b 20.00 late") << l("high,ended") << "1.00"
        << "a" << 1 << "1.25";
    QTest::newRow("first bid at the end is refused")
        << "1.00"
        << "" << l("a 10.00 late") << l("ended") << "1.00"
        << "" << 0 << "1.00";
}

void TestPracticeSite::proxyBidding()
{
    QFETCH(QString, start);
    QFETCH(QString, reserve);
    QFETCH(QStringList, bids);
    QFETCH(QStringList, outcomes);
    QFETCH(QString, price);
    QFETCH(QString, high);
    QFETCH(int, count);
    QFETCH(QString, minimum);
    // Reserve is 0 when the row gives none.
    AuctionRules rules(kEndMs, cents(start), reserve.isEmpty() ? 0 : cents(reserve));
    QCOMPARE(placeAll(rules, bids), outcomes);
    QCOMPARE(practicesite::moneyText(rules.price()), price);
    QCOMPARE(rules.highBidder(), high);
    QCOMPARE(rules.bidCount(), count);
    QCOMPARE(practicesite::moneyText(rules.minimumBid()), minimum);
}

void TestPracticeSite::pageLines_data()
{
    QTest::addColumn<QString>("reserve");
    QTest::addColumn<QStringList>("bids");
    QTest::addColumn<bool>("ended");
    QTest::addColumn<QStringList>("lines");
    const auto l = [](const char *words) {
        return QString::fromLatin1(words).split(QLatin1Char(','));
    };
    QTest::newRow("running, no bids")
        << "" << QStringList() << false << l("Current price: 1.00,Bids: 0");
    QTest::newRow("running, no bids, reserve")
        << "25.00" << QStringList() << false << l("Current price: 1.00,Bids: 0,Reserve not met");
    // alice's 30.00 over bob's 28.00 gives 28.00 + 1.00 = 29.00, above the 25.00 reserve.
    QTest::newRow("running, high bidder, reserve met")
        << "25.00" << l("alice 30.00,bob 28.00") << false
        << l("Current price: 29.00,Bids: 2,High bidder: a***e,Reserve met");
    QTest::newRow("running, reserve not met")
        << "25.00" << l("alice 18.00") << false
        << l("Current price: 1.00,Bids: 1,High bidder: a***e,Reserve not met");
    // bob's 23.00 sets the final price at 23.00 + 0.50 = 23.50.
    QTest::newRow("ended, won")
        << "" << l("alice 30.00,bob 23.00") << true
        << l("Bidding has ended.,Bids: 2,Winning bidder: a***e,Final price: 23.50");
    QTest::newRow("ended, won at the reserve")
        << "25.00" << l("alice 30.00") << true
        << l("Bidding has ended.,Bids: 1,Winning bidder: a***e,Final price: 25.00");
    // bob's 17.50 lifts the price to 18.00. It is shown as the highest bid because the 25.00
    // reserve is not met.
    QTest::newRow("ended, reserve not met")
        << "25.00" << l("alice 20.00,bob 17.50") << true
        << l("Bidding has ended.,Bids: 2,Not sold: reserve not met.,Highest bid: 18.00");
    QTest::newRow("ended, no bids")
        << "25.00" << QStringList() << true
        << l("Bidding has ended.,Bids: 0,Not sold: no bids.,Starting bid: 1.00");
}

void TestPracticeSite::pageLines()
{
    QFETCH(QString, reserve);
    QFETCH(QStringList, bids);
    QFETCH(bool, ended);
    QFETCH(QStringList, lines);
    // The start is 100 cents, 1.00, in every row.
    AuctionRules rules(kEndMs, 100, reserve.isEmpty() ? 0 : cents(reserve));
    placeAll(rules, bids);
    // The end moment itself already reads as ended; one millisecond before, the auction is still
    // running.
    QCOMPARE(rules.pageLines(ended ? kEndMs : kEndMs - 1), lines);
}

void TestPracticeSite::rivalsPlacedInTheOrderOfTheirMoments()
{
    // Moments long past at creation are placed at the first request, earliest first: the
    // rival given first bids later and loses the tie; the last is too low by then.
    DirectSite direct;
    // The auction ended 1 s ago, so every rival's moment is already past; the moments are 20, 30,
    // 5 and 10 s before the end.
    const qint64 item = direct.site.addAuction(
        "Desk lamp", -1, terms("1.00", "", {"25.00@20", "25.00@30", "26.00@5", "10.00@10"}));
    QCOMPARE(biddingLines(direct.itemPage(item)),
             QStringList(
                 {"Bidding has ended.", "Bids: 3", "Winning bidder: r***3", "Final price: 26.00"}));
    QStringList placed;
    for (const QStringList &f : direct.records("rival"))
        placed << QStringLiteral("%1 %2 %3 %4").arg(f[7], f[2], f[6], f[5]);
    // Earliest first means most seconds before the end first. rival2 at 30 s leads at 1.00, and
    // rival1's equal 25.00 at 20 s loses the tie and lifts the price to 25.00. rival4's 10.00 is
    // then too low, and rival3's 26.00 wins at 25.00 + 1.00 = 26.00. Rivals are numbered by their
    // place in the terms, and the too-low bid is not among the 3 counted.
    QCOMPARE(placed, QStringList({"rival2 25.00 high 30.000", "rival1 25.00 outbid 20.000",
                                  "rival4 10.00 too-low 10.000", "rival3 26.00 high 5.000"}));
    // Placed once: a second look changes nothing.
    direct.itemPage(item);
    QCOMPARE(direct.records("rival").size(), 4);
}

void TestPracticeSite::answerSaysHowTheBidStands_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QStringList>("rivals");  // the auction ends 600 s after its creation
    QTest::addColumn<QString>("amount");
    QTest::addColumn<int>("secondsBeforeEnd");  // when the bid arrives
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QStringList>("itemLines");  // the item page afterwards
    QTest::newRow("high bidder") << "1.00" << QStringList() << "12.50" << 30 << "Bid confirmed"
                                 << "You are the high bidder."
                                 << "high"
                                 << QStringList(
                                        {"Current price: 1.00", "Bids: 1", "High bidder: a***e"});
    // The rival at 60 s is placed before alice's bid at 30 s, so her 25.00 loses to 31.00 and the
    // price is 25.00 + 1.00.
    QTest::newRow("outbid by a rival placed before")
        << "1.00" << QStringList({"31.00@60"}) << "25.00" << 30
        << "Bid confirmed - you have been outbid"
        << "Current price: 26.00"
        << "outbid" << QStringList({"Current price: 26.00", "Bids: 2", "High bidder: r***1"});
    // A rival due 10 s before the end is not yet placed for a bid stamped 30 s before it, nor for
    // the item page read at the real time.
    QTest::newRow("a rival still to come does not count yet")
        << "1.00" << QStringList({"31.00@10"}) << "25.00" << 30 << "Bid confirmed"
        << "Current price: 1.00"
        << "high" << QStringList({"Current price: 1.00", "Bids: 1", "High bidder: a***e"});
    QTest::newRow("under the start price")
        << "15.00" << QStringList() << "12.50" << 30 << "Bid too low"
        << "Enter 15.00 or more."
        << "too-low" << QStringList({"Current price: 15.00", "Bids: 0"});
    // r1 at 12.00 and r2 at 11.50 give 11.50 + 0.50 = 12.00, so the minimum is 12.50 and 12.25 is
    // too low.
    QTest::newRow("under price plus increment")
        << "1.00" << QStringList({"12.00@120", "11.50@90"}) << "12.25" << 30 << "Bid too low"
        << "Enter 12.50 or more."
        << "too-low" << QStringList({"Current price: 12.00", "Bids: 2", "High bidder: r***1"});
    // An unreadable amount is answered as too low, naming the current minimum.
    QTest::newRow("no amount at all")
        << "1.00" << QStringList() << "12,50" << 30 << "Bid too low"
        << "Enter 1.00 or more."
        << "too-low" << QStringList({"Current price: 1.00", "Bids: 0"});
    QTest::newRow("after the end")
        << "1.00" << QStringList() << "12.50" << -1 << "Bidding has ended"
        << "This auction has ended; your bid of 12.50 was not placed."
        << "ended" << QStringList({"Current price: 1.00", "Bids: 0"});
}

void TestPracticeSite::answerSaysHowTheBidStands()
{
    QFETCH(QString, start);
    QFETCH(QStringList, rivals);
    QFETCH(QString, amount);
    QFETCH(int, secondsBeforeEnd);
    QFETCH(QString, title);
    QFETCH(QString, line);
    QFETCH(QString, outcome);
    QFETCH(QStringList, itemLines);
    DirectSite direct;
    // The auction ends 600 s after now, and rival moments count back from that end.
    const qint64 item = direct.site.addAuction("Brass telescope", 600, terms(start, "", rivals));
    const qint64 endMs = direct.site.auction(item)->end.toMSecsSinceEpoch();
    direct.signIn("alice");
    // The bid is stamped secondsBeforeEnd before the end; -1 puts it one second after the end.
    const practicesite::Response answer =
        direct.call("/ws/eBayISAPI.dll?MfcISAPICommand=AcceptBid",
                    form({{"item", QString::number(item)}, {"maxbid", amount}}),
                    endMs - secondsBeforeEnd * 1000);
    QCOMPARE(titleOf(answer.body), title);
    QVERIFY2(answer.body.contains(QStringLiteral("<p>%1</p>").arg(line).toUtf8()),
             answer.body.constData());
    const QList<QStringList> bids = direct.records("bid");
    // Every answered bid, refused ones included, leaves exactly one record of 8 fields. The last
    // two fields are the outcome and the user, and the amount is recorded as it was typed.
    QCOMPARE(bids.size(), 1);
    QCOMPARE(bids[0].mid(6), QStringList({outcome, "alice"}));
    QCOMPARE(bids[0][2], amount);
    // The item page is read at the real time, before the end and before any later rival.
    QCOMPARE(biddingLines(direct.itemPage(item)), itemLines);
}

void TestPracticeSite::itemPageShowsTheBidding_data()
{
    QTest::addColumn<double>("endsIn");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("reserve");
    QTest::addColumn<QStringList>("rivals");  // given to the site as maximum@seconds
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("running, no bids")
        << 600.0 << ""
        << "" << QStringList() << QStringList({"Current price: 1.00", "Bids: 0"});
    // The rival's 900 s lie before the 600 s auction began, so it is placed at the first request.
    // Its 18.00 is under the reserve, so the price stays at the start of 2.50.
    QTest::newRow("running, own start price, reserve not met")
        << 600.0 << "2.50"
        << "25.00" << QStringList({"18.00@900"})
        << QStringList({"Current price: 2.50", "Bids: 1", "High bidder: r***1", "Reserve not met"});
    // r2's 30.00 covers the 25.00 reserve, so the price goes to the reserve rather than to 20.00 +
    // 0.50.
    QTest::newRow("running, reserve met")
        << 600.0 << ""
        << "25.00" << QStringList({"20.00@900", "30.00@800"})
        << QStringList({"Current price: 25.00", "Bids: 2", "High bidder: r***2", "Reserve met"});
    // r1 at 30 s leads at 1.00; r2's 23.00 at 20 s wins at 20.00 + 0.50.
    QTest::newRow("ended, won") << -1.0 << ""
                                << "" << QStringList({"20.00@30", "23.00@20"})
                                << QStringList({"Bidding has ended.", "Bids: 2",
                                                "Winning bidder: r***2", "Final price: 20.50"});
    QTest::newRow("ended, reserve not met")
        << -1.0 << ""
        << "50.00" << QStringList({"17.50@40", "20.00@30"})
        << QStringList({"Bidding has ended.", "Bids: 2", "Not sold: reserve not met.",
                        "Highest bid: 18.00"});
    QTest::newRow("ended, no bids") << -1.0 << ""
                                    << "" << QStringList()
                                    << QStringList({"Bidding has ended.", "Bids: 0",
                                                    "Not sold: no bids.", "Starting bid: 1.00"});
}

void TestPracticeSite::itemPageShowsTheBidding()
{
    QFETCH(double, endsIn);
    QFETCH(QString, start);
    QFETCH(QString, reserve);
    QFETCH(QStringList, rivals);
    QFETCH(QStringList, lines);
    testsupport::AuctionTerms t;
    t.start = start;
    t.reserve = reserve;
    // The test-support terms take the amount as text and the seconds as a number.
    for (const QString &r : rivals)
        t.rivals.append(
            testsupport::AuctionTerms::Rival{r.section('@', 0, 0), r.section('@', 1).toDouble()});
    const QString item = m_site.createAuction(QStringLiteral("Pocket watch"), endsIn, t);
    QVERIFY(!item.isEmpty());
    const QByteArray page = m_site.get("/ws/eBayISAPI.dll?ViewItem&item=" + item);
    QCOMPARE(biddingLines(page), lines);
    // The lines stand between the end time and the time left, which stays.
    QVERIFY(page.contains(endsIn > 0 ? "<p>Time left: 00h " : "<p>Time left: ended</p>"));
}

void TestPracticeSite::rivalsBidWhenTheirMomentComes()
{
    // Ends in 4 s, with rivals due 1 s and 2 s before the end.
    const QString item = m_site.createAuction(
        QStringLiteral("Fountain pen"), 4,
        testsupport::AuctionTerms{QString(), QString(), {{"9.00", 1}, {"5.00", 2}}, {}, {}});
    QVERIFY(!item.isEmpty());
    const QString path = "/ws/eBayISAPI.dll?ViewItem&item=" + item;
    // Two seconds before the first moment: nobody has bid yet.
    QCOMPARE(biddingLines(m_site.get(path)), QStringList({"Current price: 1.00", "Bids: 0"}));
    // Polls for up to 15 s until the page shows the end.
    QTRY_VERIFY_WITH_TIMEOUT(m_site.get(path).contains("<p>Bidding has ended.</p>"), 15000);
    QCOMPARE(biddingLines(m_site.get(path)),
             QStringList(
                 {"Bidding has ended.", "Bids: 2", "Winning bidder: r***1", "Final price: 5.50"}));
    QStringList placed;
    for (const testsupport::SiteRecord &r : m_site.records()) {
        if (r.kind == QLatin1String("rival") && r.item == item)
            placed << QStringLiteral("%1 %2 %3 %4")
                          .arg(r.bidder, r.amount, r.outcome)
                          .arg(r.secondsBeforeEnd, 0, 'f', 1);
    }
    // rival2's 5.00 comes first at 2 s and leads at 1.00; rival1's 9.00 at 1 s wins at 5.00 +
    // 0.50.
    QCOMPARE(placed, QStringList({"rival2 5.00 high 2.0", "rival1 9.00 high 1.0"}));
}

void TestPracticeSite::rivalBidsPlacedNow()
{
    const QString item = m_site.createAuction(QStringLiteral("Desk lamp"), 600);
    // bob leads at the start price of 1.00.
    QCOMPARE(m_site.placeRivalBid(item, "12.00", "bob"), QStringLiteral("high"));
    // carol's 10.00 loses and lifts the price to 10.50.
    QCOMPARE(m_site.placeRivalBid(item, "10.00", "carol"), QStringLiteral("outbid"));
    // Without a name, the bidder is recorded as "rival". 10.75 is under the 11.00 minimum and is
    // not among the 2 bids counted.
    QCOMPARE(m_site.placeRivalBid(item, "10.75"), QStringLiteral("too-low"));
    QCOMPARE(biddingLines(m_site.get("/ws/eBayISAPI.dll?ViewItem&item=" + item)),
             QStringList({"Current price: 10.50", "Bids: 2", "High bidder: b***b"}));
    QStringList placed;
    for (const testsupport::SiteRecord &r : m_site.records()) {
        if (r.kind == QLatin1String("rival") && r.item == item)
            placed << r.bidder + ' ' + r.outcome;
    }
    QCOMPARE(placed, QStringList({"bob high", "carol outbid", "rival too-low"}));

    const QString ended = m_site.createAuction(QStringLiteral("Desk lamp"), -1);
    QCOMPARE(m_site.placeRivalBid(ended, "12.00"), QStringLiteral("ended"));
    // An unknown item gives an empty string rather than an outcome word.
    QCOMPARE(m_site.placeRivalBid("999", "12.00"), QString());
}

void TestPracticeSite::badAuctionTermsRefused_data()
{
    QTest::addColumn<QString>("query");
    QTest::newRow("rival without seconds") << "&rival=31.00";
    QTest::newRow("rival amount unreadable") << "&rival=abc@20";
    QTest::newRow("rival after the end") << "&rival=31.00@-5";
    QTest::newRow("one bad rival among good ones") << "&rival=31.00@20&rival=5@x";
    QTest::newRow("start of nothing") << "&start=0";
    QTest::newRow("start unreadable") << "&start=cheap";
    QTest::newRow("reserve unreadable") << "&reserve=-3";
    QTest::newRow("an item page layout it does not have") << "&item_page=fancy";
    QTest::newRow("a currency it does not have") << "&currency=yen";
}

void TestPracticeSite::badAuctionTermsRefused()
{
    QFETCH(QString, query);
    int status = 0;
    // Each row adds one bad parameter to an otherwise valid request. Every one must be refused
    // with 400 and a message containing " must be ".
    const QByteArray body =
        m_site.get("/admin/auctions/new?title=Bad&ends_in=600" + query, &status);
    QCOMPARE(status, 400);
    QVERIFY2(body.contains(" must be "), body.constData());
}

void TestPracticeSite::demoAuctionsHaveRivalsAndAReserve()
{
    PracticeSiteProcess demo;
    // The first four demo auctions, numbered on from FirstItem, are checked: one led by a rival,
    // one led by a rival under a reserve, one starting at 5.00, and one without bids.
    QVERIFY2(demo.start({QStringLiteral("--demo")}), demo.stderrOutput().constData());
    const auto lines = [&demo](qint64 item) {
        return biddingLines(
            demo.get(QStringLiteral("/ws/eBayISAPI.dll?ViewItem&item=%1").arg(item)));
    };
    const qint64 first = practicesite::PracticeSite::FirstItem;
    QCOMPARE(lines(first), QStringList({"Current price: 1.00", "Bids: 1", "High bidder: r***1"}));
    QCOMPARE(lines(first + 1), QStringList({"Current price: 1.00", "Bids: 1", "High bidder: r***1",
                                            "Reserve not met"}));
    QCOMPARE(lines(first + 2),
             QStringList({"Current price: 5.00", "Bids: 1", "High bidder: r***1"}));
    QCOMPARE(lines(first + 3), QStringList({"Current price: 1.00", "Bids: 0"}));
}

// The same confirmation twice, as an agent sends it again when the first one's answer was lost:
// the second is answered, and changes nothing.
void TestPracticeSite::confirmationSentTwice()
{
    DirectSite direct;
    // The rival's 900 s lie before the auction began, so its 8.00 stands before alice bids.
    const qint64 item = direct.site.addAuction("Desk lamp", 600, terms("1.00", "", {"8.00@900"}));
    direct.signIn("alice");
    const QByteArray bid = form({{"item", QString::number(item)}, {"maxbid", "12.50"}});
    const QString accept = QStringLiteral("/ws/eBayISAPI.dll?MfcISAPICommand=AcceptBid");
    // alice's 12.50 beats 8.00 at 8.00 + 0.50 = 8.50.
    QCOMPARE(titleOf(direct.call(accept, bid).body), QStringLiteral("Bid confirmed"));
    const practicesite::Response again = direct.call(accept, bid);
    QCOMPARE(titleOf(again.body), QStringLiteral("You are already the high bidder"));
    QVERIFY(again.body.contains("Your maximum bid of 12.50 stands; nothing has changed."));
    QVERIFY(again.body.contains("<p>Current price: 8.50</p>"));
    QList<QStringList> bids = direct.records("bid");
    QCOMPARE(bids.size(), 2);
    // The second send is recorded as "unchanged" and leaves the count at 2: the rival and alice.
    QCOMPARE(bids[0][6], QStringLiteral("high"));
    QCOMPARE(bids[1][6], QStringLiteral("unchanged"));
    QCOMPARE(biddingLines(direct.itemPage(item)),
             QStringList({"Current price: 8.50", "Bids: 2", "High bidder: a***e"}));
}

// An error armed for the next request of a path, or of one command on it: a status page or a
// dropped connection, once, before the site handles the request (a bid is not taken).
void TestPracticeSite::failuresOnRequest()
{
    DirectSite direct;
    const qint64 item = direct.site.addAuction("Desk lamp", 600);
    direct.signIn("alice");
    const QString makeBid =
        QStringLiteral("/ws/eBayISAPI.dll?maxbid=12.50&MfcISAPICommand=MakeBid&item=%1").arg(item);
    const QString accept = QStringLiteral("/ws/eBayISAPI.dll?MfcISAPICommand=AcceptBid");
    const QByteArray bid = form({{"item", QString::number(item)}, {"maxbid", "12.50"}});

    // Arming answers 200. Because the error is tied to the AcceptBid command, the MakeBid request
    // passes through untouched.
    QCOMPARE(
        direct.call("/admin/fail-next?path=/ws/eBayISAPI.dll&command=AcceptBid&status=503").status,
        200);
    QCOMPARE(titleOf(direct.call(makeBid).body), QStringLiteral("Review and confirm your bid"));
    const practicesite::Response busy = direct.call(accept, bid);
    // The armed error answers in place of the site, so no bid record exists yet.
    QCOMPARE(busy.status, 503);
    QCOMPARE(titleOf(busy.body), QStringLiteral("503 Server busy"));
    QVERIFY(direct.records("bid").isEmpty());
    // The error fires once; the next confirmation is handled normally.
    QCOMPARE(titleOf(direct.call(accept, bid).body), QStringLiteral("Bid confirmed"));

    QCOMPARE(
        direct.call("/admin/fail-next?path=/ws/eBayISAPI.dll&command=AcceptBid&status=drop").status,
        200);
    // drop marks an answer that closes the connection without a word. The dropped confirmation
    // takes no bid, so the bid confirmed earlier stays the only record.
    QVERIFY(!direct.call(makeBid).drop);
    QVERIFY(direct.call(accept, bid).drop);
    QCOMPARE(direct.records("bid").size(), 1);

    // Without a command, the path's next request whatever it is.
    QCOMPARE(direct.call("/admin/fail-next?path=/ws/eBayISAPI.dll&status=500").status, 200);
    // Without a command, the next request on the path fails, and only that one.
    QCOMPARE(direct.call(makeBid).status, 500);
    QCOMPARE(direct.call(makeBid).status, 200);

    // Refused: 200 as an error status, "later" as a status, a fail-next without a status, and
    // "soon" or -1 as the seconds to stay down.
    for (const char *bad :
         {"/admin/fail-next?path=/ws/eBayISAPI.dll&status=200",
          "/admin/fail-next?path=/ws/eBayISAPI.dll&status=later",
          "/admin/fail-next?path=/admin/log", "/admin/down?seconds=soon", "/admin/down?seconds=-1"})
        QCOMPARE(direct.call(QString::fromLatin1(bad)).status, 400);
}

// A site that is down drops every connection unanswered, the admin pages' excepted, until its
// time is up; the running program closes the connection without a word.
void TestPracticeSite::downDropsAllButTheAdminPages()
{
    DirectSite direct;
    const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
    // Down for 30 s from the stamped moment.
    QCOMPARE(direct.call("/admin/down?seconds=30", {}, nowMs).status, 200);
    const QString time = QStringLiteral("/ws/eBayISAPI.dll?EbayTime");
    QVERIFY(direct.call(time, {}, nowMs + 1000).drop);
    // Still down 1 s before its time is up.
    QVERIFY(direct.call(time, {}, nowMs + 29000).drop);
    // Admin pages are answered even while the site is down.
    QVERIFY(!direct.call("/admin/log", {}, nowMs + 29000).drop);
    // 31 s after the start of the down time, the same request goes through.
    QVERIFY(!direct.call(time, {}, nowMs + 31000).drop);

    PracticeSiteProcess site;
    QVERIFY(site.start());
    int status = -1;
    // Two seconds down, this time on the running program.
    site.get(QStringLiteral("/admin/down?seconds=2"), &status);
    QCOMPARE(status, 200);
    QNetworkAccessManager nam;
    nam.setProxy(QNetworkProxy::NoProxy);
    QNetworkReply *reply = nam.get(QNetworkRequest(QUrl(site.baseUrl() + time)));
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 5000);
    QVERIFY(reply->error() != QNetworkReply::NoError);
    // The connection is closed without an answer, so there is no HTTP status.
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 0);
    delete reply;
    site.get(QStringLiteral("/admin/log"), &status);
    QCOMPARE(status, 200);
    // Polls for up to 10 s until the site answers again once its 2 s are over.
    QTRY_COMPARE_WITH_TIMEOUT(fetch(nam, site.baseUrl() + time).status, 200, 10000);
}

// The layout of every item page from the command line, or one auction's own; a layout the
// site does not have is refused at the start.
void TestPracticeSite::itemPageLayoutFromTheCommandLine()
{
    PracticeSiteProcess site;
    // --item-page sets the layout for every auction that does not name its own.
    QVERIFY2(site.start({QStringLiteral("--item-page"), QStringLiteral("modern")}),
             site.stderrOutput().constData());
    const QString modern = site.createAuction(QStringLiteral("Desk lamp"), 600);
    testsupport::AuctionTerms terms;
    // This auction names its own layout and currency, which take precedence over the command line.
    terms.itemPage = QStringLiteral("table");
    terms.currency = QStringLiteral("gbp");
    const QString table = site.createAuction(QStringLiteral("Desk lamp"), 600, terms);
    const auto page = [&site](const QString &item) {
        return QString::fromUtf8(site.get("/ws/eBayISAPI.dll?ViewItem&item=" + item));
    };
    // The modern layout shows the start price with "US $" and the table layout with "GBP", each in
    // its own markup.
    QVERIFY2(page(modern).contains("<span class=\"ux-textspans\">Starting bid</span><span "
                                   "class=\"ux-textspans ux-textspans--BOLD\">US $1.00</span>"),
             qPrintable(page(modern)));
    QVERIFY2(page(table).contains("<tr><td class=\"lbl\">Starting bid:</td>\n<td "
                                  "class=\"val\"><b>GBP 1.00</b></td></tr>"),
             qPrintable(page(table)));
    site.stop();
    // An unknown layout makes the start fail, and stderr names the bad value.
    QVERIFY(!site.start({QStringLiteral("--item-page"), QStringLiteral("fancy")}));
    QVERIFY2(site.stderrOutput().contains("bad --item-page value fancy"),
             site.stderrOutput().constData());
}

QTEST_GUILESS_MAIN(TestPracticeSite)
#include "tst_practicesite.moc"
