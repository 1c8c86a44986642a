#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

#include "environment/dataset_creation.h"

namespace vpub {
class Connection;
}

// Sample data sets for the tests: made the way a new site makes one, then filled with
// documents and publish requests.
namespace vpub::test {

// An empty data set below `folder` whose DATASET2K row is `name`: SQLite files, or with `odbc`
// the tables in that server database. Throws std::runtime_error when it cannot be made.
CreatedDataSet makeDataSet(const QString& folder, const QString& odbc = QString(),
                           const QString& name = QStringLiteral("Main"));

// One document row of NEWMAIN.
struct SampleDocument {
    SampleDocument(QString number, QString file)
        : dwgno(std::move(number)), fileDesc(std::move(file)) {}

    QString dwgno;
    QString fileDesc;  // the file's path without its extension
    QString sheet = QStringLiteral("1");
    QString title = QStringLiteral("Pump housing");
    QString ext = QStringLiteral(".TIF");
    QString rev = QStringLiteral("3");
    QString revdescription = QStringLiteral("03");
    QString drgtype = QStringLiteral("ASSEMBLY");
};
void insertDocument(Connection& main, const SampleDocument& document);

// One row of PublishRequest.
struct SampleRequest {
    QString dwgno;
    QString sheet = QStringLiteral("1");
    QVariant dbSource;  // a null value when not set
    QString boid = QStringLiteral("B1");
    bool unpublish = false;
    bool failed = false;
    QVariant comment;  // a null value when not set
    QString by = QStringLiteral("alice");
    QDateTime date = QDateTime(QDate(2026, 12, 15), QTime(9, 30));
};
void insertRequest(Connection& main, const SampleRequest& request);

}  // namespace vpub::test
