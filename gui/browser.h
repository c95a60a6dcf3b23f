#pragma once
// The operations that the programs perform on an embedded web browser and the page it shows.
// The Qt WebEngine implementation lives in webbrowser.h; logic tests use a double. Every
// question to the page is answered later, from the event loop, never from inside the call,
// so that no caller waits in a loop of its own.
#include <QObject>
#include <QString>
#include <functional>

class QWidget;

class Browser : public QObject {
    Q_OBJECT
public:
    template <typename T> using Reply = std::function<void(T)>;

    using QObject::QObject;
    ~Browser() override = default;

    // Starts loading the address and returns at once.
    virtual void Navigate(const QString &url) = 0;
    // Stops loading the page being loaded.
    virtual void Stop() = 0;
    // Whether the browser holds an HTML document.
    virtual void HasDocument(Reply<bool> reply) = 0;
    // The document's title; empty when there is no document or no title element.
    virtual void Title(Reply<QString> reply) = 0;
    // The first form of that name (or id) in the document's forms; -1 when there is none.
    virtual void Form(const QString &name, Reply<int> reply) = 0;
    // The first element of that name in the form, taken as a text input; -1 when there is
    // none or it is not a text input.
    virtual void TextField(int form, const QString &name, Reply<int> reply) = 0;
    // Sets a text input's value as if typed.
    virtual void SetValue(int field, const QString &value, Reply<bool> reply) = 0;
    // Sends the form; the browser loads the answer page. False when it could not be sent.
    virtual void Submit(int form, Reply<bool> reply) = 0;
    // The widget that shows the page; null for a browser without one.
    virtual QWidget *View() { return nullptr; }

signals:
    // Each time a document has finished loading.
    void DocumentComplete();
};
