#pragma once

#include <QString>
#include <QStringList>

namespace vpub {

// The layout of a new data set below its folder, the same whether `vpub-dataset create` makes
// one or a site import brings one over: "local", "central" (with "INIFILES" and "store"),
// "data" and "temp". Each file made in it is claimed first, so that a data set is never made
// over another, and a rollback removes every file claimed.
class DataSetLayout {
public:
    explicit DataSetLayout(QString folder) : folder_(std::move(folder)) {}

    // The absolute path of a folder of the layout ("local", "central/INIFILES").
    QString path(const char* sub) const;
    // A file in the data folder.
    QString dataFile(const QString& name) const;
    // Makes the layout's folders; the one that could not be made, or "" when all are there.
    QString makeFolders() const;
    // False when `file` exists already; else it counts as made by this data set.
    bool claim(const QString& file);
    // The last file claimed no longer counts (it was claimed to check that it is free, and is
    // claimed again when it is made).
    void forgetLast() { claimed_.removeLast(); }
    const QStringList& claimed() const { return claimed_; }
    // Removes every file claimed, the last first.
    void rollback() const;

private:
    QString folder_;
    QStringList claimed_;
};

}  // namespace vpub
