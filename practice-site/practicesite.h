#pragma once
// A small local imitation of the auction site's pages. PracticeSite turns a
// request into a response without any networking, so it can be tested directly;
// PracticeSiteServer (siteserver.h) puts it on a TCP port.
#include "auction.h"
#include "itemlayout.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QUrl>

namespace practicesite {

// The zone abbreviation the site shows: always exactly three letters.
QString zoneAbbreviation(const QDateTime &zoned);
// "Sunday, March 16, 2008 14:23:45 PDT" (English names, seconds truncated).
QString officialTimeText(const QDateTime &zoned);
// "Sep-15-08 17:45:12 PDT", as in the item page title.
QString itemEndTimeText(const QDateTime &zoned);
// "1d 02h 03m 04s" style; "ended" once the time has run out.
QString timeLeftText(qint64 msLeft);

struct Request {
    QByteArray method;  // "GET", "POST", ...
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    qint64 receivedMs = 0;  // local epoch ms, taken as early as possible

    QByteArray header(const QByteArray &name) const;
};

struct Response {
    bool drop = false;  // no answer: the connection is closed as it is
    int status = 200;
    QByteArray contentType = "text/html; charset=utf-8";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;  // besides Content-Type/-Length
};

struct Auction {
    qint64 item = 0;
    QString title;
    QDateTime end;  // UTC, on the site clock
    AuctionRules rules;
    QList<Rival> rivals;  // not yet placed, in the order of their moments
    ItemLayout layout = ItemLayout::Plain;
    QString currency;  // a currency name of moneyIn; empty: the layout's own
};

class PracticeSite {
public:
    static constexpr qint64 FirstItem = 110000000001LL;
    static constexpr const char *SessionCookie = "practice_session";
    static constexpr const char *SearchPath = "/ws/search/AdvSearch";

    explicit PracticeSite(const QTimeZone &zone = QTimeZone("America/Los_Angeles"));

    void setOffset(double seconds);
    double offset() const { return double(m_offsetMs) / 1000.0; }
    QTimeZone zone() const { return m_zone; }

    // With a pair set only it signs in; without one every pair does.
    void setCredentials(const QString &user, const QString &password);
    bool setLogFile(const QString &path);
    void setEchoToStderr(bool on) { m_echo = on; }
    // A good sign-in is answered by a form-less "please wait" page that moves on by itself.
    void setInterstitial(bool on) { m_interstitial = on; }
    // The layout of the item pages of auctions created without one of their own.
    void setItemLayout(ItemLayout layout) { m_itemLayout = layout; }

    QDateTime siteNow() const;                   // in the site zone
    QDateTime siteTimeAt(qint64 localMs) const;  // in the site zone

    qint64 addAuction(const QString &title, double endsInSeconds,
                      const AuctionTerms &terms = AuctionTerms());
    // The same with its item page's layout and currency name.
    qint64 addAuction(const QString &title, double endsInSeconds, const AuctionTerms &terms,
                      ItemLayout layout, const QString &currency);
    const Auction *auction(qint64 item) const;

    Response handle(const Request &request);

    QStringList records() const { return m_records; }
    QStringList requestLog() const { return m_requests; }

private:
    Response isapi(const Request &req, const QMap<QString, QString> &query);
    Response timePage(const Request &req);
    Response searchPage(const QMap<QString, QString> &query);
    Response itemPage(const QString &itemText);
    Response bidPage(const Request &req, const QMap<QString, QString> &query);
    Response signIn(const Request &req);
    Response acceptBid(const Request &req);
    Response admin(const QString &path, const QMap<QString, QString> &query);
    Response testPage(const QString &path);
    Response signInPage(const QString &returnTo, const QString &error) const;

    Response auctionAdmin(const Request &req, const QString &path);

    bool signedIn(const Request &req) const;
    QByteArray sessionId(const Request &req) const;  // empty when not signed in
    // The auction with every rival whose moment has come by siteMs placed; null when unknown.
    Auction *settled(qint64 item, qint64 siteMs);
    BidOutcome placeBid(Auction &a, const QString &kind, const QString &bidder,
                        const QString &amount, qint64 localMs);
    QString siteTimeStamp(qint64 localMs) const;
    void log(const QString &line);

    QTimeZone m_zone;
    qint64 m_offsetMs = 0;
    qint64 m_nextItem = FirstItem;
    QMap<qint64, Auction> m_auctions;
    QMap<QByteArray, QString> m_sessions;  // session id -> the user id it signed in with
    QString m_user;
    QString m_password;
    bool m_checkCredentials = false;
    bool m_echo = true;
    QFile m_logFile;
    QStringList m_records;
    QStringList m_requests;

    // Pages that misbehave as real sites do (additions kept apart from the rest).
    Response interstitial(const QString &returnTo) const;
    Response failNextAdmin(const QMap<QString, QString> &query);
    // The next request of the path (of that MfcISAPICommand only, when one is named) fails.
    bool takeFailure(const QString &path, const QString &command, Response *response);
    // While the site is down every request but the admin pages' is dropped unanswered.
    Response downAdmin(const QMap<QString, QString> &query);
    bool away(qint64 receivedMs, Response *response);
    struct Failure {
        QString path;
        QString command;  // empty: any
        int status = 0;   // 0: the connection is dropped
    };
    bool m_interstitial = false;
    QList<Failure> m_failNext;
    qint64 m_downUntilMs = 0;  // local epoch ms
    ItemLayout m_itemLayout = ItemLayout::Plain;
};

}  // namespace practicesite
