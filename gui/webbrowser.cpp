#include "webbrowser.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <memory>

namespace {

// How long one document operation may wait for the page's renderer.
const int kScriptTimeoutMs = 5000;

QString jsString(const QString &text)
{
    // A JSON array of one string gives a correctly escaped JavaScript string literal.
    const QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(json.mid(1, json.size() - 2));
}

// Elements found by Form and TextField are kept in the script world, numbered by index.
const char kRefs[] = "(window.__corvaneRefs = window.__corvaneRefs || [])";

}  // namespace

WebBrowser::WebBrowser(QWidget *parentWidget)
    : Browser(parentWidget), m_view(new QWebEngineView(parentWidget))
{
    m_view->setObjectName(QStringLiteral("bro"));
    watch(m_view->page());
}

WebBrowser::~WebBrowser()
{
    // The view belongs to its parent widget when it has one.
    if (!m_view->parent())
        delete m_view;
}

void WebBrowser::SetPage(QWebEnginePage *page)
{
    m_view->setPage(page);
    watch(page);
}

void WebBrowser::watch(QWebEnginePage *page)
{
    // The loading information, unlike loadFinished, tells a page the site sent from the engine's
    // own error page, and carries the HTTP status.
    connect(page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo &info) {
        using Info = QWebEngineLoadingInfo;
        // A load that was stopped, or left behind for a newer one, is no page at all.
        if (info.status() != Info::LoadSucceededStatus && info.status() != Info::LoadFailedStatus)
            return;
        Load load;
        if (info.errorDomain() == Info::HttpStatusCodeDomain) {
            load.httpStatus = info.errorCode();
            // An error status without a page of its own: the engine shows its own.
            if (info.isErrorPage())
                load.error = QStringLiteral("empty answer %1").arg(load.httpStatus);
        } else if (info.status() == Info::LoadFailedStatus) {
            load.error = info.errorString().isEmpty()
                             ? QStringLiteral("error %1").arg(info.errorCode())
                             : info.errorString();
        }
        m_lastLoad = load;
        emit DocumentComplete();
    });
}

QWidget *WebBrowser::View()
{
    return m_view;
}

QWebEnginePage *WebBrowser::Page() const
{
    return m_view->page();
}

void WebBrowser::Navigate(const QString &url)
{
    m_navigated = true;
    m_view->load(QUrl(url));
}

void WebBrowser::Stop()
{
    m_view->stop();
}

void WebBrowser::Evaluate(const QString &script, const std::function<void(const QVariant &)> &reply)
{
    // Exactly one answer: the script's, or the empty one of the time limit.
    auto answered = std::make_shared<bool>(false);
    auto answer = [answered, reply](const QVariant &value) {
        if (*answered)
            return;
        *answered = true;
        reply(value);
    };
    m_view->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld, answer);
    QTimer::singleShot(kScriptTimeoutMs, this, [answer] { answer(QVariant()); });
}

bool WebBrowser::answerEmpty(const std::function<void()> &reply)
{
    if (m_navigated)
        return false;
    QTimer::singleShot(0, this, reply);
    return true;
}

void WebBrowser::HasDocument(Reply<bool> reply)
{
    if (answerEmpty([reply] { reply(false); }))
        return;
    Evaluate(QStringLiteral("document instanceof HTMLDocument"),
             [reply](const QVariant &v) { reply(v.toBool()); });
}

void WebBrowser::Title(Reply<QString> reply)
{
    if (answerEmpty([reply] { reply(QString()); }))
        return;
    // document.title, not the view's title, which shows the address when a page has none.
    Evaluate(QStringLiteral("document instanceof HTMLDocument ? document.title : ''"),
             [reply](const QVariant &v) { reply(v.toString()); });
}

void WebBrowser::Form(const QString &name, Reply<int> reply)
{
    if (answerEmpty([reply] { reply(-1); }))
        return;
    const QString script =
        QStringLiteral("(function() {"
                       "  if (!(document instanceof HTMLDocument) || !document.forms) return -1;"
                       "  var f = document.forms.namedItem(%1);"
                       "  if (!(f instanceof HTMLFormElement)) return -1;"
                       "  return %2.push(f) - 1;"
                       "})()")
            .arg(jsString(name), QLatin1String(kRefs));
    Evaluate(script, [reply](const QVariant &v) { reply(v.isValid() ? v.toInt() : -1); });
}

void WebBrowser::TextField(int form, const QString &name, Reply<int> reply)
{
    if (answerEmpty([reply] { reply(-1); }))
        return;
    const QString script =
        QStringLiteral(
            "(function() {"
            "  var f = %3[%2];"
            "  if (!(f instanceof HTMLFormElement)) return -1;"
            "  var el = null;"
            "  for (var i = 0; i < f.elements.length; ++i) {"
            "    var e = f.elements[i];"
            "    if (e.name === %1 || e.id === %1) { el = e; break; }"
            "  }"
            "  var textTypes = ['text', 'password', 'hidden', 'search', 'email', 'tel', 'url'];"
            "  if (!(el instanceof HTMLInputElement) || textTypes.indexOf(el.type) < 0) return -1;"
            "  return %3.push(el) - 1;"
            "})()")
            .arg(jsString(name))
            .arg(form)
            .arg(QLatin1String(kRefs));
    Evaluate(script, [reply](const QVariant &v) { reply(v.isValid() ? v.toInt() : -1); });
}

void WebBrowser::SetValue(int field, const QString &value, Reply<bool> reply)
{
    if (answerEmpty([reply] { reply(false); }))
        return;
    const QString script =
        QStringLiteral("(function() {"
                       "  var el = %3[%2];"
                       "  if (!(el instanceof HTMLInputElement)) return false;"
                       "  el.value = %1;"
                       "  el.dispatchEvent(new Event('input', {bubbles: true}));"
                       "  el.dispatchEvent(new Event('change', {bubbles: true}));"
                       "  return true;"
                       "})()")
            .arg(jsString(value))
            .arg(field)
            .arg(QLatin1String(kRefs));
    Evaluate(script, [reply](const QVariant &v) { reply(v.toBool()); });
}

void WebBrowser::Submit(int form, Reply<bool> reply)
{
    if (answerEmpty([reply] { reply(false); }))
        return;
    const QString script = QStringLiteral("(function() {"
                                          "  var f = %2[%1];"
                                          "  if (!(f instanceof HTMLFormElement)) return false;"
                                          "  f.submit();"
                                          "  return true;"
                                          "})()")
                               .arg(form)
                               .arg(QLatin1String(kRefs));
    Evaluate(script, [reply](const QVariant &v) { reply(v.toBool()); });
}
