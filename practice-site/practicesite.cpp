/*
 * Serves the practice site's pages. handle() logs each request, applies any downtime or one-shot
 * failure set up through the admin paths, then routes by path to page builders that return a
 * Response holding a status, headers and an HTML or plain-text body. Auctions sit in a map keyed
 * by item number. Every bid goes through placeBid, which asks the auction's rules for an outcome
 * and appends a tab-separated record, and settled() first places any rival bids whose moment has
 * passed. The site clock is the local clock plus m_offsetMs, shown in m_zone, and a sign-in
 * creates a random session ID that later requests send back in the session cookie.
 */
#include "practicesite.h"

#include <QRandomGenerator>
#include <QUrlQuery>

#include <algorithm>
#include <cstdio>

namespace practicesite {

namespace {

// Fixed English names: the site must not follow the system locale.
const char *const kWeekdays[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                 "Friday", "Saturday", "Sunday"};
// Indexed by month() - 1, as kWeekdays is by dayOfWeek() - 1, because Qt numbers January and
// Monday as 1.
const char *const kMonths[] = {"January",   "February", "March",    "April",
                               "May",       "June",     "July",     "August",
                               "September", "October",  "November", "December"};
const char *const kMonthsShort[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

const char *const kTextPlain = "text/plain; charset=utf-8";
// An item link is this prefix plus the item number, so item 7 ends in "item=7", which isapi()
// routes to itemPage.
const QString kItemPath = QStringLiteral("/ws/eBayISAPI.dll?ViewItem&item=");

QString twoDigits(int n)
{
    // Pads to at least two digits: 5 gives "05", while 123 stays "123".
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QString esc(const QString &s)
{
    return s.toHtmlEscaped();
}

// Form and query decoding: '+' stands for a blank, as browsers send it.
QMap<QString, QString> formFields(QByteArray encoded)
{
    // The '+' swap has to come before decoding, so a bare '+' becomes a blank while a '+' sent as
    // %2B decodes to a literal plus. On a repeated key the later value wins, because QMap::insert
    // replaces.
    encoded.replace('+', ' ');
    QMap<QString, QString> fields;
    const QUrlQuery q(QString::fromUtf8(encoded));
    for (const auto &item : q.queryItems(QUrl::FullyDecoded))
        fields.insert(item.first, item.second);
    return fields;
}

QByteArray htmlPage(const QString &title, const QStringList &bodyLines)
{
    QStringList lines;
    lines << QStringLiteral("<!DOCTYPE html>") << QStringLiteral("<html>")
          << QStringLiteral("<head>")
          << QStringLiteral(
                 "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">")
          << QStringLiteral("<title>%1</title>").arg(esc(title)) << QStringLiteral("</head>")
          << QStringLiteral("<body>");
    lines << bodyLines;
    lines << QStringLiteral("</body>") << QStringLiteral("</html>");
    // Lines are joined with '\n' and the page ends with a newline, so the body never ends
    // mid-line.
    return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

Response html(const QString &title, const QStringList &bodyLines, int status = 200)
{
    Response r;
    r.status = status;
    r.body = htmlPage(title, bodyLines);
    return r;
}

Response text(const QString &body, int status = 200)
{
    Response r;
    r.status = status;
    r.contentType = kTextPlain;
    r.body = body.toUtf8();
    return r;
}

Response redirect(const QString &location, int status = 302)
{
    // The body also carries a plain link, for clients that show the page instead of following
    // Location.
    Response r =
        html(QStringLiteral("Moved"),
             {QStringLiteral("<p>Moved to <a href=\"%1\">%1</a></p>").arg(esc(location))}, status);
    r.headers.append({"Location", location.toUtf8()});
    return r;
}

Response notFound()
{
    return html(
        QStringLiteral("Page not found"),
        {QStringLiteral("<h1>Page not found</h1>"),
         QStringLiteral("<p><a href=\"%1\">Search auctions</a></p>").arg(PracticeSite::SearchPath)},
        404);
}

QString pathAndQuery(const QUrl &url)
{
    return QString::fromUtf8(
        url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment));
}

QString itemLink(qint64 item)
{
    return kItemPath + QString::number(item);
}

}  // namespace

// Keeps only the ASCII letters of Qt's abbreviation, upper-cased, and returns the first three:
// "PST" stays "PST", and "UTC+01:00" gives "UTC". When fewer than three letters remain, as with
// "+03", the result is "UTC" at a zero offset and "GMT" otherwise.
QString zoneAbbreviation(const QDateTime &zoned)
{
    QString letters;
    for (const QChar c : zoned.timeZoneAbbreviation()) {
        if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            || (c >= QLatin1Char('a') && c <= QLatin1Char('z')))
            letters += c.toUpper();
    }
    if (letters.size() >= 3)
        return letters.left(3);
    return zoned.offsetFromUtc() == 0 ? QStringLiteral("UTC") : QStringLiteral("GMT");
}

QString officialTimeText(const QDateTime &zoned)
{
    const QDate d = zoned.date();
    const QTime t = zoned.time();
    // Long form "Weekday, Month DD, YYYY hh:mm:ss ZZZ", with the year zero-padded to four digits.
    return QStringLiteral("%1, %2 %3, %4 %5:%6:%7 %8")
        .arg(QLatin1String(kWeekdays[d.dayOfWeek() - 1]), QLatin1String(kMonths[d.month() - 1]),
             twoDigits(d.day()), QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0')),
             twoDigits(t.hour()), twoDigits(t.minute()), twoDigits(t.second()),
             zoneAbbreviation(zoned));
}

QString itemEndTimeText(const QDateTime &zoned)
{
    const QDate d = zoned.date();
    const QTime t = zoned.time();
    // Short form "Mon-DD-YY hh:mm:ss ZZZ", in which the year keeps only its last two digits.
    return QStringLiteral("%1-%2-%3 %4:%5:%6 %7")
        .arg(QLatin1String(kMonthsShort[d.month() - 1]), twoDigits(d.day()),
             twoDigits(d.year() % 100), twoDigits(t.hour()), twoDigits(t.minute()),
             twoDigits(t.second()), zoneAbbreviation(zoned));
}

QString timeLeftText(qint64 msLeft)
{
    // Zero and negative counts both read as ended.
    if (msLeft <= 0)
        return QStringLiteral("ended");
    // Sub-second remainders are dropped. For example, 90061000 ms gives s = 90061 and days = 1,
    // which leaves s = 3661 and the text "1d 01h 01m 01s". Under one day the day part is left out,
    // so the text becomes "01h 01m 01s".
    qint64 s = msLeft / 1000;
    const qint64 days = s / 86400;
    s %= 86400;
    const QString hms =
        QStringLiteral("%1h %2m %3s")
            .arg(twoDigits(int(s / 3600)), twoDigits(int(s / 60 % 60)), twoDigits(int(s % 60)));
    return days > 0 ? QStringLiteral("%1d ").arg(days) + hms : hms;
}

QByteArray Request::header(const QByteArray &name) const
{
    // Header names are compared case-insensitively and the first match wins. A missing header
    // gives an empty array, which sessionId reads as no cookies.
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return QByteArray();
}

PracticeSite::PracticeSite(const QTimeZone &zone) : m_zone(zone) {}

void PracticeSite::setOffset(double seconds)
{
    // Stored in whole milliseconds: 1.5 becomes 1500, and 0.0004 rounds to 0.
    m_offsetMs = qRound64(seconds * 1000.0);
}

void PracticeSite::setCredentials(const QString &user, const QString &password)
{
    m_user = user;
    m_password = password;
    // Until this is called, signIn accepts any user ID and password.
    m_checkCredentials = true;
}

bool PracticeSite::setLogFile(const QString &path)
{
    m_logFile.setFileName(path);
    // Append mode keeps lines from earlier runs. If the open fails, the result is false and log()
    // skips the file.
    return m_logFile.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
}

QDateTime PracticeSite::siteNow() const
{
    return siteTimeAt(QDateTime::currentMSecsSinceEpoch());
}

QDateTime PracticeSite::siteTimeAt(qint64 localMs) const
{
    // Gives the site time for a local moment: the offset is added first, and the result is then
    // shown in the site zone.
    return QDateTime::fromMSecsSinceEpoch(localMs + m_offsetMs, m_zone);
}

qint64 PracticeSite::addAuction(const QString &title, double endsInSeconds,
                                const AuctionTerms &terms)
{
    // Copies the site's layout as it stands at this call and leaves the currency empty, so later
    // setItemLayout calls do not change auctions that already exist.
    return addAuction(title, endsInSeconds, terms, m_itemLayout, QString());
}

qint64 PracticeSite::addAuction(const QString &title, double endsInSeconds,
                                const AuctionTerms &terms, ItemLayout layout,
                                const QString &currency)
{
    Auction a;
    a.layout = layout;
    a.currency = currency;
    // Each new auction takes the next number and the counter only rises, so no two auctions share
    // an item number.
    a.item = m_nextItem++;
    a.title = title;
    // The end is an instant on the site clock: local now plus the offset plus the delay. With an
    // offset of 2 s and 300 s to go, it falls 302 s after local now. A later setOffset does not
    // move this instant, so raising the offset shortens the time left.
    a.end = QDateTime::fromMSecsSinceEpoch(QDateTime::currentMSecsSinceEpoch() + m_offsetMs
                                               + qRound64(endsInSeconds * 1000.0),
                                           Qt::UTC);
    a.rules = AuctionRules(a.end.toMSecsSinceEpoch(), terms.start, terms.reserve);
    a.rivals = terms.rivals;
    for (int i = 0; i < a.rivals.size(); ++i) {
        // Unnamed rivals are called rival1, rival2 and so on by their position as given, before
        // the sort reorders them.
        if (a.rivals[i].name.isEmpty())
            a.rivals[i].name = QStringLiteral("rival%1").arg(i + 1);
    }
    // Earliest moment first; rivals given for the same moment keep their order.
    std::stable_sort(a.rivals.begin(), a.rivals.end(), [](const Rival &x, const Rival &y) {
        // A larger lead before the end means an earlier moment, so the list ends up in the order
        // in which settled() places the bids.
        return x.secondsBeforeEnd > y.secondsBeforeEnd;
    });
    m_auctions.insert(a.item, a);
    log(QStringLiteral("AUCTION item=%1 ends=%2 title=%3")
            .arg(a.item)
            .arg(itemEndTimeText(a.end.toTimeZone(m_zone)), a.title));
    return a.item;
}

const Auction *PracticeSite::auction(qint64 item) const
{
    const auto it = m_auctions.constFind(item);
    // Gives null for an unknown item. Unlike settled(), this lookup places no rival bids that are
    // due.
    return it == m_auctions.constEnd() ? nullptr : &it.value();
}

Auction *PracticeSite::settled(qint64 item, qint64 siteMs)
{
    const auto it = m_auctions.find(item);
    if (it == m_auctions.end())
        return nullptr;
    Auction &a = it.value();
    // Rivals are placed lazily, each at its own moment, so no timer is needed.
    while (!a.rivals.isEmpty()) {
        const Rival &r = a.rivals.front();
        // A rival's moment is the end minus its lead, so a lead of 20 s gives end - 20000 ms.
        // Because the list is sorted, the first rival that is not yet due ends the loop.
        const qint64 momentMs = a.end.toMSecsSinceEpoch() - qRound64(r.secondsBeforeEnd * 1000.0);
        if (momentMs > siteMs)
            break;
        const Rival rival = a.rivals.takeFirst();
        // Subtracting the offset makes placeBid's site time equal the rival's own moment rather
        // than now. The record therefore shows when the rival would have bid, even if settling
        // happens much later.
        placeBid(a, QStringLiteral("rival"), rival.name, moneyText(rival.maximum),
                 momentMs - m_offsetMs);
    }
    return &a;
}

BidOutcome PracticeSite::placeBid(Auction &a, const QString &kind, const QString &bidder,
                                  const QString &amount, qint64 localMs)
{
    const qint64 siteMs = localMs + m_offsetMs;
    // Ended is tested first, so after the end even a malformed amount reports Ended. Before the
    // end, an amount that fails to parse is TooLow, and a valid one goes to the auction's rules.
    Cents maximum = 0;
    // An amount that is no sum of money is below any minimum.
    const BidOutcome outcome = a.rules.ended(siteMs)          ? BidOutcome::Ended
                               : parseMoney(amount, &maximum) ? a.rules.bid(bidder, maximum, siteMs)
                                                              : BidOutcome::TooLow;
    // Seconds from this bid to the end, with three decimals and negative after the end. A bid 1.25
    // s before the end gives "1.250".
    const QString beforeEnd =
        QString::number(double(a.end.toMSecsSinceEpoch() - siteMs) / 1000.0, 'f', 3);
    const QString stamp = siteTimeStamp(localMs);
    // One tab-separated record per bid, holding kind, item, amount as typed, site stamp, local ms,
    // seconds before the end, outcome and bidder. /admin/log returns these records together with
    // the sign-in records.
    m_records.append(QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\t%7\t%8")
                         .arg(kind)
                         .arg(a.item)
                         .arg(amount, stamp)
                         .arg(localMs)
                         .arg(beforeEnd, outcomeName(outcome), bidder));
    // The price and bid count are read after the bid, so they include its effect.
    log(QStringLiteral("%1 item=%2 amount=%3 site=%4 before_end=%5s outcome=%6 bidder=%7 "
                       "price=%8 bids=%9")
            .arg(kind.toUpper())
            .arg(a.item)
            .arg(amount, stamp, beforeEnd, outcomeName(outcome), bidder, moneyText(a.rules.price()))
            .arg(a.rules.bidCount()));
    return outcome;
}

QString PracticeSite::siteTimeStamp(qint64 localMs) const
{
    return siteTimeAt(localMs).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
}

void PracticeSite::log(const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    // Each line goes to stderr and to the log file, and both are flushed at once, so a watcher
    // sees each line as it is written.
    if (m_echo) {
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
        std::fflush(stderr);
    }
    if (m_logFile.isOpen()) {
        m_logFile.write(bytes);
        m_logFile.flush();
    }
}

bool PracticeSite::signedIn(const Request &req) const
{
    // A cookie counts only if this process created the session. Sessions live in memory only, so
    // they last no longer than the process.
    return !sessionId(req).isEmpty();
}

QByteArray PracticeSite::sessionId(const Request &req) const
{
    // Splits the Cookie header at ';' and trims each pair. The first pair that carries the session
    // cookie name and a known ID wins, so an unknown ID placed before a valid one is skipped.
    const QList<QByteArray> cookies = req.header("Cookie").split(';');
    for (const QByteArray &c : cookies) {
        const QByteArray pair = c.trimmed();
        const qsizetype eq = pair.indexOf('=');
        // eq > 0 rejects a pair such as "=abc" that has an empty name.
        if (eq > 0 && pair.left(eq) == SessionCookie && m_sessions.contains(pair.mid(eq + 1)))
            return pair.mid(eq + 1);
    }
    return QByteArray();
}

Response PracticeSite::handle(const Request &req)
{
    const QString target = pathAndQuery(req.url);
    // One record per request, holding receipt time, method and target, as /admin/requests returns
    // them.
    m_requests.append(QStringLiteral("%1\t%2\t%3")
                          .arg(req.receivedMs)
                          .arg(QString::fromLatin1(req.method), target));
    log(QStringLiteral("REQ %1 %2 %3")
            .arg(req.receivedMs)
            .arg(QString::fromLatin1(req.method), target));

    const QString path = req.url.path();
    // The query is read through formFields, so '+' in a query means a blank, just as in a posted
    // form.
    const QMap<QString, QString> query = formFields(req.url.query(QUrl::FullyEncoded).toUtf8());
    // Admin paths skip both checks, so a test can still steer a site that is down or armed to
    // fail. Downtime is tested first, so while the site is down an armed failure stays armed. A
    // request without the command key passes an empty command, which matches only path-wide
    // failures.
    if (!path.startsWith(QLatin1String("/admin/"))) {
        if (Response failure;
            away(req.receivedMs, &failure)
            || takeFailure(path, query.value(QStringLiteral("MfcISAPICommand")), &failure))
            return failure;
    }

    // The item, bid, sign-in and time pages are served under the /ws path and under the bare path
    // alike.
    if (path == QLatin1String("/ws/eBayISAPI.dll") || path == QLatin1String("/eBayISAPI.dll"))
        return isapi(req, query);
    if (path == QLatin1String(SearchPath))
        return searchPage(query);
    if (path == QLatin1String("/"))
        return redirect(QLatin1String(SearchPath));
    if (path == QLatin1String("/conkeep.htm")) {
        return html(QStringLiteral("Connection keeper"),
                    {QStringLiteral("<h1>Connection keeper</h1>"),
                     QStringLiteral(
                         "<p>This page is fetched now and then to keep a dial-up connection open"),
                     QStringLiteral("while the programs wait for an auction to end.</p>")});
    }
    // These two paths read repeated query keys, so they get the raw request instead of the
    // single-valued map.
    if (path == QLatin1String("/admin/auctions/new") || path == QLatin1String("/admin/bid"))
        return auctionAdmin(req, path);
    if (path.startsWith(QLatin1String("/admin/")))
        return admin(path, query);
    if (path.startsWith(QLatin1String("/test/")))
        return testPage(path);
    return notFound();
}

Response PracticeSite::isapi(const Request &req, const QMap<QString, QString> &query)
{
    const QString command = query.value(QStringLiteral("MfcISAPICommand"));
    // The order of the tests decides between them when a query carries several keys: the time page
    // goes first, then the item page, then the two bid commands, then sign-in.
    if (query.contains(QStringLiteral("EbayTime")))
        return timePage(req);
    if (query.contains(QStringLiteral("ViewItem")))
        return itemPage(query.value(QStringLiteral("item")));
    if (command == QLatin1String("MakeBid"))
        return bidPage(req, query);
    if (command == QLatin1String("AcceptBid"))
        return acceptBid(req);
    if (query.contains(QStringLiteral("SignIn"))) {
        // A GET shows the form, and the POST it submits checks it.
        if (req.method == "POST")
            return signIn(req);
        return signInPage(query.value(QStringLiteral("ru")), QString());
    }
    return notFound();
}

Response PracticeSite::timePage(const Request &req)
{
    // Shows the site time at the request's receipt, not at the moment the page is built.
    return html(
        QStringLiteral("Official time"),
        {QStringLiteral("<h1>Official time</h1>"),
         QStringLiteral("<p>The official auction time is:</p>"),
         QStringLiteral("<p><b>%1</b></p>").arg(officialTimeText(siteTimeAt(req.receivedMs))),
         QStringLiteral("<p><a href=\"%1\">Search auctions</a></p>").arg(SearchPath)});
}

Response PracticeSite::searchPage(const QMap<QString, QString> &query)
{
    // An empty or blank title lists every auction, and anything else is a case-insensitive
    // substring match. Rows come in item-number order, because the map is keyed by item.
    const QString wanted = query.value(QStringLiteral("satitle")).trimmed();
    const QDateTime now = siteNow();
    QStringList body;
    body << QStringLiteral("<h1>Practice auctions</h1>")
         << QStringLiteral("<form name=\"search\" method=\"get\" action=\"%1\">").arg(SearchPath)
         << QStringLiteral("<p>Title: <input type=\"text\" name=\"satitle\" value=\"%1\">")
                .arg(esc(wanted))
         << QStringLiteral("<input type=\"submit\" value=\"Search\"></p>")
         << QStringLiteral("</form>")
         << QStringLiteral("<p>Site time: %1</p>").arg(officialTimeText(now));

    QStringList rows;
    for (const Auction &a : std::as_const(m_auctions)) {
        if (!wanted.isEmpty() && !a.title.contains(wanted, Qt::CaseInsensitive))
            continue;
        rows << QStringLiteral(
                    "<tr><td><a href=\"%1\">%2</a></td><td>%3</td><td>%4</td><td>%5</td></tr>")
                    .arg(esc(itemLink(a.item)), esc(a.title))
                    .arg(a.item)
                    .arg(itemEndTimeText(a.end.toTimeZone(m_zone)),
                         timeLeftText(now.msecsTo(a.end)));
    }
    if (rows.isEmpty()) {
        body << QStringLiteral("<p>No auctions found.</p>");
    } else {
        body << QStringLiteral("<table border=\"1\">")
             << QStringLiteral(
                    "<tr><th>Item</th><th>Number</th><th>Ends</th><th>Time left</th></tr>")
             << rows << QStringLiteral("</table>");
    }
    // This form goes to /admin/auctions/new with redirect=1, so a browser lands on the new item's
    // page.
    body << QStringLiteral("<h2>New practice auction</h2>")
         << QStringLiteral(
                "<form name=\"newauction\" method=\"get\" action=\"/admin/auctions/new\">")
         << QStringLiteral("<p>Title: <input type=\"text\" name=\"title\" value=\"Practice item\">")
         << QStringLiteral(
                "Ends in (seconds): <input type=\"text\" name=\"ends_in\" value=\"300\">")
         << QStringLiteral("<input type=\"hidden\" name=\"redirect\" value=\"1\">")
         << QStringLiteral("<input type=\"submit\" value=\"Create\"></p>")
         << QStringLiteral("</form>");
    return html(QStringLiteral("Practice auctions: search"), body);
}

Response PracticeSite::itemPage(const QString &itemText)
{
    // Settling with site now places any rival bids that are due before the price is shown. An item
    // text that is not a number parses as 0 and is looked up as such.
    const qint64 nowMs = QDateTime::currentMSecsSinceEpoch() + m_offsetMs;
    const Auction *a = settled(itemText.toLongLong(), nowMs);
    if (!a)
        return notFound();
    const QDateTime end = a->end.toTimeZone(m_zone);
    // The page title repeats the item number and the short end time next to the auction's title.
    const QString title = QStringLiteral("%1 - eBay (item %2 end time %3)")
                              .arg(a->title)
                              .arg(a->item)
                              .arg(itemEndTimeText(end));
    QStringList body{QStringLiteral("<h1>%1</h1>").arg(esc(a->title)),
                     QStringLiteral("<p>Item number: %1</p>").arg(a->item),
                     QStringLiteral("<p>Ends: %1</p>").arg(officialTimeText(end))};
    body << biddingBlock(a->layout, a->currency, a->rules, nowMs,
                         timeLeftText(siteNow().msecsTo(a->end)));
    // The bid form sends a GET with the MakeBid command, which leads to the review page built by
    // bidPage.
    return html(
        title,
        body
            + QStringList{
                QStringLiteral("<form name=\"bid\" method=\"get\" action=\"/ws/eBayISAPI.dll\">"),
                QStringLiteral(
                    "<input type=\"hidden\" name=\"MfcISAPICommand\" value=\"MakeBid\">"),
                QStringLiteral("<input type=\"hidden\" name=\"item\" value=\"%1\">").arg(a->item),
                QStringLiteral("<p>Your maximum bid: <input type=\"text\" name=\"maxbid\">"),
                QStringLiteral("<input type=\"submit\" value=\"Place bid\"></p>"),
                QStringLiteral("</form>"),
                QStringLiteral("<p><a href=\"%1\">Back to search</a></p>").arg(SearchPath)});
}

Response PracticeSite::signInPage(const QString &returnTo, const QString &error) const
{
    QStringList body;
    body << QStringLiteral("<h1>Sign in</h1>");
    if (!error.isEmpty())
        body << QStringLiteral("<p class=\"error\" style=\"color:red\">%1</p>").arg(esc(error));
    body << QStringLiteral("<form name=\"SignInForm\" id=\"SignInForm\" method=\"post\" "
                           "action=\"/ws/eBayISAPI.dll?SignIn\">")
         << QStringLiteral("<p>User ID: <input type=\"text\" name=\"userid\"></p>")
         << QStringLiteral("<p>Password: <input type=\"password\" name=\"pass\"></p>")
         << QStringLiteral("<input type=\"hidden\" name=\"ru\" value=\"%1\">").arg(esc(returnTo))
         << QStringLiteral("<p><input type=\"submit\" value=\"Sign in\"></p>")
         << QStringLiteral("</form>");
    return html(QStringLiteral("Sign in or register to continue"), body);
}

Response PracticeSite::bidPage(const Request &req, const QMap<QString, QString> &query)
{
    // Without a session, the sign-in page returns to this same path and query, so the typed amount
    // survives the sign-in.
    if (!signedIn(req))
        return signInPage(pathAndQuery(req.url), QString());
    // This uses auction(), not settled(), so showing the review page places no rival bids.
    const Auction *a = auction(query.value(QStringLiteral("item")).toLongLong());
    if (!a) {
        return html(QStringLiteral("Item not found"),
                    {QStringLiteral("<h1>Item not found</h1>"),
                     QStringLiteral("<p><a href=\"%1\">Search auctions</a></p>").arg(SearchPath)});
    }
    // The amount is shown as typed and parsed only when the bid is confirmed.
    const QString amount = query.value(QStringLiteral("maxbid"));
    return html(
        QStringLiteral("Review and confirm your bid"),
        {QStringLiteral("<h1>Review and confirm your bid</h1>"),
         QStringLiteral("<p>Item: %1 (item %2)</p>").arg(esc(a->title)).arg(a->item),
         QStringLiteral("<p>Your maximum bid: %1</p>").arg(esc(amount)),
         QStringLiteral("<p>Time left: %1</p>").arg(timeLeftText(siteNow().msecsTo(a->end))),
         QStringLiteral("<form name=\"PlaceBid\" id=\"PlaceBid\" method=\"post\" "
                        "action=\"/ws/eBayISAPI.dll?MfcISAPICommand=AcceptBid\">"),
         QStringLiteral("<input type=\"hidden\" name=\"item\" value=\"%1\">").arg(a->item),
         QStringLiteral("<input type=\"hidden\" name=\"maxbid\" value=\"%1\">").arg(esc(amount)),
         QStringLiteral("<input type=\"submit\" value=\"Confirm bid\">"),
         QStringLiteral("</form>")});
}

Response PracticeSite::signIn(const Request &req)
{
    const QMap<QString, QString> form = formFields(req.body);
    const QString user = form.value(QStringLiteral("userid"));
    const QString returnTo = form.value(QStringLiteral("ru"));
    // Only when credentials are set is a mismatch in either field rejected. The form is shown
    // again with an error, and no session is created.
    if (m_checkCredentials
        && (user != m_user || form.value(QStringLiteral("pass")) != m_password)) {
        log(QStringLiteral("SIGNIN REJECTED user=%1").arg(user));
        return signInPage(returnTo,
                          QStringLiteral("The user ID or password you entered is not correct."));
    }
    const QString stamp = siteTimeStamp(req.receivedMs);
    m_records.append(QStringLiteral("signin\t%1\t%2\t%3").arg(user, stamp).arg(req.receivedMs));
    log(QStringLiteral("SIGNIN user=%1 site=%2").arg(user, stamp));

    // Four random quint32 values fill the 16 bytes, which become a 32-character hex ID.
    QByteArray session(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(session.data()), 4);
    session = session.toHex();
    // Each successful sign-in adds a new session, so the same user may hold several at once.
    m_sessions.insert(session, user);

    // Only same-site paths are followed, so the page cannot send the browser elsewhere.
    const bool local =
        returnTo.startsWith(QLatin1Char('/')) && !returnTo.startsWith(QLatin1String("//"));
    Response r = m_interstitial ? interstitial(local ? returnTo : QString::fromLatin1(SearchPath))
                                : redirect(local ? returnTo : QString::fromLatin1(SearchPath));
    // Path=/ makes the cookie apply to every page of the site.
    r.headers.append({"Set-Cookie", QByteArray(SessionCookie) + '=' + session + "; Path=/"});
    return r;
}

Response PracticeSite::acceptBid(const Request &req)
{
    // Query fields are read first and body fields are merged over them, so for a POST the body's
    // item and maxbid win.
    QMap<QString, QString> fields = formFields(req.url.query(QUrl::FullyEncoded).toUtf8());
    if (req.method == "POST")
        fields.insert(formFields(req.body));
    const QString itemText = fields.value(QStringLiteral("item"));
    const QString amount = fields.value(QStringLiteral("maxbid"));
    if (!signedIn(req)) {
        // The return path is the review page, not this confirm step, so after signing in the bid
        // has to be confirmed again. The amount is percent-encoded to keep characters such as '&'
        // inside the value.
        return signInPage(
            QStringLiteral("/ws/eBayISAPI.dll?maxbid=%1&MfcISAPICommand=MakeBid&item=%2")
                .arg(QString::fromUtf8(QUrl::toPercentEncoding(amount)), itemText),
            QString());
    }
    // Rivals due by the request's receipt are placed before this bid, so they count against it.
    Auction *a = settled(itemText.toLongLong(), req.receivedMs + m_offsetMs);
    if (!a) {
        return html(QStringLiteral("Item not found"),
                    {QStringLiteral("<h1>Item not found</h1>"),
                     QStringLiteral("<p><a href=\"%1\">Search auctions</a></p>").arg(SearchPath)});
    }
    // The bidder is the user ID that signed in with this session.
    const QString bidder = m_sessions.value(sessionId(req));
    // The minimum is read before the bid, so a TooLow page shows the minimum that the bid failed
    // to meet.
    const Cents minimum = a->rules.minimumBid();
    const BidOutcome outcome = placeBid(*a, QStringLiteral("bid"), bidder, amount, req.receivedMs);

    QString title;
    QStringList lines;
    const QString received =
        QStringLiteral("Your maximum bid of %1 on %2 (item %3) was received at %4.")
            .arg(esc(amount), esc(a->title))
            .arg(a->item)
            .arg(officialTimeText(siteTimeAt(req.receivedMs)));
    switch (outcome) {
    case BidOutcome::High:
        title = QStringLiteral("Bid confirmed");
        lines << received << QStringLiteral("You are the high bidder.");
        break;
    case BidOutcome::Outbid:
        title = QStringLiteral("Bid confirmed - you have been outbid");
        lines << received << QStringLiteral("Another bidder's maximum is higher than yours.");
        break;
    case BidOutcome::TooLow:
        title = QStringLiteral("Bid too low");
        lines << QStringLiteral("Enter %1 or more.").arg(moneyText(minimum));
        break;
    case BidOutcome::Unchanged:
        title = QStringLiteral("You are already the high bidder");
        lines << received
              << QStringLiteral("Your maximum bid of %1 stands; nothing has changed.")
                     .arg(moneyText(a->rules.highMaximum()));
        break;
    case BidOutcome::Ended:
        title = QStringLiteral("Bidding has ended");
        lines << QStringLiteral("This auction has ended; your bid of %1 was not placed.")
                     .arg(esc(amount));
        break;
    }
    QStringList body;
    body << QStringLiteral("<h1>%1</h1>").arg(esc(title));
    for (const QString &line : std::as_const(lines))
        body << QStringLiteral("<p>%1</p>").arg(line);
    // An ended auction gets no price line.
    if (outcome != BidOutcome::Ended)
        body << QStringLiteral("<p>Current price: %1</p>").arg(moneyText(a->rules.price()));
    body
        << QStringLiteral("<p><a href=\"%1\">Back to the item</a></p>").arg(esc(itemLink(a->item)));
    return html(title, body);
}

Response PracticeSite::auctionAdmin(const Request &req, const QString &path)
{
    // Rivals repeat their key, so the query is read as a list here.
    QByteArray encoded = req.url.query(QUrl::FullyEncoded).toUtf8();
    // Blanks are handled as in formFields, but the QUrlQuery is kept so that every repeated rival
    // value survives.
    encoded.replace('+', ' ');
    const QUrlQuery query(QString::fromUtf8(encoded));
    const auto value = [&query](const char *key) {
        return query.queryItemValue(QLatin1String(key), QUrl::FullyDecoded).trimmed();
    };
    const auto money = [&value](const char *key, Cents fallback, Cents *amount) {
        const QString t = value(key);
        // An absent or blank value takes the fallback and counts as valid; anything else has to
        // parse as money.
        if (t.isEmpty()) {
            *amount = fallback;
            return true;
        }
        return parseMoney(t, amount);
    };

    if (path == QLatin1String("/admin/bid")) {
        // Uses the local clock now, not the request's receipt time.
        const qint64 localMs = QDateTime::currentMSecsSinceEpoch();
        Auction *a = settled(value("item").toLongLong(), localMs + m_offsetMs);
        if (!a)
            return text(QStringLiteral("no such item\n"), 404);
        // Only a missing max gets this 400. A max that is present but unparsable reaches placeBid
        // and comes back as TooLow.
        if (!query.hasQueryItem(QStringLiteral("max")))
            return text(QStringLiteral("max must be an amount such as 12.50\n"), 400);
        QString bidder = value("bidder");
        if (bidder.isEmpty())
            bidder = QStringLiteral("rival");
        const BidOutcome outcome =
            placeBid(*a, QStringLiteral("rival"), bidder, value("max"), localMs);
        return text(QStringLiteral("%1\nprice=%2\nbids=%3\n")
                        .arg(outcomeName(outcome), moneyText(a->rules.price()))
                        .arg(a->rules.bidCount()));
    }

    bool ok = false;
    const double endsIn = value("ends_in").toDouble(&ok);
    if (!ok)
        return text(QStringLiteral("ends_in must be a number of seconds\n"), 400);
    AuctionTerms terms;
    // start defaults to 100 Cents and has to be above zero, while reserve defaults to 0.
    if (!money("start", 100, &terms.start) || terms.start <= 0)
        return text(QStringLiteral("start must be an amount above 0 such as 1.00\n"), 400);
    if (!money("reserve", 0, &terms.reserve))
        return text(QStringLiteral("reserve must be an amount such as 25.00\n"), 400);
    const QStringList rivals =
        query.allQueryItemValues(QStringLiteral("rival"), QUrl::FullyDecoded);
    for (const QString &r : rivals) {
        // "31.00@20" gives a maximum of 31.00, placed 20 s before the end. Any count of '@' other
        // than one leaves secondsOk false, and a lead of zero or less is refused, so either case
        // answers 400.
        const QStringList parts = r.trimmed().split(QLatin1Char('@'));
        Rival rival;
        bool secondsOk = false;
        if (parts.size() == 2)
            rival.secondsBeforeEnd = parts[1].toDouble(&secondsOk);
        if (!secondsOk || rival.secondsBeforeEnd <= 0 || !parseMoney(parts[0], &rival.maximum))
            return text(QStringLiteral("rival must be MAXIMUM@SECONDS before the end, such as "
                                       "31.00@20, not \"%1\"\n")
                            .arg(r),
                        400);
        terms.rivals.append(rival);
    }
    // Without item_page, the site's current layout applies.
    ItemLayout layout = m_itemLayout;
    if (!value("item_page").isEmpty() && !itemLayoutFromName(value("item_page"), &layout))
        return text(QStringLiteral("item_page must be plain, table or modern\n"), 400);
    const QString currency = value("currency");
    // An empty currency passes through as empty, just as the three-argument addAuction leaves it.
    if (!currency.isEmpty() && !isCurrencyName(currency))
        return text(QStringLiteral("currency must be none, usd, dollar, cad, aud, gbp, pound, eur "
                                   "or eur-after\n"),
                    400);
    QString title = value("title");
    if (title.isEmpty())
        title = QStringLiteral("Practice item");
    const qint64 item = addAuction(title, endsIn, terms, layout, currency);
    // With redirect=1 a browser is sent to the new item's page. Otherwise the body is just the
    // item number and a newline, for scripts.
    if (value("redirect") == QLatin1String("1"))
        return redirect(itemLink(item));
    return text(QString::number(item) + QLatin1Char('\n'));
}

Response PracticeSite::admin(const QString &path, const QMap<QString, QString> &query)
{
    if (path == QLatin1String("/admin/clock")) {
        // Without an offset key the clock is only reported, not changed.
        if (query.contains(QStringLiteral("offset"))) {
            bool ok = false;
            const double seconds = query.value(QStringLiteral("offset")).toDouble(&ok);
            if (!ok)
                return text(QStringLiteral("offset must be a number of seconds\n"), 400);
            setOffset(seconds);
            log(QStringLiteral("CLOCK offset=%1s").arg(offset(), 0, 'f', 3));
        }
        return text(QStringLiteral("offset=%1\nsite_time=%2\n")
                        .arg(offset(), 0, 'f', 3)
                        .arg(siteTimeStamp(QDateTime::currentMSecsSinceEpoch())));
    }
    if (path == QLatin1String("/admin/log"))
        return text(m_records.isEmpty() ? QString()
                                        : m_records.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    if (path == QLatin1String("/admin/fail-next"))
        return failNextAdmin(query);
    if (path == QLatin1String("/admin/down"))
        return downAdmin(query);
    if (path == QLatin1String("/admin/requests"))
        return text(m_requests.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    return notFound();
}

Response PracticeSite::testPage(const QString &path)
{
    const QStringList parts =
        path.split(QLatin1Char('/'), Qt::SkipEmptyParts);  // "test", name, [arg]
    const QString name = parts.value(1);
    if (parts.size() == 2 && name == QLatin1String("lines"))
        return text(QStringLiteral("first line\nsecond line\nthird line\n"));
    if (parts.size() == 2 && name == QLatin1String("empty"))
        return text(QString());
    bool ok = false;
    const int n = parts.value(2).toInt(&ok);
    // Status pages are limited to codes 200 to 599. "status" sends an HTML page with that code,
    // and "bare" sends an empty text body.
    if (parts.size() == 3 && ok && name == QLatin1String("status") && n >= 200 && n <= 599)
        return html(QStringLiteral("Status %1").arg(n),
                    {QStringLiteral("<p>error page %1</p>").arg(n)}, n);
    if (parts.size() == 3 && ok && name == QLatin1String("bare") && n >= 200 && n <= 599)
        return text(QString(), n);  // a status and nothing else
    // Each step counts down: /test/redirect/2 leads to /1, then /0, then /test/lines, which makes
    // three redirects in all.
    if (parts.size() == 3 && ok && name == QLatin1String("redirect") && n >= 0)
        return redirect(n > 0 ? QStringLiteral("/test/redirect/%1").arg(n - 1)
                              : QStringLiteral("/test/lines"));
    return notFound();
}

Response PracticeSite::interstitial(const QString &returnTo) const
{
    Response r = html(QStringLiteral("Signing in - please wait"),
                      {QStringLiteral("<h1>Signing in - please wait</h1>"),
                       QStringLiteral("<p>You will be taken on in a moment.</p>")});
    // Moves on by itself, as a real site's page between its sign-in and the page asked for.
    r.body.replace("<head>", "<head><meta http-equiv=\"refresh\" content=\"1;url="
                                 + esc(returnTo).toUtf8() + "\">");
    return r;
}

Response PracticeSite::failNextAdmin(const QMap<QString, QString> &query)
{
    Failure failure;
    failure.path = query.value(QStringLiteral("path"));
    failure.command = query.value(QStringLiteral("command"));
    // With no status given the failure is 500. "drop" stores no number, so status stays at the
    // zero that takeFailure reads as a drop.
    const QString status = query.value(QStringLiteral("status"), QStringLiteral("500"));
    bool ok = status == QLatin1String("drop");
    if (!ok)
        failure.status = status.toInt(&ok);
    // The path has to start with '/' and lie outside /admin/, and a numeric status has to be 400
    // to 599.
    if (!failure.path.startsWith(QLatin1Char('/'))
        || failure.path.startsWith(QLatin1String("/admin/")) || !ok
        || (failure.status != 0 && (failure.status < 400 || failure.status > 599)))
        return text(QStringLiteral("want path=/<path>, command=<MfcISAPICommand> if any, and "
                                   "status=400..599 or drop\n"),
                    400);
    const QString target = failure.command.isEmpty()
                               ? failure.path
                               : QStringLiteral("%1 %2").arg(failure.path, failure.command);
    // Arming the same path and command again replaces the earlier entry, so each pair holds at
    // most one failure.
    m_failNext.removeIf(
        [&](const Failure &f) { return f.path == failure.path && f.command == failure.command; });
    m_failNext.append(failure);
    log(QStringLiteral("FAIL-NEXT %1 %2").arg(target, status));
    return text(QStringLiteral("next %1 answers %2\n").arg(target, status));
}

bool PracticeSite::takeFailure(const QString &path, const QString &command, Response *response)
{
    // One armed for this very command goes before one for the whole path.
    auto it = std::find_if(m_failNext.begin(), m_failNext.end(), [&](const Failure &f) {
        return f.path == path && !f.command.isEmpty() && f.command == command;
    });
    if (it == m_failNext.end()) {
        it = std::find_if(m_failNext.begin(), m_failNext.end(),
                          [&](const Failure &f) { return f.path == path && f.command.isEmpty(); });
    }
    if (it == m_failNext.end())
        return false;
    // The failure is copied before erase, because erasing invalidates the iterator. Each armed
    // failure therefore fires once.
    const Failure failure = *it;
    m_failNext.erase(it);
    const QString target =
        failure.command.isEmpty() ? path : QStringLiteral("%1 %2").arg(path, failure.command);
    // A status of 0 means drop: the answer is an empty Response marked drop, with no page.
    if (failure.status == 0) {
        log(QStringLiteral("DROPPED %1").arg(target));
        *response = Response();
        response->drop = true;
        return true;
    }
    // Otherwise the answer is a page whose title and status both carry the armed code.
    log(QStringLiteral("FAILED %1 with %2").arg(target).arg(failure.status));
    *response =
        html(QStringLiteral("%1 Server busy").arg(failure.status),
             {QStringLiteral("<h1>%1 Server busy</h1>").arg(failure.status)}, failure.status);
    return true;
}

Response PracticeSite::downAdmin(const QMap<QString, QString> &query)
{
    bool ok = false;
    const double seconds = query.value(QStringLiteral("seconds")).toDouble(&ok);
    if (!ok || seconds < 0)
        return text(QStringLiteral("seconds must be a number of seconds, 0 to come back\n"), 400);
    // The outage is timed on the local clock, not the site clock. With 0 seconds, downtime ends
    // from the next request on.
    m_downUntilMs = QDateTime::currentMSecsSinceEpoch() + qRound64(seconds * 1000.0);
    log(QStringLiteral("DOWN for %1 s").arg(seconds));
    return text(QStringLiteral("down for %1 s\n").arg(seconds));
}

bool PracticeSite::away(qint64 receivedMs, Response *response)
{
    // Requests are compared by their local receipt time, so one received at the very end moment
    // already passes.
    if (receivedMs >= m_downUntilMs)
        return false;
    log(QStringLiteral("DROPPED while down"));
    *response = Response();
    response->drop = true;
    return true;
}

}  // namespace practicesite
