#pragma once
// A whole read or write that is abandoned raises one of these, carrying the text that the user
// sees; a command whose caller must handle its failure gives a Result (result.h) instead.
#include <QString>
#include <stdexcept>

class CorvaneError : public std::runtime_error {
public:
    explicit CorvaneError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    QString message() const { return m_message; }

private:
    QString m_message;
};

// A text that is not the number or date it should be.
class ConvertError : public CorvaneError {
public:
    using CorvaneError::CorvaneError;
};

// A file that cannot be opened, read or written.
class FileError : public CorvaneError {
public:
    using CorvaneError::CorvaneError;
};
