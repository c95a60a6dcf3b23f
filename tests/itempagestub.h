#pragma once
// A stand-in for the site's item host: serves the item page set for each auction number, an
// HTTP status of its choosing, after a delay if asked; notes every request and how many were
// open at once.
#include "itempage.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QString>
#include <QTcpServer>

namespace testsupport {

// An item page as the site shows it, with the lines the state calls for.
QByteArray ContractItemPage(const ItemPageState &state);

class ItemPageStub {
public:
    ItemPageStub();
    QString base() const;  // "http://127.0.0.1:<port>"

    // What the page of that auction number answers; an auction without one gets 404.
    void serve(const QString &item, const QByteArray &body, int status = 200);
    int delayMs = 0;

    struct Request {
        QString item;
        qint64 atMs;  // since the stub started
    };
    QList<Request> requests;
    int mostOpenAtOnce = 0;

private:
    struct Answer {
        QByteArray body;
        int status = 200;
    };
    void answer(class QTcpSocket *socket, const QByteArray &head);

    QTcpServer m_server;
    QHash<QString, Answer> m_answers;
    QElapsedTimer m_since;
    int m_open = 0;
};

}  // namespace testsupport
