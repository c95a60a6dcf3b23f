#pragma once
// Puts a PracticeSite on a TCP port, writing every answer with Content-Length.
#include <QAbstractHttpServer>
#include <QElapsedTimer>

namespace practicesite {

class PracticeSite;

class PracticeSiteServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    explicit PracticeSiteServer(PracticeSite *site, QObject *parent = nullptr);

    // Holds every answer back by latencyMs plus a random 0..jitterMs drawn per answer, as a
    // distant site would. The page is made when the request arrives; only the writing waits.
    void setAnswerDelay(int latencyMs, int jitterMs);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    PracticeSite *m_site;
    int m_latencyMs = 0;
    int m_jitterMs = 0;
    QElapsedTimer m_uptime;
};

}  // namespace practicesite
