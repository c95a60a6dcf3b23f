#pragma once
// Reads the item pages that the price schedule asks for, one at a time over plain HTTP on the
// site's item host (never through a browser), once a second looking for the next one due.
#include "clock.h"
#include "httpget.h"
#include "itempage.h"
#include "priceschedule.h"
#include "settings.h"

#include <QObject>
#include <QSet>
#include <QTimer>

class PriceReader : public QObject {
    Q_OBJECT
public:
    explicit PriceReader(const SiteHosts &hosts, const Clock &clock = SystemClock::instance(),
                         QObject *parent = nullptr);

    PriceSchedule &schedule() { return m_schedule; }
    const PriceSchedule &schedule() const { return m_schedule; }
    void setHosts(const SiteHosts &hosts) { m_hosts = hosts; }

    // A turn every second from now on.
    void start();
    void stop();
    // Sends the read that is due, if any.
    void turn();
    int requestsSent() const { return m_sent; }

    static constexpr int kTurnMs = 1000;
    // A site that says nothing holds the line no longer than this.
    static constexpr int kRequestTimeoutMs = 10000;

signals:
    // A readable page (the schedule has taken it already).
    void stateRead(const QString &id, const ItemPageState &state);
    // A read that failed; an unreadable page is told only the first time for each auction.
    void readFailed(const QString &id, const QString &reason);
    // Besides readFailed: the page came but could not be read, told once for each auction.
    void pageUnreadable(const QString &id, const QString &reason);

private:
    void requestFinished(const HttpGetResult &result);

    const Clock &m_clock;
    SiteHosts m_hosts;
    PriceSchedule m_schedule;
    HttpGetRequest m_request;
    QTimer m_turns;
    // A turn at the very moment the spacing ends, so that due reads go every 2 s, not every 3.
    QTimer m_spacingEnd;
    QString m_reading;
    QSet<QString> m_toldUnreadable;
    int m_sent = 0;
};
