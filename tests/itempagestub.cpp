/*
 * Builds item pages for given states and serves them from a local TCP listener that speaks just
 * enough HTTP/1.0. The constructor listens on a free loopback port. Each connection gathers bytes
 * until the blank line that ends the request head. answer then reads the item query parameter,
 * records the request with its time since start, and replies with the body and status set by
 * serve, or a 404 page when none is set. Replies go out after delayMs and the socket then closes,
 * and the disconnect is where the count of open connections drops.
 */
#include "itempagestub.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

namespace testsupport {

QByteArray ContractItemPage(const ItemPageState &state)
{
    QStringList lines;
    // Formatted once up front, because the Running, Sold and both unsold branches reuse it.
    const QString price = MoneyShown(state.price, state.currency);
    // Sold, ReserveNotMet and NoBids pages open with the ended line; Running and Unreadable pages
    // do not.
    if (state.stage != Stage::Running && state.stage != Stage::Unreadable)
        lines << QStringLiteral("Bidding has ended.");
    // kBidsNotShown leaves the bid count out entirely, so a page can lack that line.
    if (state.bids != kBidsNotShown)
        lines << QStringLiteral("Bids: %1").arg(state.bids);
    switch (state.stage) {
    case Stage::Running:
        lines << QStringLiteral("Current price: %1").arg(price);
        if (!state.highBidder.isEmpty())
            lines << QStringLiteral("High bidder: %1").arg(state.highBidder);
        if (state.reserve != Reserve::None)
            lines << (state.reserve == Reserve::Met ? QStringLiteral("Reserve met")
                                                    : QStringLiteral("Reserve not met"));
        lines << QStringLiteral("Time left: 1 h 2 m");
        break;
    case Stage::Sold:
        lines << QStringLiteral("Winning bidder: %1").arg(state.highBidder)
              << QStringLiteral("Final price: %1").arg(price);
        break;
    case Stage::ReserveNotMet:
        lines << QStringLiteral("Not sold: reserve not met.");
        // With a price of 0 the unsold page carries no amount line at all.
        if (state.price > 0)
            lines << QStringLiteral("Highest bid: %1").arg(price);
        break;
    case Stage::NoBids:
        lines << QStringLiteral("Not sold: no bids.");
        if (state.price > 0)
            lines << QStringLiteral("Starting bid: %1").arg(price);
        break;
    case Stage::Unreadable:
        lines << QStringLiteral("This page is being rebuilt.");
        break;
    }
    QString html = QStringLiteral("<html><head><title>Lamp - eBay (item 1 end time Dec-12-26 "
                                  "15:30:00 PST)</title></head><body>\r\n<h1>Lamp</h1>\r\n");
    // Each line is HTML-escaped so a name or price holding markup characters stays literal, and it
    // ends in CRLF like the rest of the page.
    for (const QString &line : std::as_const(lines))
        html += QStringLiteral("<p>%1</p>\r\n").arg(line.toHtmlEscaped());
    return (html + QStringLiteral("</body></html>\r\n")).toUtf8();
}

ItemPageStub::ItemPageStub()
{
    m_since.start();
    // listen without a port lets the system pick a free one, which base() reads back later.
    m_server.listen(QHostAddress::LocalHost);
    QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            m_open += 1;
            // mostOpenAtOnce is a high-water mark of concurrent connections; m_open falls only
            // when a socket disconnects.
            mostOpenAtOnce = qMax(mostOpenAtOnce, m_open);
            // The partial head lives on the heap so both handlers share it; the disconnect handler
            // frees it together with the socket.
            auto *head = new QByteArray;
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket, head] {
                m_open -= 1;
                delete head;
                socket->deleteLater();
            });
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, head] {
                // Checked before appending, so answer runs only on the read that first completes
                // the head, and bytes that arrive later cannot trigger a second reply.
                const bool complete = head->contains("\r\n\r\n");
                *head += socket->readAll();
                if (!complete && head->contains("\r\n\r\n"))
                    answer(socket, *head);
            });
        }
    });
}

QString ItemPageStub::base() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
}

void ItemPageStub::serve(const QString &item, const QByteArray &body, int status)
{
    m_answers.insert(item, {body, status});
}

void ItemPageStub::answer(QTcpSocket *socket, const QByteArray &head)
{
    // The request line "GET /p?item=42 HTTP/1.1" splits into words, and the second is the target;
    // everything after its '?' is the query, giving item "42". Without a '?', indexOf gives -1 and
    // the whole target is taken as the query.
    const QList<QByteArray> words = head.left(head.indexOf("\r\n")).split(' ');
    const QString target = words.size() >= 2 ? QString::fromLatin1(words.at(1)) : QString();
    const QString query = target.mid(target.indexOf(QLatin1Char('?')) + 1);
    const QString item = QUrlQuery(query).queryItemValue(QStringLiteral("item"));
    // Milliseconds since construction, worked out from nanoseconds as a double and then stored in
    // the integer atMs.
    requests.append({item, double(m_since.nsecsElapsed()) / 1e6});
    const Answer found = m_answers.value(item, {QByteArray("<h1>Item not found</h1>"), 404});
    // Any status other than 200 gets the reason phrase "Trouble". Content-Length is the body's
    // byte count.
    const QByteArray reply =
        "HTTP/1.0 " + QByteArray::number(found.status) + (found.status == 200 ? " OK" : " Trouble")
        + "\r\nContent-Type: text/html\r\nContent-Length: " + QByteArray::number(found.body.size())
        + "\r\n\r\n" + found.body;
    // The socket is the timer's context, so the reply is dropped if the peer disconnects before
    // delayMs passes.
    QTimer::singleShot(delayMs, socket, [socket, reply] {
        socket->write(reply);
        socket->disconnectFromHost();
    });
}

}  // namespace testsupport
