#pragma once
// What a command gives its caller: done (with its value), or the message that says why not,
// as the user reads it. A caller must look: a result left unread does not build.
#include <QString>
#include <optional>
#include <utility>

// The failed side of any Result: `return Failure(message);` from a command of any type.
struct Failure {
    explicit Failure(QString text) : message(std::move(text)) {}
    QString message;
};

template <typename T = void> class [[nodiscard]] Result {
public:
    Result(T value) : m_value(std::move(value)) {}
    Result(Failure failure) : m_error(std::move(failure.message)) {}

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    // The value of a result that is ok.
    const T &value() const { return *m_value; }
    T valueOr(T fallback) const { return m_value ? *m_value : std::move(fallback); }
    // Why it failed; empty when it did not.
    const QString &error() const { return m_error; }

private:
    std::optional<T> m_value;
    QString m_error;
};

template <> class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Failure failure) : m_failed(true), m_error(std::move(failure.message)) {}

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const QString &error() const { return m_error; }

private:
    bool m_failed = false;
    QString m_error;
};
