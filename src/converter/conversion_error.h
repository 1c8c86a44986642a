#pragma once

#include <QString>
#include <stdexcept>

namespace vpub::converter {

// A step that cannot go on. Its reason becomes the second line of the error report, so it says
// in one line what went wrong and with which file.
class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(const QString& reason)
        : std::runtime_error(reason.toStdString()), reason_(reason) {}
    const QString& reason() const { return reason_; }

private:
    QString reason_;
};

}  // namespace vpub::converter
