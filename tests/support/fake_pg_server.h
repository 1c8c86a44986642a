#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <mutex>
#include <thread>

namespace vpub::test {

// A server on 127.0.0.1 that speaks just enough of PostgreSQL's protocol to ask every client
// for its password in clear text, note what it gets and refuse the login: what someone who
// may edit a connection string could set up to collect passwords.
class FakePgServer {
public:
    FakePgServer();
    ~FakePgServer();
    FakePgServer(const FakePgServer&) = delete;
    FakePgServer& operator=(const FakePgServer&) = delete;

    int port() const { return port_; }
    // "Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=<port>;Database=<database>;UID=<user>"
    QString connectionString(const QString& database, const QString& user) const;
    // The passwords clients sent, in order.
    QStringList passwords() const;
    int logins() const { return logins_; }

private:
    void serve();
    void answer(int client);

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> logins_{0};
    mutable std::mutex mutex_;
    QStringList passwords_;
    std::thread thread_;
};

}  // namespace vpub::test
